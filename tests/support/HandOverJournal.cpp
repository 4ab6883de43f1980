/*
 * Both functions read the journal's tab-separated lines in file order, keyed by their first field.
 * A journal that cannot be read counts as empty, giving no open hand-overs and job id 0.
 */
#include "tests/support/HandOverJournal.h"

#include "platform/Utf16File.h"
#include "printing/HandOver.h"

#include <QStringList>

QHash<QString, QString> OpenHandOvers()
{
    QHash<QString, QString> open;
    for (const QString &line : Utf16File::ReadLines(HandOver::JournalFile()).value_or(QStringList())) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A later "done" line removes what an "open" line added, so only hand-overs never closed
        // remain.
        if (fields.size() >= 3 && fields[0] == u"open")
            open.insert(fields[1], fields[2]);
        else if (fields.size() >= 2 && fields[0] == u"done")
            open.remove(fields[1]);
    }
    return open;
}

int AcceptedJobId()
{
    int id = 0;
    for (const QString &line : Utf16File::ReadLines(HandOver::JournalFile()).value_or(QStringList())) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Each "accepted" line overwrites the id, so the last one wins.
        if (fields.size() >= 3 && fields[0] == u"accepted")
            id = fields[2].toInt();
    }
    return id;
}
