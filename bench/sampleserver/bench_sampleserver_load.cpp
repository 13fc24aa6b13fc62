// Mixed calls per second and their median latency at 1, 8, 50 and 200 clients, each client on its
// own connection and thread, against the sample server with its full pool of workers and, beside
// it, with one worker (one core's figure). The goal is growth close to linear up to the cores.
// The server runs as its own process on a database file, as it is deployed, so that the clients'
// decoding is not counted as the server's; `--in-process` runs it here on memory instead.

#include "../support/serverprocess.h"
#include "sampleserver.h"

#include "platform/rpcconnection.h"
#include "server/proxim.h"
#include "server/recordjson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSeconds = 2;

struct Figures {
    double callsPerSecond = 0;
    double medianMs = 0;
    int errors = 0;
};

Figures run(quint16 port, const TSonucBilgisi &login, int clients)
{
    std::atomic<bool> stop { false };
    std::atomic<int> errors { 0 };
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    wall.start();
    for (int n = 0; n < clients; ++n) {
        threads.emplace_back([&, n] {
            std::vector<double> mine;
            try {
                RpcConnection c;
                c.setHost(u"127.0.0.1"_s);
                c.setPort(QString::number(port));
                c.setReadTimeout(std::chrono::seconds(60));
                // The server process takes calls only from a connection that presents its login.
                c.setHello(QByteArray::fromStdString(recordjson::toJsonText(login)));
                c.open();
                TServerMethods1Client p(c);
                const QString words[]
                    = { u"FREN"_s, u"YAG FILTRESI"_s, u"AMORTISOR"_s, u"BOSCH"_s };
                QElapsedTimer t;
                for (int i = 0; !stop; ++i) {
                    t.restart();
                    switch (i % 6) {
                    case 0:
                        // Not BuyukGetir: the server holds an address to a few of those, as
                        // guesses at a machine.
                        p.TeslimVer();
                        break;
                    case 1:
                        p.StokAraGetir(words[(i / 6 + n) % 4], login);
                        break;
                    case 2:
                        p.SepetVer2(login.CARINO());
                        break;
                    case 3:
                        p.OncekiSiparisler(login.CARINO());
                        break;
                    case 4:
                        p.KayanYaziGetir();
                        break;
                    case 5:
                        p.CariEkstreVer(login.CARINO());
                        break;
                    }
                    mine.push_back(t.nsecsElapsed() / 1e6);
                }
            } catch (const std::exception &e) {
                if (errors++ == 0)
                    std::fprintf(stderr, "%s\n", e.what());
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    stop = true;
    for (auto &t : threads)
        t.join();
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::sort(latencies.begin(), latencies.end());
    Figures f;
    f.callsPerSecond = latencies.size() / seconds;
    f.medianMs = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    f.errors = errors;
    return f;
}

// The sample server in its own process, with `workers` workers (0: its default).
bool startServer(bench::ServerProcess &server, const QString &db, int workers)
{
    // Every client comes from 127.0.0.1 here.
    QStringList more { u"--connections-per-address"_s, u"1000"_s };
    if (workers > 0)
        more << u"--workers"_s << QString::number(workers);
    return server.start(QString::fromUtf8(TOVRANE_SAMPLE_SERVER_EXE), db, more);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("%8s  %14s %10s  %14s %10s  %7s\n", "clients", "calls/s", "median", "1 worker",
        "median", "ratio");
    const auto table = [](const auto &many, const auto &one, const TSonucBilgisi &login) {
        for (int clients : { 1, 8, 50, 200 }) {
            const Figures a = run(many, login, clients);
            const Figures b = run(one, login, clients);
            std::printf("%8d  %14.0f %8.1fms  %14.0f %8.1fms  %7.2f%s\n", clients, a.callsPerSecond,
                a.medianMs, b.callsPerSecond, b.medianMs, a.callsPerSecond / b.callsPerSecond,
                a.errors + b.errors ? "  (errors)" : "");
        }
    };
    if (app.arguments().contains(u"--in-process"_s)) {
        SampleServerOptions pooled;
        pooled.portal = false;
        pooled.callers = CallerPolicy::withoutHellos();
        pooled.limits.maxConnectionsPerAddress = 1000;
        SampleServerOptions single = pooled;
        single.limits.workers = 1;
        SampleServer many(pooled);
        SampleServer one(single);
        if (!many.start() || !one.start()) {
            std::fprintf(stderr, "cannot listen\n");
            return 1;
        }
        TSonucBilgisi login;
        for (SampleServer *s : { &many, &one }) {
            s->service().registerMachine(u"BENCH"_s, u"BAYI"_s);
            login = *s->service().BuyukGetir(u"BENCH"_s);
        }
        table(many.rpcPort(), one.rpcPort(), login);
        return 0;
    }
    QTemporaryDir dir;
    bench::ServerProcess many;
    bench::ServerProcess one;
    if (!startServer(many, dir.filePath(u"pooled.sqlite"_s), 0)
        || !startServer(one, dir.filePath(u"single.sqlite"_s), 1)) {
        std::fprintf(stderr, "the sample server did not start\n");
        return 1;
    }
    // The login record as the client holds it, from the server itself.
    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(many.port()));
    c.open();
    const TSonucBilgisi login = *TServerMethods1Client(c).BuyukGetir(u"BENCH"_s);
    c.close();
    table(many.port(), one.port(), login);
    return 0;
}
