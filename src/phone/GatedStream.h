#pragma once

#include "phone/RequestGate.h"

#include <httplib.h>

// A whole request the gate has read, as the HTTP library reads a
// connection: its bytes come from memory, never from the socket, and the
// answer goes to the socket. Used on one worker thread.
class GatedStream final : public httplib::Stream
{
public:
    explicit GatedStream(const RequestGate::Request &request) : m_request(request) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override;

private:
    const RequestGate::Request &m_request;
    std::size_t m_read = 0;
};
