/*
 * Drives the phone server of the PhoneEvent fixture with slow connections, oversized requests,
 * concurrent orders, rate overflow, a key change, a large photo index and a vanished orders
 * folder. Requests go over real loopback connections through HttpRequest, often from distinct
 * 127.x.y.z addresses so that per-address handling applies to each guest separately. Each test
 * then checks status codes, answer times, the files written under "phone" and the states the
 * OrderBook reports.
 */
#include "tests/phone/Attackers.h"
#include "tests/phone/HttpProbe.h"
#include "tests/phone/PhoneEvent.h"

#include "compose/PictureNumber.h"
#include "intake/ReprintRecords.h"
#include "phone/PhoneSettings.h"
#include "phone/ui/PhoneWindow.h"
#include "platform/Profile.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "tests/support/Eventually.h"
#include "tests/support/MessageBoxAnswer.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A body that is not a JSON object yields an empty object, so later value() reads give empty
// strings and 0.
QJsonObject Json(const HttpAnswer &answer)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
}

// Builds the order form without encoding; callers pass only digits and letters.
std::string OrderBody(const std::string &name, int copies, const std::string &token)
{
    return "name=" + name + "&copies=" + std::to_string(copies) + "&token=" + token;
}

// Pads n to ten digits, e.g. Token(7) is "attack0000000007" and Token(500) is "attack0000000500",
// so every token has the same length and sorts in numeric order.
std::string Token(int n)
{
    return "attack" + std::string(10 - std::to_string(n).size(), '0') + std::to_string(n);
}

// Copies written for the desk (".vellora") and held for the operator (".held"), by photo.
std::map<QString, int> CopiesWritten()
{
    std::map<QString, int> copies;
    // The part before the first '.' of "NAME.ID.vellora" or "NAME.ID.held" is the photo's name, so
    // held and written copies of one photo add up under one key.
    for (const QString &file : QDir(QStringLiteral("phone")).entryList({QStringLiteral("*.vellora"), QStringLiteral("*.held")}, QDir::Files))
        copies[file.section(QLatin1Char('.'), 0, 0)] +=
            ParseInfoFileText(Utf16File::ReadText(std::filesystem::path("phone") / file.toStdString()).value_or(QString())).count;
    return copies;
}

// Adds request helpers and keeps the slowest answer seen across guest visits.
class PhoneAttack : public PhoneEvent
{
protected:
    HttpAnswer Get(const std::string &target, const std::string &from = "127.0.0.1")
    {
        return HttpRequest(from, m_server->Port(), "GET", target);
    }
    // Always posts to the keyed "order" target built by At, whatever address it comes from.
    HttpAnswer Order(const std::string &name, int copies, const std::string &token, const std::string &from = "127.0.0.1")
    {
        return HttpRequest(from, m_server->Port(), "POST", At("order"), OrderBody(name, copies, token));
    }
    // A guest's visit: the page, the photo found by its number, an order.
    void ExpectAGuestIsServedWithin(std::chrono::milliseconds most, int visit)
    {
        SCOPED_TRACE(visit);
        const HttpAnswer page = Get(At(""));
        // q=7 matches photo 0007 through the picture number recorded for it in the test that calls
        // this.
        const HttpAnswer find = Get(At("find?q=7"));
        const HttpAnswer order = Order("0007", 1, Token(visit));
        for (const HttpAnswer *answer : {&page, &find, &order}) {
            EXPECT_EQ(answer->status, 200);
            EXPECT_LT(answer->took, most) << answer->took.count() << " µs";
            // m_worst survives across visits so the test can print the slowest answer of all of
            // them.
            m_worst = std::max(m_worst, answer->took);
        }
    }
    std::chrono::microseconds m_worst{0};
};

} // namespace

