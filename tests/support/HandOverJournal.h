#pragma once

#include <QHash>
#include <QString>

// Open hand-overs by number, with their kind ("photo", "reprint"), read from
// the journal of the program folder: what a print job still has in flight.
QHash<QString, QString> OpenHandOvers();
// The spooler's job id of the last hand-over the journal says it accepted; 0 before any.
int AcceptedJobId();
