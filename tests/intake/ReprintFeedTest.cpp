/*
 * Exercises ReprintFeed directly over real photo and reprint list models and real feed threads,
 * with pauses scaled a hundredfold. Tests write info files into the "auto" and "phone" folders,
 * click a feed to start its thread, then watch the reprint rows, the shared counters, the day's
 * reprint list file, the run log and the hints. Click toggles: it returns true when it starts a
 * thread and false when it stops one. Both feeds share one NoCompanion link, which records each
 * window title and reports failure, and one Ui whose hint callback appends under a mutex. The
 * fixture opens every gate a feed checks before reading, and teardown raises each kind's stop flag
 * and waits for its thread count to fall to zero.
 */
#include "desk/ProcessState.h"
#include "desk/RunLog.h"
#include "desk/SysValues.h"
#include "desk/WorkingFolders.h"
#include "intake/IntakeState.h"
#include "intake/PhotoListModel.h"
#include "intake/PrintManager.h"
#include "intake/ReprintFeed.h"
#include "intake/ReprintFeedState.h"
#include "intake/ReprintListModel.h"
#include "intake/ReprintRecords.h"
#include "platform/CodePage936.h"
#include "platform/CompanionLink.h"
#include "platform/Pause.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "settings/ReprintRules.h"
#include "settings/SystemSettings.h"
#include "tests/support/ProgramFolder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Remembers what would have gone to the companions; none of them runs.
class NoCompanion final : public CompanionLink
{
public:
    // Records the title and returns false every time, so each send counts as unanswered.
    bool Send(const QString &windowTitle, const CopyDataMessage &) override
    {
        titles.push_back(windowTitle);
        return false;
    }
    std::vector<QString> titles;
};

// The three numbers passed to SetReprintRules after the folder. The cases below show {0,0,-1}
// taking a count whole and {0,0,0} halving it; a maximum of 3 refuses a photo whose printed
// quantity is already 3.
struct Rules
{
    int minimum;
    int maximum;
    int reduction;
};

// The two feeds over real models and threads, their pauses scaled down a
// hundredfold (a pass takes some 20 ms, a file 50 ms). The companions'
// folders are "auto" and "phone" in the program folder.
class Feeds : public testing::Test
{
protected:
    Feeds()
    {
        CreateWorkingFolders();
        fs::create_directory("auto");
        fs::create_directory("phone");
        SetPauseScale(0.01);
        SetRules({0, 0, -1});
        SystemSettings::SavePhoneReprintFolder(QStringLiteral("phone"));
        // Printed list ready, automatic printing active and a low backlog are each needed before a
        // feed reads its folder; the later tests clear them one at a time.
        PrintedListReady = true;
        AutoPrintActive = true;
        ReprintBacklogLow = true;
        ReprintListBusy = false;
        ReprintFileCount = 0;
        ReprintTotalCount = 0;
    }
    ~Feeds() override
    {
        // The stop flag is raised directly rather than by clicking, so threads end whether a test
        // left its feed running or not.
        for (const ReprintFeedKind *kind : {&AutomaticReprint(), &PhoneReprint()}) {
            kind->stop = true;
            EXPECT_TRUE(QTest::qWaitFor([kind] { return kind->count == 0; }, 5000));
        }
        AutoPrintActive = false;
        PrintedListReady = false;
        SetReprintRules({});
        SetPauseScale(1.0);
    }

    static void SetRules(Rules rules)
    {
        // The automatic folder is always "auto"; only the three numbers vary.
        SetReprintRules({QStringLiteral("auto"), rules.minimum, rules.maximum, rules.reduction});
    }

    void AddPrinted(const QString &name, const QString &quantity)
    {
        const QString path = QStringLiteral("Pic_R/") + name + QStringLiteral(".jpg");
        // The row is appended, so its index (used as the reprint row's id) is its order of adding;
        // the path also serves as the row's key.
        printed.InsertRow(printed.RowCount(), {QString(), quantity, name, path, QStringLiteral("1")}, path);
    }

    ReprintFeed &Feed(const ReprintFeedKind &kind)
    {
        // The feeds are matched by the address of their kind, since there are exactly the two
        // singletons.
        return &kind == &AutomaticReprint() ? automatic : phone;
    }

