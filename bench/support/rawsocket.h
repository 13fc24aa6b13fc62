#pragma once

// Blocking sends and receives of a whole buffer on a plain socket: the benchmarks' references,
// with nothing of our transport in them.

#include "platform/rpccodec.h"

#include <QByteArray>
#include <QtGlobal>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <utility>

namespace bench {

// A blocking TCP connection to `port` on 127.0.0.1 with Nagle off, or -1.
inline int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Both ends of a fresh TCP connection on loopback, Nagle off: {the connecting end, the accepted
// end}.
inline std::pair<int, int> loopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    const int client = connectLoopback(ntohs(address.sin_port));
    const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    const int one = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return { client, server };
}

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

// Reads one frame's header and returns its payload's length, or -1 when the socket failed.
inline qint64 recvFrameLength(int fd)
{
    char header[rpc::kFrameHeaderSize];
    return recvAll(fd, header, sizeof header) ? rpc::frameLength(header) : -1;
}

// Reads the payload of `length` bytes that follows a frame's header into `payload`; false when
// the socket failed, or the header before it (`length` -1).
inline bool recvPayload(int fd, qint64 length, QByteArray &payload)
{
    if (length < 0)
        return false;
    payload.resize(length);
    return recvAll(fd, payload.data(), length);
}

} // namespace bench
