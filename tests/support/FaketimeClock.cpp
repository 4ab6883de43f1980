#include "tests/support/FaketimeClock.h"

#include "platform/FileIo.h"

#include <QFileInfo>
#include <QTest>

namespace {

const QString Library = QStringLiteral(VELLORA_LIBFAKETIME);

} // namespace

FaketimeClock::FaketimeClock(const std::filesystem::path &folder)
    : m_file(folder / "faketime-offset")
{
    Set(QDateTime::currentDateTime());
}

void FaketimeClock::Set(const QDateTime &now)
{
    m_offsetSeconds = QDateTime::currentDateTime().secsTo(now);
    // Replaced whole, so a program never reads half an offset.
    const QByteArray offset = (m_offsetSeconds < 0 ? "" : "+") + QByteArray::number(m_offsetSeconds) + '\n';
    FileIo::Replace(m_file, offset);
}

QDateTime FaketimeClock::Now() const
{
    return QDateTime::currentDateTime().addSecs(m_offsetSeconds);
}

void FaketimeClock::WaitUntil(const QDateTime &moment) const
{
    while (Now() < moment)
        QTest::qWait(100);
}

QStringList FaketimeClock::Environment() const
{
    if (!Installed())
        return {};
    QStringList environment{QStringLiteral("LD_PRELOAD=") + Library,
                            QStringLiteral("FAKETIME_TIMESTAMP_FILE=") + QString::fromStdString(m_file.string()),
                            // Read at every reading of the time: a change reaches every program at once.
                            QStringLiteral("FAKETIME_NO_CACHE=1"), QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1")};
#if defined(__SANITIZE_ADDRESS__)
    // The preloaded library comes before the sanitizer's runtime, which it leaves alone.
    environment.append(QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
                       + QStringLiteral(":verify_asan_link_order=0"));
#endif
    return environment;
}

bool FaketimeClock::Installed()
{
    return !Library.isEmpty() && QFileInfo::exists(Library);
}
