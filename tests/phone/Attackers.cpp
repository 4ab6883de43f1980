#include "tests/phone/Attackers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/phone/HttpProbe.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {


// Binding to `from` first gives each connection a chosen loopback source, with port 0 leaving the
// port to the kernel; on failure the socket is closed and -1 returned.
int Connect(const std::string &from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = LoopbackAddress(from, 0);
    const sockaddr_in server = LoopbackAddress("127.0.0.1", port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string SlowAddress(int i)
{
    return "127.0." + std::to_string(2 + i / 250) + "." + std::to_string(1 + i % 250);
}

} // namespace

// The atomics are declared before m_thread, so they are initialised before Run starts.
SlowConnections::SlowConnections(int count, int port)
    : m_thread([this, count, port] { Run(count, port); })
{
    // Returns once all of them have been opened once.
    while (m_opened < count && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

SlowConnections::~SlowConnections()
{
    // Run checks m_stop on each 20 ms pass, then closes its sockets before join returns.
    m_stop = true;
    m_thread.join();
}

void SlowConnections::Run(int count, int port)
{
    static const std::string Start = "GET /";
    struct Slow
    {
        int fd = -1;
        std::size_t sent = 0;
    };
    std::vector<Slow> slow(static_cast<std::size_t>(count));
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        // The ones the server closed open again.
        std::vector<pollfd> watched;
        for (const Slow &one : slow)
            watched.push_back({one.fd, POLLIN, 0});
        ::poll(watched.data(), watched.size(), 0);
        int open = 0;
        for (int i = 0; i < count; ++i) {
            Slow &one = slow[static_cast<std::size_t>(i)];
            // Answered (408) or closed: the server is done with it.
            if (one.fd >= 0 && watched[static_cast<std::size_t>(i)].revents) {
                ::close(one.fd);
                one = Slow{};
            }
            if (one.fd < 0 && (one.fd = Connect(SlowAddress(i), port)) >= 0)
                ++m_opened;
            open += one.fd >= 0;
        }
        m_open = open;
        // `next` advances by whole seconds, so a late pass sends once and the following passes
        // catch up.
        if (std::chrono::steady_clock::now() >= next) {
            next += std::chrono::seconds(1);
            for (Slow &one : slow)
                if (one.fd >= 0 && one.sent < Start.size())
                    one.sent += ::send(one.fd, Start.data() + one.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const Slow &one : slow)
        if (one.fd >= 0)
            ::close(one.fd);
}

FloodResult Flood(const std::string &from, int port, const std::string &head, std::size_t total,
                  const std::function<std::string(std::size_t offset)> &piece)
{
    FloodResult result;
    const int fd = Connect(from, port);
    if (fd < 0)
        return result;
    const auto answered = [fd] {
        pollfd readable{fd, POLLIN, 0};
        return ::poll(&readable, 1, 0) > 0;
    };
    const auto send = [&](const std::string &bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            if (answered())
                return false;
            pollfd writable{fd, POLLOUT, 0};
            // A 100 ms timeout just loops back to the answered check, so a stalled server still
            // ends the send on its reply.
            if (::poll(&writable, 1, 100) <= 0)
                continue;
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0 && errno != EAGAIN)
                return false;
            if (n > 0) {
                at += static_cast<std::size_t>(n);
                result.sent += static_cast<std::size_t>(n);
            }
        }
        return true;
    };
    if (send(head))
        for (std::size_t offset = 0; offset < total && send(piece(offset));)
            offset += 64 * 1024;
    timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char reply[256] = {};
    // One byte is kept free, so the zeroed buffer stays terminated for sscanf.
    if (::recv(fd, reply, sizeof reply - 1, 0) > 0)
        std::sscanf(reply, "HTTP/1.1 %d", &result.status);
    ::close(fd);
    return result;
}

std::size_t PeakMemory()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

void ResetPeakMemory()
{
    // Writing 5 to clear_refs resets the peak resident size that VmHWM reports.
    std::ofstream("/proc/self/clear_refs") << "5";
}