    // "id,name,quantity" of every reprint row.
    QStringList ReprintRows() const
    {
        QStringList rows;
        for (const ReprintRow &row : reprints.Rows())
            rows.append(row.id + QLatin1Char(',') + row.name + QLatin1Char(',') + row.quantity);
        return rows;
    }

    // Long enough for a feed to make a dozen passes over its folder.
    static void SeveralPasses() { QTest::qWait(300); }

    ProgramFolder folder;
    PhotoListModel printed{PhotoListModel::PrintedHeaders(), QSize(9, 6)};
    ReprintListModel reprints;
    NoCompanion companions;
    std::vector<QString> hints;
    std::mutex hintsMutex;
    // Hints are collected under hintsMutex, since the feeds' threads may report while the test
    // thread reads; the second callback's messages are ignored.
    ReprintFeed::Ui ui{[this](const QString &hint) {
                           const std::lock_guard lock(hintsMutex);
                           hints.push_back(hint);
                       },
                       [](const QString &) {}};
    // Declared after the models, link and ui they take, so those are built first and destroyed
    // after the feeds.
    ReprintFeed automatic{AutomaticReprint(), printed, reprints, companions, ui};
    ReprintFeed phone{PhoneReprint(), printed, reprints, companions, ui};
};

QString RunLogText()
{
    QFile log(RunLogFileName(QDateTime::currentDateTime()));
    // The run log is decoded from code page 936; an unopenable log gives an empty string, so the
    // contains check fails instead of throwing.
    return log.open(QIODevice::ReadOnly) ? CodePage936::ToUnicode(log.readAll()) : QString();
}

void WriteInfo(const char *folder, const char *file, const char *text)
{
    ASSERT_TRUE(Utf16File::WriteText(fs::path(folder) / file, QString::fromUtf8(text)));
}

} // namespace