// What anyone on the Wi-Fi can send without the key costs the server
// nothing a guest would notice, and with the key it stays bounded.
TEST_F(PhoneAttack, ASlowCrowdWithoutTheKeyLeavesGuestsServed)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    RecordPictureNumber(QStringLiteral("0007"), 7);
    // Raised limits keep the six guest orders of 0007 from being held or refused, so the test
    // measures only answer times.
    m_orders->SetOrdersPerMinute(600);
    m_orders->SetCopiesPerPhoto(999);
    // 1000 connections from 1000 addresses, each sending "GET /" a byte a
    // second and opening again whenever the server lets go.
    const SlowConnections slow(1000, m_server->Port());
    // Through more than one whole-request deadline of the slow ones.
    for (int visit = 0; visit < 6; ++visit) {
        // Each visit orders with a new token, Token(visit), so no order repeats an earlier one.
        ExpectAGuestIsServedWithin(2s, visit);
        QTest::qWait(1000);
    }
    // At least one opening per slow connection; more if the server dropped some and they
    // reconnected.
    EXPECT_GE(slow.Opened(), 1000);
    std::printf("1000 slow connections: %d opened in all, %d open at the end; a guest's slowest answer %.1f ms\n",
                slow.Opened(), slow.Open(), m_worst.count() / 1000.0);
}

TEST_F(PhoneAttack, FloodsAreAnsweredBeforeTheyEndAndHeldToAFewMegabytes)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    constexpr std::size_t MB = 1024 * 1024;
    // Each header line is 7 + 1000 + 2 = 1009 bytes, so a piece is 65 lines, 65585 bytes, the
    // first size at or above 64 KiB.
    const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
    const auto headerLines = [&line](std::size_t) {
        std::string piece;
        while (piece.size() < 64 * 1024)
            piece += line;
        return piece;
    };
    // A chunk header of hex 10000 announces 65536 bytes, followed by exactly that many, then CRLF.
    const auto chunks = [](std::size_t) { return "10000\r\n" + std::string(0x10000, 'b') + "\r\n"; };
    const std::string keyed = At("order");
    // Each flood lists the status expected: 403 when the key is missing, 431 for too many header
    // bytes, 411 for a chunked order, and 413 for a declared length of 157286400, which is 150 ×
    // 1048576.
    const struct
    {
        const char *what;
        std::string head;
        std::size_t total;
        std::function<std::string(std::size_t)> piece;
        int status;
    } floods[] = {
        {"100 MB of headers without the key", "GET /find?q=7 HTTP/1.1\r\nHost: x\r\n", 100 * MB, headerLines, 403},
        {"100 MB of headers with the key", "GET " + At("find?q=7") + " HTTP/1.1\r\nHost: x\r\n", 100 * MB, headerLines, 431},
        {"a 150 MB chunked order with the key",
         "POST " + keyed + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 150 * MB, chunks, 411},
        {"a 150 MB order with its length, with the key",
         "POST " + keyed + " HTTP/1.1\r\nHost: x\r\nContent-Length: 157286400\r\n\r\n", 150 * MB, chunks, 413},
    };
    for (const auto &flood : floods) {
        SCOPED_TRACE(flood.what);
        // Resetting the peak before each flood measures each flood's own growth.
        ResetPeakMemory();
        const std::size_t before = PeakMemory();
        const FloodResult result = Flood("127.0.0.9", m_server->Port(), flood.head, flood.total, flood.piece);
        const std::size_t grown = PeakMemory() - before;
        EXPECT_EQ(result.status, flood.status);
        // The answer has to come before a tenth of the flood is sent, e.g. before 10 MB of the 100
        // MB of headers.
        EXPECT_LT(result.sent, flood.total / 10) << "answered long before the end";
        EXPECT_LE(grown, 16 * MB);
        std::printf("%s: %d after %zu bytes sent, the process grew by at most %.1f MB\n", flood.what, result.status,
                    result.sent, static_cast<double>(grown) / MB);
        // After each flood an ordinary find still has to succeed.
        EXPECT_EQ(Get(At("find?q=0007")).status, 200) << "still serving";
    }
    EXPECT_TRUE(OrderFiles().isEmpty());
}

