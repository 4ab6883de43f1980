/*
 * Checks PhoneServer through real HTTP requests sent from chosen loopback addresses: the status
 * and JSON each request gets, and the order files left in the phone folder. Small helpers build
 * order form bodies and tokens and read JSON answers, while the PhoneEvent fixture supplies the
 * server, key, photos and order book. The tests cover refusals and the per-phone order limit,
 * writing and resending orders, an order's state following its file, a restarted order book, a
 * missing folder, finding photos by name or number, an event running past midnight, and reduced
 * pictures and the gallery.
 */
#include "tests/phone/HttpProbe.h"
#include "tests/phone/PhoneEvent.h"

#include "compose/PictureNumber.h"
#include "intake/ReprintRecords.h"
#include "phone/PhoneSettings.h"
#include "platform/Clock.h"
#include "platform/EventDays.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace {

QJsonObject Json(const HttpAnswer &answer)
{
    // A body that is not a JSON object yields an empty object, so a missing field reads as empty
    // or 0.
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
}

std::string OrderBody(const std::string &name, const std::string &copies, const std::string &token)
{
    // Name and copies are URL-encoded and the token is appended as is; an empty token leaves
    // "token=".
    return "name=" + UrlEncode(name) + "&copies=" + UrlEncode(copies) + "&token=" + token;
}

std::string Token(int n)
{
    // Pads n to 11 digits, e.g. Token(7) is "order00000000007", so distinct n give distinct
    // tokens.
    return "order" + std::string(11 - std::to_string(n).size(), '0') + std::to_string(n);
}

class PhoneServerTest : public PhoneEvent
{
protected:
    // Requests go to the fixture's server from a chosen source address; different addresses act as
    // different phones in these tests.
    HttpAnswer Get(const std::string &target, const std::string &from = "127.0.0.1")
    {
        return HttpRequest(from, m_server->Port(), "GET", target);
    }
    HttpAnswer Post(const std::string &target, const std::string &body, const std::string &from = "127.0.0.1")
    {
        return HttpRequest(from, m_server->Port(), "POST", target, body);
    }
};

} // namespace

