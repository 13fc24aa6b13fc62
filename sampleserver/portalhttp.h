#pragma once

// The portal's HTTP/1.1 server: small on purpose, with the limits a server reachable by anyone
// needs, which Qt's HTTP server does not have. It reads and checks every request itself before a
// page handler sees it:
// - at most `maxConnections` connections at once; more are answered 503 and closed on accept, so
//   idle connections can never use up the process's descriptors (and an accept that fails for
//   want of descriptors pauses briefly instead of spinning);
// - at most `maxConnectionsPerAddress` from one address (an IPv6 peer counts as its /64
//   network), and the last `reservedConnections` slots only for an address that holds fewer
//   than `fewConnections`: a host that holds its share is refused itself, never the others.
//   When every slot is taken, a connection from such an address takes the place of the oldest
//   connection of the address that holds the most, if that one holds `fewConnections` or more;
//   so only addresses that each hold few, enough of them to fill every slot, can keep a
//   newcomer out;
// - a connection with no request begun is closed after `idleTimeout`; a request's head must be
//   complete within `headerTimeout` of its first byte and the whole request within
//   `requestTimeout` (408);
// - the request line and headers together at most `maxHeaderBytes`, at most `maxHeaderCount`
//   header fields (431); a body at most `maxBodyBytes` (413), refused from its announced length
//   before any of it is read;
// - one framing per request: Content-Length or chunked. Both, two lengths that disagree, a
//   malformed length or chunk, another transfer coding: 400 (501 for the coding) and the
//   connection is closed, since the end of the request can no longer be trusted;
// - HEAD is answered with the headers a GET would have and no body; "Connection: close" (and
//   HTTP/1.0 without keep-alive) closes the connection after the answer; every error closes it.
//
// Threads: lives on the thread that creates it and serves from its event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;

struct PortalLimits {
    int maxConnections = 256;
    // A browser opens six connections to a host at the most; an office behind one address
    // translator a few times that.
    int maxConnectionsPerAddress = 32;
    int reservedConnections = 64;
    int fewConnections = 4;
    std::chrono::milliseconds idleTimeout { 15000 };
    std::chrono::milliseconds headerTimeout { 10000 };
    std::chrono::milliseconds requestTimeout { 30000 };
    qsizetype maxHeaderBytes = 16 * 1024;
    int maxHeaderCount = 100;
    qsizetype maxBodyBytes = 64 * 1024;
};

struct PortalRequest {
    QByteArray method; // as sent: "GET", "HEAD", "POST"
    QUrl url; // path and query
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;
    QHostAddress peer; // the address the connection came from

    bool isPost() const { return method == "POST"; }
};

struct PortalResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

class PortalHttpServer : public QObject {
    Q_OBJECT
public:
    // Answers GET, HEAD and POST for one path; the handler runs on the server's thread.
    using Handler = std::function<PortalResponse(const PortalRequest &)>;

    explicit PortalHttpServer(const PortalLimits &limits = {});
    ~PortalHttpServer() override;

    void route(const QString &path, Handler handler);
    // Port 0 takes an ephemeral port; 0 when the address cannot be bound.
    quint16 listen(const QHostAddress &address, quint16 port);
    int connectionCount() const { return int(m_connections.size()); }

private:
    class Connection;
    friend class Connection;

    void accept();
    // Whether a new connection from `address` is taken, after making room for it if need be.
    bool admit(const QString &address);
    bool makeRoom();
    void closed(Connection *connection);
    PortalResponse answer(const PortalRequest &request) const;

    const PortalLimits m_limits;
    std::unique_ptr<QTcpServer> m_server;
    std::map<QString, Handler> m_routes;
    std::map<Connection *, std::unique_ptr<Connection>> m_connections;
    std::map<QString, int> m_perAddress; // open connections by address (see peerKey)
    quint64 m_accepted = 0; // numbers the connections in the order they came
};
