#pragma once

#include <QDateTime>
#include <QStringList>

#include <filesystem>

// One wall clock for a test and the programs it starts under Debian's
// libfaketime: a file holds its offset from the real time, and every program
// started with Environment() reads it at each reading of the time, so Set()
// moves all of them at once and the clock runs on from there. The monotonic
// clock stays real (libfaketime's stalls timed waits). The test process
// itself, whose desk reads the time through Clock, follows it with Now().
class FaketimeClock final
{
public:
    // The offset file lies in `folder`; the clock starts at the real time.
    explicit FaketimeClock(const std::filesystem::path &folder);

    // From now on the local time is `now`, running on.
    void Set(const QDateTime &now);
    QDateTime Now() const;
    // Waits, the event loop running, until Now() reaches `moment`.
    void WaitUntil(const QDateTime &moment) const;

    // "NAME=value" lines that start a program on this clock; empty when
    // libfaketime is not installed.
    QStringList Environment() const;
    static bool Installed();

private:
    std::filesystem::path m_file;
    qint64 m_offsetSeconds = 0;
};
