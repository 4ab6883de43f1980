// Accepted is not yet printed: the real program over a private CUPS daemon
// (its default DirtyCleanInterval, 30 seconds of new jobs kept in memory
// only) follows every job to its end. A job the spooler loses, or its backend
// cancels or aborts, is sent again once and recorded once; a job a person
// cancels is not sent again and is told.

#include "desk/SysValues.h"
#include "platform/CodePage936.h"
#include "platform/Utf16File.h"
#include "printing/HandOver.h"
#include "tests/app/RunningProgram.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/ProgramFolder.h"

#include <QDate>
#include <QHash>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QString kPrinter = QStringLiteral("Photo-A");

QString Today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// An event printing automatically on Photo-A, with `count` composed photos waiting in Pic_P.
QStringList PrepareEvent(int count)
{
    for (const char *folder : {"Config/LOG", "Pic_P", "Pic_R", "Pic_S"})
        fs::create_directories(folder);
    for (const char *key : {"Action", "AutoPrint"})
        WriteSysValue(QStringLiteral("System"), QString::fromUtf8(key), QStringLiteral("Start"));
    WriteSysValue(QStringLiteral("System"), QStringLiteral("ChoosePrinter"), QStringLiteral("True"));
    // Photo 0999 printed once today on Photo-A, so the start checks Photo-A and prints at once.
    QImage earlier(90, 60, QImage::Format_RGB32);
    earlier.fill(Qt::darkGreen);
    EXPECT_TRUE(earlier.save(QStringLiteral("Pic_R/0999.jpg")));
    EXPECT_TRUE(Utf16File::WriteText(("Config/" + Today() + ".vellora").toStdString(), QStringLiteral("0999:1;\n")));
    EXPECT_TRUE(Utf16File::WriteText(("Config/" + Today() + "PT.vellora").toStdString(), kPrinter + QStringLiteral(":1;\n")));
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("30%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QImage photo(90, 60, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 30, 200, 200));
        EXPECT_TRUE(photo.save(QStringLiteral("Pic_P/") + names.back()));
    }
    return names;
}

// A spooler with Photo-A written to its disk, so a crash keeps the queue.
void StartSpooler(PrivateCups &cups)
{
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddQueue(kPrinter));
    ASSERT_TRUE(cups.Restart());
}

QHash<QString, int> JobsByName(const PrivateCups &cups)
{
    QHash<QString, int> jobs;
    for (const PrivateCups::ReceivedJob &job : cups.ReceivedJobs())
        jobs[job.title] += 1;
    return jobs;
}

// Lines of the hand-over journal that start with `kind`.
int JournalLines(const QString &kind)
{
    int count = 0;
    for (const QString &line : Utf16File::ReadLines(HandOver::JournalFile()).value_or(QStringList()))
        count += line.startsWith(kind + QLatin1Char('\t')) ? 1 : 0;
    return count;
}

// The hand-over of the last accepted job sends a failed one again.
bool LastAcceptedIsResend()
{
    const QStringList lines = Utf16File::ReadLines(HandOver::JournalFile()).value_or(QStringList());
    QString last;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("accepted\t")))
            last = line.section(QLatin1Char('\t'), 1, 1);
    }
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("open\t") + last + QLatin1Char('\t')))
            return line.split(QLatin1Char('\t')).size() > 6;
    }
    return false;
}

// Accepted jobs that have not ended yet (completed, failed or cancelled).
int JobsFollowed()
{
    return JournalLines(QStringLiteral("accepted")) - JournalLines(QStringLiteral("completed"))
        - JournalLines(QStringLiteral("failed")) - JournalLines(QStringLiteral("canceled"));
}

bool NothingFollowed()
{
    return JobsFollowed() == 0;
}

QStringList RecordLines()
{
    QStringList lines = Utf16File::ReadLines(("Config/" + Today() + ".vellora").toStdString()).value_or(QStringList());
    lines.removeAll(QString());
    return lines;
}

int LogCount(const QString &text)
{
    return static_cast<int>(ReadFile(TodaysLog()).count(CodePage936::FromUnicode(text)));
}

