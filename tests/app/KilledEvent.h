#pragma once

#include <QHash>
#include <QString>

class PrivateCups;

// An event a kill interrupted, as the real program finds it in its folder,
// and what the private spooler received from it.

// The printer the interrupted event printed on.
inline const QString kEventPrinter = QStringLiteral("Photo-A");
// A photo printed once on `day`, before the kill.
inline const QString kEarlierPhoto = QStringLiteral("1234");

// A small plain photo.
void WritePhoto(const QString &path, Qt::GlobalColor colour);

// An event killed while it printed on Photo-A with automatic printing on:
// photo 1234 printed once on `day` (yyyyMMdd), so the next start's recovery
// checks Photo-A again and restarts automatic printing.
void PrepareEventKilledOnPhotoA(const QString &day);

// Copies the spooler received per job name, and jobs per job name.
struct Received
{
    QHash<QString, int> copies;
    QHash<QString, int> jobs;
};
Received ReceivedByName(const PrivateCups &cups);
