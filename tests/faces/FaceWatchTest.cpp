#include "faces/CountRecord.h"
#include "faces/FaceWatch.h"
#include "platform/Clock.h"
#include "platform/EventDays.h"
#include "platform/FileIo.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"
#include "tests/support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

QString Photo(const char *name)
{
    return QStringLiteral(FACES_PHOTOS "/%1").arg(QString::fromUtf8(name));
}

// A desk's program folder (the current directory) whose automatic-reprint
// folder is "info"; printed photos go to Pic_R as the desk names them and
// into the print record of the day, by the program's clock (set by the test).
class Watch : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories("Config");
        fs::create_directories("Pic_R");
        fs::create_directories("info");
        Utf16File::WriteText("Config/AutoAddPrintInfo.vellora", QStringLiteral("info\n0\n0\n-1"));
        SetClock(QDateTime(QDate(2026, 12, 11), QTime(20, 0)));
    }

    void TearDown() override { Clock::Reset(); }

    static void SetClock(const QDateTime &now)
    {
        Clock::Fix([now] { return now; });
    }

    static void Print(const char *photo, const char *as)
    {
        ASSERT_TRUE(QFile::copy(Photo(photo), QStringLiteral("Pic_R/%1").arg(QString::fromUtf8(as))));
        Record(as, Clock::Now().date());
    }

    // The desk's print record line of a photo printed on `day`.
    static void Record(const char *photo, const QDate &day)
    {
        const QString name = QString::fromUtf8(photo).section(u'.', 0, 0);
        ASSERT_TRUE(Utf16File::AppendLine(PrintRecordFile(DayStamp(day)), name + QStringLiteral(":1;")));
    }

    // Info files in place: name -> the number on their last line. Each
    // names its photo in Pic_R above it.
    static std::map<QString, QString> InfoFiles()
    {
        std::map<QString, QString> files;
        for (const QString &name : QDir(QStringLiteral("info")).entryList(QDir::Files)) {
            const std::optional<QString> text = Utf16File::ReadText(("info/" + name).toStdString());
            if (!text) {
                files[name] = QStringLiteral("?");
                continue;
            }
            const InfoFileText parsed = ParseInfoFileText(*text);
            files[name] = QString::number(parsed.count);
            if (name.endsWith(QStringLiteral(".vellora"))) {
                EXPECT_TRUE(parsed.photo && IsSamePhoto(*parsed.photo, ("Pic_R/" + parsed.photo->file).toStdString()))
                    << name.toStdString();
            }
        }
        return files;
    }

    // The desk applies the info files and deletes them.
    static void DeskTakesInfoFiles()
    {
        for (const auto &[name, count] : InfoFiles())
            fs::remove(("info/" + name).toStdString());
    }

    ProgramFolder m_folder;
};

} // namespace

TEST_F(Watch, WritesEachPrintedPhotoOnceAcrossRestarts)
{
    Print("two-astronauts.jpg", "0001.jpg");
    Print("people-00-coffee.jpg", "0002.jpg");
    {
        FaceWatch watch(fs::current_path(), 10ms);
        EXPECT_EQ(watch.Pass(), 2);
        using Files = std::map<QString, QString>;
        EXPECT_EQ(InfoFiles(), (Files{{"0001.vellora", "2"}, {"0002.vellora", "0"}}));
        DeskTakesInfoFiles();
        EXPECT_EQ(watch.Pass(), 0);
        EXPECT_TRUE(InfoFiles().empty());
        const WatchStatus status = watch.Status();
        EXPECT_TRUE(status.problem.isEmpty()) << status.problem.toStdString();
        EXPECT_EQ(status.writtenToday, 2);
        ASSERT_EQ(status.latest.size(), 2u);
        EXPECT_EQ(status.latest[0].key.name, QStringLiteral("0002.jpg"));
    }
    // Printed while the tool was not running: counted after its restart,
    // and nothing counted before is counted again.
    Print("people-01-astronaut.jpg", "0003.jpg");
    FaceWatch restarted(fs::current_path(), 10ms);
    EXPECT_EQ(restarted.Pass(), 1);
    EXPECT_EQ(InfoFiles(), (std::map<QString, QString>{{"0003.vellora", "1"}}));
}

