// The portal's limits and request framing, over real sockets against the in-process server;
// attacks from several loopback addresses (Linux routes all of 127/8 to the loopback) beside a
// visitor from 127.0.0.1.

#include "portal.h"
#include "support/testserver.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A raw HTTP client: sends bytes as given and keeps everything the server sends back.
class RawClient {
public:
    // From `from` when given (any loopback address), else from 127.0.0.1.
    explicit RawClient(quint16 port, const QHostAddress &from = {})
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
            [this] { m_received += m_socket.readAll(); });
        if (!from.isNull())
            m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    const QByteArray &received() const { return m_received; }
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The status of every answer received so far, in order.
    QList<int> statuses() const
    {
        QList<int> found;
        for (qsizetype at = m_received.indexOf("HTTP/1.1 "); at >= 0;
             at = m_received.indexOf("HTTP/1.1 ", at + 1))
            found.append(m_received.mid(at + 9, 3).toInt());
        return found;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

enum class Attack { IdleConnections, TrickledHeads, TrickledBodies, FormPosts };

// The registration form as its page posts it.
QByteArray formPost(const QByteArray &machine)
{
    const QByteArray form = "id=" + machine + "&firma=%C3%87INAR+OTO&telefon=0212";
    return "POST /formmailgonder.aspx HTTP/1.1\r\nHost: portal\r\nContent-Length: "
        + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// `each` connections from each of `addresses` addresses, 127.0.0.2 on, opened address by address
// (the server takes them in that order) and kept: one that closes is opened again at once, and a
// trickling one sends a byte now and then.
class Attackers {
public:
    Attackers(quint16 port, Attack attack, int addresses, int each)
        : m_port(port)
        , m_attack(attack)
    {
        for (int a = 0; a < addresses; ++a) {
            for (int n = 0; n < each; ++n) {
                m_clients.push_back({ QHostAddress(u"127.0.0.%1"_s.arg(a + 2)), nullptr });
                open(m_clients.back());
            }
        }
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { keep(); });
        m_timer.start(50);
    }

    // The status of every answer the attackers were given.
    QList<int> statuses() const
    {
        QList<int> all = m_closedStatuses;
        for (const Client &c : m_clients)
            all += c.client->statuses();
        return all;
    }

private:
    struct Client {
        QHostAddress from;
        std::unique_ptr<RawClient> client;
    };

    void open(Client &c)
    {
        c.client = std::make_unique<RawClient>(m_port, c.from);
        switch (m_attack) {
        case Attack::IdleConnections:
            break;
        case Attack::TrickledHeads:
            c.client->send("GET / HTTP/1.1\r\nHost: portal\r\n"_ba);
            break;
        case Attack::TrickledBodies:
            c.client->send(
                "POST /formmailgonder.aspx HTTP/1.1\r\nContent-Length: 60000\r\n\r\n"_ba);
            break;
        case Attack::FormPosts:
            // More than an address's day allows, each naming a new machine.
            for (int n = 0; n < 12; ++n)
                c.client->send(
                    formPost("YENI-" + c.from.toString().toLatin1() + '-' + QByteArray::number(n)));
            break;
        }
    }

    void keep()
    {
        for (Client &c : m_clients) {
            if (c.client->closed()) {
                m_closedStatuses += c.client->statuses();
                open(c);
            } else if (m_attack == Attack::TrickledHeads) {
                c.client->send("X"_ba);
            } else if (m_attack == Attack::TrickledBodies) {
                c.client->send("a"_ba);
            }
        }
    }

    quint16 m_port;
    Attack m_attack;
    std::vector<Client> m_clients;
    QList<int> m_closedStatuses;
    QTimer m_timer;
};

QByteArray headers(int count, int size)
{
    QByteArray lines;
    for (int n = 0; n < count; ++n)
        lines += "X-Alan-" + QByteArray::number(n) + ": " + QByteArray(size, 'a') + "\r\n";
    return lines;
}

} // namespace

