#include "platform/rpcconnection.h"

#include "platform/rpcerrors.h"
#include "platform/rpchello.h"
#include "platform/rpctexts.h"
#include "platform/seams.h"
#include "platform/socketio.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// On the UI thread a reply that comes within a frame is waited for in a plain poll: most calls
// answer in a fraction of it, a turn of the event loop would cost more than the call, and the
// windows miss one frame at most. Longer waits spin a local event loop, so that the windows keep
// painting (the widget layer holds the user's input off meanwhile); elsewhere the wait blocks.
// A shorter bound would cost more, not less: a timeout that falls before the kernel's next tick
// is programmed into the timer hardware and cancelled again on every call, which on a virtual
// machine takes about as long as the call itself.
constexpr std::chrono::milliseconds kQuickWait { 16 };
// What one read takes while a reply's length is not yet known; a header alone cannot make us
// allocate much.
constexpr qint64 kSmallRead = 16 * 1024;

std::chrono::milliseconds remaining(Clock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0),
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

// True when the socket became ready for `events` (or failed, which the next read or write then
// reports) within `timeout`.
bool pollFor(int socket, short events, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        pollfd p { socket, events, 0 };
        const int n = ::poll(&p, 1, int(remaining(until).count()));
        if (n >= 0 || errno != EINTR)
            return n > 0;
    }
}

// Spins a local event loop on the UI thread until what `arm` connects to it ends the loop with a
// code, or `timeout` passes (code 0).
int waitInEventLoop(std::chrono::milliseconds timeout, const std::function<void(QEventLoop &)> &arm)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
    arm(loop);
    timer.start(timeout);
    return loop.exec();
}

QString connectFailureReason(
    const QTcpSocket &socket, bool timedOut, std::chrono::milliseconds connectTimeout)
{
    if (timedOut || socket.error() == QAbstractSocket::SocketTimeoutError)
        return u"%1 saniye içinde cevap yok"_s.arg(rpc::secondsText(connectTimeout));
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return u"bağlantı reddedildi"_s;
    case QAbstractSocket::HostNotFoundError:
        return u"sunucu adı bulunamadı"_s;
    case QAbstractSocket::NetworkError:
        return u"ağa ulaşılamıyor"_s;
    case QAbstractSocket::RemoteHostClosedError:
        return u"sunucu bağlantıyı kapattı"_s;
    default:
        return socket.errorString();
    }
}

} // namespace

RpcConnection::RpcConnection() = default;

RpcConnection::~RpcConnection()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void RpcConnection::checkThread()
{
    if (!m_thread)
        m_thread = QThread::currentThread();
    else if (m_thread != QThread::currentThread())
        throw std::logic_error("RpcConnection used from a thread that does not own it");
}

