#pragma once

#include "phone/OwnedSocket.h"
#include "phone/RequestHead.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The front of the page's server on a network anyone may join. One thread
// accepts every connection and reads each request whole, without blocking
// on any of them, before a worker sees it; the workers only ever get whole,
// keyed requests within the bounds, so nobody can hold one by sending
// slowly or sending much.
//   - A request has one deadline for all of it (head and body), not one per
//     read: past it, 408 and closed.
//   - At most `connections` are read at once, and `perAddress` from one
//     address (more from it are closed at once). When full, the oldest
//     connection that has not shown the key makes room for the new one: a
//     guest's request comes whole within moments and is gone to a worker
//     before it could be the oldest.
//   - Its head is checked as it comes (CheckHead): a wrong key, too many or
//     too long headers, a chunked body, a body over the bound are answered
//     at once and read no further (a short drain, so the answer is not lost
//     to a reset).
//   - Whole requests wait for a worker in a queue of `waiting`; past that, 503.
// Start once; the destructor stops the thread and the workers and closes
// every connection. SetPrefix is safe from any thread.
class RequestGate final
{
public:
    struct Limits
    {
        int connections = 512;
        int perAddress = 16;
        std::chrono::milliseconds deadline{4000};
        HeadLimits head;
        int workers = 16;
        int waiting = 256;
    };

    // A whole request: its bytes (head and body) and the socket to answer on,
    // blocking, with a send timeout.
    struct Request
    {
        OwnedSocket socket;
        std::string bytes;
        std::string peer;
    };
    // Answers one request on a worker; the socket is closed after it.
    using Serve = std::function<void(Request &request)>;

    RequestGate(Limits limits, Serve serve);
    ~RequestGate();
    RequestGate(const RequestGate &) = delete;
    RequestGate &operator=(const RequestGate &) = delete;

    // Listens on every IPv4 address at `port` (0: any free one), the port
    // this program's alone (no SO_REUSEPORT); false when it cannot be had.
    bool Start(int port);
    int Port() const { return m_port; }
    // Targets must start with this ("/KEY/"); anything else is refused with 403.
    void SetPrefix(std::string prefix);

private:
    struct Connection
    {
        OwnedSocket socket;
        std::string peer;
        std::string bytes;
        std::chrono::steady_clock::time_point opened;
        std::chrono::steady_clock::time_point deadline;
        bool draining = false; // answered; read and dropped until the client closes
        std::size_t drained = 0;
    };
    using Clock = std::chrono::steady_clock;

    void Loop();
    void AcceptWaiting();
    void Admit(OwnedSocket socket, std::string peer);
    void OnReadable(int fd);
    void Drain(Connection &connection);
    void Answer(Connection &connection, int status);
    void HandOver(int fd, std::size_t length);
    void Forget(int fd);
    bool MakeRoom();
    void CloseOverdue();
    int WaitMs() const;
    void Work();

    const Limits m_limits;
    const Serve m_serve;
    OwnedSocket m_listener;
    OwnedSocket m_poller;
    OwnedSocket m_wake;
    int m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_workers;

    // The gate thread's own.
    std::unordered_map<int, Connection> m_open;
    std::map<std::pair<Clock::time_point, int>, int> m_byAge; // (opened, fd) -> fd
    std::unordered_map<std::string, int> m_perAddress;

    mutable std::mutex m_prefixLock;
    std::string m_prefix;

    std::mutex m_queueLock;
    std::condition_variable m_queued;
    std::deque<Request> m_queue;
    bool m_stopping = false;
};
