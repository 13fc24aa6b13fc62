#include "platform/rpcserver.h"

#include "platform/replymemory.h"
#include "platform/rpcerrors.h"
#include "platform/rpchello.h"
#include "platform/socketio.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <linux/futex.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors kept free for the database, the log and the portal when the connection cap is
// fitted to the open-files limit.
constexpr int kReservedDescriptors = 64;
// How much of a connection's input the I/O thread reads ahead of a request it has not admitted yet.
constexpr qint64 kSocketBuffer = 16 * 1024;
// After the process ran out of descriptors, accepting resumes after this pause.
constexpr int kAcceptPauseMs = 100;
// How long a worker stays with a connection after its call without progress: for the client to
// take more of the reply or to send its next request (see RpcServer::Engine::Stay). A wait shorter
// than the kernel's tick would cost a timer programmed into the hardware on every call, which on a
// virtual machine is as dear as the call.
constexpr int kStayMs = 20;
// The most a staying worker reads: one small request. A larger one is the hub's to admit.
constexpr qint64 kStayRead = 16 * 1024;
// Connections taken in one go before the event loop serves the others.
constexpr int kAcceptBatch = 256;
// The last part of the connection cap (this fraction of it) takes only connections of addresses
// that hold fewer than kFewConnections, so that addresses that each hold many cannot take every
// place together.
constexpr int kReservedFraction = 8;
constexpr int kFewConnections = 8;

// accept() errors that belong to the one connection it was taking (the peer gave up, its network
// went away) or to an interrupted call: the next accept may well succeed.
bool acceptCanRetry(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
        return true;
    default:
        return false;
    }
}

int openFilesLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// Sends what the kernel takes at once and leaves the rest in `bytes`; false when the connection
// failed. Removing what was sent keeps the reply's whole block: once all of it is out the block
// goes too, unless `keepBlock` (a worker's stay reuses it for the next reply).
bool sendWhatFits(int socket, QByteArray &bytes, bool keepBlock = false)
{
    const qsizetype sent = socketio::sendNow(socket, bytes.constData(), bytes.size());
    if (sent < 0)
        return false;
    if (sent == bytes.size() && !keepBlock)
        bytes = QByteArray();
    else
        bytes.remove(0, sent);
    return true;
}

// One request handed to a worker, with what the connection knows of its peer.
struct Job {
    quint64 connectionId = 0;
    QByteArray payload;
    QHostAddress peer;
    std::optional<QByteArray> hello;
    // Lets the worker send the reply itself, sparing the I/O thread a wake-up and a turn of its
    // loop per call. The descriptor stays open until the I/O thread has the request's result,
    // even when it drops the connection meanwhile, so that its number is not reused under the
    // worker.
    int socket = -1;
    // Nothing of the connection's input is read ahead in the hub: the worker may stay with the
    // connection for its next request (see RpcServer::Engine::Stay).
    bool mayStay = false;
    // What the peer's address holds, which the reply's memory is reserved against.
    std::shared_ptr<MemoryLedger::Account> account;
};

// What a worker hands back to the I/O thread for one request.
struct Outcome {
    QByteArray bytes; // the framed reply, or the part of it to send
    bool closeBefore = false; // close without writing anything
    bool closeAfter = false; // close once the bytes are written
    // A hello was answered: `hello` is the connection's record from now on, none when the hello
    // was refused (a refusal leaves no earlier record behind).
    bool greeted = false;
    std::optional<QByteArray> hello;
    // The worker stayed with the connection after its reply and served what came next itself;
    // `input` is what it read and left for the hub.
    bool stayed = false;
    QByteArray input;
    // The reservation of `bytes` (see ReplyMemory), given back once the I/O thread counts them.
    ReplyMemory memory;
};

// The address a connection counts under: an IPv4 peer reached through an IPv6 socket is the same
// peer as over IPv4.
QHostAddress peerOf(const sockaddr *from)
{
    QHostAddress address(from);
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

// See RpcServer::takeSpareReply().
thread_local QByteArray t_spareReply;

struct AddressHash {
    std::size_t operator()(const QHostAddress &address) const { return qHash(address); }
};

} // namespace

// The I/O side: lives on its own thread with an event loop, owns the listening socket and every
// connection. Only that thread touches them.
//
// It also decides which request runs next. A request read whole waits in its address's queue;
// a free worker takes the next address's oldest request in turn, so the requests of one busy
// address cannot push those of another back. An address whose connections hold more than its
// budget (replies its client does not take, mostly), or more than its fair share of the server's
// budget while that is full (see MemoryLedger), gets no further requests run or read until they
// drain, and it runs at most a share of the workers at once.
class Hub : public QObject {
public:
    // What the connections from one address hold together.
    struct Peer {
        int connections = 0;
        int running = 0; // requests a worker has
        // Bytes counted against the address's budget and share (see account()), together with
        // the replies its workers are building.
        std::shared_ptr<MemoryLedger::Account> account = std::make_shared<MemoryLedger::Account>();
        qint64 queued = 0; // of `account->held`: requests waiting for a worker
        std::deque<Job> waiting;
        bool inTurn = false; // listed in m_turns
    };

    struct Connection {
        int socket = -1;
        bool reading = true; // watched for input (see watch())
        bool writing = false; // watched for room to write
        quint64 id = 0;
        QByteArray buffer; // bytes read and not yet used
        QByteArray outbox; // the part of the reply the client has not taken yet
        bool readable = false; // the socket had input the last time it was looked at
        bool lent = false; // a worker has the request, and the descriptor (see Job::socket)
        enum class State { Idle, Reading, Busy, Writing } state = State::Idle;
        Clock::time_point deadline;
        bool closeAfterWrite = false;
        qint64 reserved = 0; // the length of the request admitted and being read
        qint64 payload = 0; // bytes of the request a worker has
        qint64 held = 0; // what this connection counts against the memory budget
        qint64 helloHeld = 0; // of which: its hello's record
        QHostAddress peer;
        Peer *from = nullptr; // the state of `peer`, which outlives the connection
        std::optional<QByteArray> hello; // the record of the last hello taken
    };

    using Submit = std::function<void(Job job)>;
    using Kick = std::function<void()>;

