#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

// The days an event's records are kept under, and which of them make the
// event now. Paths are in the program folder: relative to the current
// directory (the desk) unless a companion names its folder.

// The local date as eight digits, year month day (20240305).
QString TodayStamp();
QString DayStamp(const QDate &day);

// The days whose records make the event, oldest first, by the program's
// clock: today and the day before, since an event runs past midnight, but no
// day before the one a new event started on (an archive starts one). Every
// reader of the event's state (printed quantities, printer counts, the
// reprint list, the photos the companions serve) takes its days from here.
QStringList EventDayStamps(const std::filesystem::path &programFolder = {});
// A new event starts today: the days before it are no longer the event's.
void StartNewEvent();
// Config/EventStart.vellora: the day the current event started, if one was started by hand.
std::filesystem::path EventStartFile();

// Config/<stamp>.vellora: one "name:copies;" line per print job.
std::filesystem::path PrintRecordFile(const QString &stamp);
// The name of a "name:count;" record line: the text before its first ":"
// (empty when it has none).
QString RecordLineName(QStringView line);

// A photo the event printed, as its print records name it.
struct EventPhoto
{
    QString name; // the file name cut before its first "."
    QDate day;    // the last of the event's days whose record names it
};
// The photos of the event's print records in the order they were first
// printed; a name printed again (a reprint, a photo printed before and after
// midnight) is listed once.
std::vector<EventPhoto> EventPrintedPhotos(const std::filesystem::path &programFolder = {});
