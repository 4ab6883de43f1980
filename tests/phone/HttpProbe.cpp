#include "tests/phone/HttpProbe.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Owns one IPv4 stream socket and closes it on scope exit, so every early return in HttpRequest
// releases it; if socket() fails, m_fd is -1, bind fails and the answer keeps status 0.
class Socket
{
public:
    Socket() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

bool AnswerWaiting(int fd)
{
    // A zero timeout makes poll report at once whether the server has sent data or closed, without
    // blocking.
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, 0) > 0;
}

// Sends in pieces and stops once the server has answered, as a browser
// does: a server that refuses a body closes without reading the rest.
bool SendAll(int fd, const std::string &bytes)
{
    constexpr std::size_t Piece = 64 * 1024;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (AnswerWaiting(fd))
            return false;
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE, so SendAll just returns false.
        const ssize_t n = ::send(fd, bytes.data() + sent, std::min(Piece, bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}


} // namespace

sockaddr_in LoopbackAddress(const std::string &ip, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    return address;
}

HttpAnswer HttpRequest(const std::string &from, int port, const std::string &method, const std::string &target,
                       const std::string &body)
{
    const auto start = std::chrono::steady_clock::now();
    HttpAnswer answer;
    Socket socket;
    // Both timeouts bound each blocking send and recv to 10 s, so a stalled server yields status 0
    // or a partial reply rather than a hung test.
    timeval patience{10, 0};
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    // Port 0 fixes only the source address; the system picks the port.
    const sockaddr_in local = LoopbackAddress(from, 0);
    const sockaddr_in server = LoopbackAddress("127.0.0.1", port);
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::connect(socket.Get(), reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0)
        return answer;
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
            + "\r\n";
    request += "\r\n";
    // A refused body may never be read: the answer counts, not whether all of it went out.
    if (SendAll(socket.Get(), request))
        SendAll(socket.Get(), body);
    std::string reply;
    char buffer[16384];
    // Reads until the server closes the connection, or until a timeout or error makes recv return
    // -1.
    for (ssize_t n; (n = ::recv(socket.Get(), buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    answer.took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // A reply starting "HTTP/1.1 403 Forbidden" gives 403; an empty or malformed reply gives 0.
    if (std::sscanf(reply.c_str(), "HTTP/1.1 %d", &answer.status) != 1)
        answer.status = 0;
    // The body is everything after the blank line that ends the headers; a chunked body is kept as
    // it arrived.
    if (const std::size_t end = reply.find("\r\n\r\n"); end != std::string::npos)
        answer.body = reply.substr(end + 4);
    return answer;
}

std::string UrlEncode(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        // Keeps letters, digits and "-_.~"; every other byte becomes %XX, e.g. a space becomes
        // "%20".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}
