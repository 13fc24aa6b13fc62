/*
 * Serves canned HTTP replies on the loopback. Each connection's bytes are gathered until the
 * header ends. The request path is recorded and looked up among the responses set by path, and at
 * most one reply is written before the server closes the connection. A path with no response set
 * gets a 404. A client that disconnects before any reply is counted as abandoned.
 */
#include "support/httpresponder.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

HttpResponder::HttpResponder(QObject *parent)
    : QObject(parent)
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (!socket->property("answered").toBool())
                    ++m_abandoned;
                socket->deleteLater();
            });
        }
    });
}

void HttpResponder::setResponse(const QByteArray &path, const Response &response)
{
    m_responses.insert(path, response);
}

QUrl HttpResponder::url(const QString &path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
}

void HttpResponder::serve(QTcpSocket *socket)
{
    // A request may arrive over several reads, so the bytes so far are kept on the socket itself
    // until the blank line that ends the header arrives.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // Once a full header has been handled, "seen" makes later reads on the same socket do nothing.
    if (!request.contains("\r\n\r\n") || socket->property("seen").toBool())
        return;
    socket->setProperty("seen", true);
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray path = line.value(1);
    m_requests.append(path);

    const Response response
        = m_responses.value(path, Response { 404, "text/plain", "not found", Delivery::Whole });
    // Never leaves the socket open and unanswered; when the client gives up, its disconnect counts
    // as abandoned.
    if (response.delivery == Delivery::Never)
        return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (!response.contentType.isEmpty())
        answer += "Content-Type: " + response.contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(response.body.size())
        + "\r\nConnection: close\r\n\r\n";
    // Truncated still announces the whole length but sends half of the body, e.g. Content-Length
    // 10 with 5 bytes sent.
    answer += response.delivery == Delivery::Truncated
        ? response.body.left(response.body.size() / 2)
        : response.body;
    socket->setProperty("answered", true);
    socket->write(answer);
    socket->disconnectFromHost();
}
