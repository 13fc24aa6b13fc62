#pragma once

// The hello of the remote-method wire: once logged in, a client presents its login record at the
// start of each connection, before its first call, so the server knows who the connection's
// calls come from. docs/protocol.md ("Hello") is the reference.
//
// Hello:  {"hello": <the login record's JSON text>}
// Answer: {"hello": true}, or {"error": <Turkish text>} when the server refuses it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace rpc {

// The longest record text a hello may carry; the server holds it for the connection's life.
inline constexpr qsizetype kMaxHello = 64 * 1024;

QByteArray encodeHello(const QByteArray &record);

// What a server makes of a payload that is not a request.
struct HelloRequest {
    QByteArray record; // the record text, when the hello is taken
    std::optional<QString> refusal; // else why not, in Turkish, for the error answer
};
// Throws ProtocolError when the payload is no hello at all (another map, not CBOR).
HelloRequest decodeHello(QByteArrayView payload);

// The server's answer: the acknowledgement, or the refusal with its text.
QByteArray encodeHelloAnswer(const std::optional<QString> &refusal);
// Returns normally on the acknowledgement. Throws ServerError with the server's text on a
// refusal, ProtocolError for anything else.
void checkHelloAnswer(QByteArrayView payload);

} // namespace rpc
