// Phone orders the desk does not print, followed from the guest's page in a
// real browser through the companion to the desk over the private CUPS
// daemon: what each of them shows, and that nothing counts as printed.

#include "tests/phone/PhoneDesk.h"
#include "tests/phone/WebBrowser.h"

#include "desk/ProcessState.h"
#include "intake/ReprintListModel.h"
#include "intake/ReprintTexts.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "printing/PrintJob.h"
#include "settings/PhotoArchive.h"
#include "tests/support/Eventually.h"
#include "tests/support/HeldJob.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class PhoneOrderNotPrinted : public PhoneDesk
{
protected:
    // The guest's phone on the companion's page.
    void OpenPage(WebBrowser &phone)
    {
        ASSERT_TRUE(phone.Start(390, 844)) << "chromium and chromium-driver are installed (scripts/install-packages test)";
        phone.Open(m_companion->window->AddressLabel()->text());
    }

    void SaveScreenshot(WebBrowser &phone, const char *name)
    {
        if (const QByteArray folder = qgetenv("VELLORA_SCREENSHOTS"); !folder.isEmpty()) {
            QFile shot(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
            ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
            shot.write(phone.Screenshot());
            m_companion->window->grab().save(QString::fromUtf8(folder) + QStringLiteral("/companion-") +
                                             QString::fromUtf8(name) + QStringLiteral(".png"));
        }
    }

    QString HintText() { return Page().Hint()->text(); }

    static QStringList RecordLines()
    {
        return Utf16File::ReadLines(PrintRecordFile(TodayStamp())).value_or(QStringList());
    }
};

} // namespace

// A guest orders 2 copies of a printed photo; its job is held in its print
// delay after the order became a reprint row, and the photo's file is spoiled
// meanwhile. The desk's hint line names the photo, the guest's page and the
// companion's window say the copies were not printed and what to do, and
// neither the spooler, the printed list nor the day's record counts a copy.
TEST_F(PhoneOrderNotPrinted, APhotoUnreadableAtPrintTimeIsToldToTheGuestAndTheDesk)
{
    PutPrinted(QStringLiteral("0007"), 7);
    StartCompanion();
    OpenWindow();
    ASSERT_EVENTUALLY(PrintedListReady && Queue().Printed().RowCount() == 1, 15000);
    const QString printedBefore = Queue().Printed().Text(0, 1);
    const QStringList recordBefore = RecordLines();
    CheckPrinter(0);
    Page().StartButton()->click();
    ASSERT_TRUE(AutoPrintRunning);

    WebBrowser phone;
    OpenPage(phone);
    OrderOnPage(phone, QStringLiteral("0007"), 2);

    {
        const HeldJob held("during-print-delay");
        Page().PhoneReprintBox()->click();
        ASSERT_TRUE(QTest::qWaitFor(HeldJob::Holding, 30000)) << "the order's copies went out";
        ASSERT_EVENTUALLY(QDir(QStringLiteral("phone")).isEmpty(), 10000);
        QFile photo(QStringLiteral("Pic_R/0007.jpg"));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        photo.write("not a photo any more");
        photo.close();
        HeldJob::LetGo();
        ASSERT_EVENTUALLY_EQ(HintText(), QStringLiteral("补打照片无法读取，没有打印：0007"), 30000);
    }

    ASSERT_EVENTUALLY_EQ(PageMessage(phone), QStringLiteral("照片 0007 的 2 份没有打印：照片文件无法读取。请到前台询问。"), 20000);
    ASSERT_EVENTUALLY_EQ(m_companion->OrderState(0), QStringLiteral("没有打印：照片文件无法读取"), 5000);
    SaveScreenshot(phone, "phone-not-printed");

    ASSERT_EVENTUALLY_EQ(PrintThreadsRunning(), 0, 30000);
    EXPECT_TRUE(Jobs().isEmpty());
    EXPECT_EQ(Queue().Printed().Text(0, 1), printedBefore);
    EXPECT_EQ(RecordLines(), recordBefore);
    const std::vector<ReprintRow> rows = Page().Reprints().Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].quantity, QStringLiteral("2"));
    EXPECT_EQ(rows[0].stopped, ReprintText::PhotoUnreadable);
    Page().PhoneReprintBox()->click();
}