// A reprint row's id is the index of the printed row it applies to. Worked cases: "5" halved gives
// 2; "9\n3\n" gives 3 from the last line. With maximum 3, printed rows 0001(1), 1234(3) and
// 1234(1) skip row 1 (already at 3) and give row 2 two copies. A phone order ignores the rules, so
// {0,2,2} with printed quantity 7 still gives 3. Counts above 99 are cut to 99 and leave a hint
// and a log line naming the asked count.
TEST_F(Feeds, InfoFileOfAPrintedPhotoBecomesOneReprintRowAndGoes)
{
    const struct
    {
        const char *what;
        bool automatic;
        Rules rules;
        std::vector<std::pair<const char *, const char *>> printedRows; // name, quantity
        const char *file;
        const char *text;
        QStringList rowsAfter; // id,name,quantity
        const char *cutFrom = nullptr; // the copies asked when more than the limit
    } cases[] = {
        {"people count taken whole without limits", true, {0, 0, -1}, {{"1234", "1"}}, "1234.vellora", "5", {"0,1234,5"}},
        {"people count halved", true, {0, 0, 0}, {{"1234", "0"}}, "1234.vellora", "5", {"0,1234,2"}},
        {"the last line counts", true, {0, 0, -1}, {{"1234", "1"}}, "1234.vellora", "9\n3\n", {"0,1234,3"}},
        {"a count of 0 is deleted without a row", true, {0, 10, -1}, {{"1234", "1"}}, "1234.vellora", "0", {}},
        {"maximum reached: deleted without a row", true, {0, 3, -1}, {{"1234", "3"}}, "1234.vellora", "5", {}},
        {"printed twice: the first row the rules give copies to", true, {0, 3, -1},
         {{"0001", "1"}, {"1234", "3"}, {"1234", "1"}}, "1234.vellora", "5", {"2,1234,2"}},
        {"phone order taken as written, whatever the rules", false, {0, 2, 2}, {{"0042", "7"}}, "0042.vellora", "3",
         {"0,0042,3"}},
        {"phone order for a photo printed twice: once, the upper row", false, {0, 0, -1},
         {{"0042", "1"}, {"0042", "1"}}, "0042.vellora", "3", {"0,0042,3"}},
        {"phone order of 0 is deleted without a row", false, {0, 0, -1}, {{"0042", "1"}}, "0042.vellora", "0", {}},
        {"extension in capitals", false, {0, 0, -1}, {{"0042", "1"}}, "0042.VELLORA", "2", {"0,0042,2"}},
        {"phone order at the copy limit taken whole", false, {0, 0, -1}, {{"0042", "1"}}, "0042.vellora", "99",
         {"0,0042,99"}},
        {"phone order above the copy limit cut to it", false, {0, 0, -1}, {{"0042", "1"}}, "0042.vellora", "999999",
         {"0,0042,99"}, "999999"},
        {"people count above the copy limit cut to it", true, {0, 0, -1}, {{"1234", "1"}}, "1234.vellora", "100",
         {"0,1234,99"}, "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty models, a zero total and no hints, so the checks below see
        // only this case's file.
        printed.Clear();
        reprints.Clear();
        ReprintTotalCount = 0;
        hints.clear();
        SetRules(c.rules);
        for (const auto &[name, quantity] : c.printedRows)
            AddPrinted(QString::fromUtf8(name), QString::fromUtf8(quantity));
        const char *companionFolder = c.automatic ? "auto" : "phone";
        WriteInfo(companionFolder, c.file, c.text);
        const ReprintFeedKind &kind = c.automatic ? AutomaticReprint() : PhoneReprint();

        ASSERT_TRUE(Feed(kind).Click(0));
        // The info file disappears once the feed has handled it, whether it gave a row or only a
        // deletion.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(fs::path(companionFolder) / c.file); }, 3000));
        EXPECT_FALSE(Feed(kind).Click(0));
        // The rows are checked only after the thread has ended, so nothing can still be changing
        // them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return kind.count == 0; }, 3000));

        EXPECT_EQ(ReprintRows(), c.rowsAfter);
        int total = 0;
        for (const ReprintRow &row : reprints.Rows())
            total += row.quantity.toInt();
        // The shared total must equal the sum of the row quantities, and the file count must equal
        // the number of rows.
        EXPECT_EQ(ReprintTotalCount, total);
        EXPECT_EQ(ReprintFileCount, c.rowsAfter.size());
        EXPECT_FALSE(ReprintListBusy);
        // The day's reprint list file holds the list as it is, and the file's source as applied.
        const QStringList saved = Utf16File::ReadLines(ReprintListFile(TodayStamp())).value_or(QStringList());
        // The saved list always has the rows plus two more lines, of which the second-to-last
        // starts "applied,"; with no rows it is just those two.
        EXPECT_EQ(saved.size(), c.rowsAfter.size() + 2);
        EXPECT_TRUE(saved.value(saved.size() - 2).startsWith(QStringLiteral("applied,")));
        if (!c.rowsAfter.isEmpty()) {
            const ReprintRow added = reprints.Rows()[0];
            const QString addedHint = ReprintText::Added(added.name, added.quantity);
            const std::vector<QString> expectedHints =
                c.cutFrom ? std::vector<QString>{addedHint, ReprintText::CopiesCut(added.name, QString::fromUtf8(c.cutFrom))}
                          : std::vector<QString>{addedHint};
            EXPECT_EQ(hints, expectedHints);
        }
        // A cut order is told in the run log with the number it asked for.
        if (c.cutFrom) {
            EXPECT_TRUE(RunLogText().contains(QStringLiteral("补打张数超过上限:%1 %2").arg(reprints.Rows()[0].name, c.cutFrom)));
        }
    }
}

TEST_F(Feeds, InfoFileWaitsUntilItsPhotoIsPrinted)
{
    // Run once for each kind; the trace labels failures by the kind's state key.
    for (const ReprintFeedKind *kind : {&AutomaticReprint(), &PhoneReprint()}) {
        SCOPED_TRACE(kind->stateKey.toStdString());
        printed.Clear();
        reprints.Clear();
        const char *companionFolder = kind == &AutomaticReprint() ? "auto" : "phone";
        WriteInfo(companionFolder, "1234.vellora", "4");
        // The names must match whole, so "12345" must not claim the info file for "1234".
        AddPrinted(QStringLiteral("12345"), QStringLiteral("1")); // a longer name is another photo
        ASSERT_TRUE(Feed(*kind).Click(0));

        // After a dozen passes with no match, the file is still there and no row exists: the file
        // waits.
        SeveralPasses();
        EXPECT_TRUE(fs::exists(fs::path(companionFolder) / "1234.vellora"));
        EXPECT_TRUE(ReprintRows().isEmpty());

        // Printed at last (it was pending until now): the file is applied once.
        AddPrinted(QStringLiteral("1234"), QStringLiteral("1"));
        // "1234" is printed row 1, so the row comes out as id 1 with the 4 copies taken whole
        // under rules {0,0,-1}.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reprints.RowCount() > 0; }, 3000));
        // More passes after the row appears check that the file was applied once and not again.
        SeveralPasses();
        EXPECT_EQ(ReprintRows(), QStringList{"1,1234,4"});
        EXPECT_FALSE(fs::exists(fs::path(companionFolder) / "1234.vellora"));
        Feed(*kind).Click(0);
        ASSERT_TRUE(QTest::qWaitFor([kind] { return kind->count == 0; }, 3000));
    }
}

TEST_F(Feeds, NothingIsReadWhileAutomaticPrintingIsNotActiveOrTheListsAreRestoring)
{
    AddPrinted(QStringLiteral("1234"), QStringLiteral("1"));
    WriteInfo("auto", "1234.vellora", "2");
    WriteInfo("phone", "1234.vellora", "2");
    // Each gate is cleared in turn while the other stays open; in both rounds neither feed may
    // touch its file, and the gate is restored after both threads have stopped.
    for (std::atomic<bool> *flag : {&AutoPrintActive, &PrintedListReady}) {
        *flag = false;
        ASSERT_TRUE(automatic.Click(0));
        ASSERT_TRUE(phone.Click(0));
        SeveralPasses();
        EXPECT_TRUE(fs::exists("auto/1234.vellora"));
        EXPECT_TRUE(fs::exists("phone/1234.vellora"));
        automatic.Click(0);
        phone.Click(0);
        ASSERT_TRUE(QTest::qWaitFor([] { return AutoReprintCount == 0 && PhoneReprintCount == 0; }, 3000));
        *flag = true;
    }
    EXPECT_TRUE(ReprintRows().isEmpty());
}

// The page's timer holds automatic reprint back once more than 30 copies
// wait, until the reprint list is empty; phone orders are not held.
TEST_F(Feeds, BacklogHoldsAutomaticReprintUntilTheListIsEmptyButNotPhoneOrders)
{
    PrintManager manager;
    AutoPrintRunning = true;
    // AutoPrintActive is set again after each Tick, so in this test only ReprintBacklogLow decides
    // whether the automatic feed may read.
    const auto tick = [&manager] {
        manager.Tick();
        AutoPrintActive = true;
    };
    AddPrinted(QStringLiteral("1234"), QStringLiteral("1"));
    AddPrinted(QStringLiteral("0042"), QStringLiteral("1"));
    // 31 + 19 = 50 waiting copies in 2 files, above the limit of 30, so the first tick sets
    // ReprintBacklogLow false.
    const ReprintListModel::Key first = AddReprintEntry(reprints, "7", "0007", "31", "Pic_R/0007.jpg");
    const ReprintListModel::Key second = AddReprintEntry(reprints, "8", "0008", "19", "Pic_R/0008.jpg");
    ReprintFileCount = 2;
    ReprintTotalCount = 50;
    tick();
    ASSERT_TRUE(QTest::qWaitFor([] { return PrintedListReady.load(); }, 5000)); // the first tick's folder scans
    ASSERT_FALSE(ReprintBacklogLow);

    WriteInfo("auto", "1234.vellora", "2");
    WriteInfo("phone", "0042.vellora", "3");
    ASSERT_TRUE(automatic.Click(0));
    ASSERT_TRUE(phone.Click(0));
    // The phone order still goes in while automatic is held: 50 + 3 = 53, and the automatic file's
    // 2 copies are not added.
    EXPECT_TRUE(QTest::qWaitFor([] { return ReprintTotalCount == 53; }, 3000));
    // The file goes once its row is saved, a moment after the count grew.
    EXPECT_TRUE(QTest::qWaitFor([] { return !fs::exists("phone/0042.vellora"); }, 3000));

    // Down to 31 copies, then 30: still held, the list is not empty.
    reprints.RemoveRowOf(second);
    // The phone order's row was appended last; removing it leaves only the 31-copy entry.
    reprints.RemoveRow(reprints.RowCount() - 1);
    ReprintFileCount = 1;
    ReprintTotalCount = 31;
    tick();
    reprints.SetTextOf(first, ReprintListModel::QuantityColumn, "30");
    ReprintTotalCount = 30;
    // At 31 and then at exactly 30 copies the hold stays, since it lifts only when the list is
    // empty.
    tick();
    SeveralPasses();
    EXPECT_TRUE(fs::exists("auto/1234.vellora"));

    reprints.RemoveRowOf(first);
    ReprintFileCount = 0;
    ReprintTotalCount = 0;
    // With the list empty, the tick lifts the hold, and the automatic file is applied as 2 copies
    // against printed row 0.
    tick();
    EXPECT_TRUE(ReprintBacklogLow);
    EXPECT_TRUE(QTest::qWaitFor([] { return ReprintTotalCount == 2; }, 3000));
    // The file goes once its row is saved, a moment after the count grew.
    EXPECT_TRUE(QTest::qWaitFor([] { return !fs::exists("auto/1234.vellora"); }, 3000));
    EXPECT_EQ(ReprintRows(), QStringList{"0,1234,2"});
    // Reset so no later test starts with automatic printing marked as running.
    AutoPrintRunning = false;
}

TEST_F(Feeds, ClicksStartAndStopTheThreadAndTheStateFileFollows)
{
    const struct
    {
        const ReprintFeedKind *kind;
        const char *title;
    } cases[] = {
        {&AutomaticReprint(), "Vellora - JPG照片中人的数量  Powered By OpenCV"},
        {&PhoneReprint(), "Vellora | Transmission"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QString key = c.kind->stateKey;
        companions.titles.clear();
        // Two clicks at once: one thread, asked to stop before it has even begun.
        EXPECT_TRUE(Feed(*c.kind).Click(0));
        EXPECT_EQ(ReadSysValue(QStringLiteral("System"), key), QStringLiteral("Start"));
        EXPECT_FALSE(Feed(*c.kind).Click(0));
        EXPECT_EQ(ReadSysValue(QStringLiteral("System"), key), QStringLiteral("Stop"));
        EXPECT_LE(c.kind->count, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.kind->count == 0; }, 3000));
        EXPECT_FALSE(c.kind->running);
        // Even a thread stopped that early sends to its companion's window title exactly once.
        EXPECT_EQ(companions.titles, std::vector<QString>{QString::fromUtf8(c.title)});

        // A click after it ended starts it again; one more stops it.
        EXPECT_TRUE(Feed(*c.kind).Click(0));
        // After a restart, running must still be set after several passes, so the thread keeps
        // going until it is clicked off.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.kind->running.load(); }, 3000));
        SeveralPasses();
        EXPECT_TRUE(c.kind->running);
        EXPECT_FALSE(Feed(*c.kind).Click(0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.kind->count == 0 && !c.kind->running; }, 3000));
    }
}

