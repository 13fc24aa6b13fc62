// One trivial remote call over loopback (RpcConnection to RpcServer), against a raw TCP ping-pong
// that moves the same number of bytes each way with the same blocking socket calls.
// Target: within 1.5x.
//
// The process is pinned to one CPU before any thread starts. Unpinned, the figures of either side
// swing by several times from run to run with where the scheduler happens to place the two
// threads (a wake-up on an idle CPU of a virtual machine costs tens of microseconds), which
// measures the machine rather than the transport.

#include "platform/rpcconnection.h"
#include "platform/rpcserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <future>
#include <sched.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCalls = 2000;
constexpr int kRounds = 7;

class Echo : public RpcDispatcher {
public:
    RpcAnswer dispatch(const RpcCall &call) override
    {
        RpcAnswer a;
        a.result = RpcValue::integer(call.params.at(0).toInteger() + 1);
        return a;
    }
};

bool readExactly(QTcpSocket &s, char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        if (s.bytesAvailable() <= 0 && !s.waitForReadyRead(5000))
            return false;
        done += s.read(into + done, size - done);
    }
    return true;
}

void write(QTcpSocket &s, const QByteArray &bytes)
{
    s.write(bytes);
    while (s.bytesToWrite() > 0)
        s.waitForBytesWritten(5000);
}

} // namespace

int main(int argc, char **argv)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    QCoreApplication app(argc, argv);

    // The sizes of one request and its reply on the wire.
    rpc::Request request { 1, u"TServerMethods1.SanalposSiranoVer"_s, { RpcValue::integer(1) } };
    rpc::Reply reply;
    reply.id = 1;
    reply.result = RpcValue::integer(2);
    const qint64 requestSize = rpc::frame(rpc::encodeRequest(request)).size();
    const qint64 replySize = rpc::frame(rpc::encodeReply(reply)).size();

    Echo echo;
    RpcServer server(echo);
    if (!server.listen())
        return 1;
    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    connection.setPort(QString::number(server.port()));
    connection.open();

    std::promise<quint16> bound;
    auto port = bound.get_future();
    std::unique_ptr<QThread> pong(QThread::create([&] {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost);
        bound.set_value(listener.serverPort());
        listener.waitForNewConnection(5000);
        std::unique_ptr<QTcpSocket> s(listener.nextPendingConnection());
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QByteArray in(requestSize, Qt::Uninitialized);
        const QByteArray out(replySize, 'r');
        while (readExactly(*s, in.data(), requestSize))
            write(*s, out);
    }));
    pong->start();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port.get());
    client.waitForConnected(5000);
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray ping(requestSize, 'q');
    QByteArray answer(replySize, Qt::Uninitialized);

    // Rounds alternate between the two so that both see the same load on a shared machine; the
    // best round of each counts.
    double rpcUs = 1e18, rawUs = 1e18;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        for (int i = 0; i < kCalls; ++i)
            connection.call(request.command, { RpcValue::integer(i) }, RpcKind::Integer);
        rpcUs = std::min(rpcUs, double(t.nsecsElapsed()) / 1e3 / kCalls);
        t.start();
        for (int i = 0; i < kCalls; ++i) {
            write(client, ping);
            readExactly(client, answer.data(), replySize);
        }
        rawUs = std::min(rawUs, double(t.nsecsElapsed()) / 1e3 / kCalls);
    }
    connection.close();
    server.close();
    client.disconnectFromHost();
    pong->wait();

    std::printf("%s\n", pinned ? "pinned to one CPU" : "not pinned: expect noisy figures");
    std::printf("loopback, best of %d rounds of %d calls, %lld bytes out and %lld back per call\n",
        kRounds, kCalls, static_cast<long long>(requestSize), static_cast<long long>(replySize));
    std::printf("raw TCP ping-pong     %8.1f us per round trip\n", rawUs);
    std::printf("RpcConnection.call    %8.1f us per call\n", rpcUs);
    std::printf("ratio  call / raw     %8.2fx (target <= 1.50x)\n", rpcUs / rawUs);
    return 0;
}
