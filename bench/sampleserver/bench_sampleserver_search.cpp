// The stock search that answers all 20,000 items, timed on the server (query, rows and packing
// into the reply's bytes) along the packed path the wire uses and along the path through a
// DataSet, and end to end over loopback (request to decoded rows in the client).

#include "sampleserver.h"

#include "platform/rpcconnection.h"
#include "server/proxim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
    report("server: the same through a DataSet", viaDataSet, kServerBudgetMs);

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
    return 0;
}
