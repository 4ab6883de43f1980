#include "printing/DailyRecords.h"

#include "platform/Clock.h"
#include "platform/DecimalText.h"
#include "platform/Utf16File.h"

namespace {

std::filesystem::path ConfigFile(const QString &stamp, QLatin1StringView suffix)
{
    return std::filesystem::path("Config") / (stamp + suffix).toStdString();
}

} // namespace

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd");

} // namespace

QString TodayStamp()
{
    return DayStamp(Clock::Now().date());
}

QString DayStamp(const QDate &day)
{
    return day.toString(kStampFormat);
}

std::filesystem::path EventStartFile()
{
    return std::filesystem::path("Config") / "EventStart.vellora";
}

QStringList EventDayStamps()
{
    const QDate today = Clock::Now().date();
    QDate first = today.addDays(-1);
    const QString noted = Utf16File::ReadText(EventStartFile()).value_or(QString()).trimmed();
    const QDate started = QDate::fromString(noted, kStampFormat);
    if (started.isValid() && started > first && started <= today)
        first = started;
    QStringList stamps;
    for (QDate day = first; day <= today; day = day.addDays(1))
        stamps.append(DayStamp(day));
    return stamps;
}

void StartNewEvent()
{
    Utf16File::WriteText(EventStartFile(), TodayStamp() + QLatin1Char('\n'));
}

std::filesystem::path PrintRecordFile(const QString &stamp)
{
    return ConfigFile(stamp, QLatin1StringView(".vellora"));
}

std::filesystem::path PrinterCountFile(const QString &stamp)
{
    return ConfigFile(stamp, QLatin1StringView("PT.vellora"));
}

std::filesystem::path ReprintListFile(const QString &stamp)
{
    return ConfigFile(stamp, QLatin1StringView("APT.vellora"));
}

QString CountLine(const QString &name, int count)
{
    return name + QLatin1Char(':') + QString::number(count) + QLatin1Char(';');
}

CountRecord ParseCountLine(QStringView line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    return {line.left(colon).toString(), DecimalValue(line.mid(colon + 1))};
}
