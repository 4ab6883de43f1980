#include "desk/ProcessState.h"
#include "desk/WorkingFolders.h"
#include "intake/InfoFiles.h"
#include "intake/IntakeState.h"
#include "intake/PhotoListModel.h"
#include "intake/ReprintListModel.h"
#include "intake/ReprintRecords.h"
#include "intake/ReprintState.h"
#include "platform/CrashPoint.h"
#include "platform/OrderAnswer.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "tests/support/ProgramFolder.h"

#include <QDate>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const QDate kToday = QDate::currentDate();

// A photo file of one colour: two colours are two photos of the same name.
void WritePhoto(const QString &path, Qt::GlobalColor colour)
{
    QImage photo(90, 60, QImage::Format_RGB32);
    photo.fill(colour);
    ASSERT_TRUE(photo.save(path, "JPG"));
}

PhotoIdentity IdentityOf(const QString &path, const QDate &day = kToday)
{
    const std::optional<PhotoIdentity> identity = IdentifyPhoto(path.toStdString(), day);
    EXPECT_TRUE(identity.has_value()) << path.toStdString();
    return identity.value_or(PhotoIdentity());
}

// A printed list row: quantity, name and path as the queue adds them.
QStringList PrintedRow(const QString &name, const QString &quantity = QStringLiteral("1"))
{
    return {QString(), quantity, name, PrintedPrefix + name + QStringLiteral(".jpg"), QStringLiteral("1")};
}

} // namespace

// Which photo an info file is applied to. The file was made for photo A
// (dark green) of 0003; what the desk holds now varies.
TEST(InfoFileMatch, AFileIsAppliedOnlyToThePhotoItWasMadeFor)
{
    const ProgramFolder folder;
    CreateWorkingFolders();
    WritePhoto(QStringLiteral("a.jpg"), Qt::darkGreen);
    const PhotoIdentity photoA = [] {
        PhotoIdentity identity = IdentityOf(QStringLiteral("a.jpg"));
        identity.file = QStringLiteral("0003.jpg");
        return identity;
    }();
    PhotoIdentity yesterdaysA = photoA;
    yesterdaysA.day = kToday.addDays(-1).toString(QStringLiteral("yyyyMMdd"));

    enum class Holds { Nothing, AInPrinted, BInPrinted, AInPending };
    const struct
    {
        const char *what;
        Holds folders;
        bool printedRow;
        std::optional<PhotoIdentity> file;
        InfoVerdict verdict;
    } cases[] = {
        {"same photo, printed", Holds::AInPrinted, true, photoA, InfoVerdict::Apply},
        {"a new photo took the name", Holds::BInPrinted, true, photoA, InfoVerdict::Replaced},
        {"the day was archived", Holds::Nothing, false, photoA, InfoVerdict::Gone},
        {"archived, and the new photo is still at the spooler", Holds::BInPrinted, false, photoA, InfoVerdict::Gone},
        {"still waiting in Pic_P (a combination's extra copies)", Holds::AInPending, false, photoA, InfoVerdict::Wait},
        {"at the spooler, not yet in the printed list", Holds::AInPrinted, false, photoA, InfoVerdict::Wait},
        {"another day's photo that never reached today's list", Holds::AInPrinted, false, yesterdaysA,
         InfoVerdict::Gone},
        {"another day's photo, printed today all the same", Holds::AInPrinted, true, yesterdaysA, InfoVerdict::Apply},
        {"earlier companion's file: applied by name", Holds::BInPrinted, true, std::nullopt, InfoVerdict::Apply},
        {"earlier companion's file: waits for the name", Holds::Nothing, false, std::nullopt, InfoVerdict::Wait},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *file : {"Pic_R/0003.jpg", "Pic_P/0003.jpg"})
            fs::remove(file);
        if (c.folders == Holds::AInPrinted || c.folders == Holds::BInPrinted)
            WritePhoto(QStringLiteral("Pic_R/0003.jpg"), c.folders == Holds::AInPrinted ? Qt::darkGreen : Qt::darkRed);
        if (c.folders == Holds::AInPending)
            WritePhoto(QStringLiteral("Pic_P/0003.jpg"), Qt::darkGreen);
        std::vector<QStringList> printed{PrintedRow(QStringLiteral("0001"))};
        if (c.printedRow)
            printed.push_back(PrintedRow(QStringLiteral("0003")));

        const InfoMatch match = MatchInfoFile(QStringLiteral("0003"), c.file, printed, {TodayStamp()});
        EXPECT_EQ(match.verdict, c.verdict);
        if (c.verdict == InfoVerdict::Apply) {
            EXPECT_EQ(match.rows, std::vector<int>{1});
        }
    }
}

