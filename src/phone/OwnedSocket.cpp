/*
 * Closes the descriptor at most once and marks it empty.
 */
#include "phone/OwnedSocket.h"

#include <unistd.h>

void OwnedSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
