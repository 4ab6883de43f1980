/*
 * Serves the guest page and its JSON calls. A RequestGate reads each request and hands it to the
 * Router, an httplib::Server. Before any handler runs, its pre-routing check Admit requires the
 * current event key as the first path segment and applies a per-address request rate. The handlers
 * look up photos in PrintedPhotos and place or find orders in OrderBook. Refusals answer with JSON
 * holding a "message". The key can change while serving and is guarded by a mutex; the copy limit
 * and gallery switch are atomics.
 */
#include "phone/PhoneServer.h"

#include "phone/GatedStream.h"
#include "phone/PhonePage.h"
#include "phone/ReducedCopy.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>

#include <httplib.h>

#include <map>
#include <mutex>

namespace {

const char *const JsonType = "application/json; charset=utf-8";

namespace Text {
const QString NotPrinted = QStringLiteral("找不到这张照片：它可能还没有打印，请稍后再试");
const QString Copies = QStringLiteral("份数须在 1 到 %1 之间");
const QString TooOften = QStringLiteral("操作太频繁，请稍后再试");
const QString BadOrder = QStringLiteral("订单不完整，请重新打开页面");
const QString NoOrders = QStringLiteral("现在不能下单，请到前台加印");
const QString PhotoFull = QStringLiteral("这张照片的手机加印已到上限，还可以加印 %1 份");
const QString Busy = QStringLiteral("订单正在处理，请稍候");
} // namespace Text

QString Param(const httplib::Request &request, const char *name)
{
    return QString::fromUtf8(request.get_param_value(name));
}

void Reply(httplib::Response &response, int status, const QJsonObject &body)
{
    response.status = status;
    // Compact JSON with an explicit UTF-8 charset, so the page's response.json() reads the Chinese
    // messages correctly.
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), JsonType);
}

void Refuse(httplib::Response &response, int status, const QString &message)
{
    // The page shows body.message when one is sent and falls back to its own text otherwise.
    Reply(response, status, {{QStringLiteral("message"), message}});
}

// Copies as the page sends them: plain decimal digits, nothing else.
int CopiesValue(const QString &text)
{
    // Allowing at most four digits caps the value at 9999, so the sum below cannot overflow. Empty
    // text and anything longer give -1, which the caller's range check rejects.
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        // Signs, spaces and non-ASCII digits are all refused. For example, "+3" gives -1, while
        // "12" is worked out as 1×10+2 = 12.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Compares the key without telling by its timing how much of it was right.
bool SameKey(const std::string &given, const std::string &key)
{
    if (given.size() != key.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ key[i]);
    return difference == 0;
}

// These words are exactly the ones the page's watch() checks for. A value outside the enum gives
// an empty string.
QString StateWord(OrderBook::State state)
{
    switch (state) {
    case OrderBook::State::Held:
        return QStringLiteral("held");
    case OrderBook::State::Taken:
        return QStringLiteral("taken");
    case OrderBook::State::Queued:
        return QStringLiteral("queued");
    case OrderBook::State::Refused:
        return QStringLiteral("refused");
    case OrderBook::State::NotPrinted:
        return QStringLiteral("not-printed");
    }
    return QString();
}

QJsonObject OrderJson(const OrderBook::Order &order)
{
    // The field set is the same for order and status answers; the page reads id, name and copies
    // after ordering, and state and reason while watching.
    return {{QStringLiteral("id"), order.id},
            {QStringLiteral("name"), order.name},
            {QStringLiteral("copies"), order.copies},
            {QStringLiteral("state"), StateWord(order.state)},
            {QStringLiteral("reason"), order.reason}};
}

// Reduced copies made once per photo file: a crowd opening the same photo
// decodes it once.
class CopyCache
{
public:
    QByteArray Get(const std::filesystem::path &file)
    {
        std::error_code error;
        // The stamp is the cache key's check. When the file is rewritten it gets a new write time,
        // and its stale copy is made again.
        const auto stamp = std::filesystem::last_write_time(file, error);
        {
            // The lock covers only the lookup and the store, so one slow decode does not block
            // other photos. Two threads missing on the same file can both decode it, and the later
            // store wins.
            const std::lock_guard lock(m_lock);
            if (const auto hit = m_copies.find(file); hit != m_copies.end() && hit->second.first == stamp)
                return hit->second.second;
        }
        QByteArray copy = ReducedCopy(file);
        const std::lock_guard lock(m_lock);
        // When the cache is full, it is emptied rather than evicting one entry, which keeps at
        // most 256 copies in memory.
        if (m_copies.size() >= Kept)
            m_copies.clear();
        // An empty result means no copy could be made. It is not kept, so the next request tries
        // again.
        if (!copy.isEmpty())
            m_copies[file] = {stamp, copy};
        return copy;
    }

private:
    static constexpr std::size_t Kept = 256;
    std::mutex m_lock;
    std::map<std::filesystem::path, std::pair<std::filesystem::file_time_type, QByteArray>> m_copies;
};

CopyCache &Copies()
{
    // A function-local static, built on first use; C++ makes that construction thread-safe for the
    // gate's workers.
    static CopyCache cache;
    return cache;
}

} // namespace

