// How an accepted job ends, as the spooler tells a job follower: a real
// private CUPS daemon whose test backend prints, fails or cancels on demand.

#include "platform/CupsSpooler.h"
#include "tests/support/PrivateCups.h"

#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using Stage = JobProgress::Stage;

const char *StageName(Stage stage)
{
    switch (stage) {
    case Stage::Waiting: return "waiting";
    case Stage::Completed: return "completed";
    case Stage::CanceledByPerson: return "canceled by a person";
    case Stage::Failed: return "failed";
    case Stage::Lost: return "lost";
    }
    return "?";
}

// Asks until the job is no longer waiting (or 20 seconds went by).
std::optional<JobProgress> EndOf(CupsSpooler &spooler, int id, const QString &name)
{
    std::optional<JobProgress> progress;
    for (int attempt = 0; attempt < 400; ++attempt) {
        progress = spooler.FollowJob(id, name);
        if (progress && progress->stage != Stage::Waiting)
            break;
        QThread::msleep(50);
    }
    return progress;
}

struct Ending
{
    const char *situation;
    // Sets up the queue before the job is sent; after it, for what a person does.
    std::function<void(PrivateCups &, const QString &queue)> before;
    std::function<void(PrivateCups &, int id)> after;
    Stage stage;
};

} // namespace

TEST(CupsJobFollowing, EachEndOfAJobIsToldApart)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.Start());
    cups.UseInThisProcess();
    std::ofstream(cups.Root() / "page.txt") << "page\n";
    const auto page = cups.Root() / "page.txt";

    const Ending endings[] = {
        {"printed", {}, {}, Stage::Completed},
        {"backend cancels the job (exit 5)", [](PrivateCups &c, const QString &q) { c.FailNextJob(q, 5); }, {},
         Stage::Failed},
        {"backend fails, error policy abort-job",
         [](PrivateCups &c, const QString &q) {
             c.SetOption(q, "printer-error-policy", "abort-job");
             c.FailNextJob(q, 1);
         },
         {}, Stage::Failed},
        {"a person cancels it while the queue is stopped", [](PrivateCups &c, const QString &q) { c.SetEnabled(q, false); },
         [](PrivateCups &c, int id) { c.CancelJob(id); }, Stage::CanceledByPerson},
    };
    int queue = 0;
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.situation);
        const QString name = QStringLiteral("Follow-%1").arg(++queue);
        ASSERT_TRUE(cups.AddQueue(name));
        if (ending.before)
            ending.before(cups, name);
        const auto id = cups.Submit(name, page, "1001.jpg");
        ASSERT_TRUE(id);
        if (ending.after)
            ending.after(cups, *id);
        CupsSpooler spooler;
        const auto progress = EndOf(spooler, *id, "1001.jpg");
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->stage, ending.stage) << StageName(progress->stage) << " " << progress->reason.toStdString();
        if (ending.stage == Stage::Failed) {
            EXPECT_FALSE(progress->reason.isEmpty());
        }
    }
}

// Ids come again after a restart that lost jobs: a job of another name, or
// none at all, is not the one followed.
TEST(CupsJobFollowing, JobsGoneWithACrashOrOfAnotherNameAreLost)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.Start());
    cups.UseInThisProcess();
    std::ofstream(cups.Root() / "page.txt") << "page\n";
    ASSERT_TRUE(cups.AddQueue("Kept"));
    ASSERT_TRUE(cups.SetEnabled("Kept", false));
    // What the daemon has written to disk survives a crash: the queue, stopped.
    ASSERT_TRUE(cups.Restart());

    const auto id = cups.Submit("Kept", cups.Root() / "page.txt", "1002.jpg");
    ASSERT_TRUE(id);
    CupsSpooler spooler;
    EXPECT_EQ(spooler.FollowJob(*id, "1002.jpg").value_or(JobProgress{Stage::Lost, {}}).stage, Stage::Waiting);
    EXPECT_EQ(spooler.FollowJob(*id, "1003.jpg").value_or(JobProgress{}).stage, Stage::Lost) << "another name";
    EXPECT_EQ(spooler.FollowJob(*id + 1000, "1002.jpg").value_or(JobProgress{}).stage, Stage::Lost) << "unknown id";

    // Killed within its 30 seconds of keeping new jobs in memory only.
    cups.Kill();
    EXPECT_FALSE(CupsSpooler().FollowJob(*id, "1002.jpg")) << "a spooler that is down cannot tell";
    ASSERT_TRUE(cups.Start());
    EXPECT_EQ(CupsSpooler().FollowJob(*id, "1002.jpg").value_or(JobProgress{}).stage, Stage::Lost);
}
