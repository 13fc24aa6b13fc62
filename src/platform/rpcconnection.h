#pragma once

// The client end of the remote-method wire: one TCP connection to the application server.
//
// Every call waits for its reply, bounded by the connect timeout and the read timeout, which
// bounds the whole exchange from the request's first byte to the reply's last. On the UI thread a
// wait longer than a frame (16 ms) spins a local event loop under a seams::ServerWaitScope, so the
// windows keep painting while the user's input is held off; on other threads it blocks. A
// connection belongs to the thread that made it (calls from another thread throw std::logic_error);
// background work takes a clone(). After any transport or protocol failure the connection is
// closed, so a late reply to a failed call is never read as the answer to the next one; the caller
// may open it again.
//
// Once logged in, a connection carries the login record as its hello: it presents the record at
// the start of the connection, before its first call (again after each reopening), and so do its
// clones.

#include "platform/rpccodec.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QThread;

class RpcConnection {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout { 30000 };

    RpcConnection();
    ~RpcConnection();
    RpcConnection(const RpcConnection &) = delete;
    RpcConnection &operator=(const RpcConnection &) = delete;

    QString host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    // The port as text, as the connection settings hold it; "9090" unless set.
    QString port() const { return m_port; }
    void setPort(const QString &port) { m_port = port; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    // The longest a call waits for its whole reply, from handing over its request; a server that
    // trickles bytes does not extend it.
    std::chrono::milliseconds readTimeout() const { return m_readTimeout; }
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    // Connects; does nothing when already open. Throws ConnectionError (the connection stays
    // closed).
    void open();
    void close();
    bool isOpen() const;

    // The login record's JSON text this connection presents in its hello; none before the login.
    // Takes effect before the next call: an open connection presents a record it has not yet
    // presented then.
    const std::optional<QByteArray> &hello() const { return m_hello; }
    void setHello(std::optional<QByteArray> record);

    // A closed connection with the same host, port, timeouts and hello, for use on another
    // thread. The clone's owning thread is the one that first opens it.
    std::unique_ptr<RpcConnection> clone() const;

    struct Result {
        QMap<int, RpcValue> outs;
        RpcValue result;
    };

    // Runs one command. `params` in ordinal order, out parameters as RpcValue::out placeholders.
    // The reply is checked against the request: its id, an out value of the placeholder's kind for
    // every out parameter (and no other), and a result of `resultKind`.
    // Throws ConnectionError (closed afterwards), ServerError (the server's text unchanged; the
    // connection stays open) or ProtocolError (closed afterwards).
    Result call(const QString &command, const QList<RpcValue> &params, RpcKind resultKind);

private:
    void checkThread();
    // Sends one frame and returns the payload of the frame that answers it, all within the read
    // timeout. Throws ConnectionError or ProtocolError; the caller closes.
    QByteArray exchange(const QByteArray &framed);
    void send(const QByteArray &framed, std::chrono::steady_clock::time_point deadline);
    QByteArray receive(std::chrono::steady_clock::time_point deadline);
    // Takes what the socket holds now into m_inbox, at most the rest of the frame begun there.
    // False when there is nothing yet; throws ConnectionError when the server ended or failed.
    bool readSome();
    // Waits until the socket is ready for `events` (poll flags) or the deadline passes.
    bool await(short events, std::chrono::steady_clock::time_point deadline);
    // Presents the hello when this socket has not presented the current one.
    void greet();
    // Called inside a catch block: closes, then rethrows the exception being handled.
    [[noreturn]] void closeAndRethrow();

    QString m_host;
    QString m_port = QStringLiteral("9090");
    std::chrono::milliseconds m_connectTimeout = kDefaultTimeout;
    std::chrono::milliseconds m_readTimeout = kDefaultTimeout;
    int m_socket = -1; // the connected socket's descriptor, ours alone
    QByteArray m_inbox; // the reply being read
    QThread *m_thread = nullptr; // the owning thread, fixed at the first open
    quint64 m_nextId = 1;
    std::optional<QByteArray> m_hello;
    bool m_greeted = false; // this socket presented m_hello
    bool m_inCall = false; // inside a UI-thread wait for a reply
};