// The library's router and answer writer, fed whole requests by the gate
// instead of reading sockets itself.
class PhoneServer::Router final : public httplib::Server
{
public:
    void Answer(const RequestGate::Request &request)
    {
        // The stream serves the bytes the gate has already read, so the library parses and answers
        // without touching the socket. The closed flag is filled in by the library and not looked
        // at.
        GatedStream stream(request);
        bool closed = false;
        process_request(stream, true, closed, {});
    }
};

PhoneServer::PhoneServer(QString eventKey, PrintedPhotos &photos, OrderBook &orders, Limits limits)
    : m_key(std::move(eventKey))
    , m_photos(photos)
    , m_orders(orders)
    , m_limits(limits)
    , m_requests(limits.requestsPerMinute, std::chrono::minutes(1))
    , m_orderRate(limits.ordersPerMinute, std::chrono::minutes(1))
    , m_router(std::make_unique<Router>())
    , m_gate(std::make_unique<RequestGate>(limits.gate, [this](RequestGate::Request &request) { m_router->Answer(request); }))
{
    // The gate gets the same "/KEY/" prefix that Admit checks. That lets it turn away keyless
    // requests before reading them whole.
    m_gate->SetPrefix(QStringLiteral("/%1/").arg(m_key).toStdString());
    // Routes are registered here in the constructor, so they are in place before Start can open
    // the port.
    Route();
}

PhoneServer::PhoneServer(QString eventKey, PrintedPhotos &photos, OrderBook &orders)
    : PhoneServer(std::move(eventKey), photos, orders, Limits{})
{
}

// The gate goes first: its workers are the only callers of the router.
PhoneServer::~PhoneServer()
{
    m_gate.reset();
}

bool PhoneServer::Start(int port)
{
    return m_gate->Start(port);
}

void PhoneServer::SetEventKey(const QString &eventKey)
{
    {
        // The key is swapped under the lock because Admit reads it on the gate's worker threads.
        const std::lock_guard lock(m_keyLock);
        m_key = eventKey;
    }
    // The gate's prefix is updated after the key, using the value passed in rather than reading
    // m_key again.
    m_gate->SetPrefix(QStringLiteral("/%1/").arg(eventKey).toStdString());
}

QString PhoneServer::EventKey() const
{
    const std::lock_guard lock(m_keyLock);
    return m_key;
}

void PhoneServer::Route()
{
    httplib::Server &server = *m_router;
    // The router's body limit is set to the gate's own bound, so both reject the same oversized
    // bodies.
    server.set_payload_max_length(m_limits.gate.head.largestBody);
    server.set_default_headers({{"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"}});
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        // Unhandled lets routing go on to the handlers. Handled sends the response Admit filled
        // in, which is a 403 or 429.
        return Admit(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                        : httplib::Server::HandlerResponse::Handled;
    });

    // Any key here: Admit holds every request to the current one.
    const std::string base = "/[^/]+/";
    server.Get(base, [](const httplib::Request &, httplib::Response &response) {
        const QByteArray page = PhonePageHtml();
        // The page is rebuilt from the literal on each request and sent as UTF-8 HTML.
        response.set_content(page.constData(), page.size(), "text/html; charset=utf-8");
    });
    server.Get(base + "find", [this](const auto &request, auto &response) { OnFind(request, response); });
    server.Get(base + "photo", [this](const auto &request, auto &response) { OnPhoto(request, response); });
    server.Get(base + "gallery", [this](const auto &request, auto &response) { OnGallery(request, response); });
    server.Post(base + "order", [this](const auto &request, auto &response) { OnOrder(request, response); });
    server.Get(base + "status", [this](const auto &request, auto &response) { OnStatus(request, response); });
}

bool PhoneServer::Admit(const httplib::Request &request, httplib::Response &response)
{
    const std::string key = EventKey().toStdString();
    const std::string &path = request.path;
    // Example: with a 32-character key, "/KEY/find" has length 37 and the second slash sits at
    // index 33. A path that is too short, or whose separator is elsewhere, fails before the key is
    // compared.
    const bool keyed = path.size() > key.size() + 1 && path[0] == '/' && path[key.size() + 1] == '/'
        && SameKey(path.substr(1, key.size()), key);
    if (!keyed) {
        // A missing or wrong key gets a bare 403 with no body.
        response.status = 403;
        return false;
    }
    // Requests are counted per remote address string, and only keyed requests count.
    if (!m_requests.Allow(QString::fromStdString(request.remote_addr))) {
        Refuse(response, 429, Text::TooOften);
        return false;
    }
    return true;
}

