#include "portalhttp.h"

#include "peeraddress.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcPortal, "tovrane.portal")

namespace {

// An accept that failed for want of descriptors is tried again after this pause.
constexpr std::chrono::milliseconds acceptPause { 200 };
// A chunk-size line longer than this is not one.
constexpr qsizetype maxChunkLine = 1024;
// Answers a client has not read yet, beyond which its next requests wait.
constexpr qint64 maxUnsent = 256 * 1024;
// Connections the kernel queues until they are accepted. Refused ones come back at once, and a
// visitor's connection that found the queue full would wait a second for its next try.
constexpr int listenBacklog = 1024;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue"_ba;
    case 200:
        return "OK"_ba;
    case 400:
        return "Bad Request"_ba;
    case 404:
        return "Not Found"_ba;
    case 405:
        return "Method Not Allowed"_ba;
    case 408:
        return "Request Timeout"_ba;
    case 413:
        return "Content Too Large"_ba;
    case 429:
        return "Too Many Requests"_ba;
    case 431:
        return "Request Header Fields Too Large"_ba;
    case 501:
        return "Not Implemented"_ba;
    case 503:
        return "Service Unavailable"_ba;
    case 505:
        return "HTTP Version Not Supported"_ba;
    default:
        return "Internal Server Error"_ba;
    }
}

QByteArray responseHead(int status, const QByteArray &contentType, qsizetype length, bool close,
    const QByteArray &extra = {})
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += extra;
    return head + "\r\n";
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool hasControl(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(),
        [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == 0x7f; });
}

// The comma-separated tokens of a header value, trimmed and lower-cased.
QList<QByteArray> tokensOf(const QByteArray &value)
{
    QList<QByteArray> tokens;
    for (const QByteArray &part : value.split(','))
        tokens.append(part.trimmed().toLower());
    return tokens;
}

} // namespace

// One client connection: reads requests one after another, checks each before its handler runs,
// and answers in order.
class PortalHttpServer::Connection : public QObject {
public:
    Connection(PortalHttpServer &server, QTcpSocket *socket, QString address, quint64 serial)
        : m_server(server)
        , m_limits(server.m_limits)
        , m_socket(socket)
        , m_address(std::move(address))
        , m_serial(serial)
    {
        m_socket->setParent(this);
        // Qt buffers no more than this ahead of what the parser has taken.
        m_socket->setReadBufferSize(64 * 1024);
        m_timer.setSingleShot(true);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readable(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        // Requests held back while the client was not reading its answers go on.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_state == State::Idle)
                readable();
        });
        waitForRequest();
    }

    const QString &address() const { return m_address; }
    quint64 serial() const { return m_serial; }

    // Closed at once to make room for another address's connection; a request under way is
    // answered 503 first, as far as the socket takes it.
    void evict()
    {
        if (m_state != State::Idle && m_state != State::Closing) {
            m_socket->write(responseHead(503, {}, 0, true));
            m_socket->flush();
        }
        m_state = State::Closing;
        m_socket->abort();
        finish();
    }