// A kill between the steps of writing one photo's file: the next start
// hands the desk the count exactly once.
TEST_F(Watch, FinishesOrRedoesAFileCutShortByAKill)
{
    Print("people-01-astronaut.jpg", "0007.jpg");
    Print("people-00-cat.jpg", "0008.jpg");
    // 0007 was recorded, its staged file not yet renamed; 0008's staged
    // file was written but the photo not recorded.
    {
        CountRecord record(CountRecord::FileIn(fs::current_path()));
        ASSERT_TRUE(record.Add({*KeyOf(fs::path("Pic_R/0007.jpg")), 5, QDateTime::currentDateTime()}));
    }
    const auto staged = [](const char *photo, int count) {
        return InfoFileTextOf(IdentifyPhoto(fs::path("Pic_R") / photo, Clock::Now().date()), count);
    };
    Utf16File::WriteText(std::string("info/0007.jpg") + StagedSuffix, staged("0007.jpg", 5));
    Utf16File::WriteText(std::string("info/0008.jpg") + StagedSuffix, staged("0008.jpg", 9));

    FaceWatch watch(fs::current_path(), 10ms);
    EXPECT_EQ(watch.Pass(), 1);
    EXPECT_EQ(InfoFiles(), (std::map<QString, QString>{{"0007.vellora", "5"}, {"0008.vellora", "0"}}));
}

// The event's print records decide which photos are counted, never the
// files' dates (a clock corrected in the field, or a desk whose clock differs
// from the tool's): a photo printed before midnight is counted after it, a
// photo of an earlier event is not.
TEST_F(Watch, CountsThePhotosTheEventsRecordsNameWhateverTheirFileDates)
{
    const QDate today(2026, 12, 12);
    SetClock(QDateTime(today, QTime(0, 0, 20)));
    struct Case
    {
        const char *photo;
        QDate recorded; // invalid: not in a record yet
        std::chrono::hours fileAge;
    };
    const Case cases[] = {
        {"0001.jpg", today.addDays(-2), 0h},  // an earlier event, its file touched today
        {"0002.jpg", today.addDays(-1), 48h}, // printed at 23:59, its file dated two days back
        {"0003.jpg", today, -30h},            // printed today, its file dated tomorrow
        {"0004.jpg", QDate(), 0h},            // in Pic_R, not recorded yet
    };
    for (const Case &photo : cases) {
        ASSERT_TRUE(QFile::copy(Photo("people-01-astronaut.jpg"), QStringLiteral("Pic_R/") + photo.photo));
        fs::last_write_time(fs::path("Pic_R") / photo.photo, fs::file_time_type::clock::now() - photo.fileAge);
        if (photo.recorded.isValid())
            Record(photo.photo, photo.recorded);
    }
    FaceWatch watch(fs::current_path(), 10ms);
    EXPECT_EQ(watch.Pass(), 2);
    EXPECT_EQ(InfoFiles(), (std::map<QString, QString>{{"0002.vellora", "1"}, {"0003.vellora", "1"}}));
    // Each file names the day the photo was printed on, as the desk's records do.
    for (const auto &[file, day] : {std::pair("0002.vellora", today.addDays(-1)), std::pair("0003.vellora", today)}) {
        const auto text = Utf16File::ReadText(fs::path("info") / file);
        ASSERT_TRUE(text);
        const InfoFileText parsed = ParseInfoFileText(*text);
        ASSERT_TRUE(parsed.photo) << file;
        EXPECT_EQ(parsed.photo->day, DayStamp(day)) << file;
    }
    DeskTakesInfoFiles();
    // Recorded now: counted. The new event started by an archive leaves the
    // day before behind, and nothing counted is counted again.
    Record("0004.jpg", today);
    StartNewEvent();
    EXPECT_EQ(watch.Pass(), 1);
    EXPECT_EQ(InfoFiles(), (std::map<QString, QString>{{"0004.vellora", "1"}}));
}

