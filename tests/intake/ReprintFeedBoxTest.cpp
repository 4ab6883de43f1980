/*
 * Drives the print manager page's two reprint feed check boxes end to end, with a local socket
 * server listening where each companion would. The fixture points TMPDIR at this test's program
 * folder before the page exists, scales pauses down, and saves reprint rules and a phone folder so
 * both boxes can start. Each test walks kFeeds, reaching the box through a member-function pointer
 * and watching the shared running flag and thread count that the box drives. Teardown waits for
 * both counts to reach zero and the printed list to be ready before it destroys the page and
 * restores TMPDIR.
 */
#include "desk/ProcessState.h"
#include "desk/WorkingFolders.h"
#include "intake/IntakeState.h"
#include "intake/ReprintFeedState.h"
#include "intake/ui/Scene_Print_Manager.h"
#include "platform/Pause.h"
#include "settings/ReprintRules.h"
#include "settings/SystemSettings.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/ProgramFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The print manager page with both companions' folders set; pauses scaled.
class FeedBoxes : public testing::Test
{
protected:
    FeedBoxes()
    {
        // Companion sockets lie in the temporary folder: this test's own, so
        // tests running side by side never reach each other's companions.
        m_tmpdir = qgetenv("TMPDIR");
        // The old value is kept in m_tmpdir first; qgetenv gives an empty array when the variable
        // is unset, so the destructor unsets it in that case rather than writing an empty value.
        qputenv("TMPDIR", QByteArray::fromStdString(folder.Path().string()));
        CreateWorkingFolders();
        SetPauseScale(0.01);
        // The automatic feed's folder is "auto", with minimum 0, maximum 0 and reduction -1;
        // together with the phone folder below, this gives both boxes a folder, which the last
        // test shows a box needs before it can be checked.
        SaveReprintRules({QStringLiteral("auto"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1")});
        SystemSettings::SavePhoneReprintFolder(QStringLiteral("phone"));
        page = std::make_unique<Scene_Print_Manager>();
        page->show(); // a window of its own, which the companions are told
    }
    ~FeedBoxes() override
    {
        // Both feed threads must have ended, and any folder scans must be done, before the page
        // goes, so nothing is still reporting to a destroyed page; each wait gives up after 5 s
        // and fails the test.
        EXPECT_TRUE(QTest::qWaitFor([] { return AutoReprintCount == 0 && PhoneReprintCount == 0; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([] { return PendingScanCount == 0 && PrintedListReady; }, 5000));
        page.reset();
        // Cleared so the next test starts with the printed list not ready and pause scaling back
        // at 1.
        PrintedListReady = false;
        SetReprintRules({});
        SetPauseScale(1.0);
        if (m_tmpdir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }

    QByteArray ExpectedFrame() const
    {
        // Sender window, data value 0, byte count 4, then "st" in UTF-16LE.
        QByteArray frame(8, '\0');
        // The id comes from the page's own window, so it matches whatever native id the page was
        // given when shown; the frame is 24 bytes in all.
        qToLittleEndian<quint64>(page->window()->effectiveWinId(), frame.data());
        frame.append(QByteArray("\0\0\0\0\0\0\0\0" "\x04\0\0\0" "s\0t\0", 16));
        return frame;
    }

    ProgramFolder folder;
    QByteArray m_tmpdir;
    std::unique_ptr<Scene_Print_Manager> page;
};

// One row per feed: how to reach its box, the global flag and thread count its thread keeps, and
// the notice text expected when no companion answers.
struct Feed
{
    const char *title;
    const char *socketName; // as a companion computes it from its title
    QCheckBox *(Scene_Print_Manager::*box)() const;
    std::atomic<bool> *running;
    std::atomic<int> *count;
    const char *missing;
};

const Feed kFeeds[] = {
    {"Vellora - JPG照片中人的数量  Powered By OpenCV", "vellora-companion-77074903435acf730edccd3b9156fd0fc1035f2e",
     &Scene_Print_Manager::AutoReprintBox, &AutoReprintRunning, &AutoReprintCount, "请打开 Vellora 照片人数统计（vellora-faces）"},
    {"Vellora | Transmission", "vellora-companion-0e87e8a585a9743f8265be5301be59a46867ecbe",
     &Scene_Print_Manager::PhoneReprintBox, &PhoneReprintRunning, &PhoneReprintCount,
     "请打开 VelloraTransmission 软件"},
};

} // namespace

// The MessageBoxAnswer would answer Ok to any modal box; finding none recorded at the end shows
// that a reachable companion brings up no notice.
TEST_F(FeedBoxes, CompanionListeningUnderItsTitleReceivesTheStopMessage)
{
    const MessageBoxAnswer answer(QMessageBox::Ok);
    for (const Feed &feed : kFeeds) {
        SCOPED_TRACE(feed.title);
        QLocalServer companion;
        // A socket left behind by an earlier run would make listen fail, so it is removed first.
        QLocalServer::removeServer(QString::fromUtf8(feed.socketName));
        ASSERT_TRUE(companion.listen(QString::fromUtf8(feed.socketName)));
        QCheckBox *box = (page.get()->*feed.box)();

        box->click();
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(*feed.running);
        ASSERT_TRUE(companion.waitForNewConnection(3000));
        QLocalSocket *from = companion.nextPendingConnection();
        QByteArray received;
        // Reading stops when the page disconnects or a second passes with no data; the readAll
        // after the loop collects bytes that arrived with the disconnect.
        while (from->state() == QLocalSocket::ConnectedState && from->waitForReadyRead(1000))
            received += from->readAll();
        received += from->readAll();
        // Checked so that the frame comparison cannot pass with a zero sender window.
        EXPECT_NE(page->window()->effectiveWinId(), 0u);
        // Compared as hex strings so that a mismatch prints readable bytes.
        EXPECT_EQ(received.toHex().toStdString(), ExpectedFrame().toHex().toStdString());

        box->click();
        EXPECT_FALSE(box->isChecked());
        // Unchecking must end the thread: count back to 0 and running false within 3 s.
        EXPECT_TRUE(QTest::qWaitFor([&feed] { return *feed.count == 0 && !*feed.running; }, 3000));
    }
    EXPECT_TRUE(answer.Boxes().empty());
}

TEST_F(FeedBoxes, WithoutItsCompanionTheMessageAppearsAndTheThreadRunsAllTheSame)
{
    for (const Feed &feed : kFeeds) {
        SCOPED_TRACE(feed.title);
        // Removing the name ensures that nothing listens, so the feed cannot reach its companion.
        QLocalServer::removeServer(QString::fromUtf8(feed.socketName));
        QCheckBox *box = (page.get()->*feed.box)();
        // The message shows while the thread already runs.
        QString shown;
        QString title;
        bool runningWhileShown = false;
        QTimer answerer;
        // The notice is not modal, so a 5 ms timer polls the top-level widgets, records the first
        // visible box's text and title, and answers Ok.
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            // A notice that does not block: a visible box among the top-level windows.
            QMessageBox *message = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    message = box;
            }
            if (!message)
                return;
            shown = message->text();
            title = message->windowTitle();
            // A count of 1 at the moment the notice is visible shows that the thread was started
            // before the notice appeared.
            runningWhileShown = *feed.count == 1;
            message->button(QMessageBox::Ok)->click();
        });
        answerer.start(5);
        box->click();
        // The notice shows after the click returns: it never holds the caller.
        EXPECT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }, 3000));
        answerer.stop();
        EXPECT_EQ(shown, QString::fromUtf8(feed.missing));
        EXPECT_EQ(title, QStringLiteral("提示"));
        EXPECT_TRUE(runningWhileShown);
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(QTest::qWaitFor([&feed] { return feed.running->load(); }, 3000));
        box->click();
        // Stopped again, so the next feed in the loop and the destructor start from count 0.
        EXPECT_TRUE(QTest::qWaitFor([&feed] { return *feed.count == 0; }, 3000));
    }
}

TEST_F(FeedBoxes, WithoutAFolderTheBoxStaysClear)
{
    // With the rules and the phone folder cleared, neither feed has a folder; the click leaves the
    // box unchecked and no thread is counted.
    SetReprintRules({});
    SystemSettings::SavePhoneReprintFolder(QString());
    for (const Feed &feed : kFeeds) {
        QCheckBox *box = (page.get()->*feed.box)();
        box->click();
        EXPECT_FALSE(box->isChecked()) << feed.title;
        EXPECT_EQ(*feed.count, 0);
    }
}
