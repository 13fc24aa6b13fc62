#pragma once

// The server end of the remote-method wire: listens on TCP, reads requests, hands each to a
// dispatcher and writes its answer. Used by the sample application server, tests and benchmarks;
// the client does not link it.
//
// One I/O thread owns every socket and assembles frames without blocking; a fixed pool of workers
// decodes the requests, runs the dispatcher and encodes the replies, so the dispatcher is called
// concurrently from several threads and must be safe for that. A worker sends its reply itself
// and, when the reply went out whole and no other request waits, stays with the connection for a
// moment: a client that calls again at once is served without a turn of the I/O thread. Nothing a
// peer does can exhaust the server or stall the other peers: connections above the cap, or above
// the cap of their address, are closed as soon as they are accepted (the last places of the cap
// only take addresses with few connections), an address's requests, hellos and replies (reserved
// as they are built, see replymemory.h) are held to its own budget and, while the server's is
// full, to its fair share of it, and wait their turn with the other addresses',
// an idle connection is closed after the idle timeout, a request must arrive whole within the frame
// deadline (a trickle of bytes does not keep it alive), and when the process runs out of file
// descriptors accepting pauses for a moment instead of spinning. A request the server cannot
// decode closes that connection without an answer.

#include "platform/rpccodec.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

// One decoded request as the dispatcher sees it.
struct RpcCall {
    QString command; // the full command text, e.g. "TServerMethods1.SepetVer2"
    QString method; // the text after "TServerMethods1."; empty when the command lacks that prefix
    QList<RpcValue> params; // by ordinal; out parameters are RpcValue::out placeholders
    quint64 connectionId = 0; // the same for every call on one connection, never reused
    QHostAddress peer; // the address the connection came from
    // The login record the connection presented in its hello (JSON text of its object form), as
    // the peer sent it: the transport checks only its framing, the dispatcher checks the rest.
    // No value when the connection sent no hello, or when its last hello was refused.
    std::optional<QByteArray> hello;
};

// What the dispatcher answers. Out parameters it leaves unset go back as the zero value of their
// placeholder's kind, except that an unset Int64 out of a call whose result is a stream carries the
// stream's byte count; setting that out explicitly announces another size. Values are sent as
// given, also of a kind the caller did not ask for, so a client's checks can be exercised.
struct RpcAnswer {
    QMap<int, RpcValue> outs;
    RpcValue result; // kind None for a method without a result
    // Instead of `result`: the result value already encoded (the CBOR array of kind and
    // encoding), for large rows packed straight from their source. Sent as it is.
    QByteArray packedResult;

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

struct RpcServerLimits {
    // Connections served at once; more are accepted and closed at once. The last eighth of them
    // only takes connections of addresses that hold fewer than 8. The server also keeps below
    // the process's open-files limit.
    int maxConnections = 10000;
    // Connections from one address at once; more from it are accepted and closed at once. Clients
    // behind one address translator share an address: such a deployment raises it.
    int maxConnectionsPerAddress = 128;
    // Calls run at once; 0 takes twice the number of cores the process may run on, at least 8.
    int workers = 0;
    // Calls one address runs at once; 0 takes half the workers, at least 1.
    int runningPerAddress = 0;
    // A connection that sends nothing for this long between requests is closed.
    std::chrono::milliseconds idleTimeout { 120000 };
    // Once the first byte of a request has arrived, the whole request must be there within this.
    std::chrono::milliseconds frameDeadline { 30000 };
    // The longest wait for the client to take the next bytes of a reply.
    std::chrono::milliseconds writeTimeout { 30000 };
    // The largest request payload taken; a longer one closes the connection from the frame's
    // header alone. The client's largest requests take a few kilobytes.
    qint64 maxRequest = 1024 * 1024;
    // The most bytes all connections together may hold in requests being read or run, in replies
    // being built or not yet taken and in hellos. Once it is full, an address above its fair
    // share of it (see MemoryLedger) gets nothing more read, run or built until its memory
    // drains, and its connections are closed to make room for an address below its share; a
    // small request from an address with nothing in flight is always read and run.
    qint64 memoryBudget = 256 * 1024 * 1024;
    // The same for the connections of one address; above it that address's requests wait while
    // the other addresses go on. Never below the largest request.
    qint64 addressBudget = 32 * 1024 * 1024;
};

class RpcServer {
public:
    // The dispatcher must outlive the server (or its close()).
    explicit RpcServer(RpcDispatcher &dispatcher, const RpcServerLimits &limits = {});
    ~RpcServer();
    RpcServer(const RpcServer &) = delete;
    RpcServer &operator=(const RpcServer &) = delete;

    // Starts listening; port 0 takes an ephemeral port (see port()). False with errorString() set
    // when the address cannot be bound. Raises the open-files limit first.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    bool isListening() const;

    // Stops accepting, closes every connection and waits for the workers, including a dispatch
    // that is still running. Safe to call more than once.
    void close();

    // Connections open at this moment, and those closed at once because the cap was reached.
    int connectionCount() const { return m_connections.load(); }
    quint64 refusedCount() const { return m_refused.load(); }
    // The most bytes the connections and the replies being built held at once (see
    // RpcServerLimits::memoryBudget).
    qint64 peakHeldBytes() const { return m_peakHeld.load(); }
    // The cap in force: the configured one, lowered to fit the open-files limit.
    int connectionCap() const;

    // Limits take effect at the next listen(), except the timeouts and the per-address limits and
    // budgets, which apply at once.
    void setLimits(const RpcServerLimits &limits);
    RpcServerLimits limits() const;
    // The frame deadline and the write timeout together (the "read timeout" of a request).
    void setReadTimeout(std::chrono::milliseconds timeout);

    // Raises the soft open-files limit to the hard one; the number of descriptors then allowed.
    static int raiseOpenFilesLimit();

    // The memory of this worker's last reply, empty, while the worker stays with its connection:
    // a dispatcher that builds a large reply starts from it, so that a client's back-to-back large
    // replies reuse pages the process has rather than fault in fresh ones. An empty array outside
    // a stay and on any other thread; taking it leaves none.
    static QByteArray takeSpareReply();

    // The cores this process may run on (a server started under taskset gets fewer than the
    // machine has).
    static int usableCores();

private:
    struct Engine;
    RpcDispatcher &m_dispatcher;
    std::unique_ptr<Engine> m_engine;
    quint16 m_port = 0;
    QString m_error;
    std::atomic<int> m_connections { 0 };
    std::atomic<quint64> m_refused { 0 };
    std::atomic<qint64> m_peakHeld { 0 };
    std::atomic<quint64> m_nextConnectionId { 1 };
    std::atomic<int> m_maxConnections { 10000 };
    std::atomic<int> m_workers { 0 };
    std::atomic<int> m_maxConnectionsPerAddress { 128 };
    std::atomic<int> m_runningPerAddress { 0 };
    std::atomic<qint64> m_addressBudget { 32 * 1024 * 1024 };
    std::atomic<qint64> m_maxRequest { 1024 * 1024 };
    std::atomic<qint64> m_memoryBudget { 256 * 1024 * 1024 };
    std::atomic<std::chrono::milliseconds> m_idleTimeout { std::chrono::milliseconds(120000) };
    std::atomic<std::chrono::milliseconds> m_frameDeadline { std::chrono::milliseconds(30000) };
    std::atomic<std::chrono::milliseconds> m_writeTimeout { std::chrono::milliseconds(30000) };
};
