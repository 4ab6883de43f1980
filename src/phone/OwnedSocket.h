#pragma once

#include <utility>

// A socket descriptor with one owner, closed when the owner goes; moves
// hand it from the gate's thread to a worker.
class OwnedSocket final
{
public:
    OwnedSocket() = default;
    explicit OwnedSocket(int fd) : m_fd(fd) {}
    OwnedSocket(OwnedSocket &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OwnedSocket &operator=(OwnedSocket &&other) noexcept
    {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    OwnedSocket(const OwnedSocket &) = delete;
    OwnedSocket &operator=(const OwnedSocket &) = delete;
    ~OwnedSocket() { Close(); }

    int Get() const { return m_fd; }
    void Close();

private:
    int m_fd = -1;
};