TEST_F(Feeds, ClickWithoutAFolderOnlyRecordsStop)
{
    SetReprintRules({});
    SystemSettings::SavePhoneReprintFolder(QString());
    for (const ReprintFeedKind *kind : {&AutomaticReprint(), &PhoneReprint()}) {
        // With no folder, a click starts nothing, records "Stop" and sends nothing to any
        // companion.
        EXPECT_FALSE(Feed(*kind).Click(0));
        EXPECT_EQ(ReadSysValue(QStringLiteral("System"), kind->stateKey), QStringLiteral("Stop"));
        EXPECT_EQ(kind->count, 0);
    }
    EXPECT_TRUE(companions.titles.empty());
}

TEST_F(Feeds, AFeedGoingAwayStopsItsThreadInItsPauseAndWaitsForIt)
{
    // Real pacing: a pass over the empty folder, then two seconds' pause.
    SetPauseScale(1.0);
    const ReprintFeedKind &kind = PhoneReprint();
    auto feed = std::make_unique<ReprintFeed>(kind, printed, reprints, companions, ui);
    ASSERT_TRUE(feed->Click(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kind.running.load(); }, 3000));
    QTest::qWait(50); // in its pause by now

    const auto start = std::chrono::steady_clock::now();
    // Destroying the feed must return within 500 ms, well under the pause, so the stop request has
    // to wake the thread from its pause; afterwards the thread has already ended.
    feed.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
        << "the pause ended when the feed asked its thread to stop";
    EXPECT_FALSE(kind.running) << "the thread had ended when the feed was gone";
    EXPECT_EQ(kind.count, 0);
}