class TestPortal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void framingAccepted();
    void headHasNoBody();
    void connectionCloseCloses();
    void timeouts();
    void connectionCap();
    void attacksFromManyAddresses_data();
    void attacksFromManyAddresses();

private:
    // Starts a portal with these limits on the test server's data.
    quint16 startPortal(const PortalLimits &limits);

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Portal> m_portal;
};

void TestPortal::init()
{
    m_server = std::make_unique<TestServer>(20, false);
    QVERIFY(m_server->isListening());
}

void TestPortal::cleanup()
{
    m_portal.reset();
    m_server.reset();
}

quint16 TestPortal::startPortal(const PortalLimits &limits)
{
    m_portal = std::make_unique<Portal>(m_server->service(), limits);
    return m_portal->listen(QHostAddress::LocalHost, 0) ? m_portal->port() : 0;
}

void TestPortal::refused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");

    const QByteArray post = "POST /formmailgonder.aspx HTTP/1.1\r\nHost: portal\r\n"_ba;
    QTest::newRow("body announced too large") << post + "Content-Length: 400000000\r\n\r\n" << 413;
    QTest::newRow("chunked body too large") << post + "Transfer-Encoding: chunked\r\n\r\n8000\r\n"
            + QByteArray(0x8000, 'a') + "\r\n8000\r\n" + QByteArray(0x8000, 'a')
            + "\r\n8000\r\n" << 413;
    QTest::newRow("chunk size near the largest number")
        << post + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n7fffffffffffffff\r\n"
        << 413;
    QTest::newRow("header too large") << "GET / HTTP/1.1\r\n" + headers(1, 20000) + "\r\n" << 431;
    QTest::newRow("too many headers") << "GET / HTTP/1.1\r\n" + headers(150, 4) + "\r\n" << 431;
    QTest::newRow("head never ends") << "GET / HTTP/1.1\r\n" + headers(2000, 10) << 431;
    // Each of these would let a second request hide in the first one's body.
    QTest::newRow("length and chunked") << post
            + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
              "GET / HTTP/1.1\r\nHost: portal\r\n\r\n"
                                        << 400;
    QTest::newRow("two lengths") << post
            + "Content-Length: 5\r\nContent-Length: 40\r\n\r\nid=1&GET / HTTP/1.1\r\n\r\n"
                                 << 400;
    QTest::newRow("length list") << post + "Content-Length: 5, 6\r\n\r\nid=12" << 400;
    QTest::newRow("signed length") << post + "Content-Length: +5\r\n\r\nid=12" << 400;
    QTest::newRow("other coding") << post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"
                                  << 501;
    QTest::newRow("bad chunk size") << post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << 400;
    QTest::newRow("folded header") << "GET / HTTP/1.1\r\nX-A: 1\r\n 2\r\n\r\n"_ba << 400;
    QTest::newRow("space before colon") << "GET / HTTP/1.1\r\nHost : portal\r\n\r\n"_ba << 400;
    QTest::newRow("bare line feed") << "GET / HTTP/1.1\nHost: portal\r\n\r\n"_ba << 400;
    QTest::newRow("other version") << "GET / HTTP/2.0\r\n\r\n"_ba << 505;
}

// A refused request gets one answer, and the connection is closed: nothing after it is read.
void TestPortal::refused()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    const quint16 port = startPortal({});
    QVERIFY(port != 0);

    RawClient client(port);
    client.send(request);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed(), 10000);
    QCOMPARE(client.statuses(), QList<int> { status });
    QVERIFY(client.received().contains("\r\nConnection: close\r\n"));
    QTRY_COMPARE(m_portal->connectionCount(), 0);
}