void RpcConnection::open()
{
    checkThread();
    if (isOpen())
        return;
    close();
    bool ok = false;
    const uint port = m_port.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        throw ConnectionError(
            rpc::cannotConnectText({}, {}, u"geçersiz port \"%1\""_s.arg(m_port)));
    }
    if (m_host.trimmed().isEmpty())
        throw ConnectionError(rpc::cannotConnectText({}, {}, u"sunucu adresi girilmemiş"_s));
    // Qt finds the host and connects; the calls then go over the descriptor alone.
    QTcpSocket socket;
    socket.connectToHost(m_host.trimmed(), static_cast<quint16>(port));
    bool connected = false;
    bool timedOut = false;
    if (seams::isUiThread()) {
        const seams::ServerWaitScope waiting;
        const int outcome = waitInEventLoop(m_connectTimeout, [&socket](QEventLoop &loop) {
            QObject::connect(
                &socket, &QAbstractSocket::connected, &loop, [&loop] { loop.exit(1); });
            QObject::connect(
                &socket, &QAbstractSocket::disconnected, &loop, [&loop] { loop.exit(2); });
            QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop,
                [&loop](QAbstractSocket::SocketError) { loop.exit(2); });
        });
        connected = socket.state() == QAbstractSocket::ConnectedState;
        timedOut = outcome == 0 && !connected;
    } else {
        connected = socket.waitForConnected(int(m_connectTimeout.count()));
    }
    if (!connected) {
        const QString why = connectFailureReason(socket, timedOut, m_connectTimeout);
        socket.abort();
        throw ConnectionError(rpc::cannotConnectText(m_host.trimmed(), m_port.trimmed(), why));
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A descriptor of our own, so that the socket's buffering and its notifiers stay out of the
    // calls; closing Qt's leaves the connection open on ours. It stays non-blocking.
    const int descriptor = ::fcntl(int(socket.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    const int error = errno;
    socket.abort();
    if (descriptor < 0) {
        throw ConnectionError(rpc::cannotConnectText(
            m_host.trimmed(), m_port.trimmed(), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_socket = descriptor;
    m_inbox.clear();
    m_greeted = false;
}

void RpcConnection::close()
{
    if (m_socket < 0)
        return;
    checkThread();
    if (m_inCall) {
        // Reached from a handler that ran during the UI thread's wait: the waiting call still
        // owns the socket and closes it itself if the exchange fails.
        qWarning("RpcConnection: close while a call waits for its reply is ignored");
        return;
    }
    ::close(std::exchange(m_socket, -1));
    m_inbox.clear();
    m_greeted = false;
}

bool RpcConnection::isOpen() const
{
    if (m_socket < 0)
        return false;
    if (m_inCall)
        return true;
    // Between calls the server sends nothing: a socket with something to read has been closed by
    // the server (its idle timeout, a restart) or broke the protocol, and the next call needs a
    // fresh one.
    pollfd p { m_socket, POLLIN | POLLRDHUP, 0 };
    return ::poll(&p, 1, 0) == 0;
}

std::unique_ptr<RpcConnection> RpcConnection::clone() const
{
    auto copy = std::make_unique<RpcConnection>();
    copy->m_host = m_host;
    copy->m_port = m_port;
    copy->m_connectTimeout = m_connectTimeout;
    copy->m_readTimeout = m_readTimeout;
    copy->m_hello = m_hello;
    return copy;
}

void RpcConnection::setHello(std::optional<QByteArray> record)
{
    if (record == m_hello)
        return;
    m_hello = std::move(record);
    m_greeted = false;
}

bool RpcConnection::await(short events, Clock::time_point deadline)
{
    if (!seams::isUiThread())
        return pollFor(m_socket, events, remaining(deadline));
    if (pollFor(m_socket, events, std::min(remaining(deadline), kQuickWait)))
        return true;
    return waitInEventLoop(remaining(deadline), [this, events](QEventLoop &loop) {
        auto *notifier = new QSocketNotifier(
            m_socket, events == POLLOUT ? QSocketNotifier::Write : QSocketNotifier::Read, &loop);
        QObject::connect(notifier, &QSocketNotifier::activated, &loop, [&loop] { loop.exit(1); });
    }) == 1;
}

void RpcConnection::send(const QByteArray &framed, Clock::time_point deadline)
{
    qsizetype sent = 0;
    for (;;) {
        const qsizetype n
            = socketio::sendNow(m_socket, framed.constData() + sent, framed.size() - sent);
        if (n < 0)
            throw ConnectionError(rpc::writeFailedText());
        sent += n;
        if (sent == framed.size())
            return;
        if (!await(POLLOUT, deadline))
            throw ConnectionError(rpc::notSentText(m_readTimeout));
    }
}

bool RpcConnection::readSome()
{
    ssize_t n = 0;
    if (m_inbox.size() < rpc::kFrameHeaderSize) {
        char chunk[kSmallRead];
        do
            n = ::recv(m_socket, chunk, sizeof chunk, MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n > 0)
            m_inbox.append(chunk, n);
    } else {
        const qint64 whole = rpc::kFrameHeaderSize + rpc::frameLength(m_inbox.constData());
        const qsizetype at = m_inbox.size();
        // Grows with the bytes that arrive, at most doubling them, and never past the frame.
        const qint64 room = std::min<qint64>(whole - at, std::max<qint64>(at, kSmallRead));
        m_inbox.resize(at + room);
        do
            n = ::recv(m_socket, m_inbox.data() + at, size_t(room), MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        m_inbox.resize(at + std::max<ssize_t>(n, 0));
    }
    if (n > 0)
        return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return false;
    if (n == 0 || errno == ECONNRESET || errno == EPIPE)
        throw ConnectionError(rpc::closedText(!m_inbox.isEmpty()));
    throw ConnectionError(rpc::readFailedText());
}

QByteArray RpcConnection::receive(Clock::time_point deadline)
{
    for (;;) {
        if (m_inbox.size() >= rpc::kFrameHeaderSize) {
            const qint64 whole = rpc::kFrameHeaderSize + rpc::frameLength(m_inbox.constData());
            if (m_inbox.size() >= whole) {
                // The server answers one request at a time: anything behind the reply is out of
                // step with our requests.
                if (m_inbox.size() > whole)
                    throw ProtocolError("wire: bytes behind the reply");
                QByteArray payload = std::exchange(m_inbox, {});
                payload.remove(0, rpc::kFrameHeaderSize);
                return payload;
            }
        }
        if (readSome())
            continue;
        if (!await(POLLIN, deadline))
            throw ConnectionError(rpc::noAnswerText(m_readTimeout));
    }
}

QByteArray RpcConnection::exchange(const QByteArray &framed)
{
    // One deadline for the whole exchange: a server that sends a byte now and then cannot hold
    // the caller beyond it.
    const auto deadline = Clock::now() + m_readTimeout;
    m_inCall = true;
    const auto leave = qScopeGuard([this] { m_inCall = false; });
    const seams::ServerWaitScope waiting;
    send(framed, deadline);
    return receive(deadline);
}

void RpcConnection::greet()
{
    if (!m_hello || m_greeted)
        return;
    try {
        rpc::checkHelloAnswer(exchange(rpc::frame(rpc::encodeHello(*m_hello))));
    } catch (const ProtocolError &e) {
        // The user sees this text, and the remedy is the administrator's: the server speaks
        // another version of the hello. The details are for the log.
        qWarning("RpcConnection: broken answer to a hello: %s", e.what());
        throw ProtocolError(rpc::helloAnswerNotUnderstoodText());
    }
    m_greeted = true;
}

void RpcConnection::closeAndRethrow()
{
    close();
    throw;
}

RpcConnection::Result RpcConnection::call(
    const QString &command, const QList<RpcValue> &params, RpcKind resultKind)
{
    checkThread();
    if (!isOpen()) {
        close();
        throw ConnectionError(rpc::notOpenText());
    }
    if (m_inCall) {
        // A handler reached during a wait of the UI thread must not talk over the same socket.
        throw std::logic_error("RpcConnection called again while it waits for a reply");
    }
    rpc::Request request;
    request.id = m_nextId++;
    request.command = command;
    request.params = params;

    rpc::Reply reply;
    try {
        // A refused hello closes too: the next attempt presents it on a fresh connection.
        greet();
        reply = rpc::decodeReply(exchange(rpc::frame(rpc::encodeRequest(request))));
    } catch (const RpcError &) {
        closeAndRethrow();
    }

    try {
        if (reply.id != request.id) {
            throw ProtocolError("wire: the reply has id " + std::to_string(reply.id)
                + ", the request " + std::to_string(request.id));
        }
        if (reply.error)
            throw ServerError(reply.error->toStdString());
        Result result;
        for (qsizetype i = 0; i < params.size(); ++i) {
            if (params[i].kind() != RpcKind::Out)
                continue;
            const auto it = reply.outs.constFind(int(i));
            if (it == reply.outs.cend())
                throw ProtocolError("wire: the reply lacks out value " + std::to_string(i));
            if (it->kind() != params[i].outKind()) {
                throw ProtocolError("wire: out value " + std::to_string(i) + " is of kind "
                    + rpcKindName(it->kind()).toString().toStdString() + ", expected "
                    + rpcKindName(params[i].outKind()).toString().toStdString());
            }
            result.outs.insert(int(i), *it);
        }
        if (result.outs.size() != reply.outs.size())
            throw ProtocolError("wire: the reply has out values for parameters that are not out");
        if (reply.result.kind() != resultKind) {
            throw ProtocolError("wire: the result is of kind "
                + rpcKindName(reply.result.kind()).toString().toStdString() + ", expected "
                + rpcKindName(resultKind).toString().toStdString());
        }
        result.result = std::move(reply.result);
        return result;
    } catch (const ProtocolError &) {
        // The stream may be out of step with our requests: never read from it again.
        closeAndRethrow();
    }
}
