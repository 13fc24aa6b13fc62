// The stock search that answers all 20,000 items, timed on the server (query, rows and packing
// into the reply's bytes) along the packed path the wire uses and along the path through a
// DataSet, and end to end over loopback (request to decoded rows in the client). Then the server
// as deployed, in its own process on a database file: from the request sent to the first and to
// the last byte of the reply, read by a plain socket that decodes nothing, and the server
// process's CPU time per call (all its threads': the list is read in parts at once, so this is
// more than the time to the last byte), each beside the in-process wire's path of this run (the
// gap is what the process and the socket add).

#include "../support/rawsocket.h"
#include "../support/serverlogin.h"
#include "../support/serverprocess.h"
#include "sampleserver.h"

#include "platform/rpcconnection.h"
#include "platform/rpchello.h"
#include "server/proxim.h"
#include "server/recordjson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kServerBudgetMs = 40.0;
constexpr double kClientBudgetMs = 150.0;
constexpr int kRounds = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char *what, double ms, double budget)
{
    std::printf("%-52s %8.1f ms   budget %6.0f ms   ratio %.2f\n", what, ms, budget, ms / budget);
}

template <class F> double timeMedian(F &&f)
{
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < kRounds; ++i) {
        t.restart();
        f();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// A blocking socket to the server process that sends frames and reads whole replies without
// decoding them.
class RawCaller {
public:
    explicit RawCaller(quint16 port)
        : m_fd(bench::connectLoopback(port))
    {
    }
    ~RawCaller()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    // Sends `framed` and reads the reply's frame whole; the milliseconds from the send to its
    // first and to its last byte, and the reply's size (0 when the socket failed).
    struct Times {
        double firstMs = 0, lastMs = 0;
        qint64 bytes = 0;
    };
    Times exchange(const QByteArray &framed)
    {
        Times times;
        QElapsedTimer t;
        t.start();
        if (!bench::sendAll(m_fd, framed.constData(), framed.size()))
            return times;
        const qint64 length = bench::recvFrameLength(m_fd);
        if (length < 0)
            return times;
        times.firstMs = t.nsecsElapsed() / 1e6;
        if (!bench::recvPayload(m_fd, length, m_reply))
            return times;
        times.lastMs = t.nsecsElapsed() / 1e6;
        times.bytes = rpc::kFrameHeaderSize + length;
        return times;
    }

private:
    int m_fd = -1;
    QByteArray m_reply;
};

// The search against the server in its own process; false when it did not start or answer.
bool acrossProcesses(double inProcessMs)
{
    QTemporaryDir dir;
    bench::ServerProcess server;
    if (!server.start(
            QString::fromUtf8(TOVRANE_SAMPLE_SERVER_EXE), dir.filePath(u"search.sqlite"_s))) {
        std::fprintf(stderr, "the sample server did not start\n");
        return false;
    }
    const QByteArray record
        = QByteArray::fromStdString(recordjson::toJsonText(bench::benchLogin(server.port())));
    RawCaller caller(server.port());
    if (!caller.ok() || caller.exchange(rpc::frame(rpc::encodeHello(record))).bytes == 0) {
        std::fprintf(stderr, "no answer to the hello\n");
        return false;
    }
    const rpc::Request request { 1, u"TServerMethods1.StokAraGetir"_s,
        { RpcValue::text(QString()), RpcValue::record(record) } };
    const QByteArray framed = rpc::frame(rpc::encodeRequest(request));
    caller.exchange(framed); // the server's caches warm, as after its first user
    std::vector<double> first, last, cpu;
    qint64 bytes = 0;
    for (int i = 0; i < kRounds; ++i) {
        const double before = bench::ServerProcess::cpuMs(server.pid());
        const RawCaller::Times times = caller.exchange(framed);
        cpu.push_back(bench::ServerProcess::cpuMs(server.pid()) - before);
        first.push_back(times.firstMs);
        last.push_back(times.lastMs);
        bytes = times.bytes;
    }
    if (bytes == 0) {
        std::fprintf(stderr, "the search failed\n");
        return false;
    }
    const auto [low, high] = std::minmax_element(last.begin(), last.end());
    std::printf("server in its own process, reply of %.1f MB, %d rounds:\n", bytes / 1e6, kRounds);
    report("  request sent to first reply byte", median(first), kServerBudgetMs);
    std::printf("%-52s %8.1f ms   (%.1f ... %.1f)\n", "  request sent to last reply byte",
        median(last), *low, *high);
    report("  the same (last byte)", median(last), kServerBudgetMs);
    std::printf("%-52s %8.1f ms\n", "  server CPU per call", median(cpu));
    std::printf("%-52s %8.2fx  the in-process wire's path of this run (%.1f ms)\n",
        "  last byte against", median(last) / inProcessMs, inProcessMs);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SampleServerOptions options;
    options.portal = false;
    options.callers = CallerPolicy::withoutHellos();
    // --db PATH: a database file (WAL) instead of memory.
    const qsizetype db = app.arguments().indexOf(u"--db"_s);
    if (db > 0 && db + 1 < app.arguments().size())
        options.databasePath = app.arguments().at(db + 1);
    SampleServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.service().registerMachine(u"BENCH"_s, u"BAYI"_s);
    const TSonucBilgisi login = *server.service().BuyukGetir(u"BENCH"_s);

    RpcCall call;
    call.command = u"TServerMethods1.StokAraGetir"_s;
    call.method = u"StokAraGetir"_s;
    call.params = { RpcValue::text(QString()),
        RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(login))) };
    int rows = 0;
    const double packed = timeMedian([&] {
        const RpcAnswer answer = server.dispatcher().dispatch(call);
        rpc::Reply reply;
        reply.id = 1;
        reply.result = answer.result;
        const QByteArray bytes
            = answer.packedResult.isEmpty() ? rpc::encodeReply(reply) : answer.packedResult;
        rows = bytes.size();
    });
    const double viaDataSet = timeMedian([&] {
        rpc::Reply reply;
        reply.id = 1;
        reply.result = RpcValue::dataPacket(server.service().StokAraGetir(QString(), login));
        rows = reply.result.toDataSet().rowCount() + int(rpc::encodeReply(reply).size() > 0) - 1;
    });
    if (app.arguments().contains(u"--packed-only"_s)) {
        // For a profiler: the wire's path alone, many times.
        for (int i = 0; i < 200; ++i)
            server.dispatcher().dispatch(call);
        return 0;
    }
    std::printf("rows: %d\n", rows);
    report("server: query + rows + packing (wire's path)", packed, kServerBudgetMs);
    // Beside it only: a search on the wire never builds this DataSet.
    std::printf("%-52s %8.1f ms   %.2fx the wire's path, which the budget is for\n",
        "server: the same through a DataSet", viaDataSet, viaDataSet / packed);

    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(server.rpcPort()));
    c.open();
    TServerMethods1Client proxy(c);
    int received = 0;
    const double roundTrip
        = timeMedian([&] { received = proxy.StokAraGetir(QString(), login).rowCount(); });
    std::printf("rows received: %d\n", received);
    report("loopback: request to decoded rows in the client", roundTrip, kClientBudgetMs);
    return acrossProcesses(packed) ? 0 : 1;
}