    Hub(std::atomic<int> &count, std::atomic<quint64> &refused, MemoryLedger &ledger,
        std::atomic<quint64> &nextId, int cap, int workers, Submit submit, Kick kick,
        std::function<RpcServerLimits()> timeouts)
        : m_count(count)
        , m_refused(refused)
        , m_ledger(ledger)
        , m_nextId(nextId)
        , m_cap(cap)
        , m_workers(workers)
        , m_idleWorkers(workers)
        , m_submit(std::move(submit))
        , m_kick(std::move(kick))
        , m_timeouts(std::move(timeouts))
    {
        // A burst of connections must not overflow the kernel's queue, or a normal client's
        // connect waits for a retransmission.
        m_listener.setListenBacklogSize(4096);
        QObject::connect(
            &m_acceptor, &QSocketNotifier::activated, this, [this] { takeConnections(); });
        QObject::connect(&m_sweep, &QTimer::timeout, this, [this] { sweep(); });
        QObject::connect(&m_events, &QSocketNotifier::activated, this, [this] { events(); });
    }

    ~Hub() override
    {
        m_acceptor.setEnabled(false);
        m_listener.close();
        m_sweep.stop();
        m_events.setEnabled(false);
        for (auto &entry : m_byId)
            ::close(entry.second.socket);
        m_byId.clear();
        for (const auto &entry : m_lent)
            ::close(entry.second);
        if (m_epoll >= 0)
            ::close(m_epoll);
        m_count = 0;
    }

    bool listen(const QHostAddress &address, quint16 port)
    {
        if (m_epoll < 0 || !m_listener.listen(address, port))
            return false;
        m_events.setSocket(m_epoll);
        m_events.setEnabled(true);
        // The listener only binds and listens; connections are accepted here. QTcpServer keeps
        // the first error its socket engine ever saw: once an accept ran dry (EAGAIN, a temporary
        // error), a later EMFILE also reads as temporary, so it neither pauses nor reports, and
        // the still-readable listening socket wakes the loop again at once - a core spinning for
        // as long as the descriptors are out. Our own accept sees errno itself.
        m_listener.pauseAccepting();
        m_acceptor.setSocket(m_listener.socketDescriptor());
        m_acceptor.setEnabled(true);
        m_sweep.start(sweepInterval());
        return true;
    }
    quint16 port() const { return m_listener.serverPort(); }
    QString errorString() const
    {
        return m_epoll < 0 ? QString::fromLocal8Bit(std::strerror(m_epollError))
                           : m_listener.errorString();
    }

    // Requests wait for a worker or for memory; any thread.
    bool othersWait() const { return m_othersWait.load(); }

    // A worker's result for a connection (which may have closed meanwhile); any thread. The reply
    // goes out over `socket` as far as the kernel takes it at once. A reply sent whole that
    // nothing waits on is taken in when this thread next comes by (with the client's next
    // request, mostly) rather than with a wake-up of its own; the sweep takes in what is left.
    void hand(quint64 id, const QHostAddress &peer, Outcome outcome, int socket)
    {
        // Sent before the result is listed: a client that answers at once finds its connection
        // still busy, and input() marks it as waiting for this result, which the listing below
        // then sees and wakes this thread for. Outside the lock, so that workers sending large
        // replies at once do not wait for one another.
        // A failure is this thread's to see when it writes the rest or reads the next request.
        if (!outcome.closeBefore && !outcome.closeAfter) {
            sendWhatFits(socket, outcome.bytes);
            if (outcome.bytes.isEmpty())
                outcome.memory.settle(0);
        }
        bool wake = false;
        {
            std::lock_guard lock(m_doneMutex);
            const auto behind = std::find(m_behind.begin(), m_behind.end(), id);
            const bool awaited = behind != m_behind.end();
            if (awaited)
                m_behind.erase(behind);
            const bool quiet = outcome.bytes.isEmpty() && !outcome.closeBefore
                && !outcome.closeAfter && !outcome.stayed;
            m_done.push_back(Done { id, peer, std::move(outcome) });
            if ((!quiet || awaited || m_othersWait) && !m_collectQueued)
                wake = m_collectQueued = true;
        }
        if (wake)
            QMetaObject::invokeMethod(
                this, [this] { collect(); }, Qt::QueuedConnection);
    }

private:
    struct Done {
        quint64 id;
        QHostAddress peer;
        Outcome outcome;
    };

    void collect()
    {
        std::vector<Done> done;
        {
            std::lock_guard lock(m_doneMutex);
            done.swap(m_done);
            m_collectQueued = false;
        }
        for (Done &d : done)
            finish(d.id, d.peer, std::move(d.outcome));
    }

    // Asks for the results of the workers at once while requests wait for one of them or for
    // memory they hold.
    void noteOthersWait()
    {
        const bool waiting = m_starved || !m_turns.empty();
        bool wake = false;
        {
            std::lock_guard lock(m_doneMutex);
            m_othersWait = waiting;
            if (waiting && !m_done.empty() && !m_collectQueued)
                wake = m_collectQueued = true;
        }
        // Workers staying with their connections go back to the queue.
        if (waiting)
            m_kick();
        if (wake)
            QMetaObject::invokeMethod(
                this, [this] { collect(); }, Qt::QueuedConnection);
    }

    // A busy connection has input waiting: its result is wanted at once. Taken in here when it
    // is in already (the usual case: the client answered the reply before this thread came by),
    // which reads the input too; true then.
    bool awaitResult(quint64 id)
    {
        bool done = false;
        {
            std::lock_guard lock(m_doneMutex);
            done = std::any_of(
                m_done.begin(), m_done.end(), [id](const Done &d) { return d.id == id; });
            if (!done && std::find(m_behind.begin(), m_behind.end(), id) == m_behind.end())
                m_behind.push_back(id);
        }
        if (done)
            collect();
        return done;
    }

