#include "tests/intake/PrintingWindow.h"

#include "desk/ProcessState.h"
#include "faces/ui/FacesWindow.h"
#include "intake/IntakeState.h"
#include "intake/ReprintFeedState.h"
#include "platform/Clock.h"
#include "platform/CompanionLink.h"
#include "platform/EventDays.h"
#include "platform/Utf16File.h"
#include "tests/support/Eventually.h"
#include "tests/support/FaketimeClock.h"
#include "tests/support/OwnTempFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRadioButton>

#include <algorithm>
#include <string>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

QString Photo(const char *name)
{
    return QStringLiteral(FACES_PHOTOS "/%1").arg(QString::fromUtf8(name));
}

// The real desk over a private CUPS daemon with automatic reprint on
// (m = 0, M = 0, R = -1, info folder "info"), and the tool as the program
// an operator starts beside it, on the same program folder.
class FacesBesideDesk : public PrintingWindow
{
protected:
    void SetUp() override
    {
        // Tests running at the same time each find their own tool.
        m_tmpdir.emplace(m_folder.Path());
        PrintingWindow::SetUp();
        fs::create_directory("info");
        Utf16File::WriteText("Config/AutoAddPrintInfo.vellora", QDir::currentPath() + QStringLiteral("/info\n0\n0\n-1"));
    }

    void TearDown() override
    {
        StopTool();
        PrintingWindow::TearDown();
        m_tmpdir.reset();
    }

    // `environment` adds "NAME=value" lines to the tool's.
    void StartTool(const QStringList &environment = {})
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : environment)
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        m_tool.setProcessEnvironment(variables);
        m_tool.setProgram(QStringLiteral(FACES_BINARY));
        m_tool.setArguments({QDir::currentPath()});
        m_tool.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tool.start();
        ASSERT_TRUE(m_tool.waitForStarted(5000));
        ASSERT_EVENTUALLY(ToolListens(), 15000);
    }

    // As a crash or a kill ends it: no chance to tidy up.
    void StopTool()
    {
        if (m_tool.state() == QProcess::NotRunning)
            return;
        m_tool.kill();
        m_tool.waitForFinished(5000);
    }

    static bool ToolListens()
    {
        QLocalSocket probe;
        probe.connectToServer(CompanionSocketName(FacesWindow::Title()));
        const bool listening = probe.waitForConnected(200);
        probe.abort();
        return listening;
    }

    static void Arrive(const char *photo, const char *as)
    {
        ASSERT_TRUE(QFile::copy(Photo(photo), QStringLiteral("in/%1").arg(QString::fromUtf8(as))));
    }

    // "title x copies" of the jobs the spooler received, sorted (a first
    // print is titled with the file name, a reprint with the photo's name).
    std::string Jobs() const
    {
        QStringList jobs;
        for (const PrivateCups::ReceivedJob &job : m_cups.ReceivedJobs())
            jobs.append(QStringLiteral("%1x%2").arg(job.title).arg(job.copies));
        jobs.sort();
        return jobs.join(u' ').toStdString();
    }

    std::optional<OwnTempFolder> m_tmpdir;
    QProcess m_tool;
};

// The desk and the tool on one clock that the test sets just before
// midnight: the tool under libfaketime, the desk (in this process) reading
// the same clock through Clock.
class FacesAcrossMidnight : public FacesBesideDesk
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FaketimeClock::Installed()) << "faketime is installed (scripts/install-packages test)";
        FacesBesideDesk::SetUp();
        Clock::Fix([this] { return m_clock.Now(); });
        m_clock.Set(QDateTime(Eleventh(), QTime(23, 59)));
    }

    void TearDown() override
    {
        FacesBesideDesk::TearDown();
        Clock::Reset();
    }

    void StartDeskPrinting()
    {
        OpenWindow();
        ASSERT_EVENTUALLY(PrintedListReady, 15000);
        CheckPrinter(0);
        Page().StartButton()->click();
        ASSERT_TRUE(AutoPrintRunning);
    }

    void StartAutoReprint()
    {
        Page().AutoReprintBox()->click();
        ASSERT_EVENTUALLY(AutoReprintRunning, 5000);
    }

    // The clock runs across midnight; every program sees it past.
    void PassMidnight()
    {
        m_clock.Set(QDateTime(Eleventh(), QTime(23, 59, 57)));
        m_clock.WaitUntil(QDateTime(Eleventh().addDays(1), QTime(0, 0, 1)));
    }

    // The photo's line in the print record of the day.
    static bool RecordedOn(const QDate &day, const char *name)
    {
        const QStringList lines = Utf16File::ReadLines(PrintRecordFile(DayStamp(day))).value_or(QStringList());
        return lines.contains(QString::fromUtf8(name) + QStringLiteral(":1;"));
    }

    static QDate Eleventh() { return QDate(2026, 12, 11); }
    FaketimeClock m_clock{m_folder.Path()};
};

} // namespace

