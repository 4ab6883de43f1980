/*
 * Runs the page's HTTP intake: one thread waits on epoll for the listener, an eventfd that stops
 * it, and every admitted connection, reading each one's bytes until CheckHead calls them whole or
 * refuses them. Whole requests move with their socket into a queue under m_queueLock, from which
 * worker threads take them and call the serve function. The connection tables are touched only by
 * the gate thread and need no lock; only the prefix and the queue are shared. Start runs once
 * before anything happens; the destructor stops both sides.
 */
#include "phone/RequestGate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Accepted per turn of the loop, so the requests already in are read
// between batches of new connections.
constexpr int AcceptBatch = 64;
// How long, and how much, an answered connection is read and dropped so its
// answer is not lost to a reset.
constexpr auto DrainFor = std::chrono::seconds(1);
// 1 << 20 bytes, 1 MiB; past it a draining connection is closed even if the client is still
// sending.
constexpr std::size_t MostDrained = 1 << 20;
// How long a worker may take to send one answer to a phone.
constexpr int SendTimeoutSeconds = 5;

const char *StatusText(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    }
    return "Error";
}

std::string PeerAddress(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Level-triggered, as no EPOLLET is set: bytes left unread are reported again at the next wait, so
// one recv per event loses nothing.
void Watch(int poller, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
}

// A handed-over socket leaves the gate's non-blocking reads for a worker's plain sends;
// SO_SNDTIMEO bounds each send at five seconds, so a phone that stops reading cannot hold a worker
// long.
void MakeBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const timeval patience{SendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
}

} // namespace

RequestGate::RequestGate(Limits limits, Serve serve)
    : m_limits(limits)
    , m_serve(std::move(serve))
{
}

// The flag is set under the queue lock so no worker can test its wait condition between the set
// and the notify; workers return on it even with requests still queued. The eventfd write makes
// Loop return, and the gate thread is joined before the workers.
RequestGate::~RequestGate()
{
    {
        const std::lock_guard lock(m_queueLock);
        m_stopping = true;
    }
    m_queued.notify_all();
    if (m_wake.Get() >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake.Get(), &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (std::thread &worker : m_workers)
        worker.join();
}

void RequestGate::SetPrefix(std::string prefix)
{
    const std::lock_guard lock(m_prefixLock);
    m_prefix = std::move(prefix);
}

// False when already started. With port 0 the kernel picks a port and getsockname reads it back
// for Port; a failed socket call is caught by the check before bind.
bool RequestGate::Start(int port)
{
    if (m_thread.joinable())
        return false;
    m_listener = OwnedSocket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // SO_REUSEADDR lets a restart bind while the last run's connections
    // linger; on Linux it never binds beside a socket that listens.
    const int yes = 1;
    ::setsockopt(m_listener.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof address;
    if (m_listener.Get() < 0 || ::bind(m_listener.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener.Get(), SOMAXCONN) != 0
        || ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_poller = OwnedSocket(::epoll_create1(EPOLL_CLOEXEC));
    m_wake = OwnedSocket(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (m_poller.Get() < 0 || m_wake.Get() < 0)
        return false;
    Watch(m_poller.Get(), m_listener.Get());
    Watch(m_poller.Get(), m_wake.Get());
    for (int i = 0; i < m_limits.workers; ++i)
        m_workers.emplace_back([this] { Work(); });
    m_thread = std::thread([this] { Loop(); });
    return true;
}

// The eventfd ends the loop at once, even with other events in the same batch; deadlines are
// checked after every wait, including one that timed out with nothing ready.
void RequestGate::Loop()
{
    std::vector<epoll_event> events(256);
    for (;;) {
        const int ready = ::epoll_wait(m_poller.Get(), events.data(), static_cast<int>(events.size()), WaitMs());
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_wake.Get())
                return;
            if (fd == m_listener.Get())
                AcceptWaiting();
            else
                OnReadable(fd);
        }
        CloseOverdue();
    }
}

// Stops at EAGAIN or after 64. Out of descriptors, one connection is dropped and accept is tried
// again; if nothing could be dropped, errno still holds EMFILE or ENFILE and the batch ends. EINTR
// and ECONNABORTED just move on to the next try.
void RequestGate::AcceptWaiting()
{
    for (int i = 0; i < AcceptBatch; ++i) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        const int fd = ::accept4(m_listener.Get(), reinterpret_cast<sockaddr *>(&address), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(OwnedSocket(fd), PeerAddress(address));
            continue;
        }
        // Out of descriptors: the oldest waiting connection makes room.
        if ((errno == EMFILE || errno == ENFILE) && MakeRoom())
            continue;
        if (errno != EINTR && errno != ECONNABORTED)
            return;
    }
}

// Example with perAddress 16: an address already holding 16 connections has its 17th closed
// unread, while other addresses are still admitted. Each connection gets one deadline, now plus
// the limit (4000 ms by default), for the whole request.
void RequestGate::Admit(OwnedSocket socket, std::string peer)
{
    if (const auto known = m_perAddress.find(peer); known != m_perAddress.end() && known->second >= m_limits.perAddress)
        return; // closed unread: this address holds enough already
    if (static_cast<int>(m_open.size()) >= m_limits.connections && !MakeRoom())
        return;
    ++m_perAddress[peer];
    const int fd = socket.Get();
    const Clock::time_point now = Clock::now();
    m_byAge.emplace(std::pair(now, fd), fd);
    m_open.emplace(fd, Connection{std::move(socket), std::move(peer), {}, now, now + m_limits.deadline});
    Watch(m_poller.Get(), fd);
}

// m_byAge runs oldest first: the loop stops at the first draining connection and otherwise keeps
// the first entry it saw; false only when nothing is open.
bool RequestGate::MakeRoom()
{
    // The oldest that is done and draining, else the oldest still reading.
    int victim = -1;
    for (const auto &[age, fd] : m_byAge) {
        if (m_open.at(fd).draining) {
            victim = fd;
            break;
        }
        if (victim < 0)
            victim = fd;
    }
    if (victim < 0)
        return false;
    Forget(victim);
    return true;
}

// An event for a descriptor dropped earlier in the same batch, say by MakeRoom, finds nothing and
// is ignored. The prefix is copied under its lock, so SetPrefix from another thread applies at the
// next read. CheckHead sees all bytes gathered so far each time; its head and body bounds keep
// that buffer bounded.
void RequestGate::OnReadable(int fd)
{
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return;
    Connection &connection = found->second;
    if (connection.draining)
        return Drain(connection);
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return Forget(fd);
    if (n < 0)
        return;
    connection.bytes.append(buffer, static_cast<std::size_t>(n));
    std::string prefix;
    {
        const std::lock_guard lock(m_prefixLock);
        prefix = m_prefix;
    }
    const HeadVerdict verdict = CheckHead(connection.bytes, prefix, m_limits.head);
    if (verdict.kind == HeadVerdict::Kind::Refuse)
        Answer(connection, verdict.status);
    else if (verdict.kind == HeadVerdict::Kind::Complete)
        HandOver(fd, verdict.length);
}

void RequestGate::Drain(Connection &connection)
{
    char buffer[16384];
    const ssize_t n = ::recv(connection.socket.Get(), buffer, sizeof buffer, 0);
    if (n > 0)
        connection.drained += static_cast<std::size_t>(n);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || connection.drained > MostDrained)
        Forget(connection.socket.Get());
}

