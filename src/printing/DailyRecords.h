#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <filesystem>

// The three record files of a day under Config, which let a restart on the
// same day bring back the printed quantities, the printers' printed counts
// and the waiting reprints. UTF-16LE lines, each ended by a line feed.

// The local date as eight digits, year month day (20240305).
QString TodayStamp();
QString DayStamp(const QDate &day);

// The days whose records make the event, oldest first, by the program's
// clock: today and the day before, since an event runs past midnight, but no
// day before the one a new event started on (an archive starts one). Every
// reader of the event's state (printed quantities, printer counts, the
// reprint list, the photos the companions serve) takes its days from here.
QStringList EventDayStamps();
// A new event starts today: the days before it are no longer the event's.
void StartNewEvent();
// Config/EventStart.vellora: the day the current event started, if one was started by hand.
std::filesystem::path EventStartFile();

// Config/<stamp>.vellora: one "name:copies;" line per print job.
std::filesystem::path PrintRecordFile(const QString &stamp);
// Config/<stamp>PT.vellora: after every job, one "printer:printed count;" line per printer.
std::filesystem::path PrinterCountFile(const QString &stamp);
// Config/<stamp>APT.vellora: the reprint list as it is now, "ID,name:path}quantity;" per row.
std::filesystem::path ReprintListFile(const QString &stamp);

// A "name:count;" line of the print record and printer count files.
QString CountLine(const QString &name, int count);

// A count line split at its first ":": the name before it and the decimal
// value after it. A line without ":" gives an empty name.
struct CountRecord
{
    QString name;
    int count = 0;
};
CountRecord ParseCountLine(QStringView line);