// Chunked and fixed-length bodies, a repeated identical length, and requests one after another
// on a kept connection are all answered in order.
void TestPortal::framingAccepted()
{
    const quint16 port = startPortal({});
    QVERIFY(port != 0);

    RawClient client(port);
    const QByteArray form = "id=AB12&firma=ACME";
    client.send("POST /formmailgonder.aspx HTTP/1.1\r\nHost: portal\r\n"
                "Transfer-Encoding: chunked\r\n\r\n7\r\nid=AB12\r\nb;note=x\r\n&firma=ACME\r\n"
                "0\r\nX-Son: 1\r\n\r\n"_ba
        + "POST /formmailgonder.aspx HTTP/1.1\r\nHost: portal\r\nContent-Length: "
        + QByteArray::number(form.size()) + ", " + QByteArray::number(form.size()) + "\r\n\r\n"
        + form + "GET /iletisim.html HTTP/1.1\r\nHost: portal\r\n\r\n");
    QTRY_COMPARE(client.statuses(), (QList<int> { 200, 200, 200 }));
    QTRY_VERIFY(client.received().endsWith("</html>\n"));
    QCOMPARE(client.received().count(u"İsteğiniz alındı"_s.toUtf8()), 2);
    QVERIFY(client.connected());
}

// HEAD carries a GET's headers and no body: the next answer on the connection follows at once.
void TestPortal::headHasNoBody()
{
    const quint16 port = startPortal({});
    QVERIFY(port != 0);

    RawClient client(port);
    client.send("HEAD /exe/TovraneSetup.exe HTTP/1.1\r\nHost: portal\r\n\r\n"
                "GET /iletisim.html HTTP/1.1\r\nHost: portal\r\n\r\n");
    QTRY_VERIFY(client.received().endsWith("</html>\n"));
    const QByteArray &received = client.received();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    const QByteArray length
        = "Content-Length: " + QByteArray::number(Portal::installerBytes().size());
    QVERIFY(received.left(headEnd).contains(length));
    QVERIFY(received.mid(headEnd + 4).startsWith("HTTP/1.1 200 OK\r\n"));
    QCOMPARE(client.statuses(), (QList<int> { 200, 200 }));
}

void TestPortal::connectionCloseCloses()
{
    const quint16 port = startPortal({});
    QVERIFY(port != 0);

    RawClient client(port);
    client.send("GET / HTTP/1.1\r\nHost: portal\r\nConnection: close\r\n\r\n"
                "GET /iletisim.html HTTP/1.1\r\nHost: portal\r\n\r\n");
    QTRY_VERIFY(client.closed());
    QCOMPARE(client.statuses(), QList<int> { 200 });
    QVERIFY(client.received().contains("\r\nConnection: close\r\n"));
    QVERIFY(client.received().endsWith("</html>\n"));
}

