/*
 * Works out which days' print records make up the current event, and which photos those records
 * name. EventDayStamps gives yesterday and today, cut short by a start day noted in the event
 * start file. EventPrintedPhotos walks those days oldest first, reads each day's record file and
 * keeps one entry per name.
 */
#include "platform/EventDays.h"

#include "platform/Clock.h"
#include "platform/Utf16File.h"

#include <map>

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

QStringList EventDayStamps(const std::filesystem::path &programFolder)
{
    const QDate today = Clock::Now().date();
    QDate first = today.addDays(-1);
    const QString noted = Utf16File::ReadText(programFolder / EventStartFile()).value_or(QString()).trimmed();
    const QDate started = QDate::fromString(noted, kStampFormat);
    // A noted day before yesterday or after today is ignored. For example, with today 20240305, a
    // noted 20240305 gives only today, while a noted 20240301 gives 20240304 and 20240305.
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
    return std::filesystem::path("Config") / (stamp + QStringLiteral(".vellora")).toStdString();
}

QString RecordLineName(QStringView line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : line.left(colon).toString();
}

std::vector<EventPhoto> EventPrintedPhotos(const std::filesystem::path &programFolder)
{
    std::vector<EventPhoto> photos;
    std::map<QString, std::size_t> listed; // name -> its place in `photos`
    for (const QString &stamp : EventDayStamps(programFolder)) {
        const QDate day = QDate::fromString(stamp, kStampFormat);
        const auto lines = Utf16File::ReadLines(programFolder / PrintRecordFile(stamp));
        // A day whose record file cannot be read adds no names.
        for (const QString &line : lines.value_or(QStringList())) {
            QString name = RecordLineName(line);
            if (name.isEmpty())
                continue;
            if (const auto known = listed.find(name); known != listed.end()) {
                // A repeated name keeps its first place but takes the later day, because days come
                // oldest first.
                photos[known->second].day = day;
                continue;
            }
            listed.emplace(name, photos.size());
            photos.push_back({std::move(name), day});
        }
    }
    return photos;
}