    void finish(quint64 id, const QHostAddress &peer, Outcome outcome)
    {
        ++m_idleWorkers;
        // A connection dropped while its request ran: the worker is done with its descriptor.
        if (const auto lent = m_lent.find(id); lent != m_lent.end()) {
            ::close(lent->second);
            m_lent.erase(lent);
        }
        if (const auto from = m_peers.find(peer); from != m_peers.end()) {
            --from->second.running;
            forgetIfUnused(peer);
        }
        const auto it = m_byId.find(id);
        if (it == m_byId.end()) {
            outcome.memory = ReplyMemory();
            resumeStarved();
            pump();
            return;
        }
        Connection &c = it->second;
        c.payload = 0;
        c.lent = false;
        if (outcome.hello && !mayKeepHello(c, *outcome.hello)) {
            drop(id);
            return;
        }
        if (outcome.greeted)
            c.hello = outcome.hello;
        if (outcome.stayed) {
            // The socket is not read while a worker has it, so this is the start of its input.
            c.buffer = std::move(outcome.input);
            c.readable = true;
        }
        if (outcome.closeBefore) {
            drop(id);
            return;
        }
        c.state = Connection::State::Writing;
        c.closeAfterWrite = outcome.closeAfter;
        c.deadline = Clock::now() + m_timeouts().writeTimeout;
        // Empty when the worker sent the whole reply itself.
        c.outbox = std::move(outcome.bytes);
        if (!sendWhatFits(c.socket, c.outbox)) {
            drop(id);
            return;
        }
        // Counted by the connection from here on.
        outcome.memory = ReplyMemory();
        account(c);
        makeRoom(c.from, 0);
        if (c.outbox.isEmpty())
            written(id);
        else
            watch(c, c.reading, true);
        resumeStarved();
        pump();
    }

    // A hello's record is kept unless the server's budget is full and the address holds more
    // than its share in hellos already: that address's connection goes, rather than a newcomer
    // being kept out.
    bool mayKeepHello(const Connection &c, const QByteArray &record) const
    {
        const MemoryLedger::Account &account = *c.from->account;
        return m_ledger.held() <= m_ledger.budget()
            || account.hellos.load() - c.helloHeld + record.size() <= m_ledger.share();
    }

    int sweepInterval() const
    {
        const RpcServerLimits t = m_timeouts();
        const auto shortest = std::min({ t.idleTimeout, t.frameDeadline, t.writeTimeout });
        return static_cast<int>(std::clamp<qint64>(shortest.count() / 4, 10, 1000));
    }

