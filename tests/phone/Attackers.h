#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

// What anyone on the event's Wi-Fi can send, from loopback addresses of
// this machine, against a server on 127.0.0.1.

// `count` connections, each from an address of its own (127.0.2.1 on), that
// send the start of a request ("GET /") one byte a second and open again as
// soon as the server closes them, until the object goes.
class SlowConnections final
{
public:
    SlowConnections(int count, int port);
    ~SlowConnections();
    SlowConnections(const SlowConnections &) = delete;
    SlowConnections &operator=(const SlowConnections &) = delete;

    // Connections open now, and opened in all.
    int Open() const { return m_open; }
    int Opened() const { return m_opened; }

private:
    void Run(int count, int port);

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

// Sends `head`, then `total` bytes that `piece` makes 64 KB at a time
// (never all of them in memory), and stops once the server answers or
// closes. Returns the status answered (0: none) and how much was sent.
struct FloodResult
{
    int status = 0;
    std::size_t sent = 0;
};
FloodResult Flood(const std::string &from, int port, const std::string &head, std::size_t total,
                  const std::function<std::string(std::size_t offset)> &piece);

// The most this process has held in memory since the last ResetPeakMemory, in bytes.
std::size_t PeakMemory();
void ResetPeakMemory();
