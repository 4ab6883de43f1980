/*
 * Tests the day-stamped record files the desk appends and reads back: print records, printer count
 * snapshots and the reprint list. The helpers here reset the shared PrinterTable and stand in for
 * a finished job by raising a printer's count before SavePrintInfo, so each snapshot already
 * includes that job. Most tests write records or files, restart through the fixture with a list of
 * printed names, then call RestoreFromRecords and check the restored quantities, printer counts
 * and reprint rows. Others cover midnight, the hand-over journal's choice of day, writers on
 * several threads, and reading a count from an info file.
 */
#include "tests/intake/RecordFixture.h"

#include "desk/PrinterTable.h"
#include "desk/ProcessState.h"
#include "intake/ReprintRecords.h"
#include "intake/ReprintState.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "printing/HandOver.h"
#include "printing/SavePrintInfo.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace {

// The stamp every test here expects its files under when it does not move the day itself.
const QString Day = QStringLiteral("20240305");

// Replaces the whole shared table, in the order given; that order is the printer index
// PrintJobDone takes and the order of the lines in each snapshot.
void SetPrinters(std::initializer_list<std::pair<QString, int>> printers)
{
    PrinterTable.clear();
    for (const auto &[name, count] : printers) {
        PrinterEntry entry;
        entry.name = name;
        entry.printedCount = count;
        PrinterTable.push_back(entry);
    }
}

// A print job of `copies` on printer `printer`: the count goes up, then the record.
void PrintJobDone(const QString &picture, int copies, int printer)
{
    // The count rises before the record so that the snapshot SavePrintInfo appends already holds
    // this job: printer A at 16 plus one copy gives the first snapshot line "Printer A:17".
    PrinterTable[printer].printedCount += copies;
    ASSERT_TRUE(SavePrintInfo(picture, copies));
}

} // namespace

using RecordFiles = RecordFixture;

TEST_F(RecordFiles, TodayStampNamesTheDailyFiles)
{
    // 23:59:59 on the 5th still stamps the 5th; the stamp is yyyyMMdd, and the three daily files
    // add nothing, "PT" or "APT" to it.
    Clock::Fix([] { return QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)); });
    EXPECT_EQ(TodayStamp(), Day);
    EXPECT_EQ(PrintRecordFile(Day), std::filesystem::path("Config/20240305.vellora"));
    EXPECT_EQ(PrinterCountFile(Day), std::filesystem::path("Config/20240305PT.vellora"));
    EXPECT_EQ(ReprintListFile(Day), std::filesystem::path("Config/20240305APT.vellora"));
    Clock::Fix([] { return QDateTime(QDate(2025, 12, 31), QTime(0, 0)); });
    EXPECT_EQ(TodayStamp(), QStringLiteral("20251231"));
}

TEST_F(RecordFiles, EveryJobAppendsItsRecordAndAPrinterSnapshotInUtf16WithBareLineFeeds)
{
    SetPrinters({{QStringLiteral("Printer A"), 16}, {QStringLiteral("照片机"), 0}});
    PrintJobDone(QStringLiteral("1234.jpg"), 1, 0);
    PrintJobDone(QStringLiteral("1234.jpg"), 2, 1);
    PrintJobDone(QStringLiteral(".hidden.jpg"), 1, 0);

    // One record line per job, with the ".jpg" dropped from 1234 but ".hidden.jpg" kept whole, and
    // one snapshot of every printer per job, so three jobs on two printers give six count lines.
    EXPECT_EQ(Bytes(PrintRecordFile(Day)), FileIo::ToUtf16Le(u"1234:1;\n1234:2;\n.hidden.jpg:1;\n"));
    EXPECT_EQ(Bytes(PrinterCountFile(Day)), FileIo::ToUtf16Le(u"Printer A:17;\n照片机:0;\n"
                                                              u"Printer A:17;\n照片机:2;\n"
                                                              u"Printer A:18;\n照片机:2;\n"));
    auto reprints = ReprintListModel();
    // The fields go in as ID, name, path and quantity, and are saved as "ID,name:path}quantity;".
    reprints.InsertRow(0, {QStringLiteral("3"), QStringLiteral("1234"), QStringLiteral("Pic_R/1234.jpg"),
                           QStringLiteral("2")});
    ASSERT_TRUE(SaveReprintList(reprints));
    EXPECT_EQ(Bytes(ReprintListFile(Day)), FileIo::ToUtf16Le(u"3,1234:Pic_R/1234.jpg}2;\n"));
}

