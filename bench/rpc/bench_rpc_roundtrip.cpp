// One trivial remote call over loopback (RpcConnection to RpcServer), against a raw POSIX socket
// ping-pong that moves the same number of bytes each way with plain blocking send() and recv()
// on two threads. Target: a call within 2x the ping-pong, on the UI thread (which waits in an
// event loop) and on a worker thread (which blocks).
//
// The process is pinned to one CPU before any thread starts (`--unpinned` leaves it free).
// Unpinned, the figures of either side swing by several times from run to run with where the
// scheduler happens to place the threads (a wake-up on an idle CPU of a virtual machine costs
// tens of microseconds), which measures the machine rather than the transport.
//
// Each round is a fresh batch of calls of each kind, the kinds taking turns so that all see the
// same load on a shared machine; the figures are the medians over the rounds and their spread
// (the lowest and highest round).

#include "../support/rawsocket.h"
#include "platform/rpcconnection.h"
#include "platform/rpcserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCalls = 2000;
constexpr int kRounds = 11;
constexpr double kTarget = 2.0;

class Echo : public RpcDispatcher {
public:
    RpcAnswer dispatch(const RpcCall &call) override
    {
        RpcAnswer a;
        a.result = RpcValue::integer(call.params.at(0).toInteger() + 1);
        return a;
    }
};

// A blocking TCP ping-pong on loopback: a thread that answers each request of `requestSize`
// bytes with `replySize` bytes, and the client's socket.
class PingPong {
public:
    PingPong(qsizetype requestSize, qsizetype replySize)
    {
        const std::pair<int, int> ends = bench::loopbackPair();
        m_client = ends.first;
        const int server = ends.second;
        m_thread = std::thread([server, requestSize, replySize] {
            std::vector<char> in(size_t(requestSize), 'q');
            const std::vector<char> out(size_t(replySize), 'r');
            while (bench::recvAll(server, in.data(), requestSize)
                && bench::sendAll(server, out.data(), replySize)) { }
            ::close(server);
        });
        m_request.assign(size_t(requestSize), 'q');
        m_reply.assign(size_t(replySize), 0);
    }
    ~PingPong()
    {
        ::shutdown(m_client, SHUT_RDWR);
        ::close(m_client);
        m_thread.join();
    }

    void roundTrip()
    {
        bench::sendAll(m_client, m_request.data(), qint64(m_request.size()));
        bench::recvAll(m_client, m_reply.data(), qint64(m_reply.size()));
    }

private:
    int m_client = -1;
    std::thread m_thread;
    std::vector<char> m_request, m_reply;
};

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v.front(), v.back() };
}

// Microseconds per call of one batch.
double batch(const std::function<void(int)> &call)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCalls; ++i)
        call(i);
    return double(t.nsecsElapsed()) / 1e3 / kCalls;
}

} // namespace

int main(int argc, char **argv)
{
    bool pinned = false;
    if (std::find_if(
            argv + 1, argv + argc, [](const char *a) { return qstrcmp(a, "--unpinned") == 0; })
        == argv + argc) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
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
    RpcConnection onUiThread;
    onUiThread.setHost(u"127.0.0.1"_s);
    onUiThread.setPort(QString::number(server.port()));
    onUiThread.open();
    PingPong raw(requestSize, replySize);

    std::vector<double> rawUs, uiUs, workerUs;
    for (int round = 0; round < kRounds; ++round) {
        rawUs.push_back(batch([&](int) { raw.roundTrip(); }));
        uiUs.push_back(batch([&](int i) {
            onUiThread.call(request.command, { RpcValue::integer(i) }, RpcKind::Integer);
        }));
        // A worker's own connection, as background work clones one.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            const auto mine = onUiThread.clone();
            mine->open();
            workerUs.push_back(batch([&](int i) {
                mine->call(request.command, { RpcValue::integer(i) }, RpcKind::Integer);
            }));
        }));
        worker->start();
        worker->wait();
    }
    onUiThread.close();
    server.close();

    std::printf("%s\n", pinned ? "pinned to one CPU" : "not pinned: expect noisy figures");
    std::printf("loopback, %d fresh rounds of %d calls, %lld bytes out and %lld back per call\n",
        kRounds, kCalls, static_cast<long long>(requestSize), static_cast<long long>(replySize));
    const Spread r = spread(rawUs);
    std::printf(
        "%-28s %8.1f us median  (%.1f ... %.1f)\n", "raw POSIX ping-pong", r.median, r.low, r.high);
    for (const auto &[name, figures] : { std::pair { "RpcConnection.call, UI", &uiUs },
             std::pair { "RpcConnection.call, worker", &workerUs } }) {
        const Spread s = spread(*figures);
        std::printf("%-28s %8.1f us median  (%.1f ... %.1f)   ratio %.2fx (target <= %.2fx)\n",
            name, s.median, s.low, s.high, s.median / r.median, kTarget);
    }
    return 0;
}
