#pragma once

// Blocking sends and receives of a whole buffer on a plain socket: the benchmarks' references,
// with nothing of our transport in them.

#include <QtGlobal>

#include <sys/socket.h>

namespace bench {

inline bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

inline bool recvAll(int fd, char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size_t(size), 0);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace bench
