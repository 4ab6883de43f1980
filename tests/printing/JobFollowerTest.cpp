#include "desk/ProcessState.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "printing/HandOver.h"
#include "printing/JobFollower.h"
#include "tests/printing/PrintHarness.h"
#include "tests/support/FakeSpooler.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

// The follower's rounds on their own thread, a resend's print job on
// another, the journal between them: a job the spooler lost is sent once
// more and recorded nothing more; a second loss stops and is told.
TEST(JobFollower, ALostJobIsSentOnceMoreAndASecondLossIsTold)
{
    const auto spooler = FakeSpooler::PrintingEverything();
    PrintHarness harness(spooler, 0.01);
    harness.AddPrinter(QStringLiteral("Photo-A"), true);
    AutoPrintRunning = true;
    PrintWorkersReady = true;
    std::filesystem::create_directories("Pic_R");
    QImage photo(60, 40, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(QStringLiteral("Pic_R/0001.jpg")));

    // A job the spooler took as its job 7, recorded, then lost; its resend, job 1 of the fake, lost too.
    const int64_t handOver = HandOver::Open(HandOver::Kind::NewPhoto, 1, QStringLiteral("0001.jpg"), QStringLiteral("Pic_R/0001.jpg"));
    HandOver::Sent(handOver, QStringLiteral("Photo-A"));
    HandOver::Accepted(handOver, 7);
    ASSERT_TRUE(HandOver::Record(handOver, QStringLiteral("0001.jpg"), 1));
    HandOver::Done(handOver);
    spooler->SetJobProgress(7, {JobProgress::Stage::Lost, {}});
    spooler->SetJobProgress(1, {JobProgress::Stage::Failed, QStringLiteral("Job canceled at printer.")});

    JobFollower follower(spooler);
    // Told on the follower's thread: taken on this one, as the hint line takes it.
    QObject hintLine;
    QStringList told;
    QObject::connect(&follower, &JobFollower::Told, &hintLine, [&told](const QString &hint) { told.append(hint); });
    follower.Start();
    ASSERT_TRUE(QTest::qWaitFor([] { return HandOver::Following().empty(); }, 20000));
    ASSERT_TRUE(PrintHarness::WaitForPrintThreads());

    ASSERT_EQ(spooler->Documents().size(), 1u) << "sent once more, and only once";
    EXPECT_EQ(spooler->Documents()[0].jobName, QStringLiteral("0001.jpg"));
    const QStringList records = Utf16File::ReadLines(PrintRecordFile(TodayStamp())).value_or(QStringList());
    EXPECT_EQ(records.filter(QStringLiteral("0001")).size(), 1) << records.join(u' ').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() >= 2; }, 5000));
    EXPECT_TRUE(told.last().contains(QStringLiteral("两次未能打印"))) << told.join(u' ').toStdString();
}
