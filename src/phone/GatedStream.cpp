/*
 * Hands an already-read request to the HTTP library as a stream. Reads are copied from the
 * request's bytes in memory and never touch the socket. Writes go straight to the request's
 * socket. The local address is reported empty and the remote port as zero.
 */
#include "phone/GatedStream.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool GatedStream::is_readable() const
{
    return m_read < m_request.bytes.size();
}

bool GatedStream::is_writable() const
{
    return true;
}

ssize_t GatedStream::read(char *ptr, size_t size)
{
    // Copies no more than the bytes still unread, so once m_read reaches the buffer's size a read
    // returns 0.
    const std::size_t n = std::min(size, m_request.bytes.size() - m_read);
    std::memcpy(ptr, m_request.bytes.data() + m_read, n);
    m_read += n;
    return static_cast<ssize_t>(n);
}

ssize_t GatedStream::write(const char *ptr, size_t size)
{
    // The socket's send timeout bounds how long a phone that reads slowly holds this worker.
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE. A send of zero bytes
        // counts as a failure like any error other than EINTR.
        const ssize_t n = ::send(m_request.socket.Get(), ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(sent);
}

void GatedStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = m_request.peer;
    port = 0;
}

void GatedStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip.clear();
    port = 0;
}

socket_t GatedStream::socket() const
{
    return m_request.socket.Get();
}
