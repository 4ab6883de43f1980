#pragma once

#include <QByteArray>

#include <filesystem>

// TMPDIR set to a folder of the test's own for the life of the object, and
// then set back. The companion sockets lie in the temporary folder, so tests
// that run at the same time each find their own desk and companions.
class OwnTempFolder final
{
public:
    explicit OwnTempFolder(const std::filesystem::path &folder);
    ~OwnTempFolder();
    OwnTempFolder(const OwnTempFolder &) = delete;
    OwnTempFolder &operator=(const OwnTempFolder &) = delete;

private:
    QByteArray m_previous;
};