TEST_F(PhoneAttack, AllPhonesTogetherOrderAtMostTheBoundOfOnePhoto)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    PutPhoto(QStringLiteral("0008"), 400, 300);
    m_orders->SetOrdersPerMinute(600);
    // With 20 copies per photo, 20 phones × 6 orders × 5 copies ask for 600; exactly 4 orders of 5
    // fit, and the other 116 get 409.
    ASSERT_EQ(m_orders->CopiesPerPhoto(), 20) << "built in";
    // 20 addresses, each ordering 0007 six times with 5 copies, all at once.
    std::vector<std::thread> phones;
    std::vector<int> statuses(120);
    for (int phone = 0; phone < 20; ++phone)
        phones.emplace_back([&, phone] {
            for (int n = 0; n < 6; ++n)
                statuses[phone * 6 + n] = Order("0007", 5, Token(phone * 6 + n), "127.0.3." + std::to_string(phone + 1)).status;
        });
    for (std::thread &phone : phones)
        phone.join();
    // Held files count too, so the bound covers copies waiting for the operator as well as those
    // written.
    EXPECT_EQ(CopiesWritten(), (std::map<QString, int>{{QStringLiteral("0007"), 20}}));
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 4);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 116);
    // The guest is told how many are left; another photo is not touched.
    const HttpAnswer full = Order("0007", 1, Token(500));
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(Json(full).value(QStringLiteral("copiesLeft")).toInt(), 0);
    // The bound is per photo: 0008 still takes 5 copies.
    EXPECT_EQ(Order("0008", 5, Token(501)).status, 200);
}

// Past the minute's rate over all phones, orders wait for the operator:
// the guest's page says so, the window shows each with its photo, "接受"
// writes it for the desk and "拒绝" tells the guest.
TEST_F(PhoneAttack, OrdersOverTheMinutesRateWaitForTheOperator)
{
    for (int n = 1; n <= 8; ++n)
        PutPhoto(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), 400, 300);
    // At five orders a minute, the sixth to eighth orders below exceed the rate and are held.
    m_orders->SetOrdersPerMinute(5);
    PhoneWindow window(*m_orders, *m_server, QStringLiteral("http://127.0.0.1:%1/%2/").arg(m_server->Port()).arg(m_key));
    window.show();
    std::vector<QJsonObject> answers;
    for (int n = 1; n <= 8; ++n) {
        // Each order comes from its own address 127.0.4.n, so only the shared rate decides whether
        // it is held.
        const HttpAnswer answer = Order(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')).toStdString(), 2, Token(n),
                                        "127.0.4." + std::to_string(n));
        ASSERT_EQ(answer.status, 200) << n;
        answers.push_back(Json(answer));
    }
    const auto state = [&](int n) {
        return Json(Get(At("status?id=" + answers[n].value(QStringLiteral("id")).toString().toStdString())))
            .value(QStringLiteral("state")).toString();
    };
    // Orders 0 to 4 are taken and 5 to 7 held, giving five .vellora files and three .held files.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(state(n), n < 5 ? QStringLiteral("taken") : QStringLiteral("held")) << n;
    EXPECT_EQ(QDir(QStringLiteral("phone")).entryList({QStringLiteral("*.vellora")}, QDir::Files).size(), 5);
    EXPECT_EQ(QDir(QStringLiteral("phone")).entryList({QStringLiteral("*.held")}, QDir::Files).size(), 3);

    QTableWidget *held = window.HeldTable();
    ASSERT_EVENTUALLY_EQ(held->rowCount(), 3, 5000);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(held->item(row, 0)->text(), answers[5 + row].value(QStringLiteral("name")).toString());
        EXPECT_FALSE(held->item(row, 0)->icon().isNull()) << "with its photo";
    }
    // Columns 3 and 4 hold the accept and refuse buttons; accepting row 0 removes it, so 0007
    // moves up to row 0.
    qobject_cast<QPushButton *>(held->cellWidget(0, 3))->click(); // 接受 0006
    ASSERT_EQ(held->rowCount(), 2);
    ASSERT_EQ(held->item(0, 0)->text(), QStringLiteral("0007"));
    qobject_cast<QPushButton *>(held->cellWidget(0, 4))->click(); // 拒绝 0007
    EXPECT_EQ(state(5), QStringLiteral("taken"));
    const QString id6 = answers[5].value(QStringLiteral("id")).toString();
    // The accepted order is written as NAME.ID.vellora with its 2 copies.
    EXPECT_EQ(ReadInfoCount(std::filesystem::path("phone") / QStringLiteral("0006.%1.vellora").arg(id6).toStdString()), 2);
    EXPECT_EQ(state(6), QStringLiteral("refused"));
    EXPECT_FALSE(Json(Get(At("status?id=" + answers[6].value(QStringLiteral("id")).toString().toStdString())))
                     .value(QStringLiteral("reason")).toString().isEmpty());
    EXPECT_EQ(state(7), QStringLiteral("held"));
    EXPECT_EQ(held->rowCount(), 1);
    EXPECT_EQ(QDir(QStringLiteral("phone")).entryList({QStringLiteral("*.vellora")}, QDir::Files).size(), 6);

    // A restarted companion still holds the one left, and remembers the refusal.
    m_server.reset();
    OrderBook resumed([] { return QStringLiteral("phone"); });
    resumed.Resume();
    std::map<QString, OrderBook::State> states;
    for (const OrderBook::Order &order : resumed.Orders())
        states[order.name] = order.state;
    EXPECT_EQ(states[QStringLiteral("0008")], OrderBook::State::Held);
    EXPECT_EQ(states[QStringLiteral("0007")], OrderBook::State::Refused);
    EXPECT_EQ(states[QStringLiteral("0006")], OrderBook::State::Taken);
}

