// Mixed calls per second and their median latency at 1, 8, 50 and 200 clients, each client on its
// own connection and thread, against the sample server with its full pool of workers and, beside
// it, with one worker (one core's figure). The goal is growth close to linear up to the cores.

#include "sampleserver.h"

#include "platform/rpcconnection.h"
#include "server/proxim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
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

Figures run(SampleServer &server, const TSonucBilgisi &login, int clients)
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
                c.setPort(QString::number(server.rpcPort()));
                c.setReadTimeout(std::chrono::seconds(60));
                c.open();
                TServerMethods1Client p(c);
                const QString words[]
                    = { u"FREN"_s, u"YAG FILTRESI"_s, u"AMORTISOR"_s, u"BOSCH"_s };
                QElapsedTimer t;
                for (int i = 0; !stop; ++i) {
                    t.restart();
                    switch (i % 6) {
                    case 0:
                        p.BuyukGetir(login.BILGISAYARID());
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
            } catch (...) {
                ++errors;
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SampleServerOptions pooled;
    pooled.portal = false;
    // --db PATH: a database file (WAL), as the server runs, instead of memory; the one-worker
    // server gets a copy of its own.
    const qsizetype db = app.arguments().indexOf(u"--db"_s);
    if (db > 0 && db + 1 < app.arguments().size())
        pooled.databasePath = app.arguments().at(db + 1);
    SampleServerOptions single = pooled;
    if (db > 0)
        single.databasePath = pooled.databasePath + u"-1"_s;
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
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("%8s  %14s %10s  %14s %10s  %7s\n", "clients", "calls/s", "median", "1 worker",
        "median", "ratio");
    for (int clients : { 1, 8, 50, 200 }) {
        const Figures a = run(many, login, clients);
        const Figures b = run(one, login, clients);
        std::printf("%8d  %14.0f %8.1fms  %14.0f %8.1fms  %7.2f%s\n", clients, a.callsPerSecond,
            a.medianMs, b.callsPerSecond, b.medianMs, a.callsPerSecond / b.callsPerSecond,
            a.errors + b.errors ? "  (errors)" : "");
    }
    return 0;
}