private:
    enum class State { Idle, Head, Body, ChunkSize, ChunkData, Trailer, Closing };

    void waitForRequest()
    {
        m_state = State::Idle;
        m_timer.start(m_limits.idleTimeout);
    }

    void readable()
    {
        if (m_state == State::Closing) {
            m_socket->readAll(); // after an answer that closes: nothing more is read
            return;
        }
        // At most what one request may hold, with room for chunk framing; what is beyond
        // stays in the socket until the parser has taken what is before it.
        const qsizetype cap = m_limits.maxHeaderBytes + m_limits.maxBodyBytes + maxChunkLine + 4;
        do {
            if (m_buffer.size() < cap)
                m_buffer += m_socket->read(cap - m_buffer.size());
            process();
        } while (
            m_state != State::Closing && m_buffer.size() < cap && m_socket->bytesAvailable() > 0);
    }

    void process()
    {
        for (;;) {
            switch (m_state) {
            case State::Closing:
                return;
            case State::Idle:
                // A client that does not read its answers gets no more of them for now.
                if (m_socket->bytesToWrite() > maxUnsent)
                    return;
                // Empty lines before a request line are allowed.
                while (m_buffer.startsWith("\r\n"))
                    m_buffer.remove(0, 2);
                if (m_buffer.isEmpty())
                    return;
                m_state = State::Head;
                m_headDeadline = QDeadlineTimer(m_limits.headerTimeout);
                m_requestDeadline = QDeadlineTimer(m_limits.requestTimeout);
                armDeadline();
                break;
            case State::Head:
                if (!readHead())
                    return;
                break;
            case State::Body:
                if (m_buffer.size() < m_remaining)
                    return;
                m_request.body = m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining);
                dispatch();
                break;
            case State::ChunkSize:
                if (!readChunkSize())
                    return;
                break;
            case State::ChunkData:
                if (m_buffer.size() < m_remaining + 2)
                    return;
                if (m_buffer.mid(m_remaining, 2) != "\r\n")
                    return fail(400);
                m_request.body += m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining + 2);
                m_state = State::ChunkSize;
                break;
            case State::Trailer:
                if (!readTrailer())
                    return;
                break;
            }
        }
    }

    // False while the head is incomplete or after it was refused.
    bool readHead()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0 ? m_buffer.size() > m_limits.maxHeaderBytes
                    : end + 4 > m_limits.maxHeaderBytes) {
            fail(431);
            return false;
        }
        if (end < 0)
            return false;
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (!lines[i].endsWith('\r')) {
                fail(400); // a bare line feed
                return false;
            }
            lines[i].chop(1);
        }
        if (lines.size() - 1 > m_limits.maxHeaderCount) {
            fail(431);
            return false;
        }

        m_request = {};
        m_request.peer = m_socket->peerAddress();
        const QList<QByteArray> parts = lines.first().split(' ');
        if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || hasControl(parts[1])) {
            fail(400);
            return false;
        }
        const QByteArray &version = parts[2];
        if (version != "HTTP/1.1" && version != "HTTP/1.0") {
            fail(version.startsWith("HTTP/") ? 505 : 400);
            return false;
        }
        m_request.method = parts[0];
        m_request.url = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
        const bool absolute
            = m_request.url.scheme() == u"http"_s && !m_request.url.host().isEmpty();
        if (!m_request.url.isValid() || (!parts[1].startsWith('/') && !absolute)) {
            fail(400);
            return false;
        }

        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            const qsizetype colon = line.indexOf(':');
            // No folded lines, no space before the colon, nothing that is not a header.
            if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))
                || hasControl(QByteArrayView(line).sliced(colon + 1))) {
                fail(400);
                return false;
            }
            m_request.headers.append({ line.left(colon).toLower(), line.mid(colon + 1).trimmed() });
        }

        bool close = version == "HTTP/1.0";
        QByteArray length;
        bool hasLength = false;
        QList<QByteArray> codings;
        bool expectContinue = false;
        for (const auto &[name, value] : std::as_const(m_request.headers)) {
            if (name == "connection") {
                const QList<QByteArray> tokens = tokensOf(value);
                if (tokens.contains("close"))
                    close = true;
                else if (tokens.contains("keep-alive"))
                    close = false;
            } else if (name == "content-length") {
                // A list of one repeated value counts as that value; any other difference
                // makes the end of the body unknowable.
                for (const QByteArray &token : tokensOf(value)) {
                    if (hasLength && token != length) {
                        fail(400);
                        return false;
                    }
                    length = token;
                    hasLength = true;
                }
            } else if (name == "transfer-encoding") {
                codings += tokensOf(value);
            } else if (name == "expect") {
                expectContinue = value.toLower() == "100-continue";
            }
        }
        m_close = close;
        m_head = m_request.method == "HEAD";

        if (!codings.isEmpty()) {
            // Smuggling starts where two framings meet: one is refused outright.
            if (hasLength || version == "HTTP/1.0") {
                fail(400);
                return false;
            }
            if (codings != QList<QByteArray> { "chunked"_ba }) {
                fail(501);
                return false;
            }
            m_state = State::ChunkSize;
        } else if (hasLength) {
            bool ok = false;
            const qint64 announced = length.toLongLong(&ok);
            if (!ok || length.isEmpty() || !std::all_of(length.begin(), length.end(), ::isdigit)) {
                fail(400);
                return false;
            }
            if (announced > m_limits.maxBodyBytes) {
                fail(413);
                return false;
            }
            m_remaining = announced;
            m_state = State::Body;
        } else {
            dispatch();
            return m_state != State::Closing;
        }
        if (expectContinue && version == "HTTP/1.1")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n"_ba);
        armDeadline();
        return true;
    }

    bool readChunkSize()
    {
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end < 0) {
            if (m_buffer.size() > maxChunkLine)
                fail(400);
            return false;
        }
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        if (const qsizetype extension = line.indexOf(';'); extension >= 0)
            line.truncate(extension);
        line = line.trimmed();
        bool ok = false;
        const qint64 size = line.toLongLong(&ok, 16);
        if (!ok || line.isEmpty() || size < 0
            || !std::all_of(line.begin(), line.end(), ::isxdigit)) {
            fail(400);
            return false;
        }
        // Compared without adding: a size near the largest number must not overflow the sum.
        if (size > m_limits.maxBodyBytes - m_request.body.size()) {
            fail(413);
            return false;
        }
        m_remaining = size;
        m_trailerBytes = 0;
        m_state = size == 0 ? State::Trailer : State::ChunkData;
        return true;
    }

    bool readTrailer()
    {
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end < 0 || m_trailerBytes + end + 2 > m_limits.maxHeaderBytes) {
            if (end >= 0 || m_trailerBytes + m_buffer.size() > m_limits.maxHeaderBytes)
                fail(431);
            return false;
        }
        m_trailerBytes += end + 2;
        m_buffer.remove(0, end + 2);
        if (end == 0)
            dispatch(); // trailer fields are read past, never used
        return true;
    }

    void dispatch()
    {
        const PortalResponse response = m_server.answer(m_request);
        if (response.status == 405) {
            respond(405, {}, {}, "Allow: GET, HEAD, POST\r\n");
        } else {
            respond(response.status, response.contentType, response.body);
        }
        if (m_state != State::Closing)
            waitForRequest();
    }

    void respond(int status, const QByteArray &contentType, const QByteArray &body,
        const QByteArray &extra = {})
    {
        m_socket->write(responseHead(status, contentType, body.size(), m_close, extra));
        if (!m_head)
            m_socket->write(body);
        if (m_close) {
            // Closed once the answer is out, or after the idle time for a client that never
            // reads it.
            m_state = State::Closing;
            m_timer.start(m_limits.idleTimeout);
            m_socket->disconnectFromHost();
        }
    }

    // The request cannot be trusted further: answer and close.
    void fail(int status)
    {
        m_close = true;
        m_head = false;
        const QByteArray text = reasonOf(status) + '\n';
        respond(status, "text/plain; charset=utf-8"_ba, text);
    }

    void armDeadline()
    {
        const QDeadlineTimer &deadline = m_state == State::Head
            ? std::min(m_headDeadline, m_requestDeadline)
            : m_requestDeadline;
        m_timer.start(std::max<qint64>(0, deadline.remainingTime()));
    }

    void timedOut()
    {
        if (m_state == State::Idle || m_state == State::Closing) {
            m_state = State::Closing;
            m_socket->abort();
            finish();
        } else {
            fail(408);
        }
    }

    void finish() { m_server.closed(this); }

    PortalHttpServer &m_server;
    const PortalLimits &m_limits;
    QTcpSocket *m_socket;
    const QString m_address;
    const quint64 m_serial;
    QTimer m_timer;
    State m_state = State::Idle;
    QByteArray m_buffer;
    PortalRequest m_request;
    bool m_close = false;
    bool m_head = false;
    qint64 m_remaining = 0;
    qsizetype m_trailerBytes = 0;
    QDeadlineTimer m_headDeadline;
    QDeadlineTimer m_requestDeadline;
};