TEST_F(RecordFiles, RestartWithinTheEventRestoresCountsAndReprintsAndALaterDayNothing)
{
    SetPrinters({{QStringLiteral("Printer A"), 0}, {QStringLiteral("Printer B"), 0}});
    // 1234 gets 1 + 2 = 3 copies and 5678 gets 1; printer A ends at 2 and B at 2, which is what
    // the restore must give back.
    PrintJobDone(QStringLiteral("1234.jpg"), 1, 0);
    PrintJobDone(QStringLiteral("1234.jpg"), 2, 1);
    PrintJobDone(QStringLiteral("5678.jpg"), 1, 0);
    const std::vector<ReprintRow> saved = {
        {QStringLiteral("1"), QStringLiteral("5678"), QStringLiteral("Pic_R/5678.jpg"), QStringLiteral("4")},
        {QStringLiteral("0"), QStringLiteral("1234"), QStringLiteral("Pic_R/1234.jpg"), QStringLiteral("2")},
    };
    // Four plus two copies make the expected total of 6, over 2 rows.
    for (const ReprintRow &row : saved)
        AddReprintEntry(*reprints, row.id, row.name, row.quantity, row.path);
    ASSERT_TRUE(SaveReprintList(*reprints));

    const QStringList printedNames = {QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("9999")};
    // 9999 has no record, so its row must stay at 0.
    Restart(printedNames);
    // A priority click refused just before the restart does not reorder the restored rows.
    PriorityNext = true;
    RestoreFromRecords(*printed, *reprints, [this](const QString &hint) { hints.append(hint); });
    EXPECT_EQ(Quantity(0), QStringLiteral("3"));
    EXPECT_EQ(Quantity(1), QStringLiteral("1"));
    EXPECT_EQ(Quantity(2), QStringLiteral("0"));
    EXPECT_EQ(PrinterTable[0].printedCount, 2);
    EXPECT_EQ(PrinterTable[1].printedCount, 2);
    EXPECT_EQ(ReprintRows(), saved);
    EXPECT_EQ(ReprintTotalCount, 6);
    EXPECT_EQ(ReprintFileCount, 2);
    EXPECT_TRUE(PriorityNext) << "the restore adds at the end and leaves the priority request for the next row";
    EXPECT_EQ(hints, QStringList({QStringLiteral("正在恢复已打印数量信息，请稍后。"),
                                  QStringLiteral("补打：鼠标左键点击要补打的照片，输入数量然后按回车键。")}));

    // Past midnight the event goes on: the day before's records come back whole.
    SetDay(QDate(2024, 3, 6));
    // On the 6th the restore still reads the 5th's files, so the same counts and rows come back.
    Restart(printedNames);
    RestoreFromRecords(*printed, *reprints, [](const QString &) {});
    EXPECT_EQ(Quantity(0), QStringLiteral("3"));
    EXPECT_EQ(PrinterTable[0].printedCount, 2);
    EXPECT_EQ(ReprintRows(), saved);
    EXPECT_FALSE(std::filesystem::exists(ReprintListFile(QStringLiteral("20240306"))))
        << "the list is saved to today's file once it changes, not emptied before";

    // Two days on, the event is over.
    SetDay(QDate(2024, 3, 8));
    // By the 8th the 5th's files no longer count: quantities, printer counts and reprint rows all
    // come back empty.
    Restart(printedNames);
    RestoreFromRecords(*printed, *reprints, [](const QString &) {});
    EXPECT_EQ(Quantity(0), QStringLiteral("0"));
    EXPECT_EQ(PrinterTable[0].printedCount, 0);
    EXPECT_EQ(reprints->RowCount(), 0);
    EXPECT_EQ(ReprintTotalCount, 0);
    EXPECT_TRUE(std::filesystem::exists(ReprintListFile(Day))) << "the earlier days' files stay";
    // The 8th's list file exists after the restore, with no bytes in it.
    EXPECT_EQ(Bytes(ReprintListFile(QStringLiteral("20240308"))), QByteArray()) << "today's are created empty";
}

