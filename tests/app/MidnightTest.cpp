// Midnight in the middle of an event, tried on the real program over a
// private CUPS daemon with the program's clock set by libfaketime: what was
// open before midnight is open after it, across a kill and a restart too,
// and a job is recorded on the day the spooler accepted it.

#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "printing/HandOver.h"
#include "tests/app/KilledEvent.h"
#include "tests/app/RunningProgram.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFolder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The event's first day: its midnight lies a day or more behind the real
// clock the private spooler keeps, so the spooler's job times are never
// earlier than the desk's and an attempt looked up there is found as usual.
QDate FirstDay()
{
    return QDate::currentDate().addDays(-2);
}

QDate SecondDay()
{
    return FirstDay().addDays(1);
}

QString Stamp(const QDate &day)
{
    return DayStamp(day);
}

// The program's clock starts at `start` and runs on. Its monotonic clock
// stays real: a faked one stalls the program's timed waits.
QStringList ClockFrom(const QDate &day, const QTime &time)
{
    const QString start = QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {QStringLiteral("LD_PRELOAD=") + QStringLiteral(FAKETIME_LIBRARY), QStringLiteral("FAKETIME=@") + start,
            QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1")};
}

// The lines of a record file, blank ones left out.
QStringList Lines(const fs::path &file)
{
    QStringList lines = Utf16File::ReadLines(file).value_or(QStringList());
    lines.removeAll(QString());
    return lines;
}

// A private spooler with the event's printer, and photo 1234 printed once
// on the first day on it, automatic printing on.
class MidnightRestart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(FAKETIME_LIBRARY)) << "libfaketime is missing: scripts/install-packages test";
        ASSERT_TRUE(cups.Start());
        ASSERT_TRUE(cups.AddQueue(kEventPrinter));
        PrepareEventKilledOnPhotoA(first);
    }

    // The program on the private spooler, its clock from `time` on `day`.
    QStringList Desk(const QDate &day, const QTime &time) const
    {
        return ClockFrom(day, time) + OnPrivateCups(cups.Server());
    }

    const ProgramFolder folder;
    PrivateCups cups;
    const QString first = Stamp(FirstDay());
    const QString second = Stamp(SecondDay());
};

} // namespace

// Two copies of 1234 leave the reprint list for a job just before midnight
// and the desk dies there; three copies of 5678 still wait. Started again
// after midnight, it gives the copies back and prints every copy once.
TEST_F(MidnightRestart, ReprintsWaitingOrHandedOutBeforeMidnightPrintOnceAfterIt)
{
    WritePhoto(QStringLiteral("Pic_R/5678.jpg"), Qt::darkRed);
    ASSERT_TRUE(Utf16File::WriteText(ReprintListFile(first), QStringLiteral("0,1234:Pic_R/1234.jpg}2;\n"
                                                                            "0,5678:Pic_R/5678.jpg}3;\n")));
    {
        RunningProgram desk(Desk(FirstDay(), QTime(23, 59, 0)) << QStringLiteral("VELLORA_CRASH_AT=after-reprint-handout"));
        ASSERT_TRUE(desk.Ended(90000)) << "never handed copies out";
        ASSERT_TRUE(desk.Crashed());
    }
    // The hand-out was saved before midnight, into the first day's list.
    ASSERT_EQ(Lines(ReprintListFile(first)).filter(QStringLiteral("handover,h")).size(), 1);
    ASSERT_FALSE(fs::exists(ReprintListFile(second)));

    RunningProgram desk(Desk(SecondDay(), QTime(0, 0, 10)));
    const auto copies = [&](const QString &name) { return ReceivedByName(cups).copies.value(name); };
    ASSERT_TRUE(WaitFor([&] { return copies(QStringLiteral("1234")) >= 2 && copies(QStringLiteral("5678")) >= 3; },
                        120000))
        << copies(QStringLiteral("1234")) << " " << copies(QStringLiteral("5678"));
    // Long enough for a second print of anything to show.
    QTest::qWait(5000);
    EXPECT_EQ(copies(QStringLiteral("1234")), 2);
    EXPECT_EQ(copies(QStringLiteral("5678")), 3);
    EXPECT_EQ(ReceivedByName(cups).copies.size(), 2);
}

