/*
 * Implements sendNow as a loop of non-blocking send calls that stops when every byte is out or the
 * kernel's buffer is full.
 */
#include "platform/socketio.h"

#include <sys/socket.h>

#include <cerrno>

namespace socketio {

qsizetype sendNow(int socket, const char *data, qsizetype size)
{
    qsizetype sent = 0;
    while (sent < size) {
        const ssize_t n
            = ::send(socket, data + sent, size_t(size - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        // EINTR retries at once. EAGAIN returns the count so far, possibly 0. A zero return or any
        // other error gives -1, even after earlier bytes went out.
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            return -1;
    }
    return sent;
}

} // namespace socketio
