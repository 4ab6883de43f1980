#include "printing/JobFollower.h"

#include "compose/PictureNumber.h"
#include "desk/ProcessState.h"
#include "desk/RunLog.h"
#include "platform/Pause.h"
#include "printing/PrintDispatcher.h"
#include "printing/WorkMode.h"

JobFollower::JobFollower(std::shared_ptr<Spooler> spooler, QObject *parent)
    : QObject(parent)
    , m_spooler(std::move(spooler))
{
}

JobFollower::~JobFollower()
{
    m_answers.Cut();
    m_rounds.StopAndJoin();
}

void JobFollower::Start()
{
    if (m_rounds.Running() > 0)
        return;
    m_rounds.Start([this] {
        while (!WorkerStopRequested()) {
            FollowOnce();
            Pause(kPeriod);
        }
    });
}

void JobFollower::FollowOnce()
{
    if (!m_spooler)
        return;
    for (const HandOver::Followed &followed : HandOver::Following()) {
        if (WorkerStopRequested())
            return;
        if (followed.resendOwed) {
            if (followed.resending == 0)
                Resend(followed);
        } else {
            Follow(followed);
        }
    }
}

void JobFollower::Follow(const HandOver::Followed &followed)
{
    using Stage = JobProgress::Stage;
    const std::optional<JobProgress> progress = m_spooler->FollowJob(followed.jobId, followed.name);
    if (!progress)
        return; // the spooler does not answer now: asked again next round
    switch (progress->stage) {
    case Stage::Waiting:
        return;
    case Stage::Completed:
        HandOver::Completed(followed.handOver);
        return;
    case Stage::CanceledByPerson:
        HandOver::CanceledByPerson(followed.handOver);
        WriteRunLog(followed.printer + QStringLiteral(" - 打印作业已被取消:") + followed.name);
        Tell(QStringLiteral("打印机 %1 上的照片 %2 已被取消（%3 张），可在打印机列表中右键补打")
                 .arg(followed.printer, PictureNumberKey(followed.name))
                 .arg(followed.copies));
        emit CanceledByPerson(followed.printer, PictureNumberKey(followed.name), followed.copies);
        return;
    case Stage::Failed:
        Failed(followed, progress->reason.isEmpty() ? QStringLiteral("打印作业中止") : progress->reason);
        return;
    case Stage::Lost:
        Failed(followed, QStringLiteral("打印队列已丢失该作业"));
        return;
    }
}

void JobFollower::Failed(const HandOver::Followed &followed, const QString &why)
{
    const QString photo = PictureNumberKey(followed.name);
    if (HandOver::Failed(followed.handOver, why)) {
        WriteRunLog(followed.printer + QStringLiteral(" - 打印作业未完成，重新发送:") + followed.name + QStringLiteral(" ") + why);
        Tell(QStringLiteral("照片 %1 在打印机 %2 上未打印（%3），正在重新发送").arg(photo, followed.printer, why));
        return;
    }
    WriteRunLog(followed.printer + QStringLiteral(" - 重新发送后仍未打印，已停止:") + followed.name + QStringLiteral(" ") + why);
    Tell(QStringLiteral("照片 %1 两次未能打印（%2），已停止，请检查打印机后补打").arg(photo, why));
}

void JobFollower::Resend(const HandOver::Followed &failed)
{
    // A paused desk prints nothing by itself; a dispatch under way is not crossed.
    if (!AutoPrintRunning || !PrintWorkersReady || DispatchSuspended())
        return;
    const int64_t resend = HandOver::OpenResend(failed);
    const int32_t excludedMode = failed.kind == HandOver::Kind::NewPhoto ? WorkModeReprint : WorkModeNew;
    const auto answered = [follower = m_answers.Holder(), this, failed](PrintJobParams::Outcome outcome, int) {
        if (outcome != PrintJobParams::Outcome::CannotPrint)
            return true;
        HandOver::Stopped(failed.handOver);
        WriteRunLog(QStringLiteral("不能读取图片，重新发送已停止:") + failed.name);
        follower.Run([&] {
            Tell(QStringLiteral("照片 %1 无法读取，未能重新打印，请检查照片后补打").arg(PictureNumberKey(failed.name)));
        });
        return true;
    };
    if (!DispatchPhoto(failed.path.toStdString(), failed.copies, failed.name, excludedMode, resend, answered))
        HandOver::Done(resend); // no printer free now: the resend stays owed
}

void JobFollower::Tell(const QString &hint)
{
    emit Told(hint);
}