// A guest's order for 0003 waits while phone reprint is off. The operator
// archives the day and starts the desk again, and a new camera photo
// becomes 0003 and prints. Once phone reprint is on, the order is refused:
// nothing is printed for it, and the desk's hint line, the companion's
// window and the guest's page say why.
TEST_F(PhoneOrderNotPrinted, AnOrderWhosePhotoWasArchivedAndItsNumberReusedIsRefused)
{
    PutPrinted(QStringLiteral("0003"), 3);
    StartCompanion();
    OpenWindow();
    ASSERT_EVENTUALLY(PrintedListReady && Queue().Printed().RowCount() == 1, 15000);

    WebBrowser phone;
    OpenPage(phone);
    OrderOnPage(phone, QStringLiteral("0003"), 2);
    const QStringList orders = QDir(QStringLiteral("phone")).entryList(QDir::Files);
    ASSERT_EQ(orders.size(), 1);
    const QString orderId = orders[0].section(QLatin1Char('.'), 1, 1);
    ASSERT_EVENTUALLY_EQ(m_companion->OrderState(0), QStringLiteral("等待前台接单"), 5000);

    // The day is archived and the desk started again.
    {
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("Backup")));
        PhotoArchive archive;
        ASSERT_TRUE(archive.Start("Backup"));
        ASSERT_EVENTUALLY(archive.Progress().finished, 30000);
        ASSERT_EQ(archive.Progress().archived, 1);
    }
    CloseWindow();
    OpenWindow();
    ASSERT_EVENTUALLY(PrintedListReady, 15000);
    ASSERT_EQ(Queue().Printed().RowCount(), 0);

    // Another guest's photo arrives under the same number and prints.
    QImage stranger(600, 400, QImage::Format_RGB32);
    stranger.fill(QColor(150, 210, 220));
    ASSERT_TRUE(stranger.save(QStringLiteral("in/IMG_0003.JPG"), "JPG"));
    CheckPrinter(0);
    Page().StartButton()->click();
    ASSERT_EVENTUALLY_EQ(Jobs(), QStringList({QStringLiteral("0003.JPGx1")}), 40000);
    ASSERT_EVENTUALLY(Queue().Printed().RowCount() == 1 && Queue().Printed().Text(0, 2) == QStringLiteral("0003"), 10000);

    // Now the desk may take the waiting order.
    Page().PhoneReprintBox()->click();
    ASSERT_EVENTUALLY_EQ(HintText(),
                         ReprintText::InfoRefused(QStringLiteral("0003（手机订单 %1）").arg(orderId), ReprintText::PhotoReplaced),
                         20000);
    ASSERT_EVENTUALLY_EQ(PageMessage(phone),
                         QStringLiteral("照片 0003 的订单未受理：这个编号已是另一张照片，原来的照片已不在。请到前台询问。"), 20000);
    ASSERT_EVENTUALLY_EQ(m_companion->OrderState(0), QStringLiteral("未受理：这个编号已是另一张照片，原来的照片已不在"), 5000);
    SaveScreenshot(phone, "phone-refused");

    EXPECT_EQ(QDir(QStringLiteral("phone")).entryList({QStringLiteral("*.vellora")}, QDir::Files), QStringList());
    EXPECT_EQ(Page().Reprints().RowCount(), 0);
    ASSERT_EVENTUALLY_EQ(PrintThreadsRunning(), 0, 30000);
    EXPECT_EQ(Jobs(), QStringList({QStringLiteral("0003.JPGx1")})) << "the stranger's photo once, nothing for the order";
    EXPECT_EQ(Queue().Printed().Text(0, 1), QStringLiteral("1"));
    Page().PhoneReprintBox()->click();
}
