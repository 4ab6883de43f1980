/*
 * Hands a combined picture to printing: it is named from the clock, its copies are capped, its
 * identity is read, and then it is moved into the pending folder and listed in the PhotoQueue.
 * Only after a successful move are the info file for the extra copies written and the shots moved
 * into Pic_S, so a refused move leaves everything where it was.
 */
#include "photography/CombinationPrint.h"

#include "desk/RunLog.h"
#include "desk/WorkingFolders.h"
#include "intake/CombinationReprint.h"
#include "intake/CopyLimit.h"
#include "intake/PhotoQueue.h"
#include "platform/DecimalText.h"
#include "platform/FileMove.h"
#include "platform/Utf16File.h"

#include <QFileInfo>

namespace fs = std::filesystem;

QString CombinationPictureName(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddhhmm")) + QString::number(now.time().second());
}

int CombinationCopies(const QString &typed)
{
    // Anything below one copy becomes one before the cap is applied; for example "0" or empty text
    // gives 1. CutToCopyLimit is given "连拍组合" as the name of what is capped.
    return CutToCopyLimit(std::max(DecimalValue(typed), 1), QStringLiteral("连拍组合"));
}

bool WriteCombinationInfoFile(const QString &name, const std::optional<PhotoIdentity> &picture, int extra)
{
    const QString path = CombinationInfoFolder + QLatin1Char('/') + name + QStringLiteral(".vellora");
    // A newline is added after the last line (the extra count) before the text is written.
    return Utf16File::WriteText(path.toStdString(), InfoFileTextOf(picture, extra) + QLatin1Char('\n'));
}

namespace {

fs::path PathOf(const QString &text) { return fs::path(text.toStdU16String()); }

// The shot's file goes into Pic_S beside any original of the same name (a
// second guest's IMG_0002.JPG becomes IMG_0002-2.JPG); a second listing of
// it (vertical double) finds nothing left to move.
void KeepShot(const QString &shot)
{
    const fs::path from = PathOf(shot);
    std::error_code error;
    if (!fs::exists(from, error))
        return;
    // KeepBoth gives the moved shot a numbered name instead of replacing a same-named original. A
    // failure is only logged and does not stop the other shots.
    if (!FileMove::Move(from, PathOf(SourcePrefix) / from.filename(), FileMove::Clash::KeepBoth))
        WriteRunLog(QStringLiteral("连拍照片不能移入Pic_S:") + shot);
}

} // namespace

bool PrintCombination(const fs::path &combined, int copies, const std::vector<QString> &shots, PhotoQueue &queue,
                      const QDateTime &now)
{
    const QString name = CombinationPictureName(now);
    // The cap is applied here again because callers may pass any number; zero or negative copies
    // become one.
    copies = CutToCopyLimit(std::max(copies, 1), name);
    const QString fileName = name + QStringLiteral(".jpg");
    WriteRunLog(QStringLiteral("连拍组合:") + fileName);
    const QString pendingPath = PendingPrefix + fileName;
    // Read before the move: once listed, the picture may leave Pic_P at any moment.
    std::optional<PhotoIdentity> picture = IdentifyPhoto(combined, now.date());
    // The identity names the file as it will be after the move, NAME.jpg, not the combined
    // picture's current name.
    if (picture)
        picture->file = fileName;
    const bool moved = FileMove::Move(combined, PathOf(pendingPath), FileMove::Clash::Refuse).has_value();
    if (moved) {
        queue.AddPendingUnlessListed(fileName, pendingPath);
        // The info file holds only the copies after the first, so 3 copies write 2. One copy
        // writes no file.
        if (copies > 1 && !WriteCombinationInfoFile(name, picture, copies - 1))
            WriteRunLog(QStringLiteral("连拍组合补打信息文件不能写入:") + name);
        for (const QString &shot : shots)
            KeepShot(shot);
    }
    // The closing log line is written whether or not the move succeeded.
    WriteRunLog(QStringLiteral("连拍组合结束"));
    return moved;
}