TEST_F(PhoneServerTest, RefusalsWriteNothingAndTheServerGoesOnAnswering)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    PutPhoto(QStringLiteral("0099"), 400, 300, false); // in Pic_R, not in today's record
    // A second key, used by the wrong-key rows.
    const std::string otherKey = MakeEventKey().toStdString();
    const std::string order7 = OrderBody("0007", "3", Token(1));

    struct Row
    {
        const char *what;
        std::string method;
        std::string target;
        std::string body;
        int status;
    };
    // Missing or wrong keys get 403; paths and names reaching outside the page or naming an
    // unprinted photo get 404; bad copy counts or no token get 400; an oversized body gets 413.
    // The gallery is off by default, so it is 404.
    const Row rows[] = {
        {"no key", "GET", "/", "", 403},
        {"no key, an order", "POST", "/order", order7, 403},
        {"a wrong key", "GET", "/" + otherKey + "/find?q=0007", "", 403},
        {"a wrong key, an order", "POST", "/" + otherKey + "/order", order7, 403},
        {"the key without its slash", "GET", "/" + m_key.toStdString(), "", 403},
        {"a path beside the page", "GET", At("../Config/20240305.vellora"), "", 404},
        {"a name with ../ to find", "GET", At("find?q=" + UrlEncode("../Pic_R/0007")), "", 404},
        {"a name with ../ to see", "GET", At("photo?name=" + UrlEncode("../Pic_R/0007.jpg")), "", 404},
        {"a name with ../ to order", "POST", At("order"), OrderBody("../0007", "3", Token(2)), 404},
        {"a photo not printed", "POST", At("order"), OrderBody("0099", "1", Token(3)), 404},
        {"a photo not printed, its picture", "GET", At("photo?name=0099"), "", 404},
        {"0 copies", "POST", At("order"), OrderBody("0007", "0", Token(4)), 400},
        {"1000 copies", "POST", At("order"), OrderBody("0007", "1000", Token(5)), 400},
        {"a copy count with letters", "POST", At("order"), OrderBody("0007", "3x", Token(6)), 400},
        {"no token", "POST", At("order"), OrderBody("0007", "3", ""), 400},
        {"a 10 MB body", "POST", At("order"), order7 + "&pad=" + std::string(10 * 1024 * 1024, 'a'), 413},
        {"the gallery while it is off", "GET", At("gallery"), "", 404},
    };
    int client = 10;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh address per row keeps one row's requests from counting toward another's
        // per-phone order limit.
        const std::string from = "127.0.0." + std::to_string(client++);
        EXPECT_EQ(HttpRequest(from, m_server->Port(), row.method, row.target, row.body).status, row.status);
        EXPECT_TRUE(OrderFiles().isEmpty());
        // The same address can still search after its refusal.
        EXPECT_EQ(Get(At("find?q=0007"), from).status, 200) << "the server still answers";
    }
    // Refused orders tell the guest why, in words.
    EXPECT_FALSE(Json(Post(At("order"), OrderBody("0099", "1", Token(7)), "127.0.0.40"))
                     .value(QStringLiteral("message")).toString().isEmpty());

    // 100 orders within a second from one phone: the first few are taken,
    // the rest refused, and other phones are served all the while.
    int taken = 0;
    int refused = 0;
    // Distinct tokens make each post a new order rather than a resend.
    for (int n = 0; n < 100; ++n) {
        const int status = Post(At("order"), OrderBody("0007", "1", Token(100 + n)), "127.0.0.50").status;
        taken += status == 200;
        refused += status == 429;
    }
    // Exactly the default per-minute limit is taken, so the loop relies on that limit being below
    // 100 and on finishing inside the minute.
    EXPECT_EQ(taken, PhoneServer::Limits{}.ordersPerMinute);
    EXPECT_EQ(refused, 100 - taken);
    EXPECT_EQ(OrderFiles().size(), taken);
    // A second phone is still taken while the first is held back.
    EXPECT_EQ(Post(At("order"), OrderBody("0007", "2", Token(300)), "127.0.0.51").status, 200);
}

TEST_F(PhoneServerTest, AnOrderIsWrittenOnceAndTurnsQueuedWhenTheDeskTakesIt)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    const QJsonObject first = Json(Post(At("order"), OrderBody("0007", "3", Token(1))));
    ASSERT_EQ(first.value(QStringLiteral("state")).toString(), QStringLiteral("taken"));
    const QString id = first.value(QStringLiteral("id")).toString();
    // Order files are named by photo name, then order id, then .vellora.
    const QString file = QStringLiteral("0007.%1.vellora").arg(id);
    ASSERT_EQ(OrderFiles(), QStringList({file}));
    // As the desk reads it: the photo's name before the first ".", the number on the last line.
    EXPECT_EQ(PictureNumberKey(file), QStringLiteral("0007"));
    EXPECT_EQ(ReadInfoCount(std::filesystem::path("phone") / file.toStdString()), 3);
    // Above it, the identity of the photo ordered: the desk prints no other photo for it.
    const QString text = Utf16File::ReadText(std::filesystem::path("phone") / file.toStdString()).value_or(QString());
    // The count is the file's last line, below the photo's identity.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n3"))) << text.toStdString();
    const InfoFileText parsed = ParseInfoFileText(text);
    ASSERT_TRUE(parsed.photo);
    EXPECT_EQ(parsed.photo->file, QStringLiteral("0007.jpg"));
    // The recorded identity matches 0007.jpg in Pic_R as it is now.
    EXPECT_TRUE(IsSamePhoto(*parsed.photo, "Pic_R/0007.jpg"));

    // The page resends an order whose answer got lost: it is the same order.
    EXPECT_EQ(Json(Post(At("order"), OrderBody("0007", "3", Token(1)))).value(QStringLiteral("id")).toString(), id);
    EXPECT_EQ(OrderFiles(), QStringList({file}));
    // Another order of the same photo gets a file of its own.
    const QString second = Json(Post(At("order"), OrderBody("0007", "2", Token(2)))).value(QStringLiteral("id")).toString();
    EXPECT_NE(second, id);
    EXPECT_EQ(OrderFiles().size(), 2);

    // State follows the file: taken while it remains, queued once the desk has removed it; an
    // unknown id gets 404.
    EXPECT_EQ(Json(Get(At("status?id=" + id.toStdString()))).value(QStringLiteral("state")).toString(),
              QStringLiteral("taken"));
    std::filesystem::remove(std::filesystem::path("phone") / file.toStdString()); // the desk applied it
    EXPECT_EQ(Json(Get(At("status?id=" + id.toStdString()))).value(QStringLiteral("state")).toString(),
              QStringLiteral("queued"));
    EXPECT_EQ(Json(Get(At("status?id=" + second.toStdString()))).value(QStringLiteral("state")).toString(),
              QStringLiteral("taken"));
    EXPECT_EQ(Get(At("status?id=000000000000")).status, 404);
}

