/*
 * Applies reprint info files: each file's count and optional photo identity is matched against the
 * printed list. The match either adds the copies to the reprint list, leaves the file for a later
 * pass, or refuses and deletes it. Each file's source string (kind, file name and a digest of its
 * bytes and time) is marked applied before the reprint list is saved, and the file is removed only
 * after the save. A file applied and saved before a kill is therefore found already applied and
 * removed, not applied twice.
 */
#include "intake/InfoFiles.h"

#include "compose/PictureNumber.h"
#include "desk/Locks.h"
#include "desk/ProcessState.h"
#include "desk/RunLog.h"
#include "desk/WorkingFolders.h"
#include "intake/IntakeState.h"
#include "intake/PhotoListModel.h"
#include "intake/ReprintDesk.h"
#include "intake/ReprintListModel.h"
#include "intake/ReprintRecords.h"
#include "platform/CrashPoint.h"
#include "platform/DecimalText.h"
#include "platform/OrderAnswer.h"
#include "printing/DailyRecords.h"
#include "settings/SystemSettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Printed list columns an info file reads.
constexpr int PrintedQuantityColumn = 1;
constexpr int PrintedNameColumn = 2;
constexpr int PrintedPathColumn = 3;

// Digits of the file's digest kept in its source: enough to tell two files
// of one name apart.
constexpr int SourceDigestDigits = 16;

fs::path PathOf(const QString &text)
{
    // The UTF-16 form keeps non-Latin file names intact when they become paths.
    return fs::path(text.toStdU16String());
}

// The photo's file in a working folder; only the identity's last path part
// counts, so a file's text can never point outside the folder.
bool FolderHoldsPhoto(const QString &folderPrefix, const PhotoIdentity &photo)
{
    // Only the last part counts; for example, "../x/IMG.jpg" is looked up as IMG.jpg inside the
    // folder.
    const fs::path fileName = PathOf(photo.file).filename();
    if (fileName.empty() || fileName == "." || fileName == "..")
        return false;
    return IsSamePhoto(photo, PathOf(folderPrefix) / fileName);
}

// Phone orders are named NAME.ORDER.vellora: what the operator reads about one.
QString WhatFileIsFor(const QString &kind, const QString &fileName, const QString &name)
{
    if (kind != PhoneInfoKind)
        return name;
    // Exactly three dot-separated parts add the order part to the name; any other shape shows the
    // bare name.
    const QStringList parts = fileName.split(QLatin1Char('.'));
    return parts.size() == 3 ? name + QStringLiteral("（手机订单 ") + parts[1] + QStringLiteral("）") : name;
}

void RemoveInfoFile(const QString &file)
{
    // A file already gone is not logged; only one that failed to go and still exists is.
    if (!QFile::remove(file) && QFile::exists(file))
        WriteRunLog(QStringLiteral("补打信息文件不能删除:") + file);
}

void Refuse(const QString &kind, const QString &file, const QString &name, InfoVerdict verdict,
            const ShowHint &showHint)
{
    const QString reason = verdict == InfoVerdict::Gone ? ReprintText::PhotoGone : ReprintText::PhotoReplaced;
    const QString fileName = QFileInfo(file).fileName();
    // The answer goes first: a companion that finds the order gone finds why.
    if (kind == PhoneInfoKind && !WriteOrderAnswer(PathOf(file), {OrderAnswer::Kind::Refused, reason})) {
        WriteRunLog(QStringLiteral("手机订单的回复不能写入:") + file);
        return; // tried again on the next pass
    }
    WriteRunLog(QStringLiteral("补打信息文件未执行:") + file + QLatin1Char(' ') + reason);
    showHint(ReprintText::InfoRefused(WhatFileIsFor(kind, fileName, name), reason));
    RemoveInfoFile(file);
}

void Apply(const QString &source, const QString &file, const QString &name, const std::vector<int> &rows,
           const std::vector<QStringList> &printed, int wanted, int (*copiesFor)(int, int), ReprintListModel &reprints,
           const ShowHint &showHint)
{
    // The first printed row of the photo that gets copies takes them all.
    std::optional<ReprintListModel::Key> added;
    // Rows are tried in printed-list order with copiesFor(wanted, that row's printed quantity).
    // When no row yields a positive count, nothing is added, but the file is still marked and
    // removed.
    for (const int row : rows) {
        const int copies = copiesFor(wanted, DecimalValue(printed[row].value(PrintedQuantityColumn)));
        if (copies <= 0)
            continue;
        added = AddPrintedRow(reprints, row, name, printed[row].value(PrintedPathColumn), copies, showHint, source);
        break;
    }
    // The mark and the added row are undone together when the save fails, so the in-memory list
    // matches the unsaved file and the next pass tries the file again.
    MarkInfoApplied(source);
    ReprintFileCount = reprints.RowCount();
    if (!SaveReprintList(reprints)) {
        // Not on disk: a kill now would lose the copies once the file went.
        if (added)
            reprints.RemoveRowOf(*added);
        UnmarkInfoApplied(source);
        ReprintFileCount = reprints.RowCount();
        WriteRunLog(QStringLiteral("补打列表不能保存，补打信息文件留待下次:") + file);
        return;
    }
    CrashPoint("after-info-row-saved");
    RemoveInfoFile(file);
    CrashPoint("after-info-file-removed");
}

} // namespace

QString ReprintText::InfoRefused(const QString &what, const QString &reason)
{
    return QStringLiteral("补打未执行：") + what + QStringLiteral("，") + reason;
}

