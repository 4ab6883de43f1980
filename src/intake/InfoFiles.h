#pragma once

#include "intake/ReprintTexts.h"
#include "platform/PhotoIdentity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class PhotoListModel;
class ReprintListModel;
struct ReprintRow;

// The companions' info files at the desk: which photo a file is for, and
// applying it as one step that a kill cannot split. A file is applied in
// this order: its row (carrying the file's source) and its applied mark are
// saved with the reprint list, then the file is removed. A kill before the
// save leaves the file to be applied again; a kill after it leaves a file
// whose source the list already holds, which is then only removed.

// The folders' keys that start a source: where the file was found.
inline const QString AutomaticInfoKind = QStringLiteral("AutoAddPrint");
inline const QString PhoneInfoKind = QStringLiteral("PhoneAddPrint");
inline const QString CombinationInfoKind = QStringLiteral("CombinationAddPrint");

// An info file's identity, kept in its reprint row: "KIND/FILE#DIGEST", the
// digest taken over the file's bytes and its modification time. Phone
// orders' file names hold their order id, the other files' text their
// photo's identity; the time tells apart two files of an earlier companion
// that wrote the same count for the same name. A file left in place by a
// kill keeps all three.
QString InfoFileSource(const QString &kind, const QString &fileName, const QByteArray &bytes, qint64 modifiedNs);
// The kind and the file name of a source; empty when it is none.
QString InfoSourceKind(const QString &source);
QString InfoSourceFileName(const QString &source);

// What a file is to the printed list as it is now.
enum class InfoVerdict {
    Apply,    // `rows` are the printed rows of its photo
    Wait,     // its photo is not printed yet (waiting in Pic_P, or at a spooler)
    Gone,     // its photo left the day's records (archived, taken out)
    Replaced, // a printed photo has its name, but another photo's content
};
struct InfoMatch
{
    InfoVerdict verdict = InfoVerdict::Wait;
    std::vector<int> rows;
};

// Matches a file for the photo `name` against the printed list's rows (as
// PhotoListModel::Rows gives them), in the program folder. With the photo's
// identity only rows whose file is that photo count; a file of its identity
// in Pic_P or Pic_R (on a record day of the event, `eventDays`) means it is
// still on its way. Without one (files of earlier companions) every row of the name
// counts, as it always did, and a file waits until there is one.
InfoMatch MatchInfoFile(const QString &name, const std::optional<PhotoIdentity> &photo,
                        const std::vector<QStringList> &printed, const QStringList &eventDays);

// Turns one info file ("NAME.vellora", or "NAME.ORDER.vellora" from the
// phone) found in the folder of `kind` into a reprint row for the first
// printed row of its photo that `copiesFor` gives copies, under
// reprint_info_cs and with ReprintListBusy set, then removes it. A file whose
// photo is not printed yet stays. One whose photo is gone or replaced is
// refused: nothing is added, the hint line and the run log name it, a phone
// order gets its answer (OrderAnswer) and the file is removed. When the list
// cannot be saved nothing is added and the file stays for the next pass.
void ApplyInfoFile(const QString &kind, const QString &file, PhotoListModel &printed, ReprintListModel &reprints,
                   int (*copiesFor)(int wanted, int printed), const ShowHint &showHint);

// Tells the guest and the phone companion that a phone order's copies were
// not printed (its photo could not be read at print time), with the reason
// as the guest will read it. Rows of other sources have nobody to tell: false.
// False too when the answer could not be written.
bool TellOrderNotPrinted(const ReprintRow &row, const QString &reason);