// A tool running across midnight and one started after it: each photo of the
// event is counted once, those printed before midnight too.
TEST_F(Watch, CountsEachPhotoOnceAcrossMidnightAndARestartAfterIt)
{
    SetClock(QDateTime(QDate(2026, 12, 11), QTime(23, 59, 40)));
    using Files = std::map<QString, QString>;
    {
        FaceWatch watch(fs::current_path(), 10ms);
        Print("two-astronauts.jpg", "0001.jpg");
        EXPECT_EQ(watch.Pass(), 1);
        Print("people-01-astronaut.jpg", "0002.jpg"); // printed, not counted before midnight
        SetClock(QDateTime(QDate(2026, 12, 12), QTime(0, 0, 5)));
        Print("people-00-coffee.jpg", "0003.jpg");
        EXPECT_EQ(watch.Pass(), 2);
        EXPECT_EQ(InfoFiles(), (Files{{"0001.vellora", "2"}, {"0002.vellora", "1"}, {"0003.vellora", "0"}}));
        DeskTakesInfoFiles();
        Print("two-astronauts.jpg", "0004.jpg"); // printed while the tool is down
    }
    SetClock(QDateTime(QDate(2026, 12, 12), QTime(0, 3)));
    FaceWatch restarted(fs::current_path(), 10ms);
    EXPECT_EQ(restarted.Pass(), 1);
    EXPECT_EQ(InfoFiles(), (Files{{"0004.vellora", "2"}}));
}

TEST_F(Watch, SaysWhatIsMissing)
{
    // No info folder set on the desk: nothing is counted, and the window says why.
    Utf16File::WriteText("Config/AutoAddPrintInfo.vellora", QString());
    Print("people-01-astronaut.jpg", "0002.jpg");
    FaceWatch watch(fs::current_path(), 10ms);
    EXPECT_EQ(watch.Pass(), 0);
    EXPECT_TRUE(watch.Status().problem.contains(QStringLiteral("自动补打")));
    // Set: the photo printed meanwhile is counted.
    Utf16File::WriteText("Config/AutoAddPrintInfo.vellora", QStringLiteral("info\n0\n0\n-1"));
    EXPECT_EQ(watch.Pass(), 1);
    EXPECT_TRUE(watch.Status().problem.isEmpty());
}

// A photo still being copied in is not counted as nobody; one that stays
// unreadable is, so it never holds the others up.
TEST_F(Watch, CountsAPhotoOnceItIsWhole)
{
    QFile whole(Photo("people-01-astronaut.jpg"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    Record("0005.jpg", Clock::Now().date());
    Record("0006.jpg", Clock::Now().date());
    ASSERT_TRUE(FileIo::Replace("Pic_R/0005.jpg", bytes.left(bytes.size() / 2)));
    FaceWatch watch(fs::current_path(), 10ms);
    EXPECT_EQ(watch.Pass(), 0);
    EXPECT_TRUE(InfoFiles().empty());

    ASSERT_TRUE(FileIo::Replace("Pic_R/0005.jpg", bytes));
    EXPECT_EQ(watch.Pass(), 1);
    EXPECT_EQ(InfoFiles(), (std::map<QString, QString>{{"0005.vellora", "1"}}));

    // Unreadable and unchanged for a minute by the program's clock: nobody.
    ASSERT_TRUE(FileIo::Replace("Pic_R/0006.jpg", bytes.left(bytes.size() / 2)));
    EXPECT_EQ(watch.Pass(), 0);
    SetClock(Clock::Now().addSecs(59));
    EXPECT_EQ(watch.Pass(), 0);
    SetClock(Clock::Now().addSecs(2));
    EXPECT_EQ(watch.Pass(), 1);
    EXPECT_EQ(InfoFiles()[QStringLiteral("0006.vellora")], QStringLiteral("0"));
}

// The record of an earlier version of the tool held each photo's file time
// instead of its digest; its photos are not counted again after an update.
TEST_F(Watch, KeepsThePhotosAnEarlierVersionCounted)
{
    Print("people-01-astronaut.jpg", "0001.jpg");
    Print("two-astronauts.jpg", "0002.jpg");
    const QString earlier = QStringLiteral("0001.jpg\t%1\t1765497600\t1\t2026-12-11T19:58:00\n")
                                .arg(fs::file_size("Pic_R/0001.jpg"));
    ASSERT_TRUE(FileIo::Replace(CountRecord::FileIn(fs::current_path()), earlier.toUtf8()));
    FaceWatch watch(fs::current_path(), 10ms);
    EXPECT_EQ(watch.Pass(), 1);
    EXPECT_EQ(InfoFiles(), (std::map<QString, QString>{{"0002.vellora", "2"}}));
    EXPECT_EQ(watch.Status().latest.size(), 2u);
}