PortalHttpServer::PortalHttpServer(const PortalLimits &limits)
    : m_limits(limits)
    , m_server(std::make_unique<QTcpServer>())
{
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] { accept(); });
    // Out of descriptors, Qt stops accepting: start again after a pause rather than never.
    connect(m_server.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        qCWarning(lcPortal) << "portal accept failed:" << m_server->errorString();
        m_server->pauseAccepting();
        QTimer::singleShot(acceptPause, this, [this] { m_server->resumeAccepting(); });
    });
}

PortalHttpServer::~PortalHttpServer() = default;

void PortalHttpServer::route(const QString &path, Handler handler)
{
    m_routes[path] = std::move(handler);
}

quint16 PortalHttpServer::listen(const QHostAddress &address, quint16 port)
{
    m_server->setListenBacklogSize(listenBacklog);
    return m_server->listen(address, port) ? m_server->serverPort() : 0;
}

void PortalHttpServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        QString address = peerKey(socket->peerAddress());
        if (!admit(address)) {
            // Refused at once: its descriptor is given back before the next accept.
            socket->write(responseHead(503, {}, 0, true));
            socket->flush();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_perAddress[address];
        auto connection
            = std::make_unique<Connection>(*this, socket, std::move(address), ++m_accepted);
        Connection *key = connection.get();
        m_connections.emplace(key, std::move(connection));
    }
}