TEST_F(PhoneServerTest, ARestartedCompanionStillFollowsTheOrdersLeftWaiting)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    const QString waiting = Json(Post(At("order"), OrderBody("0007", "3", Token(1)))).value(QStringLiteral("id")).toString();
    const QString taken = Json(Post(At("order"), OrderBody("0007", "1", Token(2)))).value(QStringLiteral("id")).toString();
    std::filesystem::remove(std::filesystem::path("phone") / QStringLiteral("0007.%1.vellora").arg(taken).toStdString());
    Utf16File::WriteText("phone/0042.vellora", QStringLiteral("2")); // not one of this program's files

    // The server holds the order book by reference, so it is dropped before the book is replaced.
    m_server.reset();
    m_orders = std::make_unique<OrderBook>([] { return QStringLiteral("phone"); });
    // Resume rebuilds the book from the folder: the applied order's file is gone and 0042.vellora
    // lacks the name.id form, so only the waiting order returns.
    m_orders->Resume();
    m_server = std::make_unique<PhoneServer>(m_key, m_photos, *m_orders);
    ASSERT_TRUE(m_server->Start(0));

    const std::vector<OrderBook::Order> orders = m_orders->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].id, waiting);
    EXPECT_EQ(orders[0].name, QStringLiteral("0007"));
    EXPECT_EQ(orders[0].copies, 3);
    // Removing its file after the restart still turns it queued.
    std::filesystem::remove(std::filesystem::path("phone") / QStringLiteral("0007.%1.vellora").arg(waiting).toStdString());
    EXPECT_EQ(Json(Get(At("status?id=" + waiting.toStdString()))).value(QStringLiteral("state")).toString(),
              QStringLiteral("queued"));
}

TEST_F(PhoneServerTest, WithoutAFolderNoOrderIsTaken)
{
    PutPhoto(QStringLiteral("0007"), 400, 300);
    OrderBook nowhere([] { return QString(); });
    PhoneServer server(m_key, m_photos, nowhere);
    ASSERT_TRUE(server.Start(0));
    // With an empty folder an order gets 503 and the book stays empty.
    EXPECT_EQ(HttpRequest("127.0.0.1", server.Port(), "POST", At("order"), OrderBody("0007", "1", Token(1))).status, 503);
    EXPECT_TRUE(nowhere.Orders().empty());
}