    void takeConnections()
    {
        // A bounded batch: the listening socket stays readable, so the rest comes on the next
        // round, after the other connections had their turn.
        for (int round = 0; round < kAcceptBatch && !m_paused; ++round) {
            sockaddr_storage from {};
            socklen_t fromSize = sizeof from;
            const int descriptor = ::accept4(static_cast<int>(m_listener.socketDescriptor()),
                reinterpret_cast<sockaddr *>(&from), &fromSize, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (descriptor < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return; // the queue is empty: wait for the next connection
                if (acceptCanRetry(errno))
                    continue; // that connection failed on its own; the next may be fine
                // Out of descriptors or memory (or a listening socket gone bad): the connection
                // stays queued and the socket readable, so stop watching it for a moment.
                pauseAccepting();
                return;
            }
            const QHostAddress address = peerOf(reinterpret_cast<const sockaddr *>(&from));
            Peer &peer = m_peers[address];
            const int open = static_cast<int>(m_byId.size());
            if (open >= m_cap || peer.connections >= m_timeouts().maxConnectionsPerAddress
                || (open >= m_cap - m_cap / kReservedFraction
                    && peer.connections >= kFewConnections)) {
                ++m_refused;
                ::close(descriptor);
                forgetIfUnused(address);
                continue;
            }
            const int noDelay = 1;
            ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            ++peer.connections;
            const quint64 id = m_nextId++;
            Connection &c = m_byId[id];
            c.socket = descriptor;
            c.id = id;
            c.peer = address;
            c.from = &peer;
            c.deadline = Clock::now() + m_timeouts().idleTimeout;
            ++m_count;
            m_ledger.keepConnection(1);
            epoll_event watched { EPOLLIN | EPOLLRDHUP, {} };
            watched.data.u64 = id;
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, descriptor, &watched) != 0)
                drop(id);
        }
    }

    // What the connection is watched for. The connections' sockets are watched through one epoll
    // set, so that a turn of the event loop costs the same with ten connections as with ten
    // thousand.
    void watch(Connection &c, bool reading, bool writing)
    {
        if (c.reading == reading && c.writing == writing)
            return;
        c.reading = reading;
        c.writing = writing;
        epoll_event watched { (reading ? EPOLLIN | EPOLLRDHUP : 0u) | (writing ? EPOLLOUT : 0u),
            {} };
        watched.data.u64 = c.id;
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.socket, &watched);
    }

    void events()
    {
        std::array<epoll_event, 256> ready;
        const int n = ::epoll_wait(m_epoll, ready.data(), int(ready.size()), 0);
        for (int i = 0; i < n; ++i) {
            const quint64 id = ready[size_t(i)].data.u64;
            const quint32 what = ready[size_t(i)].events;
            // An event before this one in the batch may have dropped the connection.
            auto it = m_byId.find(id);
            if (it == m_byId.end())
                continue;
            if (what & EPOLLOUT) {
                progress(id);
                it = m_byId.find(id);
                if (it == m_byId.end())
                    continue;
            }
            // A failed socket, or one shut both ways, can carry no reply: it is reported also when
            // not watched, and goes.
            if (what & (EPOLLERR | EPOLLHUP)) {
                drop(id);
            } else if (it->second.reading && (what & (EPOLLIN | EPOLLRDHUP))) {
                it->second.readable = true;
                input(id);
            }
        }
    }

    void pauseAccepting()
    {
        if (m_paused)
            return;
        m_paused = true;
        m_acceptor.setEnabled(false);
        QTimer::singleShot(kAcceptPauseMs, this, [this] { resumeAccepting(); });
    }

    void resumeAccepting()
    {
        if (!m_paused)
            return;
        m_paused = false;
        m_acceptor.setEnabled(true);
    }

    // Reads from the socket until the buffer holds `want` bytes or the socket has nothing more
    // now; false when the peer has gone or the socket failed.
    //
    // Until a request is admitted its bytes go through a scratch block and the buffer holds just
    // what came: thousands of connections that are looked at and have sent nothing, or a few
    // bytes, would otherwise each keep a read-ahead block the budget does not see. An admitted
    // request's buffer is exactly its length, as it becomes the payload that waits for a worker.
    static bool take(Connection &c, qint64 want)
    {
        thread_local std::array<char, kSocketBuffer> scratch;
        while (c.buffer.size() < want) {
            const qsizetype at = c.buffer.size();
            const qint64 room = want - at;
            ssize_t n = 0;
            if (c.reserved > 0) {
                c.buffer.reserve(want);
                c.buffer.resize(want);
                n = ::recv(c.socket, c.buffer.data() + at, size_t(room), 0);
                c.buffer.resize(at + std::max<ssize_t>(n, 0));
            } else {
                n = ::recv(c.socket, scratch.data(), size_t(std::min<qint64>(room, kSocketBuffer)),
                    0);
                if (n > 0)
                    c.buffer.append(scratch.data(), n);
            }
            if (c.buffer.isEmpty())
                c.buffer = QByteArray();
            if (n > 0 && n < room) {
                c.readable = false; // a short read emptied the socket
                return true;
            }
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c.readable = false;
                return true;
            }
            return false; // closed by the peer, or failed
        }
        return true;
    }

    void input(quint64 id)
    {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            return;
        Connection &c = it->second;
        // One request at a time: what a client sends ahead waits in the kernel until its reply is
        // out, and the socket is not watched meanwhile.
        if (c.state == Connection::State::Busy) {
            if (awaitResult(id))
                return;
            // A peer that has gone is let go at once; a request sent ahead is watched for again
            // once the result is in (see hand() and written()).
            char next = 0;
            const ssize_t n = ::recv(c.socket, &next, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                drop(id);
            else
                watch(c, false, c.writing);
            return;
        }
        if (c.state == Connection::State::Writing) {
            watch(c, false, c.writing);
            return;
        }
        watch(c, true, c.writing);
        // Until a request is admitted the socket is read ahead by a bounded amount; an admitted
        // request is read whole.
        const qint64 ahead = c.reserved > 0 ? rpc::kFrameHeaderSize + c.reserved : kSocketBuffer;
        if (c.readable && !take(c, ahead)) {
            drop(id);
            return;
        }
        account(c);
        if (c.buffer.isEmpty())
            return;
        if (c.state == Connection::State::Idle) {
            // The deadline covers the whole request from its first byte, not each piece.
            c.state = Connection::State::Reading;
            c.deadline = Clock::now() + m_timeouts().frameDeadline;
        }
        if (c.buffer.size() < rpc::kFrameHeaderSize)
            return;
        const quint32 length = qFromBigEndian<quint32>(c.buffer.constData());
        if (length == 0 || length > std::min(rpc::kFrameCap, m_timeouts().maxRequest)) {
            drop(id);
            return;
        }
        const qint64 whole = rpc::kFrameHeaderSize + qint64(length);
        if (c.reserved == 0) {
            // A request is admitted when its whole length fits (see mayRead()); otherwise it
            // waits, its bytes in the kernel and the peer's sending stalled, until replies drain
            // or connections go. Admitted requests always complete, so waiting ones cannot hold
            // a budget among themselves, and one address cannot take what the others need.
            if (!mayRead(c, whole)) {
                watch(c, false, c.writing);
                m_starved = true;
                noteOthersWait();
                return;
            }
            makeRoom(c.from, whole - (c.held - c.helloHeld));
            c.reserved = length;
            account(c);
            if (c.readable && !take(c, whole)) {
                drop(id);
                return;
            }
        }
        if (c.buffer.size() < whole)
            return;
        QByteArray payload;
        if (c.buffer.size() == whole) {
            payload = std::exchange(c.buffer, {});
            payload.remove(0, rpc::kFrameHeaderSize);
        } else {
            payload = c.buffer.mid(rpc::kFrameHeaderSize, length);
            c.buffer.remove(0, whole);
        }
        c.reserved = 0;
        c.state = Connection::State::Busy;
        c.deadline = Clock::time_point::max();
        c.payload = payload.size();
        account(c);
        Peer &peer = *c.from;
        peer.queued += c.payload;
        m_queued += c.payload;
        peer.waiting.push_back(
            Job { id, std::move(payload), c.peer, c.hello, -1, false, peer.account });
        if (!peer.inTurn) {
            peer.inTurn = true;
            m_turns.push_back(c.peer);
        }
        // What the client sent ahead is read once the reply is out: its result is wanted then.
        if (!c.buffer.isEmpty() || c.readable)
            awaitResult(id);
        pump();
    }

    // Whether the request of `whole` bytes (its header included) that `c` announced may be read:
    // when it fits its address's budget (or the address holds nothing else) and the server's
    // budget, or the address's fair share of it (see MemoryLedger); a small one always when its
    // address has nothing else in flight.
    bool mayRead(const Connection &c, qint64 whole) const
    {
        const MemoryLedger::Account &account = *c.from->account;
        const qint64 own = c.held - c.helloHeld; // read ahead of the request
        const qint64 others = account.held.load() - own;
        if (whole <= kSmallRequest && others - account.hellos.load() <= 0)
            return true;
        if (others > 0 && others + whole > m_timeouts().addressBudget)
            return false;
        return m_ledger.held() <= own || m_ledger.allows(account, whole, own);
    }

    // Whether the oldest waiting request of `peer` may run: when what the address holds besides
    // its waiting requests (replies above all) is within its budget, and the server's is within
    // its budget or the address within its fair share of it; a small one always when its
    // address has nothing else in flight.
    bool mayRun(const Peer &peer) const
    {
        const RpcServerLimits limits = m_timeouts();
        const MemoryLedger::Account &account = *peer.account;
        const qint64 out = account.held.load() - peer.queued;
        if (peer.waiting.front().payload.size() + rpc::kFrameHeaderSize <= kSmallRequest
            && out - account.hellos.load() <= 0)
            return true;
        return out < limits.addressBudget
            && (m_ledger.held() - m_queued < m_ledger.budget() || out < m_ledger.share());
    }

    // Until the server's budget has room for `needed` more bytes for `keep`'s address, the
    // connections of the address furthest above its fair share are closed, the one holding the
    // most first: a request it is still sending, replies its client does not take, hellos. So an
    // address within its share that takes its part of a full budget (or a small request that
    // goes past it) is not kept waiting by those that filled it, and the server holds at most
    // what runs in the workers above its budget. Connections a worker has are left alone.
    void makeRoom(const Peer *keep, qint64 needed)
    {
        while (m_ledger.held() + needed > m_ledger.budget()) {
            const qint64 share = m_ledger.share();
            const Peer *most = nullptr;
            qint64 over = 0;
            for (const auto &entry : m_peers) {
                const qint64 above = entry.second.account->held.load() - share;
                if (&entry.second != keep && above > over) {
                    over = above;
                    most = &entry.second;
                }
            }
            quint64 victim = 0;
            qint64 largest = 0;
            for (const auto &[id, c] : m_byId) {
                if (most && c.from == most && !c.lent && c.held > largest) {
                    largest = c.held;
                    victim = id;
                }
            }
            if (victim == 0)
                return;
            drop(victim);
        }
    }

    // Hands waiting requests to the free workers, one address after the other.
    void pump()
    {
        if (m_pumping)
            return;
        m_pumping = true;
        const auto done = qScopeGuard([this] { m_pumping = false; });
        const RpcServerLimits limits = m_timeouts();
        const int share
            = limits.runningPerAddress > 0 ? limits.runningPerAddress : std::max(1, m_workers / 2);
        const auto note = qScopeGuard([this] { noteOthersWait(); });
        // Each address gets one look per round; a round that starts nothing ends the pumping.
        bool started = true;
        while (m_idleWorkers > 0 && started && !m_turns.empty()) {
            started = false;
            for (std::size_t n = m_turns.size(); n > 0 && m_idleWorkers > 0; --n) {
                const QHostAddress address = m_turns.front();
                m_turns.pop_front();
                Peer &peer = m_peers.at(address);
                if (peer.waiting.empty()) {
                    peer.inTurn = false;
                    forgetIfUnused(address);
                    continue;
                }
                if (peer.running < share && mayRun(peer)) {
                    Job job = std::move(peer.waiting.front());
                    peer.waiting.pop_front();
                    peer.queued -= job.payload.size();
                    m_queued -= job.payload.size();
                    ++peer.running;
                    --m_idleWorkers;
                    // Nothing of this connection waits in its outbox while its request runs, so
                    // the reply may go ahead of it.
                    if (const auto c = m_byId.find(job.connectionId); c != m_byId.end()) {
                        c->second.lent = true;
                        job.socket = c->second.socket;
                        job.mayStay = c->second.buffer.isEmpty();
                    }
                    m_submit(std::move(job));
                    started = true;
                }
                if (peer.waiting.empty())
                    peer.inTurn = false;
                else
                    m_turns.push_back(address);
            }
        }
    }

    // An address's state goes once nothing of it is left.
    void forgetIfUnused(const QHostAddress &address)
    {
        const auto it = m_peers.find(address);
        if (it != m_peers.end() && it->second.connections == 0 && it->second.running == 0
            && it->second.waiting.empty() && !it->second.inTurn)
            m_peers.erase(it);
    }

    void progress(quint64 id)
    {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            return;
        Connection &c = it->second;
        if (c.state != Connection::State::Writing) {
            watch(c, c.reading, false);
            return;
        }
        const qsizetype before = c.outbox.size();
        if (!sendWhatFits(c.socket, c.outbox)) {
            drop(id);
            return;
        }
        if (c.outbox.size() < before)
            c.deadline = Clock::now() + m_timeouts().writeTimeout;
        account(c);
        if (c.outbox.isEmpty()) {
            watch(c, c.reading, false);
            written(id);
        }
    }

    void written(quint64 id)
    {
        Connection &c = m_byId.at(id);
        if (c.closeAfterWrite) {
            drop(id);
            return;
        }
        c.state = Connection::State::Idle;
        c.deadline = Clock::now() + m_timeouts().idleTimeout;
        account(c);
        if (!c.buffer.isEmpty() || c.readable)
            input(id);
        else
            watch(c, true, c.writing);
    }

    void drop(quint64 id)
    {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            return;
        Connection &c = it->second;
        const QHostAddress address = c.peer;
        Peer &peer = *c.from;
        m_ledger.add(*peer.account, -c.held);
        peer.account->hellos -= c.helloHeld;
        --peer.connections;
        // A request of this connection still waiting for a worker goes with it, and so does the
        // mark that input waits for its result: no worker will ever hand that result in.
        for (auto job = peer.waiting.begin(); job != peer.waiting.end(); ++job) {
            if (job->connectionId == id) {
                peer.queued -= job->payload.size();
                m_queued -= job->payload.size();
                peer.waiting.erase(job);
                std::lock_guard lock(m_doneMutex);
                std::erase(m_behind, id);
                break;
            }
        }
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.socket, nullptr);
        if (c.lent) {
            // The peer learns at once; the number stays taken until the worker is done with it.
            ::shutdown(c.socket, SHUT_RDWR);
            m_lent.emplace(id, c.socket);
        } else {
            ::close(c.socket);
        }
        m_byId.erase(it);
        forgetIfUnused(address);
        --m_count;
        m_ledger.keepConnection(-1);
        // A descriptor came free: accepting may go on at once.
        resumeAccepting();
        resumeStarved();
    }

    // Recounts what a connection holds: the request being read (its whole length once admitted),
    // the request a worker has, the block of the reply the client has not taken whole yet, and
    // its hello's record.
    void account(Connection &c)
    {
        const qint64 hello = c.hello ? c.hello->size() : 0;
        const qint64 now = std::max(c.buffer.size(), c.reserved + rpc::kFrameHeaderSize) + c.payload
            + c.outbox.capacity() + hello;
        const bool freed = now < c.held;
        m_ledger.add(*c.from->account, now - c.held);
        c.from->account->hellos += hello - c.helloHeld;
        c.held = now;
        c.helloHeld = hello;
        // Only memory coming free can let a waiting request in; retrying on anything else would
        // spin while requests wait.
        if (freed)
            resumeStarved();
    }

    // Once memory comes free, the connections that were left waiting, and the requests waiting
    // for a worker, go on where their budgets now allow.
    void resumeStarved()
    {
        if (m_resumeQueued || (!m_starved && m_turns.empty()))
            return;
        m_resumeQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_resumeQueued = false;
            pump();
            if (!m_starved)
                return;
            m_starved = false;
            std::vector<quint64> waiting;
            for (const auto &[id, c] : m_byId) {
                if ((c.state == Connection::State::Idle || c.state == Connection::State::Reading)
                    && (!c.buffer.isEmpty() || c.readable || !c.reading))
                    waiting.push_back(id);
            }
            for (quint64 id : waiting)
                input(id);
        });
    }

    void sweep()
    {
        collect();
        const auto now = Clock::now();
        std::vector<quint64> late;
        for (const auto &[id, c] : m_byId) {
            if (c.deadline < now)
                late.push_back(id);
        }
        for (quint64 id : late)
            drop(id);
        const int interval = sweepInterval();
        if (m_sweep.interval() != interval)
            m_sweep.setInterval(interval);
    }

    QTcpServer m_listener; // binds and listens only; see listen()
    QSocketNotifier m_acceptor { QSocketNotifier::Read }; // the listening socket is readable
    int m_epoll = ::epoll_create1(EPOLL_CLOEXEC); // the connections' sockets (see watch())
    int m_epollError = m_epoll < 0 ? errno : 0;
    QSocketNotifier m_events { QSocketNotifier::Read }; // `m_epoll` has events
    QTimer m_sweep;
    std::unordered_map<quint64, Connection> m_byId;
    std::unordered_map<QHostAddress, Peer, AddressHash> m_peers;
    std::deque<QHostAddress> m_turns; // the addresses with requests waiting, in turn
    bool m_pumping = false;
    qint64 m_queued = 0; // bytes of requests waiting for a worker
    std::atomic<int> &m_count;
    std::atomic<quint64> &m_refused;
    MemoryLedger &m_ledger; // what all connections and replies being built hold (see account())
    std::atomic<quint64> &m_nextId;
    int m_cap;
    int m_workers;
    int m_idleWorkers;
    bool m_paused = false;
    bool m_starved = false; // a request waits for memory
    bool m_resumeQueued = false;
    Submit m_submit;
    Kick m_kick;
    std::function<RpcServerLimits()> m_timeouts;
    // Between the workers and this thread (see hand()).
    std::mutex m_doneMutex;
    std::vector<Done> m_done;
    std::vector<quint64> m_behind; // busy connections whose input waits for their result
    // The descriptors of connections dropped while a worker had them, by connection.
    std::unordered_map<quint64, int> m_lent;
    std::atomic<bool> m_othersWait { false }; // set under m_doneMutex (see noteOthersWait())
    bool m_collectQueued = false;
};

