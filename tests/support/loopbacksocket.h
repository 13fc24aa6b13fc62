#pragma once

// A plain TCP socket to 127.0.0.1 from another loopback address (any of 127/8 reaches a server on
// 127.0.0.1), so that a test or a benchmark can act as a second caller. Header only, plain POSIX:
// the benchmarks use it without the test support library.

#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

// The connected descriptor, or -1. `receiveBuffer` bytes of receive buffer keep what the caller
// leaves unread with the server.
inline int loopbackSocketFrom(const char *from, quint16 port, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in source {};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