// Just past midnight the state of the event is read from both of its days:
// quantities add up over them, a printer's latest count wins, and the reprint
// list and its hand-over marks come from the newest list file.
TEST_F(RecordFiles, PastMidnightTheEventsDaysMakeItsState)
{
    const QString before = QStringLiteral("20240305");
    const QString after = QStringLiteral("20240306");
    // Each list file ends with a hand-over line; the marks come from the newest list file, not
    // from both.
    const QString rowBefore = QStringLiteral("0,1234:Pic_R/1234.jpg}2;\nhandover,h4\n");
    const QString rowAfter = QStringLiteral("0,5678:Pic_R/5678.jpg}1;\nhandover,h4 h5\n");
    const struct
    {
        const char *what;
        bool listSavedAfterMidnight;
        bool newEventToday;
        const char *quantity1234; // its records: 2 before midnight, 1 after
        int countA;               // A:5 before midnight, A:6 after
        int countB;               // B:3 before midnight only
        const char *listedName;
        QStringList marks;
    } cases[] = {
        {"list last saved before midnight", false, false, "3", 6, 3, "1234", {"h4"}},
        {"list saved again after midnight", true, false, "3", 6, 3, "5678", {"h4", "h5"}},
        {"a new event started today", true, true, "1", 6, 0, "5678", {"h4", "h5"}},
    };
    SetPrinters({{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty Config folder so files from the case before cannot be
        // read.
        std::filesystem::remove_all("Config");
        std::filesystem::create_directories("Config");
        // With today set to the 6th, "before" is the day before and "after" is today.
        SetDay(QDate(2024, 3, 6));
        WriteUtf16(PrintRecordFile(before), QStringLiteral("1234:2;\n"));
        WriteUtf16(PrintRecordFile(after), QStringLiteral("1234:1;\n"));
        WriteUtf16(PrinterCountFile(before), QStringLiteral("A:5;\nB:3;\n"));
        WriteUtf16(PrinterCountFile(after), QStringLiteral("A:6;\n"));
        WriteUtf16(ReprintListFile(before), rowBefore);
        if (c.listSavedAfterMidnight)
            WriteUtf16(ReprintListFile(after), rowAfter);
        if (c.newEventToday)
            StartNewEvent();

        // Read before the restart; with a list saved after midnight both marks come from the 6th's
        // line, otherwise only h4 from the 5th.
        EXPECT_EQ(ReprintHandOverMarks(), c.marks);
        Restart({QStringLiteral("1234"), QStringLiteral("5678")});
        RestoreFromRecords(*printed, *reprints, [](const QString &) {});
        // Quantities add over both days, 2 + 1 = 3, unless a new event began today, which leaves
        // only today's 1.
        EXPECT_EQ(Quantity(0), QString::fromLatin1(c.quantity1234));
        // A's latest snapshot, 6 from the 6th, wins; B appears only on the 5th, so a new event
        // today leaves it at 0.
        EXPECT_EQ(PrinterTable[0].printedCount, c.countA);
        EXPECT_EQ(PrinterTable[1].printedCount, c.countB);
        ASSERT_EQ(reprints->RowCount(), 1);
        EXPECT_EQ(ReprintRows()[0].name, QString::fromLatin1(c.listedName));
    }
}

// A job's record lines go to the day the spooler accepted it, whether the
// record follows within the run just past midnight or at a restart after it;
// a journal that did not note the day records under today.
TEST_F(RecordFiles, AJobIsRecordedOnTheDayTheSpoolerAcceptedIt)
{
    // Fixes the clock at the given March 2024 day and time.
    const auto at = [](int day, const QTime &time) {
        const QDateTime now(QDate(2024, 3, day), time);
        Clock::Fix([now] { return now; });
    };
    const QString before = QStringLiteral("20240305");
    const QString after = QStringLiteral("20240306");
    SetPrinters({{QStringLiteral("A"), 0}});

    at(5, QTime(23, 59, 59));
    // Opened, sent and accepted at 23:59:59 on the 5th; its record is written at 00:00:01 on the
    // 6th and must still land in the 5th's files.
    const int64_t acrossMidnight = HandOver::Open(HandOver::Kind::NewPhoto, 1, QStringLiteral("1001.jpg"),
                                                  QStringLiteral("Pic_R/1001.jpg"));
    HandOver::Sent(acrossMidnight, QStringLiteral("A"));
    HandOver::Accepted(acrossMidnight, 41);
    at(6, QTime(0, 0, 1));
    // As in PrintJobDone, the count rises first, so this job's snapshot reads "A:1".
    PrinterTable[0].printedCount += 1;
    ASSERT_TRUE(HandOver::Record(acrossMidnight, QStringLiteral("1001.jpg"), 1));
    HandOver::Done(acrossMidnight);

    // Accepted, then the crash before its record; the restart comes after midnight.
    at(5, QTime(23, 59, 58));
    const int64_t crashed = HandOver::Open(HandOver::Kind::NewPhoto, 1, QStringLiteral("1002.jpg"),
                                           QStringLiteral("Pic_R/1002.jpg"));
    HandOver::Sent(crashed, QStringLiteral("A"));
    HandOver::Accepted(crashed, 42);
    at(6, QTime(0, 0, 30));
    // Recovery runs after midnight for a job accepted before it, so its record and the snapshot
    // "A:2" go to the 5th as well.
    HandOver::Recover();
    HandOver::FinishRecovery();

    EXPECT_EQ(Bytes(PrintRecordFile(before)), FileIo::ToUtf16Le(u"1001:1;\n1002:1;\n"));
    EXPECT_EQ(Bytes(PrinterCountFile(before)), FileIo::ToUtf16Le(u"A:1;\nA:2;\n"));
    // Neither job left a record in the 6th's file.
    EXPECT_FALSE(std::filesystem::exists(PrintRecordFile(after)));

    // A journal written by hand whose lines carry no day; its job is recorded under today, the
    // 6th.
    WriteUtf16(HandOver::JournalFile(), QStringLiteral("open\t90\tphoto\t1\t1003.jpg\tPic_R/1003.jpg\n"
                                                       "sent\t90\tA\t0\naccepted\t90\t43\n"));
    HandOver::Recover();
    HandOver::FinishRecovery();
    EXPECT_EQ(Bytes(PrintRecordFile(after)), FileIo::ToUtf16Le(u"1003:1;\n"));
}

TEST_F(RecordFiles, RestoreSplitsLinesAsTheyWereWrittenAndSkipsBrokenOnes)
{
    SetPrinters({{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}});
    // Print record: the first blank-delimited word counts; names match exactly.
    WriteUtf16(PrintRecordFile(Day), QStringLiteral("1234:2;\n  1234:1; later words\nnocolon;\n12340:5;\n:4;\n\n"));
    // Printer file: the last line of a printer wins; unknown printers are ignored.
    WriteUtf16(PrinterCountFile(Day), QStringLiteral("A:1;\nB:7;\nA:4;\nC:9;\n"));
    // Reprint file: rows missing a field are skipped, a missing final ";" is tolerated.
    WriteUtf16(ReprintListFile(Day), QStringLiteral("0,1234:Pic_R/1234.jpg}2;\n"
                                                    "1,5678:Pic_R/5678.jpg};\n"
                                                    ",5678:Pic_R/5678.jpg}1;\n"
                                                    "1,5678Pic_R/5678.jpg}1;\n"
                                                    "1,5678:Pic_R/5678.jpg}3\n"));
    // "123" checks that names match exactly: neither "1234" nor "12340" counts on it.
    Restart({QStringLiteral("1234"), QStringLiteral("123"), QStringLiteral("5678")});
    // Row 0 already shows 1 copy; the restore adds the records' 2 + 1 to it, giving 4.
    printed->SetText(0, 1, QStringLiteral("1"));
    RestoreFromRecords(*printed, *reprints, [](const QString &) {});

    EXPECT_EQ(Quantity(0), QStringLiteral("4")) << "records add to what the row already shows";
    EXPECT_EQ(Quantity(1), QStringLiteral("0"));
    EXPECT_EQ(Quantity(2), QStringLiteral("0"));
    // A's last line, 4, wins over its first; C matches no printer and changes nothing.
    EXPECT_EQ(PrinterTable[0].printedCount, 4);
    EXPECT_EQ(PrinterTable[1].printedCount, 7);
    // Of the five reprint lines, the second lacks a quantity, the third an ID and the fourth the
    // colon, so only the first and the last, whose missing ";" is allowed, remain: 2 + 3 = 5
    // copies over 2 rows.
    const std::vector<ReprintRow> expected = {
        {QStringLiteral("0"), QStringLiteral("1234"), QStringLiteral("Pic_R/1234.jpg"), QStringLiteral("2")},
        // The ID follows the printed row of the name (5678 is row 2 here).
        {QStringLiteral("2"), QStringLiteral("5678"), QStringLiteral("Pic_R/5678.jpg"), QStringLiteral("3")},
    };
    EXPECT_EQ(ReprintRows(), expected);
    EXPECT_EQ(ReprintTotalCount, 5);
    EXPECT_EQ(ReprintFileCount, 2);
}

TEST_F(RecordFiles, RestoredReprintRowsFindTheirPrintedRowByName)
{
    // Saved while the printed list was in printing order: 9012 was printed first.
    WriteUtf16(ReprintListFile(Day), QStringLiteral("0,9012:Pic_R/9012.jpg}2;\n"
                                                    "2,1234:Pic_R/1234.jpg}1;\n"
                                                    "1,4444:Pic_R/4444.jpg}1;\n"));
    // After the restart the list is in name order.
    Restart({QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("9012")});
    // In name order 1234 is row 0 and 9012 row 2, so each restored ID is taken from where its name
    // now sits, not from the saved ID.
    RestoreFromRecords(*printed, *reprints, [](const QString &) {});
    const std::vector<ReprintRow> rows = ReprintRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id.toStdString(), "2") << "9012's copies count on 9012";
    EXPECT_EQ(rows[1].id.toStdString(), "0");
    EXPECT_EQ(rows[2].id.toStdString(), "-1") << "a photo no longer printed counts on no row";
}

TEST_F(RecordFiles, JobsFinishingTogetherWriteWholeLines)
{
    SetPrinters({{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}});
    // Four threads each save 100 one-copy records while no count changes, so every snapshot line
    // reads 0.
    std::vector<std::thread> jobs;
    for (int job = 0; job < 4; ++job)
        jobs.emplace_back([job] {
            for (int i = 0; i < 100; ++i)
                SavePrintInfo(QStringLiteral("%1.jpg").arg(job), 1);
        });
    for (std::thread &job : jobs)
        job.join();

    const QStringList records = Utf16File::ReadLines(PrintRecordFile(Day)).value();
    // 400 record lines plus the empty piece after the last line feed.
    ASSERT_EQ(records.size(), 401);
    for (qsizetype line = 0; line < 400; ++line)
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-3]:1;$")).match(records[line]).hasMatch()) << line;
    const QStringList printers = Utf16File::ReadLines(PrinterCountFile(Day)).value();
    // Each job adds two snapshot lines; an A line followed by its B line at every even index shows
    // that no job's snapshot was split by another's.
    ASSERT_EQ(printers.size(), 801);
    for (qsizetype line = 0; line < 800; line += 2)
        ASSERT_TRUE(printers[line] == QStringLiteral("A:0;") && printers[line + 1] == QStringLiteral("B:0;")) << line;
}