// Each photo reached the printer once and is recorded once.
void ExpectPrintedAndRecordedOnce(const PrivateCups &cups, const QStringList &names)
{
    const QHash<QString, int> jobs = JobsByName(cups);
    for (const QString &name : names)
        EXPECT_EQ(jobs.value(name), 1) << name.toStdString();
    EXPECT_EQ(cups.ReceivedJobs().size(), static_cast<size_t>(names.size()));
    const QStringList lines = RecordLines();
    for (const QString &name : names)
        EXPECT_EQ(lines.count(name.left(name.indexOf(u'.')) + QStringLiteral(":1;")), 1) << name.toStdString();
    EXPECT_EQ(lines.size(), names.size() + 1) << lines.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// Three times in a burst of ten, the spooler (with its backends) is killed
// right after it accepted a job, before the job printed: the job is gone
// after its restart. Every photo still prints exactly once.
TEST(FollowJobs, SpoolerKilledRightAfterAcceptingThreeTimesInABurst)
{
    const ProgramFolder folder;
    PrivateCups cups;
    StartSpooler(cups);
    const QStringList names = PrepareEvent(10);

    RunningProgram program(OnPrivateCups(cups.Server()));
    int accepted = 0;
    for (int kill = 0; kill < 3; ++kill) {
        // The next first send reaches the backend and waits there; every earlier job has ended.
        // (A resend killed too would fail twice and stop, as it should.)
        cups.StallBackend(true);
        bool resendPrinting = false;
        ASSERT_TRUE(WaitFor(
            [&] {
                const int now = JournalLines(QStringLiteral("accepted"));
                const int followed = JobsFollowed();
                if (resendPrinting && followed == 0) {
                    resendPrinting = false;
                    cups.StallBackend(true);
                } else if (!resendPrinting && now > accepted && followed == 1 && LastAcceptedIsResend()) {
                    resendPrinting = true;
                    accepted = now;
                    cups.StallBackend(false);
                }
                return !resendPrinting && now > accepted && followed == 1;
            },
            120000))
            << "kill " << kill;
        accepted = JournalLines(QStringLiteral("accepted"));
        cups.Kill();
        ASSERT_TRUE(cups.Start());
        cups.StallBackend(false);
    }
    ASSERT_TRUE(WaitFor([&] { return JobsByName(cups).size() >= names.size() && NothingFollowed(); },
                        240000));
    ExpectPrintedAndRecordedOnce(cups, names);
    EXPECT_GE(JournalLines(QStringLiteral("failed")), 3);
    EXPECT_GE(LogCount(QStringLiteral("打印作业未完成，重新发送:")), 3);
}

namespace {

struct Failure
{
    const char *situation;
    int backendExit;
    const char *errorPolicy; // empty: the queue's default
};

class FollowJobsFailure : public testing::TestWithParam<Failure>
{
};

} // namespace

// The backend fails the first job once: the photo prints once in the end,
// is recorded once, and the operator is told.
TEST_P(FollowJobsFailure, FailedOnceThenPrintedOnceAndTold)
{
    const ProgramFolder folder;
    PrivateCups cups;
    StartSpooler(cups);
    if (*GetParam().errorPolicy) {
        ASSERT_TRUE(cups.SetOption(kPrinter, QStringLiteral("printer-error-policy"), QString::fromUtf8(GetParam().errorPolicy)));
    }
    cups.FailNextJob(kPrinter, GetParam().backendExit);
    const QStringList names = PrepareEvent(3);

    RunningProgram program(OnPrivateCups(cups.Server()));
    ASSERT_TRUE(WaitFor([&] { return JobsByName(cups).size() >= names.size() && NothingFollowed(); },
                        120000));
    ExpectPrintedAndRecordedOnce(cups, names);
    EXPECT_EQ(JournalLines(QStringLiteral("failed")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("打印作业未完成，重新发送:") + names.front()), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, FollowJobsFailure,
                         testing::Values(Failure{"cancelled_at_the_printer", 5, ""},
                                         Failure{"aborted_by_error_policy", 1, "abort-job"}),
                         [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.situation); });

// A person cancels the first job at the spooler: it is not sent again, the
// operator is told, and the other photos print.
TEST(FollowJobs, JobCanceledByAPersonIsToldNotResent)
{
    const ProgramFolder folder;
    PrivateCups cups;
    StartSpooler(cups);
    const QStringList names = PrepareEvent(2);

    // The first photo's job is printing (its backend held) when a person cancels it.
    cups.StallBackend(true);
    RunningProgram program(OnPrivateCups(cups.Server()));
    ASSERT_TRUE(WaitFor([&] { return JournalLines(QStringLiteral("accepted")) == 1; }, 120000));
    int id = 0;
    for (const QString &line : Utf16File::ReadLines(HandOver::JournalFile()).value_or(QStringList())) {
        if (line.startsWith(QStringLiteral("accepted\t")))
            id = line.section(QLatin1Char('\t'), 2, 2).toInt();
    }
    ASSERT_GT(id, 0);
    ASSERT_TRUE(cups.CancelJob(id));
    cups.StallBackend(false);

    ASSERT_TRUE(WaitFor([&] { return JobsByName(cups).size() >= 1 && NothingFollowed() && JournalLines(QStringLiteral("canceled")) == 1; },
                        120000));
    ASSERT_TRUE(WaitFor([&] { return JournalLines(QStringLiteral("completed")) == 1; }, 60000));
    const QHash<QString, int> jobs = JobsByName(cups);
    EXPECT_EQ(jobs.value(names[0]), 0) << "cancelled, not sent again";
    EXPECT_EQ(jobs.value(names[1]), 1);
    EXPECT_EQ(JournalLines(QStringLiteral("failed")), 0);
    EXPECT_EQ(LogCount(QStringLiteral("打印作业已被取消:") + names[0]), 1);
}