// Killed with automatic printing on just before midnight, after it printed
// on Photo-A only, and started again after it: Photo-A is checked again and
// the photos waiting print on it with nobody at the desk; Photo-B, never
// chosen, gets nothing.
TEST_F(MidnightRestart, AutomaticPrintingGoesOnOnTheSamePrinterAfterMidnight)
{
    ASSERT_TRUE(cups.AddQueue(QStringLiteral("Photo-B")));
    WritePhoto(QStringLiteral("Pic_P/1001.jpg"), Qt::darkCyan);
    {
        RunningProgram desk(Desk(FirstDay(), QTime(23, 59, 0)));
        ASSERT_TRUE(WaitFor([&] { return Lines(PrintRecordFile(first)).contains(QStringLiteral("1001:1;")); }, 90000));
        desk.Kill();
    }
    ASSERT_FALSE(fs::exists(PrinterCountFile(second))) << "the first run went past midnight";
    const QStringList waiting{QStringLiteral("1002"), QStringLiteral("1003"), QStringLiteral("1004")};
    for (const QString &name : waiting)
        WritePhoto(QStringLiteral("Pic_P/") + name + QStringLiteral(".jpg"), Qt::darkBlue);

    RunningProgram desk(Desk(SecondDay(), QTime(0, 0, 20)));
    const auto printed = [&] {
        const Received received = ReceivedByName(cups);
        return std::all_of(waiting.begin(), waiting.end(), [&](const QString &name) {
            return received.jobs.contains(name + QStringLiteral(".jpg"));
        });
    };
    ASSERT_TRUE(WaitFor(printed, 90000)) << "the photos waited for someone to check a printer";
    QTest::qWait(3000);
    for (const PrivateCups::ReceivedJob &job : cups.ReceivedJobs())
        EXPECT_EQ(job.printer, kEventPrinter) << job.title.toStdString();
    EXPECT_EQ(cups.ReceivedJobs().size(), 1u + waiting.size());
    const QStringList records = Lines(PrintRecordFile(second));
    for (const QString &name : waiting)
        EXPECT_EQ(records.count(name + QStringLiteral(":1;")), 1) << name.toStdString();
}

// The spooler accepts 1001 just before midnight and the desk dies before
// recording it; the restart after midnight records it on the first day,
// once, and prints nothing again.
TEST_F(MidnightRestart, AJobAcceptedBeforeMidnightIsRecordedOnItsDayAtARestartAfterIt)
{
    WritePhoto(QStringLiteral("Pic_P/1001.jpg"), Qt::darkCyan);
    {
        RunningProgram desk(Desk(FirstDay(), QTime(23, 59, 0)) << QStringLiteral("VELLORA_CRASH_AT=after-send-before-record"));
        ASSERT_TRUE(desk.Ended(90000)) << "never sent a job";
        ASSERT_TRUE(desk.Crashed());
    }
    // The journal noted the day the spooler accepted the job on.
    ASSERT_EQ(Lines(HandOver::JournalFile()).filter(QRegularExpression(QStringLiteral("^accepted\t\\d+\t\\d+\t") + first + QStringLiteral("$"))).size(), 1);
    ASSERT_FALSE(Lines(PrintRecordFile(first)).contains(QStringLiteral("1001:1;")));

    RunningProgram desk(Desk(SecondDay(), QTime(0, 0, 30)));
    ASSERT_TRUE(WaitFor([&] { return Lines(PrintRecordFile(first)).contains(QStringLiteral("1001:1;")); }, 60000));
    QTest::qWait(3000);
    EXPECT_EQ(Lines(PrintRecordFile(first)), QStringList({QStringLiteral("1234:1;"), QStringLiteral("1001:1;")}));
    EXPECT_FALSE(Lines(PrintRecordFile(second)).contains(QStringLiteral("1001:1;")));
    EXPECT_EQ(ReceivedByName(cups).jobs.value(QStringLiteral("1001.jpg")), 1);
}

// A desk that runs straight across midnight records each job on its own day:
// 1001 printed before midnight on the first, 1002 arriving after it on the
// second, each once.
TEST_F(MidnightRestart, ADeskRunningAcrossMidnightRecordsEachJobOnItsDay)
{
    constexpr int kSecondsToMidnight = 30;
    WritePhoto(QStringLiteral("Pic_P/1001.jpg"), Qt::darkCyan);
    QElapsedTimer sinceStart;
    sinceStart.start();
    RunningProgram desk(Desk(FirstDay(), QTime(23, 59, 60 - kSecondsToMidnight)));
    ASSERT_TRUE(WaitFor([&] { return Lines(PrintRecordFile(first)).contains(QStringLiteral("1001:1;")); }, 90000));
    // The desk's clock started no earlier than this test's timer: some
    // seconds past midnight by it, the desk's clock is past midnight too.
    ASSERT_LT(sinceStart.elapsed(), kSecondsToMidnight * 1000) << "1001 was not printed before midnight";
    ASSERT_TRUE(WaitFor([&] { return sinceStart.elapsed() > (kSecondsToMidnight + 10) * 1000; }, 60000));
    WritePhoto(QStringLiteral("Pic_P/1002.jpg"), Qt::darkBlue);
    ASSERT_TRUE(WaitFor([&] { return Lines(PrintRecordFile(second)).contains(QStringLiteral("1002:1;")); }, 90000));
    QTest::qWait(3000);
    EXPECT_EQ(Lines(PrintRecordFile(first)), QStringList({QStringLiteral("1234:1;"), QStringLiteral("1001:1;")}));
    EXPECT_EQ(Lines(PrintRecordFile(second)), QStringList{QStringLiteral("1002:1;")});
    const Received received = ReceivedByName(cups);
    EXPECT_EQ(received.jobs.value(QStringLiteral("1001.jpg")), 1);
    EXPECT_EQ(received.jobs.value(QStringLiteral("1002.jpg")), 1);
}
