#include "tests/phone/PhoneCrowd.h"
#include "tests/phone/PhoneEvent.h"

#include "compose/PictureNumber.h"
#include "intake/ReprintRecords.h"
#include "phone/ui/PhoneWindow.h"
#include "tests/support/EventGaps.h"
#include "tests/support/Eventually.h"

#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <map>

using namespace std::chrono_literals;

namespace {

constexpr int Phones = 200;
constexpr int PhotosPrinted = 20;

} // namespace

// 200 phones, each from an address of its own, open the page, find a photo,
// load its picture and order at the same moment, while the companion's
// window runs on this thread.
TEST_F(PhoneEvent, TwoHundredPhonesOrderingAtOnceAreEachWrittenExactlyOnce)
{
    for (int n = 1; n <= PhotosPrinted; ++n)
        PutPhoto(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), 1800, 1200);
    // The crowd measures the server, not the operator's bounds.
    m_orders->SetCopiesPerPhoto(999);
    m_orders->SetOrdersPerMinute(600);
    PhoneWindow window(*m_orders, *m_server, QStringLiteral("http://127.0.0.1/"));
    window.show();

    PhoneCrowd crowd(Phones, PhotosPrinted, m_server->Port(), [this](const std::string &rest) { return At(rest); });
    const auto start = std::chrono::steady_clock::now();
    crowd.Go();
    const std::chrono::milliseconds gap = LongestEventGapWhile([&] { return !crowd.Done(); });
    const double total = Ms(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
    const int answered = crowd.Answered();
    crowd.Join();
    ASSERT_EQ(answered, Phones) << "every phone was answered within the 30 s bound";

    // Each order's file holds its copies, and nothing else was written.
    std::map<QString, int> expected;
    for (int i = 0; i < Phones; ++i) {
        SCOPED_TRACE(i);
        const PhoneCrowd::Visit &visit = crowd.Visits()[i];
        for (const HttpAnswer *answer : {&visit.page, &visit.find, &visit.photo, &visit.order})
            EXPECT_EQ(answer->status, 200) << Ms(answer->took);
        expected[PhoneCrowd::OrderFile(visit.order)] = PhoneCrowd::Copies(i);
    }
    ASSERT_EQ(static_cast<int>(expected.size()), Phones) << "200 distinct orders";
    const QStringList files = OrderFiles();
    EXPECT_EQ(files.size(), Phones);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(expected.count(file));
        EXPECT_EQ(ReadInfoCount(std::filesystem::path("phone") / file.toStdString()), expected[file]);
    }
    ASSERT_EVENTUALLY_EQ(window.OrderTable()->rowCount(), Phones, 5000);

    const auto [orderMedian, orderWorst, allMedian, allWorst] = crowd.AnswerTimes();
    std::printf("200 phones, 800 requests in %.0f ms: order answers median %.1f ms, worst %.1f ms; "
                "all answers median %.1f ms, worst %.1f ms; the window's longest wait for its events %lld ms\n",
                total, orderMedian, orderWorst, allMedian, allWorst, static_cast<long long>(gap.count()));
    RecordProperty("order_median_ms", static_cast<int>(orderMedian));
    RecordProperty("order_worst_ms", static_cast<int>(orderWorst));
    RecordProperty("window_longest_wait_ms", static_cast<int>(gap.count()));
    // Two cores shared by 200 phones and the server: the window may wait its
    // turn for the processor, but never for the orders themselves.
    EXPECT_LT(gap, 1000ms) << "the window kept answering";
}