QString InfoFileSource(const QString &kind, const QString &fileName, const QByteArray &bytes, qint64 modifiedNs)
{
    // Both the bytes and the modification time feed the digest, so a file of the same name
    // rewritten later gets a new source and is not taken as already applied.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(bytes);
    hash.addData(QByteArray::number(modifiedNs));
    const QByteArray digest = hash.result().toHex();
    // The shape is kind + '/' + file name + '#' + the first 16 hex digits.
    return kind + QLatin1Char('/') + fileName + QLatin1Char('#') + QString::fromLatin1(digest.left(SourceDigestDigits));
}

QString InfoSourceKind(const QString &source)
{
    const qsizetype slash = source.indexOf(QLatin1Char('/'));
    // The kind is the text before the first '/', and only when it is non-empty and a '#' follows
    // it. For example, "k/a.vellora#ff" gives "k", and a string without '#' gives nothing.
    return slash > 0 && source.lastIndexOf(QLatin1Char('#')) > slash ? source.left(slash) : QString();
}

QString InfoSourceFileName(const QString &source)
{
    const qsizetype slash = source.indexOf(QLatin1Char('/'));
    const qsizetype hash = source.lastIndexOf(QLatin1Char('#'));
    // The last '#' ends the name, so a '#' inside the file name survives. For example,
    // "k/a#b.vellora#ff" gives "a#b.vellora".
    return slash > 0 && hash > slash ? source.mid(slash + 1, hash - slash - 1) : QString();
}

InfoMatch MatchInfoFile(const QString &name, const std::optional<PhotoIdentity> &photo,
                        const std::vector<QStringList> &printed, const QStringList &eventDays)
{
    InfoMatch match;
    std::vector<int> named;
    for (int row = 0; row < static_cast<int>(printed.size()); ++row) {
        if (printed[row].value(PrintedNameColumn) == name)
            named.push_back(row);
    }
    // Without an identity, the name alone decides: Wait when no printed row bears it, otherwise
    // Apply to every such row.
    if (!photo) {
        match.verdict = named.empty() ? InfoVerdict::Wait : InfoVerdict::Apply;
        match.rows = std::move(named);
        return match;
    }
    // With an identity, only named rows whose file is the same photo are kept.
    for (const int row : named) {
        if (IsSamePhoto(*photo, PathOf(printed[row].value(PrintedPathColumn))))
            match.rows.push_back(row);
    }
    if (!match.rows.empty())
        match.verdict = InfoVerdict::Apply;
    else if (eventDays.contains(photo->day) && (FolderHoldsPhoto(PrintedPrefix, *photo) || FolderHoldsPhoto(PendingPrefix, *photo)))
        match.verdict = InfoVerdict::Wait;
    else
        match.verdict = named.empty() ? InfoVerdict::Gone : InfoVerdict::Replaced;
    return match;
}

void ApplyInfoFile(const QString &kind, const QString &file, PhotoListModel &printedList, ReprintListModel &reprints,
                   int (*copiesFor)(int wanted, int printed), const ShowHint &showHint)
{
    const QString fileName = QFileInfo(file).fileName();
    const QString name = PictureNumberKey(fileName);
    // Held across reading, matching and applying, so two callers taking this lock never apply one
    // file at the same time.
    const std::lock_guard lock(reprint_info_cs);
    const std::optional<InfoFileContents> contents = ReadInfoFile(PathOf(file));
    // A file with no usable name or unreadable contents is left in place for a later pass.
    if (name.isEmpty() || !contents)
        return;
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(PathOf(file), error);
    if (error)
        return; // gone meanwhile
    // Every path below reaches the reset at the end; nothing between them returns early.
    ReprintListBusy = true;
    const QString source = InfoFileSource(kind, fileName, contents->bytes, modified.time_since_epoch().count());
    if (InfoAlreadyApplied(reprints, source)) {
        // Applied and saved before a kill that came before its removal.
        WriteRunLog(QStringLiteral("补打信息文件已执行过，删除:") + file);
        RemoveInfoFile(file);
    } else {
        const std::vector<QStringList> printed = printedList.Rows();
        const InfoMatch match = MatchInfoFile(name, contents->text.photo, printed, EventDayStamps());
        // A Wait verdict leaves the file untouched, so later passes try it again.
        if (match.verdict == InfoVerdict::Apply)
            Apply(source, file, name, match.rows, printed, contents->text.count, copiesFor, reprints, showHint);
        else if (match.verdict != InfoVerdict::Wait)
            Refuse(kind, file, name, match.verdict, showHint);
    }
    ReprintListBusy = false;
}

bool TellOrderNotPrinted(const ReprintRow &row, const QString &reason)
{
    // Only rows that came from phone info files have an order to answer; any other row gives
    // false.
    if (InfoSourceKind(row.source) != PhoneInfoKind)
        return false;
    const QString folder = SystemSettings::PhoneReprintFolder();
    const QString fileName = InfoSourceFileName(row.source);
    // An empty setting or file name, or a name holding '/', gives false, so the answer is only
    // written as a file directly in the phone folder.
    if (folder.isEmpty() || fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return false;
    const fs::path orderFile = PathOf(folder) / PathOf(fileName);
    WriteRunLog(QStringLiteral("手机订单没有打印:") + fileName + QLatin1Char(' ') + reason);
    // The result is whether the answer file was written.
    return WriteOrderAnswer(orderFile, {OrderAnswer::Kind::NotPrinted, reason});
}
