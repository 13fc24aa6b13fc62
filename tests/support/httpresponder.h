#pragma once

// A small HTTP/1.1 server on the loopback for tests: each path answers with a canned response,
// whole, cut short, or never. One request per connection; the connection is closed after the
// answer. Lives on the test's thread and answers while its event loop runs.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class HttpResponder : public QObject {
    Q_OBJECT

public:
    enum class Delivery {
        Whole, // the whole body
        Truncated, // the full Content-Length announced, half the body sent, then closed
        Never, // the request is read and never answered
    };
    struct Response {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        Delivery delivery = Delivery::Whole;
    };

    explicit HttpResponder(QObject *parent = nullptr);

    // Unknown paths answer 404 with a text body.
    void setResponse(const QByteArray &path, const Response &response);
    QUrl url(const QString &path) const;

    // Paths requested so far, in order.
    const QList<QByteArray> &requests() const { return m_requests; }
    // Connections whose client went away before an answer was sent (a cancelled transfer).
    int abandoned() const { return m_abandoned; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QList<QByteArray> m_requests;
    int m_abandoned = 0;
};
