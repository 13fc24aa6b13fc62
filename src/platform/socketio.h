#pragma once

// Non-blocking writes on a socket's descriptor, shared by both ends of the wire.

#include <QtGlobal>

namespace socketio {

// Sends from `data` what the kernel takes at once, without waiting: the number of bytes sent
// (0 when the socket's buffer is full), or -1 when the connection failed. Never raises SIGPIPE.
qsizetype sendNow(int socket, const char *data, qsizetype size);

} // namespace socketio