struct RpcServer::Engine {
    std::unique_ptr<MemoryLedger> ledger; // outlives the hub and the workers
    std::unique_ptr<QThread> io;
    Hub *hub = nullptr; // lives on `io`, deleted there
    QEventLoop *loop = nullptr; // the event loop of `io`

    std::mutex mutex;
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> workers;

    // Idle workers sleep on futex words of their own rather than on a condition variable: a
    // worker woken from a condition variable takes the queue's lock back in a way that costs
    // every hand-off a further system call when it lets go of it. The worker that went idle last
    // is woken first: its thread, its database connection and their memory are still warm in
    // its core's caches. Woken in turn, every request ran on a worker that had slept longest,
    // and with more requests than the cores the server spent a sixth more CPU on each.
    struct Sleeper {
        std::atomic<quint32> word { 0 }; // changed under `mutex` to wake the worker
    };
    std::deque<Sleeper> sleepers; // one per worker, made before they start
    std::vector<Sleeper *> idle; // under `mutex`; the last to go idle at the back

    void post(Job job)
    {
        Sleeper *wake = nullptr;
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            if (!idle.empty()) {
                wake = idle.back();
                idle.pop_back();
                ++wake->word;
            }
        }
        if (wake)
            futexWake(wake->word);
    }

    // The next request for the worker sleeping on `me`, or none once the server stops.
    std::optional<Job> next(Sleeper &me)
    {
        std::unique_lock lock(mutex);
        while (!stopping && jobs.empty()) {
            const quint32 seen = me.word.load();
            idle.push_back(&me);
            lock.unlock();
            futexWait(me.word, seen);
            lock.lock();
            std::erase(idle, &me); // still listed after a spurious wake-up
        }
        if (stopping)
            return std::nullopt;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        return job;
    }

    void stop()
    {
        std::vector<Sleeper *> woken;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            jobs.clear();
            woken.swap(idle);
            for (Sleeper *sleeper : woken)
                ++sleeper->word;
        }
        for (Sleeper *sleeper : woken)
            futexWake(sleeper->word);
        halting = true;
        endStays();
    }

    // After a call its worker stays with the connection for a moment: while the client takes the
    // reply, the worker sends the rest as room comes free, and once the reply is out it waits for
    // the client's next request and serves it, whole and alone, straight away. A client that
    // takes its replies and calls again at once (a page loading its parts, a batch) is then
    // served without a turn of the I/O thread: two wake-ups a call instead of three, and none
    // per piece of a large reply. A stay ends when the moment passes without progress, when
    // other requests come to wait for a worker or for memory (the hub kicks it), or when the
    // server stops; the connection then goes back to the hub with whatever is left.
    class Stay {
    public:
        Stay(Engine &engine, const Hub &hub, int kick)
            : m_engine(engine)
            , m_hub(hub)
            , m_kick(kick)
        {
            std::lock_guard lock(m_engine.stayMutex);
            m_engine.staying.push_back(m_kick);
        }
        ~Stay()
        {
            {
                std::lock_guard lock(m_engine.stayMutex);
                std::erase(m_engine.staying, m_kick);
            }
            eventfd_t kicks = 0;
            ::eventfd_read(m_kick, &kicks);
        }
        Stay(const Stay &) = delete;
        Stay &operator=(const Stay &) = delete;

        // Waits until the socket is ready for `events`; false when the stay ends first.
        bool wait(int socket, short events) const
        {
            if (m_engine.halting || m_hub.othersWait())
                return false;
            pollfd p[2] { { socket, events, 0 }, { m_kick, POLLIN, 0 } };
            int n = 0;
            do
                n = ::poll(p, 2, kStayMs);
            while (n < 0 && errno == EINTR);
            return n > 0 && p[0].revents != 0 && p[1].revents == 0;
        }

        // Sends the reply as the client takes it; true once all of it is out.
        bool send(int socket, QByteArray &bytes) const
        {
            while (sendWhatFits(socket, bytes, true) && !bytes.isEmpty()) {
                if (!wait(socket, POLLOUT))
                    return false;
            }
            return bytes.isEmpty();
        }

        // True when the client's next request came within the moment, whole and alone, and no
        // other request waits: `input` then holds it framed. Otherwise `input` holds whatever
        // was read, for the hub, which judges it.
        bool next(int socket, QByteArray &input, qint64 maxRequest) const
        {
            input.clear();
            if (!wait(socket, POLLIN))
                return false;
            input.resize(kStayRead);
            const ssize_t got = ::recv(socket, input.data(), size_t(input.size()), MSG_DONTWAIT);
            input.resize(std::max<ssize_t>(got, 0));
            if (got < rpc::kFrameHeaderSize)
                return false;
            const qint64 length = qFromBigEndian<quint32>(input.constData());
            return length > 0 && length <= maxRequest && got == rpc::kFrameHeaderSize + length
                && !m_hub.othersWait();
        }

    private:
        Engine &m_engine;
        const Hub &m_hub;
        int m_kick;
    };

    // Ends every worker's stay with its connection.
    void endStays()
    {
        std::lock_guard lock(stayMutex);
        for (const int kick : staying)
            ::eventfd_write(kick, 1);
    }

