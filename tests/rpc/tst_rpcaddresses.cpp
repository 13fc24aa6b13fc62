// One address cannot stall or lock out another: its connections, its requests and the replies
// it leaves unread are held to its own share, and a normal call from another address answers
// within a second under each attack.

#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/rpcserver.h"
#include "support/loopbacksocket.h"
#include "support/scriptedserver.h"

#include <QTest>
#include <QtEndian>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The attacker's address: any of 127/8 reaches the server on 127.0.0.1, from another address.
constexpr const char *kAttacker = "127.0.0.2";

// A plain socket from the attacker's address, with a small receive buffer so that what it does
// not read stays with the server. -1 when it cannot connect.
class RawClient {
public:
    explicit RawClient(quint16 port)
        : m_fd(loopbackSocketFrom(kAttacker, port, 4096))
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

    // A call from 127.0.0.1 that must be answered within a second, connecting included.
    void normalCallAnswersPromptly()
    {
        RpcConnection c;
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

} // namespace

class TestRpcAddresses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectionsPerAddress();
    void requestBudgetUnderTrickle();
    void unreadRepliesStayWithinBudget();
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

QTEST_GUILESS_MAIN(TestRpcAddresses)
#include "tst_rpcaddresses.moc"
