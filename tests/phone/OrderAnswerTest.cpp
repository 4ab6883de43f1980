// The desk's answers to phone orders, as the companion's order book reads them.
#include "desk/ProcessState.h"
#include "desk/WorkingFolders.h"
#include "intake/InfoFiles.h"
#include "intake/PhotoListModel.h"
#include "intake/ReprintListModel.h"
#include "intake/ReprintState.h"
#include "phone/OrderBook.h"
#include "settings/SystemSettings.h"
#include "tests/support/ProgramFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

void WritePhoto(const QString &path, Qt::GlobalColor colour)
{
    QImage photo(90, 60, QImage::Format_RGB32);
    photo.fill(colour);
    ASSERT_TRUE(photo.save(path, "JPG"));
}

// A desk with 0003 printed and the companion's order book over "phone".
class OrderAnswers : public testing::Test
{
protected:
    OrderAnswers()
    {
        CreateWorkingFolders();
        fs::create_directory("phone");
        SystemSettings::SavePhoneReprintFolder(QStringLiteral("phone"));
        ReprintFileUnread = false;
        WritePhoto(QStringLiteral("Pic_R/0003.jpg"), Qt::darkGreen);
        printed.InsertRow(0, {QString(), QStringLiteral("1"), QStringLiteral("0003"), QStringLiteral("Pic_R/0003.jpg"),
                              QStringLiteral("1")},
                          QStringLiteral("Pic_R/0003.jpg"));
    }

    OrderBook::Order Order(int copies)
    {
        const OrderBook::Placed placed =
            orders.Place(QStringLiteral("0003"), "Pic_R/0003.jpg", QDate::currentDate(), copies,
                         QStringLiteral("token%1abcdefghijkl").arg(copies));
        const OrderBook::Order *order = std::get_if<OrderBook::Order>(&placed);
        EXPECT_TRUE(order);
        return order ? *order : OrderBook::Order();
    }
    void DeskPass()
    {
        for (const fs::directory_entry &file : fs::directory_iterator("phone")) {
            if (file.path().extension() == ".vellora")
                ApplyInfoFile(PhoneInfoKind, QString::fromStdString(file.path().string()), printed, reprints,
                              [](int wanted, int) { return wanted; }, [](const QString &) {});
        }
    }

    ProgramFolder folder;
    PhotoListModel printed{PhotoListModel::PrintedHeaders(), QSize(9, 6)};
    ReprintListModel reprints;
    OrderBook orders{[] { return SystemSettings::PhoneReprintFolder(); }};
};

} // namespace

// The day archived and a new photo numbered 0003 printed while an order for
// the first one waited: nothing is queued, and the order says why, in this
// run of the companion and in the next.
TEST_F(OrderAnswers, AnOrderWhosePhotoWasReplacedIsRefusedWithItsReason)
{
    const OrderBook::Order order = Order(2);
    WritePhoto(QStringLiteral("Pic_R/0003.jpg"), Qt::darkRed);
    DeskPass();

    EXPECT_EQ(reprints.RowCount(), 0);
    const std::optional<OrderBook::Order> found = orders.Find(order.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, OrderBook::State::Refused);
    EXPECT_EQ(found->reason, ReprintText::PhotoReplaced);

    OrderBook restarted([] { return SystemSettings::PhoneReprintFolder(); });
    restarted.Resume();
    const std::optional<OrderBook::Order> resumed = restarted.Find(order.id);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->state, OrderBook::State::Refused);
    EXPECT_EQ(resumed->reason, ReprintText::PhotoReplaced);
}

// Queued, then its photo could not be read at print time: the desk's
// worker tells the order through its row, and only an order's row has
// anybody to tell.
TEST_F(OrderAnswers, AQueuedOrderThatCouldNotBePrintedSaysSo)
{
    const OrderBook::Order order = Order(2);
    DeskPass();
    ASSERT_EQ(reprints.RowCount(), 1);
    EXPECT_EQ(orders.Find(order.id)->state, OrderBook::State::Queued);

    const QString reason = QStringLiteral("照片文件读不出来");
    EXPECT_TRUE(TellOrderNotPrinted(*reprints.Row(0), reason));
    const std::optional<OrderBook::Order> found = orders.Find(order.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, OrderBook::State::NotPrinted);
    EXPECT_EQ(found->reason, reason);

    ReprintRow typedAtTheDesk = *reprints.Row(0);
    typedAtTheDesk.source.clear();
    EXPECT_FALSE(TellOrderNotPrinted(typedAtTheDesk, reason));
    ReprintRow fromTheFaceCounter = *reprints.Row(0);
    fromTheFaceCounter.source.replace(PhoneInfoKind, AutomaticInfoKind);
    EXPECT_FALSE(TellOrderNotPrinted(fromTheFaceCounter, reason));
}

// The count stays the last line of the order's file, so the companion's
// next run reads it back whatever lines go before it.
TEST_F(OrderAnswers, AWaitingOrderIsResumedWithItsCopies)
{
    const OrderBook::Order order = Order(3);
    OrderBook restarted([] { return SystemSettings::PhoneReprintFolder(); });
    restarted.Resume();
    const std::optional<OrderBook::Order> resumed = restarted.Find(order.id);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->copies, 3);
    EXPECT_EQ(resumed->state, OrderBook::State::Taken);
}
