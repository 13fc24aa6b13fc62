// One address cannot stall or lock out another, nor can a handful of addresses lock out the rest:
// their connections, requests, hellos and the replies they leave unread are held to their own
// share, and a normal call from another address answers within a second under each attack.

#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/rpchello.h"
#include "platform/rpcserver.h"
#include "support/loopbacksocket.h"
#include "support/scriptedserver.h"

#include <QTest>
#include <QtEndian>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The attacker's address: any of 127/8 reaches the server on 127.0.0.1, from another address.
constexpr const char *kAttacker = "127.0.0.2";

// The n-th of several attacking addresses, from 0: 127.0.0.2, 127.0.0.3, …
QByteArray attackerAddress(int n)
{
    return "127.0.0."_ba + QByteArray::number(n + 2);
}

// A plain socket from an attacker's address, with a small receive buffer so that what it does
// not read stays with the server. -1 when it cannot connect.
class RawClient {
public:
    explicit RawClient(quint16 port, const char *from = kAttacker)
        : m_fd(loopbackSocketFrom(from, port, 4096))
    {
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return m_fd >= 0; }
    void send(const QByteArray &bytes)
    {
        if (m_fd >= 0)
            QVERIFY(::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size());
    }

private:
    int m_fd = -1;
};

QByteArray request(const char *method)
{
    rpc::Request r;
    r.id = 1;
    r.command = u"TServerMethods1."_s + QLatin1StringView(method);
    return rpc::frame(rpc::encodeRequest(r));
}

// A server of its own limits, answering "Big" with a large stream and anything else at once.
class Server {
public:
    explicit Server(RpcServerLimits limits, qsizetype bigReply = 0)
        : server(dispatcher, limits)
    {
        dispatcher.script = [bigReply](const RpcCall &call) {
            return call.method == u"Big"_s ? answerWith(RpcValue::stream(QByteArray(bigReply, 'x')))
                                           : answerWith(RpcValue::integer(7));
        };
        server.listen();
    }

    // A call from 127.0.0.1 that must be answered within a second, connecting and presenting
    // `hello` included.
    void normalCallAnswersPromptly(const std::optional<QByteArray> &hello = std::nullopt)
    {
        RpcConnection c;
        c.setHello(hello);
        c.setHost(u"127.0.0.1"_s);
        c.setPort(QString::number(server.port()));
        c.setConnectTimeout(std::chrono::seconds(1));
        c.setReadTimeout(std::chrono::seconds(1));
        try {
            c.open();
            QCOMPARE(c.call(u"TServerMethods1.X"_s, {}, RpcKind::Integer).result.toInteger(), 7);
        } catch (const RpcError &e) {
            QFAIL(e.what());
        }
    }

    ScriptedDispatcher dispatcher;
    RpcServer server;
};

// What the connections of an attack from several addresses do.
enum class Attack {
    RequestClaims, // announce the largest request and send a few bytes of it
    BigHellos, // present a hello of the largest record
    UnreadReplies, // ask for a large reply and never read it
    IdleConnections, // connect and send nothing
};

// The first bytes the `n`-th connection of `attack` sends.
QByteArray opening(Attack attack, const RpcServerLimits &limits, int n)
{
    switch (attack) {
    case Attack::RequestClaims: {
        // The largest requests first, then ever smaller ones that fill what is left of the budget
        // nearly to the byte.
        QByteArray announce(4, Qt::Uninitialized);
        qToBigEndian(
            quint32((limits.maxRequest >> std::clamp(n - 19, 0, 16)) - 4), announce.data());
        return announce + "xxxxx";
    }
    case Attack::BigHellos:
        return rpc::frame(rpc::encodeHello(QByteArray(rpc::kMaxHello, 'h')));
    case Attack::UnreadReplies:
        return request("Big");
    case Attack::IdleConnections:
        break;
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Attack)
Q_DECLARE_METATYPE(RpcServerLimits)

class TestRpcAddresses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectionsPerAddress();
    void requestBudgetUnderTrickle();
    void unreadRepliesStayWithinBudget();
    void severalAddresses_data();
    void severalAddresses();
};

// One address cannot take every connection slot: above its own cap its connections are closed on
// accept, while another address still gets in; a slot of its own comes free when one closes.
void TestRpcAddresses::connectionsPerAddress()
{
    RpcServerLimits limits;
    limits.maxConnections = 40;
    limits.maxConnectionsPerAddress = 20;
    Server s(limits);
    QVERIFY(s.server.isListening());
    std::vector<std::unique_ptr<RawClient>> attackers;
    for (int i = 0; i < 40; ++i) {
        attackers.push_back(std::make_unique<RawClient>(s.server.port()));
        QVERIFY(attackers.back()->connected());
    }
    QTRY_COMPARE(s.server.refusedCount(), quint64(20));
    QCOMPARE(s.server.connectionCount(), 20);
    s.normalCallAnswersPromptly();

    attackers.front().reset();
    QTRY_COMPARE(s.server.connectionCount(), 19);
    RawClient again(s.server.port());
    QTRY_COMPARE(s.server.connectionCount(), 20);
    QCOMPARE(s.server.refusedCount(), quint64(20));
}