bool PortalHttpServer::admit(const QString &address)
{
    const auto found = m_perAddress.find(address);
    const int held = found == m_perAddress.end() ? 0 : found->second;
    if (held >= m_limits.maxConnectionsPerAddress)
        return false;
    const int open = int(m_connections.size());
    if (open < m_limits.maxConnections - m_limits.reservedConnections)
        return true;
    if (held >= m_limits.fewConnections)
        return false;
    return open < m_limits.maxConnections || makeRoom();
}

// The oldest connection of the address that holds the most goes, when that address holds many.
bool PortalHttpServer::makeRoom()
{
    const auto most = std::max_element(m_perAddress.begin(), m_perAddress.end(),
        [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most == m_perAddress.end() || most->second < m_limits.fewConnections)
        return false;
    Connection *oldest = nullptr;
    for (const auto &[key, connection] : m_connections) {
        if (connection->address() == most->first && (!oldest || key->serial() < oldest->serial()))
            oldest = key;
    }
    if (!oldest)
        return false;
    oldest->evict();
    return true;
}

void PortalHttpServer::closed(Connection *connection)
{
    const auto found = m_connections.find(connection);
    if (found == m_connections.end())
        return;
    if (const auto held = m_perAddress.find(connection->address()); --held->second <= 0)
        m_perAddress.erase(held);
    // Called from the connection's own signal handlers: it goes once they have returned.
    found->second.release()->deleteLater();
    m_connections.erase(found);
}

PortalResponse PortalHttpServer::answer(const PortalRequest &request) const
{
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
        return { 405, {}, {} };
    const auto route = m_routes.find(request.url.path());
    if (route == m_routes.end())
        return { 404, "text/plain; charset=utf-8"_ba, "Not Found\n"_ba };
    try {
        return route->second(request);
    } catch (const std::exception &error) {
        qCWarning(lcPortal) << "portal page failed:" << request.url.path() << error.what();
    } catch (...) {
        qCWarning(lcPortal) << "portal page failed:" << request.url.path();
    }
    return { 500, "text/plain; charset=utf-8"_ba, "Internal Server Error\n"_ba };
}