TEST(InfoFileMatch, AnIdentityNeverReadsOutsideTheWorkingFolders)
{
    const ProgramFolder folder;
    CreateWorkingFolders();
    WritePhoto(QStringLiteral("0003.jpg"), Qt::darkGreen); // beside Pic_R, not in it
    PhotoIdentity outside = IdentityOf(QStringLiteral("0003.jpg"));
    outside.file = QStringLiteral("../0003.jpg");
    EXPECT_EQ(MatchInfoFile(QStringLiteral("0003"), outside, {}, {TodayStamp()}).verdict, InfoVerdict::Gone);
}

namespace {

// The desk's lists in the program folder, as the feeds find them.
class InfoFileApply : public testing::Test
{
protected:
    InfoFileApply()
    {
        CreateWorkingFolders();
        fs::create_directory("auto");
        fs::create_directory("phone");
        ReprintFileUnread = false;
        ReprintListBusy = false;
        WritePhoto(QStringLiteral("Pic_R/0003.jpg"), Qt::darkGreen);
        printed.InsertRow(0, PrintedRow(QStringLiteral("0003")), QStringLiteral("Pic_R/0003.jpg"));
    }
    ~InfoFileApply() override { SetCrashPointHookForTests(nullptr); }

    static QString WriteInfo(const QString &file, const std::optional<PhotoIdentity> &photo, int count)
    {
        EXPECT_TRUE(Utf16File::WriteText(file.toStdString(), InfoFileTextOf(photo, count)));
        return file;
    }
    void Apply(const QString &kind, const QString &file)
    {
        ApplyInfoFile(kind, file, printed, reprints, [](int wanted, int) { return wanted; },
                      [this](const QString &hint) { hints.push_back(hint); });
    }
    static QStringList SavedLines()
    {
        QStringList lines = Utf16File::ReadLines(ReprintListFile(TodayStamp())).value_or(QStringList());
        lines.removeAll(QString());
        return lines;
    }

    ProgramFolder folder;
    PhotoListModel printed{PhotoListModel::PrintedHeaders(), QSize(9, 6)};
    ReprintListModel reprints;
    std::vector<QString> hints;
};

// What the list file and the info file hold at each crash point.
struct AtPoint
{
    std::string point;
    bool fileThere;
    bool rowSaved;
};
std::vector<AtPoint> g_seen;
QString g_watchedFile;

void NotePoint(const char *name)
{
    const QStringList lines = Utf16File::ReadLines(ReprintListFile(TodayStamp())).value_or(QStringList());
    const bool saved = std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        const std::optional<ReprintRow> row = ParseReprintLine(line);
        return row && !row->source.isEmpty();
    });
    g_seen.push_back({name, QFile::exists(g_watchedFile), saved});
}

} // namespace

