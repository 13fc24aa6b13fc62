#include "platform/rpcconnection.h"

#include "platform/rpcerrors.h"
#include "platform/rpchello.h"
#include "platform/rpctexts.h"
#include "platform/seams.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// On the UI thread a wait for the server spins a local event loop, so that the windows keep
// painting (the widget layer holds the user's input off meanwhile); elsewhere it blocks.
enum class Waited { Done, TimedOut, Ended };

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds remaining(Clock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0),
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Waits until `done` holds, checked again whenever the socket makes progress, but no longer than
// `timeout` in all. Ended: the socket failed or was closed before `done` held.
Waited waitInEventLoop(
    QTcpSocket &socket, std::chrono::milliseconds timeout, const std::function<bool()> &done)
{
    if (done())
        return Waited::Done;
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return Waited::Ended;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    Waited result = Waited::TimedOut;
    const auto progress = [&] {
        if (done()) {
            result = Waited::Done;
            loop.quit();
        }
    };
    const auto ended = [&] {
        result = done() ? Waited::Done : Waited::Ended;
        loop.quit();
    };
    QObject::connect(&socket, &QIODevice::readyRead, &loop, progress);
    QObject::connect(&socket, &QIODevice::bytesWritten, &loop, progress);
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, progress);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, ended);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, ended);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);
    loop.exec();
    return result;
}

// True once a whole frame is buffered, or once its header shows a length the codec refuses (the
// codec then reads it and says why).
bool frameBuffered(QTcpSocket &socket)
{
    if (socket.bytesAvailable() < rpc::kFrameHeaderSize)
        return false;
    char header[rpc::kFrameHeaderSize];
    if (socket.peek(header, sizeof header) != qint64(sizeof header))
        return false;
    const qint64 length = qFromBigEndian<quint32>(header);
    if (length == 0 || length > rpc::kFrameCap)
        return true;
    return socket.bytesAvailable() >= rpc::kFrameHeaderSize + length;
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
    // A socket must die on its own thread; the owner ends the connection there (see class note).
    if (m_socket && m_thread == QThread::currentThread())
        m_socket->abort();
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
    bool ok = false;
    const uint port = m_port.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        throw ConnectionError(
            rpc::cannotConnectText({}, {}, u"geçersiz port \"%1\""_s.arg(m_port)));
    }
    if (m_host.trimmed().isEmpty())
        throw ConnectionError(rpc::cannotConnectText({}, {}, u"sunucu adresi girilmemiş"_s));
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(m_host.trimmed(), static_cast<quint16>(port));
    bool connected = false;
    bool timedOut = false;
    if (seams::isUiThread()) {
        const seams::ServerWaitScope waiting;
        const Waited waited = waitInEventLoop(*socket, m_connectTimeout,
            [&socket] { return socket->state() == QAbstractSocket::ConnectedState; });
        connected = waited == Waited::Done;
        timedOut = waited == Waited::TimedOut;
    } else {
        connected = socket->waitForConnected(int(m_connectTimeout.count()));
    }
    if (!connected) {
        const QString why = connectFailureReason(*socket, timedOut, m_connectTimeout);
        socket->abort();
        throw ConnectionError(rpc::cannotConnectText(m_host.trimmed(), m_port.trimmed(), why));
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket = std::move(socket);
    m_greeted = false;
}

void RpcConnection::close()
{
    if (!m_socket)
        return;
    checkThread();
    if (m_inCall) {
        // Reached from a handler that ran during the UI thread's wait: the waiting call still
        // owns the socket and closes it itself if the exchange fails.
        qWarning("RpcConnection: close while a call waits for its reply is ignored");
        return;
    }
    m_socket->abort();
    m_socket.reset();
    m_greeted = false;
}

bool RpcConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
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

QByteArray RpcConnection::exchange(const QByteArray &framed)
{
    // One deadline for the whole exchange: a server that sends a byte now and then cannot hold
    // the caller beyond it.
    const auto deadline = Clock::now() + m_readTimeout;
    QTcpSocket &socket = *m_socket;
    if (seams::isUiThread()) {
        m_inCall = true;
        const auto leave = qScopeGuard([this] { m_inCall = false; });
        const seams::ServerWaitScope waiting;
        if (socket.write(framed) != framed.size())
            throw ConnectionError(rpc::writeFailedText());
        // A request the kernel takes at once needs no turn of the event loop to be sent.
        socket.flush();
        switch (waitInEventLoop(
            socket, remaining(deadline), [&socket] { return socket.bytesToWrite() == 0; })) {
        case Waited::Done:
            break;
        case Waited::TimedOut:
            throw ConnectionError(rpc::notSentText(m_readTimeout));
        case Waited::Ended:
            throw ConnectionError(rpc::writeFailedText());
        }
        if (waitInEventLoop(
                socket, remaining(deadline), [&socket] { return frameBuffered(socket); })
            == Waited::TimedOut)
            throw ConnectionError(rpc::noAnswerText(m_readTimeout));
    } else {
        rpc::writeFrame(socket, framed, remaining(deadline));
        while (!frameBuffered(socket)) {
            const auto left = remaining(deadline);
            if (left.count() == 0)
                throw ConnectionError(rpc::noAnswerText(m_readTimeout));
            // Fails at once when the socket has ended: the codec then says how.
            if (!socket.waitForReadyRead(int(left.count()))
                && socket.state() != QAbstractSocket::ConnectedState)
                break;
        }
    }
    // The reply is buffered whole here, or the socket has ended and the codec says so in its own
    // words.
    return rpc::readFrame(socket, remaining(deadline));
}

void RpcConnection::greet()
{
    if (!m_hello || m_greeted)
        return;
    rpc::checkHelloAnswer(exchange(rpc::frame(rpc::encodeHello(*m_hello))));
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