private:
    std::atomic<bool> halting { false };
    std::mutex stayMutex;
    std::vector<int> staying; // the kick descriptors of the workers staying (see Stay)

    static quint32 *address(std::atomic<quint32> &word)
    {
        return reinterpret_cast<quint32 *>(&word);
    }
    static void futexWait(std::atomic<quint32> &word, quint32 seen)
    {
        ::syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    }
    static void futexWake(std::atomic<quint32> &word)
    {
        ::syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
};

namespace {

// A payload that is no request may be a hello: the connection's record is taken as it is (the
// dispatcher judges it at each call) and acknowledged. A refused one leaves the connection
// without a record, so that no call after it goes out under an earlier one.
Outcome greet(QByteArray &payload)
{
    Outcome outcome;
    try {
        rpc::HelloRequest hello = rpc::decodeHello(payload);
        outcome.bytes = rpc::frame(rpc::encodeHelloAnswer(hello.refusal));
        outcome.greeted = true;
        if (!hello.refusal) {
            // The record, held as long as the connection, stays in the block the request was
            // read into, where it is the last bytes: a copy made on a worker would leave that
            // block free in the reading thread's memory and double what a burst of hellos
            // costs the process beyond what the budget counts.
            if (payload.endsWith(hello.record)) {
                payload.remove(0, payload.size() - hello.record.size());
                outcome.hello = std::exchange(payload, {});
            } else {
                hello.record.squeeze();
                outcome.hello = std::move(hello.record);
            }
        }
    } catch (const RpcError &) {
        outcome.closeBefore = true; // nothing sensible can be answered to what we cannot read
    }
    return outcome;
}

// A framed error reply.
QByteArray errorReply(qint64 id, const QString &text)
{
    rpc::Reply reply;
    reply.id = id;
    reply.error = text;
    return rpc::frame(rpc::encodeReply(reply));
}

// What this thread holds of replies: the reply's block and the one kept for the next reply.
qint64 replyBlocks(const Outcome &outcome)
{
    return t_spareReply.capacity() + outcome.bytes.capacity();
}

// The dispatcher builds the reply within `memory` (see reserveReply()); a reply encoded here is
// covered once it is, and one that cannot be is answered with the error of a refused reservation.
Outcome answer(RpcDispatcher &dispatcher, Job &job, ReplyMemory &memory)
{
    rpc::Request request;
    try {
        request = rpc::decodeRequest(job.payload);
    } catch (const RpcError &) {
        return greet(job.payload);
    }
    RpcCall call;
    call.command = request.command;
    if (request.command.startsWith(rpc::kCommandPrefix))
        call.method = request.command.mid(rpc::kCommandPrefix.size());
    call.params = std::move(request.params);
    call.connectionId = job.connectionId;
    call.peer = job.peer;
    call.hello = job.hello;

    rpc::Reply reply;
    reply.id = request.id;
    RpcAnswer answer;
    const ReplyMemory::Use use(memory);
    try {
        answer = dispatcher.dispatch(call);
    } catch (const std::exception &e) {
        reply.error = QString::fromUtf8(e.what());
    } catch (...) {
        reply.error = u"internal server error"_s;
    }
    if (answer.drop == RpcAnswer::Drop::BeforeReply) {
        Outcome dropped;
        dropped.closeBefore = true;
        return dropped;
    }
    if (!reply.error) {
        reply.result = std::move(answer.result);
        reply.outs = std::move(answer.outs);
        bool sizeGiven = false;
        for (qsizetype i = 0; i < call.params.size(); ++i) {
            const RpcValue &p = call.params[i];
            if (p.kind() != RpcKind::Out || reply.outs.contains(int(i)))
                continue;
            if (!sizeGiven && p.outKind() == RpcKind::Int64
                && reply.result.kind() == RpcKind::Stream) {
                reply.outs.insert(int(i), RpcValue::int64(reply.result.toStream().size()));
                sizeGiven = true;
            } else {
                reply.outs.insert(int(i), RpcValue::zero(p.outKind()));
            }
        }
    }
    Outcome outcome;
    try {
        QByteArray encoded = rpc::encodeReply(reply);
        const bool packed = !answer.packedResult.isEmpty();
        // The result is the map's last member: the bytes of its placeholder ["none", null] give
        // way to the packed value. The rest of the reply goes in front of the packed value
        // rather than the value behind it: a packer may leave room there, and megabytes of rows
        // are then not copied again.
        static const QByteArray none("\x82\x64none\xf6", 7);
        if (!reply.error && !answer.packedResult.isEmpty() && encoded.endsWith(none)) {
            encoded.chop(none.size());
            QByteArray payload = std::move(answer.packedResult);
            payload.prepend(encoded);
            encoded = std::move(payload);
        }
        outcome.bytes = rpc::frame(std::move(encoded));
        // The codec's writer grows its buffer well past a large value; a packer's block was
        // reserved step by step and is kept as it is.
        if (!packed && outcome.bytes.capacity() - outcome.bytes.size() > outcome.bytes.size() / 4)
            outcome.bytes.squeeze();
    } catch (const RpcError &e) {
        outcome.bytes
            = errorReply(request.id, u"the reply cannot be sent: "_s + QString::fromUtf8(e.what()));
    }
    if (!memory.cover(replyBlocks(outcome))) {
        outcome.bytes = QByteArray(); // gone before the error is made
        outcome.bytes = errorReply(request.id, QString::fromUtf8(ReplyMemory::Refused().what()));
    }
    if (answer.drop == RpcAnswer::Drop::MidReply) {
        outcome.bytes.truncate(outcome.bytes.size() / 2);
        outcome.closeAfter = true;
    }
    return outcome;
}

} // namespace