void PhoneServer::OnFind(const httplib::Request &request, httplib::Response &response)
{
    const std::optional<PrintedPhotos::Photo> photo = m_photos.Find(Param(request, "q"));
    if (!photo)
        return Refuse(response, 404, Text::NotPrinted);
    // maxCopies is the current limit, and the page uses it to cap its − and ＋ buttons.
    Reply(response, 200, {{QStringLiteral("name"), photo->name}, {QStringLiteral("maxCopies"), MaxCopies()}});
}

void PhoneServer::OnPhoto(const httplib::Request &request, httplib::Response &response)
{
    const std::optional<PrintedPhotos::Photo> photo = m_photos.Find(Param(request, "name"));
    // Find can match more than the exact name. Requiring the returned name to equal the request
    // means only exact names fetch an image.
    if (!photo || photo->name != Param(request, "name"))
        return Refuse(response, 404, Text::NotPrinted);
    const QByteArray copy = Copies().Get(photo->file);
    // A file that cannot be reduced gets the same 404 as a photo that was never printed.
    if (copy.isEmpty())
        return Refuse(response, 404, Text::NotPrinted);
    response.set_content(copy.constData(), copy.size(), "image/jpeg");
}

void PhoneServer::OnGallery(const httplib::Request &, httplib::Response &response)
{
    // When the gallery is off, the answer is 404 with an empty message; the page's gallery() then
    // simply shows nothing.
    if (!Gallery())
        return Refuse(response, 404, QString());
    Reply(response, 200, {{QStringLiteral("names"), QJsonArray::fromStringList(m_photos.Names())}});
}

void PhoneServer::OnOrder(const httplib::Request &request, httplib::Response &response)
{
    // This check is per address and comes first, so rejected orders still count toward the rate.
    if (!m_orderRate.Allow(QString::fromStdString(request.remote_addr)))
        return Refuse(response, 429, Text::TooOften);
    const QString token = Param(request, "token");
    if (!OrderBook::IsToken(token))
        return Refuse(response, 400, Text::BadOrder);
    const int most = MaxCopies();
    const int copies = CopiesValue(Param(request, "copies"));
    // Example: with MaxCopies 5, copies "7" is refused with "1 到 5". A malformed count (-1) and 0
    // are refused the same way.
    if (copies < 1 || copies > most)
        return Refuse(response, 400, Text::Copies.arg(most));
    const std::optional<PrintedPhotos::Photo> photo = m_photos.Find(Param(request, "name"));
    if (!photo)
        return Refuse(response, 404, Text::NotPrinted);
    // The order is placed under the name Find returned, not under the text the guest sent.
    const OrderBook::Placed placed = m_orders.Place(photo->name, photo->file, photo->day, copies, token);
    if (const OrderBook::Order *order = std::get_if<OrderBook::Order>(&placed))
        return Reply(response, 200, OrderJson(*order));
    const OrderBook::Failure &failure = std::get<OrderBook::Failure>(placed);
    switch (failure.kind) {
    case OrderBook::Failure::Kind::PhotoFull:
        // Sends 409 and includes copiesLeft, so the message can say how many copies may still be
        // ordered.
        return Reply(response, 409, {{QStringLiteral("message"), Text::PhotoFull.arg(failure.copiesLeft)},
                                     {QStringLiteral("copiesLeft"), failure.copiesLeft}});
    case OrderBook::Failure::Kind::Busy:
        return Refuse(response, 503, Text::Busy);
    case OrderBook::Failure::Kind::Unwritable:
        break;
    }
    // Reached only for Unwritable: no order can be taken until the desk fixes its folder.
    Refuse(response, 503, Text::NoOrders);
}

void PhoneServer::OnStatus(const httplib::Request &request, httplib::Response &response)
{
    const std::optional<OrderBook::Order> order = m_orders.Find(Param(request, "id"));
    // An unknown id gets 404, which makes the page's watch() stop polling.
    if (!order)
        return Refuse(response, 404, QString());
    Reply(response, 200, OrderJson(*order));
}

QString PhonePageAddress(const QString &host, int port, const QString &eventKey)
{
    return QStringLiteral("http://%1:%2/%3/").arg(host).arg(port).arg(eventKey);
}

QString LocalNetworkAddress()
{
    // Interfaces are tried in the order Qt lists them, so with several networks the first matching
    // one wins.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}