TEST_F(PhoneServerTest, AGuestFindsThePhotoByTheNameOrTheNumberPrintedOnIt)
{
    PutPhoto(QStringLiteral("IMG_5"), 400, 300);
    PutPhoto(QStringLiteral("0007"), 400, 300);
    RecordPictureNumber(QStringLiteral("IMG_5"), 12);
    // 12 is recorded as IMG_5's picture number, so IMG_5 is found by that number with or without
    // leading zeros or surrounding spaces; names match case-sensitively, and an unknown number or
    // an empty query gets 404.
    const struct
    {
        const char *typed;
        const char *found; // nullptr: not found
    } cases[] = {
        {"IMG_5", "IMG_5"}, {"12", "IMG_5"}, {"0012", "IMG_5"}, {" 12 ", "IMG_5"},
        {"0007", "0007"},   {"img_5", nullptr}, {"13", nullptr}, {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const HttpAnswer answer = Get(At("find?q=" + UrlEncode(c.typed)));
        if (!c.found) {
            EXPECT_EQ(answer.status, 404);
            continue;
        }
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(Json(answer).value(QStringLiteral("name")).toString(), QString::fromUtf8(c.found));
        // Each found photo offers at most 5 copies.
        EXPECT_EQ(Json(answer).value(QStringLiteral("maxCopies")).toInt(), 5);
    }
}

// An event runs past midnight: at 00:05 a guest finds and orders the photo
// printed at 23:55, and the order names the day its record was written on.
// A photo of the day before that belongs to an earlier event.
TEST_F(PhoneServerTest, AfterMidnightTheEventsPhotosOfTheDayBeforeAreFoundAndOrdered)
{
    const QDate today(2024, 3, 6);
    const QDateTime fiveAfterMidnight(today, QTime(0, 5));
    // Time stands at 00:05 on the 6th.
    Clock::Fix([fiveAfterMidnight] { return fiveAfterMidnight; });
    // A record of the 5th still counts for tonight's event; one of the 4th does not.
    const struct
    {
        const char *name;
        QDate recorded;
        int status; // of its search and of its order
    } cases[] = {
        {"3001", today.addDays(-1), 200},
        {"3002", today, 200},
        {"2999", today.addDays(-2), 404},
    };
    for (const auto &c : cases) {
        PutPhoto(QString::fromUtf8(c.name), 400, 300, false);
        // Each photo gets a one-copy line in its own day's record, e.g. 3001 in the 5th's.
        ASSERT_TRUE(Utf16File::AppendLine(PrintRecordFile(DayStamp(c.recorded)), QString::fromUtf8(c.name) + ":1;"));
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get(At("find?q=" + std::string(c.name))).status, c.status);
        // Tokens come from the names, e.g. 3001 gives "order00000003001".
        const HttpAnswer order = Post(At("order"), OrderBody(c.name, "2", Token(std::stoi(c.name))));
        ASSERT_EQ(order.status, c.status);
        if (c.status != 200)
            continue;
        const QString file = QStringLiteral("phone/%1.%2.vellora")
                                 .arg(QString::fromUtf8(c.name), Json(order).value(QStringLiteral("id")).toString());
        const InfoFileText parsed = ParseInfoFileText(Utf16File::ReadText(file.toStdString()).value_or(QString()));
        ASSERT_TRUE(parsed.photo);
        // The order carries the record's day, the 5th for 3001.
        EXPECT_EQ(parsed.photo->day, DayStamp(c.recorded));
        EXPECT_EQ(parsed.count, 2);
    }
}

TEST_F(PhoneServerTest, ThePageShowsAReducedCopyAndTheGalleryOnlyWhenAllowed)
{
    PutPhoto(QStringLiteral("0007"), 2400, 1600);
    PutPhoto(QStringLiteral("0008"), 300, 500);
    PutPhoto(QStringLiteral("0099"), 300, 500, false);
    const HttpAnswer picture = Get(At("photo?name=0007"));
    ASSERT_EQ(picture.status, 200);
    const QImage image = QImage::fromData(QByteArray::fromStdString(picture.body), "JPG");
    // 2400x1600 shrinks to 720x480, keeping 3:2; the 300x500 photo comes back at its own size.
    EXPECT_EQ(image.size(), QSize(720, 480));
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(Get(At("photo?name=0008")).body), "JPG").size(), QSize(300, 500));

    EXPECT_EQ(Get(At("gallery")).status, 404);
    m_server->SetGallery(true);
    const HttpAnswer gallery = Get(At("gallery"));
    ASSERT_EQ(gallery.status, 200);
    // Only photos in today's record are listed, so 0099 is left out.
    EXPECT_EQ(Json(gallery).value(QStringLiteral("names")).toArray(), QJsonArray({"0007", "0008"}));

    const HttpAnswer page = Get(At(""));
    EXPECT_EQ(page.status, 200);
    // The page under the key carries the search box that the browser tests type into.
    EXPECT_NE(page.body.find("<input id=\"q\""), std::string::npos);
}
