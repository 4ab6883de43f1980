/*
 * Saves TMPDIR, points it at the folder, and on destruction restores it, unsetting it when the
 * saved value was empty.
 */
#include "tests/support/OwnTempFolder.h"

OwnTempFolder::OwnTempFolder(const std::filesystem::path &folder)
    : m_previous(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", QByteArray::fromStdString(folder.string()));
}

OwnTempFolder::~OwnTempFolder()
{
    if (m_previous.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_previous);
}
