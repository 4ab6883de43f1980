#pragma once

#include "platform/Lifeline.h"
#include "platform/Spooler.h"
#include "platform/WorkerSet.h"
#include "printing/HandOver.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// Follows every job the spooler accepted until it reports the job's end, on
// a worker thread of its own (never the user-interface thread), one round
// every kPeriod. A completed job is done with. A job the spooler lost or
// whose backend or printer aborted or cancelled it is sent again once,
// through the dispatcher and a print job like any photo, as a resend that
// counts and records nothing; a second failure of the same photo stops and
// is told. A job a person cancelled at the spooler is not sent again: it is
// told, for the operator to reprint with one click. Every outcome is in the
// run log too. The signals come from the follower's thread or a print job's.
//
// The resend goes to the first idle checked printer that takes the job's
// kind (a new photo or a reprint), the same printer when it is the only
// one: the printer that failed it may be the one at fault, and the
// dispatcher already keeps resends and other jobs from crossing. Nothing is
// sent again while automatic printing is paused.
class JobFollower final : public QObject
{
    Q_OBJECT

public:
    explicit JobFollower(std::shared_ptr<Spooler> spooler, QObject *parent = nullptr);
    // Stops the rounds and waits for the one running.
    ~JobFollower() override;
    JobFollower(const JobFollower &) = delete;
    JobFollower &operator=(const JobFollower &) = delete;

    // Starts the rounds (once).
    void Start();
    // One round on the calling thread.
    void FollowOnce();

    // Between two rounds, in real time (pauses scale in tests): short, so a
    // job the spooler completes is seen before a spooler crash could forget it.
    static constexpr std::chrono::milliseconds kPeriod{3000};

signals:
    // A message for the hint line.
    void Told(const QString &hint);
    // A person cancelled `copies` copies of the photo named `photo` (as the
    // printed list names it) on `printer`.
    void CanceledByPerson(const QString &printer, const QString &photo, int copies);

private:
    void Follow(const HandOver::Followed &followed);
    void Failed(const HandOver::Followed &followed, const QString &why);
    void Resend(const HandOver::Followed &failed);
    void Tell(const QString &hint);

    const std::shared_ptr<Spooler> m_spooler;
    Lifeline m_answers; // resends answer through it; cut first when the follower goes
    WorkerSet m_rounds;
};
