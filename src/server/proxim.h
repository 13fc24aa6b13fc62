#pragma once

// The proxy of the application server's method set: one method per server method, with its name,
// its parameters in order and its result. Each call is one command "TServerMethods1." + name over
// an open RpcConnection.
//
// The proxy catches nothing: a transport failure reaches the caller as ConnectionError, a failure
// the server reports as ServerError with the server's own text, anything unacceptable in the reply
// (a value of another kind, a record of another class, bad JSON) as ProtocolError. After a
// ConnectionError or ProtocolError the connection is closed; the proxy stays usable once it is
// open again. Record arguments are serialised at call time, so the server sees them as they were
// at the call. Results are values owned by the caller.
//
// A proxy and its connection belong to one thread, the one that made them.

#include "platform/dataset.h"
#include "platform/rpcconnection.h"
#include "server/baglantiu.h"
#include "server/mobilstokunit.h"
#include "server/servermethods.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A record argument of any class, in its JSON object form; empty for none.
class AnyRecord {
public:
    AnyRecord() = default;
    AnyRecord(std::nullopt_t) { }
    template <recordjson::Record R>
    AnyRecord(const R &record)
        : m_json(QByteArray::fromStdString(recordjson::toJsonText(record)))
    {
    }
    template <recordjson::Record R> AnyRecord(const std::optional<R> &record)
    {
        if (record)
            m_json = QByteArray::fromStdString(recordjson::toJsonText(*record));
    }

    const std::optional<QByteArray> &json() const { return m_json; }

private:
    std::optional<QByteArray> m_json;
};

// A callback argument. Only its identifier travels; the wire has no channel for the server to call
// back on, so a server sees the identifier and nothing more.
struct RpcCallback {
    QString id;
};

class TServerMethods1Client {
public:
    // The connection must be open; it must outlive the proxy. Throws ConnectionError otherwise.
    explicit TServerMethods1Client(RpcConnection &connection);

    RpcConnection &connection() const { return m_connection; }

#define TOVRANE_PROXY_DECLARE(name, result, ...)                                                   \
    TOVRANE_RESULT_TYPE_##result TOVRANE_SIGNATURE(name, __VA_ARGS__);
    TOVRANE_SERVER_METHODS(TOVRANE_PROXY_DECLARE)
#undef TOVRANE_PROXY_DECLARE

private:
    RpcConnection &m_connection;
};
