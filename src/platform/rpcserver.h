#pragma once

// The server end of the remote-method wire: listens on TCP, reads requests, hands each to a
// dispatcher and writes its answer. Used by the sample application server and by tests.
//
// Each accepted connection runs on its own thread and serves one request at a time, so the
// dispatcher is called concurrently from several threads (one per connection) and must be safe for
// that. A request the server cannot decode closes that connection without an answer.

#include "platform/rpccodec.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// One decoded request as the dispatcher sees it.
struct RpcCall {
    QString command; // the full command text, e.g. "TServerMethods1.SepetVer2"
    QString method; // the text after "TServerMethods1."; empty when the command lacks that prefix
    QList<RpcValue> params; // by ordinal; out parameters are RpcValue::out placeholders
    quint64 connectionId = 0; // the same for every call on one connection, never reused
};

// What the dispatcher answers. Out parameters it leaves unset go back as the zero value of their
// placeholder's kind, except that an unset Int64 out of a call whose result is a stream carries the
// stream's byte count; setting that out explicitly announces another size. Values are sent as
// given, also of a kind the caller did not ask for, so a client's checks can be exercised.
struct RpcAnswer {
    QMap<int, RpcValue> outs;
    RpcValue result; // kind None for a method without a result

    // Instead of answering: close the connection before the reply, or after half of its bytes.
    enum class Drop { No, BeforeReply, MidReply };
    Drop drop = Drop::No;
};

// Runs the server's methods. dispatch() may throw any std::exception: its what() text (UTF-8)
// goes back to the client as the server's error message, unchanged.
class RpcDispatcher {
public:
    virtual ~RpcDispatcher() = default;
    virtual RpcAnswer dispatch(const RpcCall &call) = 0;
};

class RpcServer {
public:
    // The dispatcher must outlive the server (or its close()).
    explicit RpcServer(RpcDispatcher &dispatcher);
    ~RpcServer();
    RpcServer(const RpcServer &) = delete;
    RpcServer &operator=(const RpcServer &) = delete;

    // Starts listening; port 0 takes an ephemeral port (see port()). False with errorString() set
    // when the address cannot be bound.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    bool isListening() const { return m_acceptor != nullptr; }

    // Stops accepting, closes every connection and waits for their threads, including a dispatch
    // that is still running. Safe to call more than once.
    void close();

    // Connections open at this moment.
    int connectionCount() const { return m_connections.load(); }

    // The longest wait for the rest of a request once its first byte has arrived, and for a reply
    // to be taken by the client. An idle connection between requests has no limit.
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

private:
    struct Worker;
    void accept(qintptr descriptor);
    void serve(qintptr descriptor, quint64 connectionId);
    bool answer(class QTcpSocket &socket, const rpc::Request &request, quint64 connectionId);
    void reapFinished();

    RpcDispatcher &m_dispatcher;
    quint16 m_port = 0;
    QString m_error;
    std::unique_ptr<QThread> m_acceptor;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_connections { 0 };
    std::atomic<quint64> m_nextConnectionId { 1 };
    std::atomic<std::chrono::milliseconds> m_readTimeout { std::chrono::milliseconds(30000) };
    std::mutex m_workersMutex;
    std::vector<std::unique_ptr<Worker>> m_workers;
};
