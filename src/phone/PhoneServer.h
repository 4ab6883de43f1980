#pragma once

#include "phone/OrderBook.h"
#include "phone/PrintedPhotos.h"
#include "phone/RateLimit.h"
#include "phone/RequestGate.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// The page's web server on the event's network. It answers only under
// "/KEY/" (the event key) and only these:
//   GET  /KEY/             the page
//   GET  /KEY/find?q=      a photo printed today, by name or number
//   GET  /KEY/photo?name=  its reduced copy
//   GET  /KEY/gallery      every photo printed today, when the operator allows it
//   POST /KEY/order        name, copies (1 to the most allowed), token
//   GET  /KEY/status?id=   "held" while the operator has not accepted it, "taken"
//                          until the desk has queued the order, then "queued"
// A gate (RequestGate) reads every request whole and within its bounds
// before the server sees it, so a request without the key costs nothing
// past its first line. Requests and orders per client are bounded;
// everything else gets 403 or 404 with nothing read or written. Serves on
// threads of its own.
class PhoneServer
{
public:
    struct Limits
    {
        int requestsPerMinute = 240;
        int ordersPerMinute = 6;
        RequestGate::Limits gate;
    };

    PhoneServer(QString eventKey, PrintedPhotos &photos, OrderBook &orders, Limits limits);
    PhoneServer(QString eventKey, PrintedPhotos &photos, OrderBook &orders);
    // Stops serving and waits for the server's threads.
    ~PhoneServer();
    PhoneServer(const PhoneServer &) = delete;
    PhoneServer &operator=(const PhoneServer &) = delete;

    // Starts serving on every address at `port` (0: any free port); false
    // when the port cannot be had. The port is never shared: a port another
    // program listens on fails.
    bool Start(int port);
    int Port() const { return m_gate->Port(); }

    // A new event key: the old one stops working at once.
    void SetEventKey(const QString &eventKey);
    QString EventKey() const;

    void SetMaxCopies(int copies) { m_maxCopies = copies; }
    int MaxCopies() const { return m_maxCopies; }
    void SetGallery(bool on) { m_gallery = on; }
    bool Gallery() const { return m_gallery; }

private:
    class Router;

    void Route();
    bool Admit(const httplib::Request &request, httplib::Response &response);
    void OnFind(const httplib::Request &request, httplib::Response &response);
    void OnPhoto(const httplib::Request &request, httplib::Response &response);
    void OnGallery(const httplib::Request &request, httplib::Response &response);
    void OnOrder(const httplib::Request &request, httplib::Response &response);
    void OnStatus(const httplib::Request &request, httplib::Response &response);

    mutable std::mutex m_keyLock;
    QString m_key;
    PrintedPhotos &m_photos;
    OrderBook &m_orders;
    const Limits m_limits;
    RateLimit m_requests;
    RateLimit m_orderRate;
    std::atomic<int> m_maxCopies{5};
    std::atomic<bool> m_gallery{false};
    std::unique_ptr<Router> m_router;
    std::unique_ptr<RequestGate> m_gate;
};

// The page's address for guests: http://HOST:PORT/KEY/
QString PhonePageAddress(const QString &host, int port, const QString &eventKey);
// This machine's address on the local network (the first IPv4 address of an
// interface that is up and not the loopback), or 127.0.0.1 when it has none.
QString LocalNetworkAddress();