TEST_F(FacesBesideDesk, EveryPersonInAPrintedPhotoGetsACopyOnceAcrossARestartOfTheTool)
{
    StartTool();
    OpenWindow();
    ASSERT_EVENTUALLY(PrintedListReady, 15000);
    CheckPrinter(0);
    Page().StartButton()->click();
    ASSERT_TRUE(AutoPrintRunning);
    Page().AutoReprintBox()->click(); // tells the tool, finds it running: no message
    ASSERT_EVENTUALLY(AutoReprintRunning, 5000);

    // Two people, then nobody: the first gets two more copies, the second none.
    Arrive("two-astronauts.jpg", "0001.jpg");
    Arrive("people-00-coffee.jpg", "0002.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("0001.jpgx1 0001x2 0002.jpgx1"), 90000);
    ASSERT_EVENTUALLY(QDir(QStringLiteral("info")).isEmpty(), 10000); // the nobody's file is taken too

    // Killed, and another photo of two printed meanwhile; the restarted tool
    // hands in that one and nothing it counted before.
    StopTool();
    Arrive("two-astronauts.jpg", "0003.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("0001.jpgx1 0001x2 0002.jpgx1 0003.jpgx1"), 60000);
    StartTool();
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("0001.jpgx1 0001x2 0002.jpgx1 0003.jpgx1 0003x2"), 60000);
    ASSERT_EVENTUALLY(QDir(QStringLiteral("info")).isEmpty(), 10000);
    QTest::qWait(3000); // a few more passes of both
    EXPECT_EQ(Jobs(), "0001.jpgx1 0001x2 0002.jpgx1 0003.jpgx1 0003x2");
}

// The tool running across midnight counts the photo printed before it and
// the one printed after it, and started again after midnight counts neither
// again: every guest gets the copies once.
TEST_F(FacesAcrossMidnight, ARunningToolCountsThePhotosOfBothDaysOnce)
{
    StartTool(m_clock.Environment());
    StartDeskPrinting();
    StartAutoReprint();

    Arrive("two-astronauts.jpg", "5001.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1 5001x2"), 90000);
    ASSERT_TRUE(RecordedOn(Eleventh(), "5001"));

    PassMidnight();
    Arrive("two-astronauts.jpg", "5002.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1 5001x2 5002.jpgx1 5002x2"), 60000);
    ASSERT_TRUE(RecordedOn(Eleventh().addDays(1), "5002"));

    // Restarted after midnight; the next photo's copies come after any a
    // recount of the earlier ones would have made.
    StopTool();
    StartTool(m_clock.Environment());
    Arrive("two-astronauts.jpg", "5003.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1 5001x2 5002.jpgx1 5002x2 5003.jpgx1 5003x2"), 60000);
    ASSERT_EVENTUALLY(QDir(QStringLiteral("info")).isEmpty(), 10000);
    EXPECT_EQ(Jobs(), "5001.jpgx1 5001x2 5002.jpgx1 5002x2 5003.jpgx1 5003x2");
}

// Started after midnight, the tool counts what the event printed before it
// started, on both days, once.
TEST_F(FacesAcrossMidnight, AToolStartedAfterMidnightCountsWhatWasPrintedBeforeIt)
{
    StartDeskPrinting();
    Arrive("two-astronauts.jpg", "5001.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1"), 90000);
    ASSERT_TRUE(RecordedOn(Eleventh(), "5001"));
    PassMidnight();
    Arrive("two-astronauts.jpg", "5002.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1 5002.jpgx1"), 60000);
    ASSERT_TRUE(RecordedOn(Eleventh().addDays(1), "5002"));

    StartTool(m_clock.Environment());
    StartAutoReprint();
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1 5001x2 5002.jpgx1 5002x2"), 60000);
    Arrive("two-astronauts.jpg", "5003.jpg");
    ASSERT_EVENTUALLY_EQ(Jobs(), std::string("5001.jpgx1 5001x2 5002.jpgx1 5002x2 5003.jpgx1 5003x2"), 60000);
    ASSERT_EVENTUALLY(QDir(QStringLiteral("info")).isEmpty(), 10000);
    EXPECT_EQ(Jobs(), "5001.jpgx1 5001x2 5002.jpgx1 5002x2 5003.jpgx1 5003x2");
}