// "新活动：换新二维码": the old key stops at once, the new one is stored and shown.
TEST_F(PhoneAttack, ANewEventsKeyLocksOutTheOldCode)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    PhoneWindow window(*m_orders, *m_server, QStringLiteral("http://192.168.1.5:%1/%2/").arg(m_server->Port()).arg(m_key));
    const std::string old = At("find?q=0007");
    ASSERT_EQ(Get(old).status, 200);
    {
        // The answer applies only while it is in scope, and the braces end it right after the
        // click.
        const MessageBoxAnswer yes(QMessageBox::Yes);
        window.NewEventButton()->click();
    }
    const QString key = Profile::Read(PhoneSettingsFile, QStringLiteral("Phone"), QStringLiteral("key"), QString());
    ASSERT_TRUE(IsEventKey(key));
    EXPECT_NE(key, m_key);
    // Both the find with the old key and Order, whose target comes from At, are refused with 403
    // once the key changes.
    EXPECT_EQ(Get(old).status, 403);
    EXPECT_EQ(Order("0007", 1, Token(1)).status, 403);
    // The new key, written into the path by hand, is served.
    EXPECT_EQ(Get("/" + key.toStdString() + "/find?q=0007").status, 200);
    EXPECT_EQ(window.AddressLabel()->text(), QStringLiteral("http://192.168.1.5:%1/%2/").arg(m_server->Port()).arg(key));
    EXPECT_EQ(LoadPhoneSettings().eventKey, key);
}

TEST_F(PhoneAttack, AMissingNumberAmongFifteenHundredPhotosIsAnsweredFromTheIndex)
{
    // Every photo gets a recorded number, so a find can be answered from the numbers alone.
    for (int n = 1; n <= 1500; ++n) {
        const QString name = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        PutPhoto(name, 8, 8);
        ASSERT_TRUE(RecordPictureNumber(name, n));
    }
    ASSERT_EQ(Get(At("find?q=1500")).status, 200);
    std::vector<std::chrono::microseconds> misses;
    for (int i = 0; i < 20; ++i) {
        // Numbers 99990 to 99999 were never recorded, so each of these finds is a miss; after
        // sorting, misses[10] is the upper middle of the 20.
        const HttpAnswer miss = Get(At("find?q=" + std::to_string(99990 + i)));
        EXPECT_EQ(miss.status, 404);
        misses.push_back(miss.took);
    }
    std::sort(misses.begin(), misses.end());
    std::printf("find for a missing number among 1500 photos: median %.2f ms, worst %.2f ms\n",
                misses[10].count() / 1000.0, misses.back().count() / 1000.0);
    EXPECT_LT(misses[10], 10ms);
    // A photo printed since is found at once: the index follows the record.
    PutPhoto(QStringLiteral("1501"), 8, 8);
    // Recording 1501 makes it findable on the very next request.
    ASSERT_TRUE(RecordPictureNumber(QStringLiteral("1501"), 1501));
    EXPECT_EQ(Get(At("find?q=1501")).status, 200);
}