// Connections that announce large requests and then send a few bytes now and then hold only
// their address's budget: a normal call from elsewhere does not wait for their deadline.
void TestRpcAddresses::requestBudgetUnderTrickle()
{
    RpcServerLimits limits;
    limits.memoryBudget = 8 * 1024 * 1024;
    limits.addressBudget = 3 * 1024 * 1024;
    limits.maxRequest = 1024 * 1024;
    Server s(limits);
    QVERIFY(s.server.isListening());
    // Each admitted request holds 1 MiB with its header: eight of them would fill the budget to
    // the byte.
    QByteArray announce(4, Qt::Uninitialized);
    qToBigEndian(quint32(limits.maxRequest - 4), announce.data());
    std::vector<std::unique_ptr<RawClient>> attackers;
    for (int i = 0; i < 30; ++i) {
        attackers.push_back(std::make_unique<RawClient>(s.server.port()));
        attackers.back()->send(announce + "xxxxx");
    }
    QTRY_COMPARE(s.server.connectionCount(), 30);
    QTRY_VERIFY(s.server.peakHeldBytes() >= 2 * limits.maxRequest);
    for (int round = 0; round < 3; ++round) {
        for (auto &a : attackers)
            a->send("y");
        s.normalCallAnswersPromptly();
    }
    QVERIFY2(s.server.peakHeldBytes() <= limits.addressBudget + 64 * 1024,
        qPrintable(QString::number(s.server.peakHeldBytes())));
}

// Clients that ask for a large reply and never read it: the replies wait in their address's
// budget, further requests of that address wait to run, and a normal call from elsewhere is
// answered at once; the server never holds more than its budget.
void TestRpcAddresses::unreadRepliesStayWithinBudget()
{
    RpcServerLimits limits;
    limits.workers = 4;
    limits.memoryBudget = 64 * 1024 * 1024;
    limits.addressBudget = 16 * 1024 * 1024;
    constexpr qsizetype kReply = 6'500'000;
    Server s(limits, kReply);
    QVERIFY(s.server.isListening());
    std::vector<std::unique_ptr<RawClient>> attackers;
    for (int i = 0; i < 60; ++i) {
        attackers.push_back(std::make_unique<RawClient>(s.server.port()));
        attackers.back()->send(request("Big"));
    }
    QTRY_VERIFY(s.server.peakHeldBytes() >= limits.addressBudget / 2);
    for (int round = 0; round < 3; ++round)
        s.normalCallAnswersPromptly();
    QTest::qWait(300);
    QVERIFY2(s.server.peakHeldBytes() <= limits.memoryBudget,
        qPrintable(QString::number(s.server.peakHeldBytes())));
    // Not all of them were run: the rest wait until the replies drain.
    qsizetype big = 0;
    for (const RpcCall &call : s.dispatcher.calls())
        big += call.method == u"Big"_s ? 1 : 0;
    QVERIFY2(big < 30, qPrintable(QString::number(big)));
}

void TestRpcAddresses::severalAddresses_data()
{
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<RpcServerLimits>("limits");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("connections"); // from each address

    // Each address could hold three claimed requests of the largest size: nine of them hold three
    // times the budget.
    RpcServerLimits claims;
    claims.memoryBudget = 8 * 1024 * 1024;
    claims.addressBudget = 3 * 1024 * 1024;
    claims.maxRequest = 1024 * 1024;
    QTest::newRow("request-size claims") << Attack::RequestClaims << claims << 9 << 4;

    // 90 hellos of 64 KiB: more than the budget.
    RpcServerLimits hellos;
    hellos.memoryBudget = 4 * 1024 * 1024;
    QTest::newRow("big hellos") << Attack::BigHellos << hellos << 9 << 10;

    // Two unread replies would fill an address's budget, three of the addresses the server's.
    RpcServerLimits replies;
    replies.workers = 4;
    replies.memoryBudget = 16 * 1024 * 1024;
    replies.addressBudget = 8 * 1024 * 1024;
    QTest::newRow("unread big replies") << Attack::UnreadReplies << replies << 9 << 4;

    // Nine addresses at their own cap would take more than every connection.
    RpcServerLimits idle;
    idle.maxConnections = 200;
    idle.maxConnectionsPerAddress = 24;
    QTest::newRow("idle connections at the cap") << Attack::IdleConnections << idle << 9 << 24;
}

// Attacks from several addresses together, each of which alone stays within its address's limits:
// once they hold what they can, a normal caller from 127.0.0.1 still connects, presents its hello
// and is answered, and the server holds not much more than its budget.
void TestRpcAddresses::severalAddresses()
{
    QFETCH(Attack, attack);
    QFETCH(RpcServerLimits, limits);
    QFETCH(int, addresses);
    QFETCH(int, connections);
    Server s(limits, 6'500'000);
    QVERIFY(s.server.isListening());
    std::vector<std::unique_ptr<RawClient>> attackers;
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < connections; ++i) {
            attackers.push_back(
                std::make_unique<RawClient>(s.server.port(), attackerAddress(a).constData()));
            attackers.back()->send(opening(attack, limits, int(attackers.size()) - 1));
        }
    }
    const int attempts = addresses * connections;
    if (attack == Attack::IdleConnections) {
        QTRY_COMPARE(s.server.connectionCount() + int(s.server.refusedCount()), attempts);
    } else {
        QTRY_VERIFY(s.server.peakHeldBytes() >= limits.memoryBudget * 3 / 4);
        QTest::qWait(100);
    }
    for (int round = 0; round < 2 && !QTest::currentTestFailed(); ++round)
        s.normalCallAnswersPromptly(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})"_ba);
    QVERIFY2(s.server.peakHeldBytes() <= limits.memoryBudget + 64 * 1024 * addresses,
        qPrintable(QString::number(s.server.peakHeldBytes())));
}

QTEST_GUILESS_MAIN(TestRpcAddresses)
#include "tst_rpcaddresses.moc"