RpcServer::RpcServer(RpcDispatcher &dispatcher, const RpcServerLimits &limits)
    : m_dispatcher(dispatcher)
{
    setLimits(limits);
}

RpcServer::~RpcServer()
{
    close();
}

void RpcServer::setLimits(const RpcServerLimits &limits)
{
    m_maxConnections = std::max(1, limits.maxConnections);
    m_workers = std::max(0, limits.workers);
    m_idleTimeout = limits.idleTimeout;
    m_frameDeadline = limits.frameDeadline;
    m_writeTimeout = limits.writeTimeout;
    m_maxRequest = std::max<qint64>(1, limits.maxRequest);
    m_memoryBudget = std::max<qint64>(1, limits.memoryBudget);
    m_maxConnectionsPerAddress = std::max(1, limits.maxConnectionsPerAddress);
    m_runningPerAddress = std::max(0, limits.runningPerAddress);
    m_addressBudget = std::max<qint64>(limits.addressBudget, m_maxRequest + rpc::kFrameHeaderSize);
}

RpcServerLimits RpcServer::limits() const
{
    RpcServerLimits l;
    l.maxConnections = m_maxConnections.load();
    l.workers = m_workers.load();
    l.idleTimeout = m_idleTimeout.load();
    l.frameDeadline = m_frameDeadline.load();
    l.writeTimeout = m_writeTimeout.load();
    l.maxRequest = m_maxRequest.load();
    l.memoryBudget = m_memoryBudget.load();
    l.maxConnectionsPerAddress = m_maxConnectionsPerAddress.load();
    l.runningPerAddress = m_runningPerAddress.load();
    l.addressBudget = m_addressBudget.load();
    return l;
}