// The orders folder taken away while guests order: the window names it
// within 5 s, orders resume when it is back, and every order answered is
// one whole file.
TEST_F(PhoneAttack, AFolderGoneWhileGuestsOrderIsNamedAndOrdersResume)
{
    for (int n = 1; n <= 10; ++n)
        PutPhoto(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), 400, 300);
    m_orders->SetOrdersPerMinute(600);
    m_orders->SetCopiesPerPhoto(999);
    PhoneWindow window(*m_orders, *m_server, QStringLiteral("http://127.0.0.1/"));
    window.show();
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::map<std::string, std::pair<int, QString>> answered; // token -> status, file
    // The guest cycles photos 0001 to 0010, 1 to 3 copies and 200 addresses; a refused answer has
    // no name or id, so its file name is empty.
    std::thread guests([&] {
        for (int n = 0; !stop; ++n) {
            const std::string token = Token(n);
            const HttpAnswer answer = Order(QStringLiteral("%1").arg(n % 10 + 1, 4, 10, QLatin1Char('0')).toStdString(),
                                            n % 3 + 1, token, "127.0.5." + std::to_string(n % 200 + 1));
            const QJsonObject json = Json(answer);
            const std::lock_guard hold(lock);
            answered[token] = {answer.status, QStringLiteral("%1.%2.vellora").arg(json.value(QStringLiteral("name")).toString(),
                                                                                json.value(QStringLiteral("id")).toString())};
            std::this_thread::sleep_for(20ms);
        }
    });
    // Moving the folder only after an order file exists ensures some orders are taken before it
    // goes.
    ASSERT_EVENTUALLY(!OrderFiles().isEmpty(), 5000);
    std::filesystem::rename("phone", "phone-away");
    // Orders whose files went with the folder are still waiting, not queued.
    for (const OrderBook::Order &order : m_orders->Orders())
        EXPECT_NE(order.state, OrderBook::State::Queued) << order.id.toStdString();
    ASSERT_EVENTUALLY(window.WarningLabel()->isVisible() && window.WarningLabel()->text().contains(QStringLiteral("phone"))
                          && window.WarningLabel()->text().contains(QStringLiteral("不存在")),
                      5000);
    std::printf("The window said: %s\n", window.WarningLabel()->text().toStdString().c_str());
    std::filesystem::rename("phone-away", "phone");
    ASSERT_EVENTUALLY(!window.WarningLabel()->isVisible(), 5000);
    // Waiting for more than five new answers after the folder returns makes the last five below
    // all sent afterwards.
    const std::size_t before = [&] { const std::lock_guard hold(lock); return answered.size(); }();
    ASSERT_EVENTUALLY([&] { const std::lock_guard hold(lock); return answered.size() > before + 5; }(), 5000);
    stop = true;
    guests.join();

    int taken = 0, refused = 0;
    QStringList expected;
    for (const auto &[token, answer] : answered) {
        if (answer.first == 200) {
            ++taken;
            expected.append(answer.second);
        } else {
            // Every answer is either 200, with a whole file, or 503 while the folder is away.
            EXPECT_EQ(answer.first, 503) << token;
            ++refused;
        }
    }
    // Sorted so the comparison ignores the order in which answers arrived.
    expected.sort();
    EXPECT_EQ(OrderFiles(), expected) << "one whole file for each order taken, none for one refused";
    for (const QString &file : expected)
        EXPECT_GT(ReadInfoCount(std::filesystem::path("phone") / file.toStdString()), 0) << file.toStdString();
    EXPECT_GT(refused, 0);
    EXPECT_GT(taken, 0);
    // The last orders, sent after the folder was back, went through.
    auto last = answered.rbegin();
    for (int i = 0; i < 5; ++i, ++last)
        EXPECT_EQ(last->second.first, 200) << last->first;
}