// A connection that sends nothing is closed after the idle time, one whose head stops coming
// gets 408 after the header time, one whose body stops coming after the request time.
void TestPortal::timeouts()
{
    PortalLimits limits;
    limits.idleTimeout = 300ms;
    limits.headerTimeout = 400ms;
    limits.requestTimeout = 600ms;
    const quint16 port = startPortal(limits);
    QVERIFY(port != 0);

    RawClient idle(port);
    RawClient slowHead(port);
    RawClient slowBody(port);
    QTRY_VERIFY(idle.connected() && slowHead.connected() && slowBody.connected());
    slowHead.send("GET / HTTP/1.1\r\nHost: portal\r\n");
    slowBody.send("POST /formmailgonder.aspx HTTP/1.1\r\nContent-Length: 10\r\n\r\nid=");
    // A kept connection goes idle after its answer.
    RawClient kept(port);
    kept.send("GET / HTTP/1.1\r\nHost: portal\r\n\r\n");
    QTRY_COMPARE(kept.statuses(), QList<int> { 200 });

    QTRY_VERIFY_WITH_TIMEOUT(idle.closed(), 5000);
    QVERIFY(idle.received().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(slowHead.closed(), 5000);
    QCOMPARE(slowHead.statuses(), QList<int> { 408 });
    QTRY_VERIFY_WITH_TIMEOUT(slowBody.closed(), 5000);
    QCOMPARE(slowBody.statuses(), QList<int> { 408 });
    QTRY_VERIFY_WITH_TIMEOUT(kept.closed(), 5000);
    QTRY_COMPARE(m_portal->connectionCount(), 0);
}

// Past the cap a connection is answered 503 and closed on accept; a freed place is taken again.
void TestPortal::connectionCap()
{
    PortalLimits limits;
    limits.maxConnections = 3;
    const quint16 port = startPortal(limits);
    QVERIFY(port != 0);

    std::vector<std::unique_ptr<RawClient>> held;
    for (int n = 0; n < 3; ++n)
        held.push_back(std::make_unique<RawClient>(port));
    QTRY_COMPARE(m_portal->connectionCount(), 3);

    RawClient extra(port);
    QTRY_VERIFY(extra.closed());
    QCOMPARE(extra.statuses(), QList<int> { 503 });
    QCOMPARE(m_portal->connectionCount(), 3);

    held.front().reset();
    QTRY_COMPARE(m_portal->connectionCount(), 2);
    RawClient next(port);
    next.send("GET / HTTP/1.1\r\nHost: portal\r\n\r\n");
    QTRY_COMPARE(next.statuses(), QList<int> { 200 });
}

void TestPortal::attacksFromManyAddresses_data()
{
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<int>("each"); // connections from each of the nine addresses
    QTest::addColumn<PortalLimits>("limits");
    QTest::addColumn<int>("held"); // what the attackers hold together
    QTest::addColumn<int>("refusal"); // what the attackers are given
    // Nine addresses of 40 would take 360 of the 256 places: six take 32 each of the 192 shared
    // ones, the other three 4 each of the reserve.
    const PortalLimits usual;
    QTest::newRow("idle connections") << Attack::IdleConnections << 40 << usual << 204 << 503;
    QTest::newRow("trickled heads") << Attack::TrickledHeads << 40 << usual << 204 << 503;
    QTest::newRow("trickled bodies") << Attack::TrickledBodies << 40 << usual << 204 << 503;
    // Three addresses take the 48 shared places and the next four the reserve's 16: the rest,
    // and the visitor, take the places of the first three's oldest connections.
    PortalLimits small;
    small.maxConnections = 64;
    small.maxConnectionsPerAddress = 16;
    small.reservedConnections = 16;
    QTest::newRow("every place taken") << Attack::IdleConnections << 16 << small << 64 << 503;
    QTest::newRow("form posts") << Attack::FormPosts << 1 << usual << 9 << 429;
}

// Whatever nine addresses do together, a visitor from another address is answered within a
// second, and only the attackers are refused.
void TestPortal::attacksFromManyAddresses()
{
    QFETCH(Attack, attack);
    QFETCH(int, each);
    QFETCH(PortalLimits, limits);
    QFETCH(int, held);
    QFETCH(int, refusal);
    const quint16 port = startPortal(limits);
    QVERIFY(port != 0);
    Attackers attackers(port, attack, 9, each);
    QTRY_COMPARE(m_portal->connectionCount(), held);

    const QByteArray request = attack == Attack::FormPosts
        ? formPost("ZIYARETCI")
        : "GET / HTTP/1.1\r\nHost: portal\r\nConnection: close\r\n\r\n"_ba;
    const QString expected = attack == Attack::FormPosts ? u"İsteğiniz alındı"_s : u"Tovrane"_s;
    for (int visit = 0; visit < 3; ++visit) {
        QElapsedTimer took;
        took.start();
        RawClient visitor(port);
        visitor.send(request);
        QTRY_VERIFY_WITH_TIMEOUT(visitor.received().endsWith("</html>\n"), 1000);
        QCOMPARE(visitor.statuses(), QList<int> { 200 });
        QVERIFY2(QString::fromUtf8(visitor.received()).contains(expected),
            visitor.received().constData());
        QVERIFY(took.elapsed() < 1000);
    }
    QTRY_VERIFY(attackers.statuses().contains(refusal));
    // Reopening what was closed gains the attackers nothing.
    QTRY_VERIFY(m_portal->connectionCount() <= held);
}

QTEST_GUILESS_MAIN(TestPortal)
#include "tst_portal.moc"