// SHUT_WR ends the stream after the answer. Reading on until the client closes matters because
// closing a socket with unread bytes makes the kernel send a reset, which can destroy the answer
// before the client reads it. The fresh deadline bounds that drain to a second.
void RequestGate::Answer(Connection &connection, int status)
{
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status)
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // A few bytes into an empty send buffer: this never waits.
    [[maybe_unused]] const ssize_t n =
        ::send(connection.socket.Get(), answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(connection.socket.Get(), SHUT_WR);
    connection.draining = true;
    connection.bytes = std::string();
    connection.deadline = Clock::now() + DrainFor;
}

// The socket must be moved out before Forget erases its Connection. Once moved, it is no longer
// closed here, so it is taken off epoll explicitly, or the loop would keep seeing its bytes. Only
// the first length bytes travel; anything after them is dropped.
void RequestGate::HandOver(int fd, std::size_t length)
{
    Connection &connection = m_open.at(fd);
    Request request{std::move(connection.socket), connection.bytes.substr(0, length), connection.peer};
    Forget(fd); // its socket has moved: nothing is closed
    ::epoll_ctl(m_poller.Get(), EPOLL_CTL_DEL, request.socket.Get(), nullptr);
    {
        const std::lock_guard lock(m_queueLock);
        if (static_cast<int>(m_queue.size()) < m_limits.waiting) {
            MakeBlocking(request.socket.Get());
            m_queue.push_back(std::move(request));
            m_queued.notify_one();
            return;
        }
    }
    // Every worker busy and the queue full: told at once, not kept waiting.
    const int answerFd = request.socket.Get();
    // Registered again as a fresh connection, counted for its address and aged from now, so Answer
    // can drain it like any refused one.
    Connection refused{std::move(request.socket), request.peer, {}, Clock::now(), {}};
    m_byAge.emplace(std::pair(refused.opened, answerFd), answerFd);
    ++m_perAddress[refused.peer];
    Watch(m_poller.Get(), answerFd);
    Answer(m_open.emplace(answerFd, std::move(refused)).first->second, 503);
}

// An address whose count reaches zero is erased, so the map holds only addresses with open
// connections.
void RequestGate::Forget(int fd)
{
    const auto found = m_open.find(fd);
    if (found == m_open.end())
        return;
    m_byAge.erase(std::pair(found->second.opened, fd));
    if (const auto peer = m_perAddress.find(found->second.peer); peer != m_perAddress.end() && --peer->second <= 0)
        m_perAddress.erase(peer);
    // A socket still owned here is closed, which also takes it off the poller.
    m_open.erase(found);
}

void RequestGate::CloseOverdue()
{
    const Clock::time_point now = Clock::now();
    // Collected first because Forget erases from m_open, which would break the iteration. An
    // overdue reader gets 408 and a second of draining; an overdue drainer is closed.
    std::vector<int> overdue;
    for (const auto &[fd, connection] : m_open)
        if (connection.deadline <= now)
            overdue.push_back(fd);
    for (const int fd : overdue) {
        Connection &connection = m_open.at(fd);
        if (connection.draining)
            Forget(fd);
        else
            Answer(connection, 408);
    }
}

int RequestGate::WaitMs() const
{
    // With nothing open, -1 makes epoll_wait block until a connection or the wake arrives.
    if (m_open.empty())
        return -1;
    Clock::time_point first = Clock::time_point::max();
    for (const auto &[fd, connection] : m_open)
        first = std::min(first, connection.deadline);
    // One more than the milliseconds to the nearest deadline, since duration_cast truncates and
    // epoll would otherwise wake just before it; clamped to 0..1000. Example: 2.5 s away gives
    // 2501, then 1000; 0.4 ms away gives 1; 5.3 ms past gives -4, then 0.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(wait, 0, 1000));
}

// Serving runs outside the lock, so workers answer in parallel; afterwards SHUT_WR ends the stream
// before the Request leaves scope with its socket.
void RequestGate::Work()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_queueLock);
            m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_serve(request);
        ::shutdown(request.socket.Get(), SHUT_WR);
    }
}