TEST_F(RecordFiles, InfoCountIsTheValueOfTheLastLine)
{
    const struct
    {
        const char16_t *text;
        int count;
    } cases[] = {
        {u"5\n", 5},          {u"5", 5},     {u"3\n7\n", 7},  {u"5\n\n", 0}, {u"", 0},
        {u"abc\n", 0},        {u" 12\r\n", 12}, {u"\uFEFF4\n", 4}, {u"2\n \n", 0}, {u"8 copies\n", 8},
    };
    for (const auto &c : cases) {
        const auto file = folder.Path() / "info.vellora";
        WriteUtf16(file, QString::fromUtf16(c.text));
        EXPECT_EQ(ReadInfoCount(file), c.count) << QString::fromUtf16(c.text).toStdString();
    }
    // A missing file also reads as 0.
    EXPECT_EQ(ReadInfoCount(folder.Path() / "missing.vellora"), 0);
    EXPECT_FALSE(std::filesystem::exists("Config/LOG/Temp_file.vellora")) << "the copy is taken in memory";
}

TEST_F(RecordFiles, InfoFileRewrittenByAnotherProcessGivesTheOldOrTheNewNumber)
{
    const auto file = folder.Path() / "FaceCounts.vellora";
    WriteUtf16(file, QStringLiteral("111\n"));
    QProcess writer;
    // The helper process rewrites the same file again and again while this thread reads it.
    writer.start(QStringLiteral(RECORD_HELPER), {QStringLiteral("rewrite"), QString::fromStdString(file.string())});
    ASSERT_TRUE(writer.waitForStarted());

    std::multiset<int> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Reads for two seconds; every read must give either the old number 111 or the new 222, never
    // 0 or a half-written value.
    while (std::chrono::steady_clock::now() < end)
        seen.insert(ReadInfoCount(file));
    writer.kill();
    writer.waitForFinished();

    const std::set<int> distinct(seen.begin(), seen.end());
    // On failure the message gives how many reads there were and how many of them gave 0.
    EXPECT_EQ(distinct, std::set<int>({111, 222})) << "reads: " << seen.size() << ", 0 seen " << seen.count(0);
}