void RpcServer::setReadTimeout(std::chrono::milliseconds timeout)
{
    m_frameDeadline = timeout;
    m_writeTimeout = timeout;
}

int RpcServer::connectionCap() const
{
    return std::max(1, std::min(m_maxConnections.load(), openFilesLimit() - kReservedDescriptors));
}

int RpcServer::raiseOpenFilesLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return openFilesLimit();
}

int RpcServer::usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

QByteArray RpcServer::takeSpareReply()
{
    return std::exchange(t_spareReply, QByteArray());
}

bool RpcServer::isListening() const
{
    return m_engine != nullptr;
}

bool RpcServer::listen(const QHostAddress &address, quint16 port)
{
    if (m_engine) {
        m_error = u"already listening"_s;
        return false;
    }
    raiseOpenFilesLimit();
    auto engine = std::make_unique<Engine>();
    engine->ledger = std::make_unique<MemoryLedger>(m_memoryBudget, m_peakHeld);
    Engine *e = engine.get();
    const auto submit = [e](Job job) { e->post(std::move(job)); };
    const int cap = connectionCap();
    int workers = m_workers.load();
    // More workers than twice the cores only take turns on them.
    if (workers <= 0)
        workers = std::max(8, 2 * usableCores());
    std::promise<std::pair<quint16, QString>> bound;
    auto result = bound.get_future();
    engine->io.reset(QThread::create([this, e, address, port, cap, workers, submit, &bound] {
        auto hub = std::make_unique<Hub>(
            m_connections, m_refused, *e->ledger, m_nextConnectionId, cap, workers, submit,
            [e] { e->endStays(); }, [this] { return limits(); });
        if (!hub->listen(address, port)) {
            bound.set_value({ 0, hub->errorString() });
            return;
        }
        QEventLoop loop;
        e->hub = hub.get();
        e->loop = &loop;
        bound.set_value({ hub->port(), QString() });
        loop.exec();
        e->hub = nullptr;
        e->loop = nullptr;
    }));
    engine->io->start();
    const auto [boundPort, error] = result.get();
    if (boundPort == 0) {
        engine->io->wait();
        m_error = error;
        return false;
    }

    engine->sleepers.resize(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        engine->workers.emplace_back([this, e, &sleeper = engine->sleepers[std::size_t(i)]] {
            // Ends this worker's stay with a connection (see Engine::Stay); without one the worker
            // never stays.
            const int kick = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            const auto closeKick = qScopeGuard([kick] {
                if (kick >= 0)
                    ::close(kick);
            });
            while (std::optional<Job> next = e->next(sleeper)) {
                Job &job = *next;
                // The answer to the last hello while staying, when there was one.
                bool greeted = false;
                std::optional<QByteArray> helloTaken;
                ReplyMemory memory(*e->ledger, job.account);
                for (;;) {
                    Outcome outcome = answer(m_dispatcher, job, memory);
                    memory.settle(replyBlocks(outcome));
                    Hub *hub = nullptr;
                    {
                        std::lock_guard lock(e->mutex);
                        if (e->stopping || !e->hub)
                            return;
                        hub = e->hub;
                    }
                    if (outcome.greeted) {
                        greeted = true;
                        helloTaken = outcome.hello;
                        job.hello = outcome.hello;
                    }
                    if (job.mayStay && kick >= 0 && !outcome.closeBefore && !outcome.closeAfter) {
                        const Engine::Stay stay(*e, *hub, kick);
                        if (stay.send(job.socket, outcome.bytes)) {
                            t_spareReply = std::move(outcome.bytes);
                            QByteArray input;
                            if (stay.next(job.socket, input, m_maxRequest.load())) {
                                job.payload = std::move(input);
                                job.payload.remove(0, rpc::kFrameHeaderSize);
                                continue;
                            }
                            outcome.stayed = true;
                            outcome.input = std::move(input);
                        }
                    }
                    // Kept for the calls of a stay only: an idle worker holds no reply's memory.
                    t_spareReply = QByteArray();
                    outcome.greeted = greeted;
                    outcome.hello = helloTaken;
                    memory.settle(outcome.bytes.capacity());
                    outcome.memory = std::move(memory);
                    // The hub lives until every worker has ended (see close()): handing the
                    // result over needs no lock of the queue, which the other workers take their
                    // next request from meanwhile.
                    hub->hand(job.connectionId, job.peer, std::move(outcome), job.socket);
                    break;
                }
            }
        });
    }
    m_engine = std::move(engine);
    m_port = boundPort;
    m_error.clear();
    return true;
}

void RpcServer::close()
{
    if (!m_engine)
        return;
    m_engine->stop();
    // A running dispatch finishes first; its reply is not sent.
    for (std::thread &t : m_engine->workers)
        t.join();
    QEventLoop *loop = m_engine->loop;
    QMetaObject::invokeMethod(
        m_engine->hub, [loop] { loop->quit(); }, Qt::QueuedConnection);
    m_engine->io->wait();
    m_engine.reset();
    m_connections = 0;
}