// The row is on disk before the file goes; a file seen again after a kill
// between the two, or after its copies were printed and a restart, adds
// nothing. The same for the three kinds of file.
TEST_F(InfoFileApply, SavedBeforeRemovedAndNeverAppliedTwice)
{
    const struct
    {
        const QString kind;
        const QString file;
    } cases[] = {
        {AutomaticInfoKind, QStringLiteral("auto/0003.vellora")},
        {PhoneInfoKind, QStringLiteral("phone/0003.0123456789ab.vellora")},
        {CombinationInfoKind, QStringLiteral("CombinationAddPrint/0003.vellora")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        reprints.Clear();
        ReprintListChanged(reprints);
        g_seen.clear();
        g_watchedFile = c.file;
        SetCrashPointHookForTests(NotePoint);
        const QString file = WriteInfo(c.file, IdentityOf(QStringLiteral("Pic_R/0003.jpg")), 2);
        const std::optional<QString> text = Utf16File::ReadText(file.toStdString());
        ASSERT_TRUE(text);
        const fs::file_time_type written = fs::last_write_time(file.toStdString());
        // The file as a kill before its removal leaves it: untouched.
        const auto putBack = [&] {
            ASSERT_TRUE(Utf16File::WriteText(file.toStdString(), *text));
            fs::last_write_time(file.toStdString(), written);
        };

        Apply(c.kind, file);
        SetCrashPointHookForTests(nullptr);
        ASSERT_EQ(reprints.RowCount(), 1);
        const ReprintRow row = *reprints.Row(0);
        EXPECT_EQ(row.quantity, QStringLiteral("2"));
        EXPECT_TRUE(row.source.startsWith(c.kind + QLatin1Char('/'))) << row.source.toStdString();
        EXPECT_FALSE(QFile::exists(file));
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[0].point, "after-info-row-saved");
        EXPECT_TRUE(g_seen[0].fileThere && g_seen[0].rowSaved);
        EXPECT_EQ(g_seen[1].point, "after-info-file-removed");
        EXPECT_TRUE(!g_seen[1].fileThere && g_seen[1].rowSaved);

        // A kill at the first point leaves the file: seen again, it only goes.
        putBack();
        Apply(c.kind, file);
        EXPECT_EQ(reprints.RowCount(), 1);
        EXPECT_FALSE(QFile::exists(file));

        // Its copies printed (the row left the list), then a restart that
        // reads the list file back: still known.
        reprints.Clear();
        ReprintListChanged(reprints);
        ReprintListModel restarted;
        PhotoListModel printedAgain{PhotoListModel::PrintedHeaders(), QSize(9, 6)};
        RestoreFromRecords(printedAgain, restarted, [](const QString &) {});
        putBack();
        ApplyInfoFile(c.kind, file, printed, restarted, [](int wanted, int) { return wanted; }, [](const QString &) {});
        EXPECT_EQ(restarted.RowCount(), 0);
        EXPECT_FALSE(QFile::exists(file));

        // The list file still reads as earlier desks read it: rows, and lines that are no row.
        for (const QString &line : SavedLines())
            EXPECT_TRUE(ParseReprintLine(line) || !line.contains(QLatin1Char(':'))) << line.toStdString();
    }
}

// The same name on another photo's file is another source: a photo counted
// again after the day was archived gets its copies.
TEST_F(InfoFileApply, ALaterFileOfTheSameNameForAnotherPhotoIsApplied)
{
    WriteInfo(QStringLiteral("auto/0003.vellora"), IdentityOf(QStringLiteral("Pic_R/0003.jpg")), 2);
    Apply(AutomaticInfoKind, QStringLiteral("auto/0003.vellora"));
    ASSERT_EQ(reprints.RowCount(), 1);
    reprints.Clear();

    WritePhoto(QStringLiteral("Pic_R/0003.jpg"), Qt::darkRed);
    WriteInfo(QStringLiteral("auto/0003.vellora"), IdentityOf(QStringLiteral("Pic_R/0003.jpg")), 2);
    Apply(AutomaticInfoKind, QStringLiteral("auto/0003.vellora"));
    EXPECT_EQ(reprints.RowCount(), 1);
    EXPECT_FALSE(QFile::exists(QStringLiteral("auto/0003.vellora")));
}

// A refused file adds nothing, goes, and is named in the hint line; a
// phone order's refusal is left for the companion first.
TEST_F(InfoFileApply, AnOrderForAReplacedPhotoIsRefusedAndTheCompanionToldWhy)
{
    WritePhoto(QStringLiteral("a.jpg"), Qt::darkBlue);
    PhotoIdentity other = IdentityOf(QStringLiteral("a.jpg"));
    other.file = QStringLiteral("0003.jpg");
    const QString order = WriteInfo(QStringLiteral("phone/0003.0123456789ab.vellora"), other, 2);
    const QString counted = WriteInfo(QStringLiteral("auto/0003.vellora"), other, 2);

    Apply(PhoneInfoKind, order);
    Apply(AutomaticInfoKind, counted);
    EXPECT_EQ(reprints.RowCount(), 0);
    EXPECT_FALSE(QFile::exists(order));
    EXPECT_FALSE(QFile::exists(counted));
    EXPECT_EQ(ReadOrderAnswer(order.toStdString()),
              (OrderAnswer{OrderAnswer::Kind::Refused, ReprintText::PhotoReplaced}));
    EXPECT_FALSE(fs::exists("auto/0003.answer")) << "the face counter gets no answer";
    EXPECT_EQ(hints, (std::vector<QString>{
                         ReprintText::InfoRefused(QStringLiteral("0003（手机订单 0123456789ab）"), ReprintText::PhotoReplaced),
                         ReprintText::InfoRefused(QStringLiteral("0003"), ReprintText::PhotoReplaced)}));
}
