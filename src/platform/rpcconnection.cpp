#include "platform/rpcconnection.h"

#include "platform/rpcerrors.h"

#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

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
    if (!ok || port == 0 || port > 65535)
        throw ConnectionError("invalid port \"" + m_port.toStdString() + "\"");
    if (m_host.trimmed().isEmpty())
        throw ConnectionError("no server host is set");
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(m_host.trimmed(), static_cast<quint16>(port));
    if (!socket->waitForConnected(int(m_connectTimeout.count()))) {
        const std::string why = socket->error() == QAbstractSocket::SocketTimeoutError
            ? "no connection within " + std::to_string(m_connectTimeout.count()) + " ms"
            : socket->errorString().toStdString();
        socket->abort();
        throw ConnectionError(
            "cannot connect to " + m_host.toStdString() + ":" + m_port.toStdString() + ": " + why);
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket = std::move(socket);
}

void RpcConnection::close()
{
    if (!m_socket)
        return;
    checkThread();
    m_socket->abort();
    m_socket.reset();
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
    return copy;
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
        throw ConnectionError("the connection is not open");
    }
    rpc::Request request;
    request.id = m_nextId++;
    request.command = command;
    request.params = params;

    rpc::Reply reply;
    try {
        rpc::writeFrame(*m_socket, rpc::frame(rpc::encodeRequest(request)), m_readTimeout);
        reply = rpc::decodeReply(rpc::readFrame(*m_socket, m_readTimeout));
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
