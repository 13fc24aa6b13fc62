// Mixed calls per second and their median latency at 1, 4, 8, 50 and 200 clients, each client on
// its own connection and thread, against the sample server with its full pool of workers and,
// beside it, with one worker (one core's figure). The goal is growth close to linear up to the
// cores. The server runs as its own process on a database file, as it is deployed, so that the
// clients' decoding is not counted as the server's; `--in-process` runs it here on memory instead.
// `--pinned` keeps the servers on cores 0-3 and the clients on 4-7, so that they do not take each
// other's cores: targets 4 clients at least 3.5 times 1 client, no drop from 50 to 200, and the
// server's CPU time per call within 15 % across the rows. Beside the first target, the same mix
// called straight into the dispatcher on 1 and 4 threads on the server's cores, with no transport
// at all: how far this machine and the database themselves scale.

#include "../support/serverlogin.h"
#include "../support/serverprocess.h"
#include "sampleserver.h"

#include "platform/rpcconnection.h"
#include "server/proxim.h"
#include "server/recordjson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSeconds = 2;

struct Figures {
    double callsPerSecond = 0;
    double medianMs = 0;
    int errors = 0;
    double cpuMsPerCall = 0; // the server process's user and system time; 0 when in-process
};

// Runs the current thread, and the threads it starts, on `cores` alone.
void pinTo(std::initializer_list<int> cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : cores)
        CPU_SET(core, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0)
        std::fprintf(stderr, "cannot pin the clients\n");
}

// One call of the load's mix: call `i` of client `n`, the same over the wire and straight into
// the dispatcher.
struct MixCall {
    QString method;
    RpcKind result;
    QList<RpcValue> params;
};

MixCall mixCall(int i, int n, const RpcValue &record, const RpcValue &account)
{
    static const QString words[] = { u"FREN"_s, u"YAG FILTRESI"_s, u"AMORTISOR"_s, u"BOSCH"_s };
    switch (i % 6) {
    case 0:
        // Not BuyukGetir: the server holds an address to a few of those, as guesses at a
        // machine.
        return { u"TeslimVer"_s, RpcKind::Table, {} };
    case 1:
        return { u"StokAraGetir"_s, RpcKind::DataPacket,
            { RpcValue::text(words[(i / 6 + n) % 4]), record } };
    case 2:
        return { u"SepetVer2"_s, RpcKind::DataPacket, { account } };
    case 3:
        return { u"OncekiSiparisler"_s, RpcKind::Table, { account } };
    case 4:
        return { u"KayanYaziGetir"_s, RpcKind::Text, {} };
    default:
        return { u"CariEkstreVer"_s, RpcKind::Table, { account } };
    }
}

Figures run(quint16 port, qint64 pid, const TSonucBilgisi &login, int clients)
{
    const double cpuBefore = bench::ServerProcess::cpuMs(pid);
    const QByteArray json = QByteArray::fromStdString(recordjson::toJsonText(login));
    const RpcValue record = RpcValue::record(json);
    const RpcValue account = RpcValue::integer(login.CARINO());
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
                c.setHello(json);
                c.open();
                QElapsedTimer t;
                for (int i = 0; !stop; ++i) {
                    t.restart();
                    const MixCall m = mixCall(i, n, record, account);
                    c.call(rpc::kCommandPrefix + m.method, m.params, m.result);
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
    if (!latencies.empty())
        f.cpuMsPerCall = (bench::ServerProcess::cpuMs(pid) - cpuBefore) / double(latencies.size());
    return f;
}

// Calls per second of the load's mix straight into a dispatcher on `threads` threads, each kept on
// `cores` when given.
double direct(RpcDispatcher &dispatcher, const TSonucBilgisi &login, int threads,
    const std::vector<int> &cores)
{
    const QByteArray json = QByteArray::fromStdString(recordjson::toJsonText(login));
    const RpcValue record = RpcValue::record(json);
    const RpcValue account = RpcValue::integer(login.CARINO());
    // As the server process sees a call: from 127.0.0.1, on a connection that presented its login.
    const auto call = [&json](MixCall m) {
        RpcCall c;
        c.method = std::move(m.method);
        c.command = rpc::kCommandPrefix + c.method;
        c.params = std::move(m.params);
        c.peer = QHostAddress::LocalHost;
        c.hello = json;
        return c;
    };
    std::atomic<bool> stop { false };
    std::atomic<qint64> calls { 0 };
    std::vector<std::thread> running;
    QElapsedTimer wall;
    wall.start();
    for (int n = 0; n < threads; ++n) {
        running.emplace_back([&, n] {
            if (!cores.empty()) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int core : cores)
                    CPU_SET(core, &set);
                ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
            }
            qint64 mine = 0;
            try {
                for (int i = 0; !stop; ++i, ++mine)
                    dispatcher.dispatch(call(mixCall(i, n, record, account)));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
            calls += mine;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    stop = true;
    for (auto &t : running)
        t.join();
    return double(calls.load()) / (wall.nsecsElapsed() / 1e9);
}

// The reference beside "4 clients / 1 client": the dispatcher alone on a database file like the
// server's, 4 threads against 1. 0 when it cannot start.
double directScaling(const QString &db, bool pinned)
{
    SampleServerOptions options;
    options.portal = false;
    options.databasePath = db;
    SampleServer server(options);
    if (!server.start())
        return 0;
    server.service().registerMachine(u"BENCH"_s, u"BAYI"_s);
    const TSonucBilgisi login = *server.service().BuyukGetir(u"BENCH"_s);
    const std::vector<int> cores = pinned ? std::vector<int> { 0, 1, 2, 3 } : std::vector<int> {};
    direct(server.dispatcher(), login, 1, cores); // warms the connections' caches
    const double one = direct(server.dispatcher(), login, 1, cores);
    const double four = direct(server.dispatcher(), login, 4, cores);
    std::printf("dispatcher alone, no transport: 1 thread %.0f calls/s, 4 threads %.0f calls/s\n",
        one, four);
    return one > 0 ? four / one : 0;
}

// The sample server in its own process, with `workers` workers (0: its default).
bool startServer(bench::ServerProcess &server, const QString &db, int workers, bool pinned)
{
    // Every client comes from 127.0.0.1 here.
    QStringList more { u"--connections-per-address"_s, u"1000"_s };
    if (workers > 0)
        more << u"--workers"_s << QString::number(workers);
    QStringList launcher;
    if (pinned)
        launcher = QStringList { u"taskset"_s, u"-c"_s, u"0-3"_s };
    return server.start(QString::fromUtf8(TOVRANE_SAMPLE_SERVER_EXE), db, more, launcher);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool pinned = std::any_of(
        argv + 1, argv + argc, [](const char *a) { return std::string_view(a) == "--pinned"; });
    // Before any thread starts, so that all the clients' threads stay there too.
    if (pinned)
        pinTo({ 4, 5, 6, 7 });
    QCoreApplication app(argc, argv);
    std::printf("cores: %u%s\n", std::thread::hardware_concurrency(),
        pinned ? " (servers on 0-3, clients on 4-7)" : "");
    std::printf("%8s  %14s %10s %10s  %14s %10s  %7s\n", "clients", "calls/s", "median", "CPU/call",
        "1 worker", "median", "ratio");
    struct Server {
        quint16 port;
        qint64 pid;
    };
    const auto table = [](Server many, Server one, const TSonucBilgisi &login, double reference) {
        std::map<int, Figures> pooled;
        for (int clients : { 1, 4, 8, 50, 200 }) {
            const Figures a = run(many.port, many.pid, login, clients);
            const Figures b = run(one.port, one.pid, login, clients);
            pooled[clients] = a;
            std::printf("%8d  %14.0f %8.1fms %8.3fms  %14.0f %8.1fms  %7.2f%s\n", clients,
                a.callsPerSecond, a.medianMs, a.cpuMsPerCall, b.callsPerSecond, b.medianMs,
                a.callsPerSecond / b.callsPerSecond, a.errors + b.errors ? "  (errors)" : "");
        }
        const double four = pooled[4].callsPerSecond / pooled[1].callsPerSecond;
        const double many200 = pooled[200].callsPerSecond / pooled[50].callsPerSecond;
        std::printf(
            "4 clients / 1 client: %.2fx (target >= 3.5x) %s", four, four >= 3.5 ? "ok" : "MISS");
        if (reference > 0)
            std::printf("; the dispatcher alone %.2fx, the transport keeps %.0f %% of it",
                reference, 100.0 * four / reference);
        std::printf("\n");
        std::printf("200 clients / 50 clients: %.2fx (target >= 1.0x, no drop) %s\n", many200,
            many200 >= 1.0 ? "ok" : "MISS");
        if (many.pid > 0) {
            const auto [low, high] = std::minmax_element(
                pooled.begin(), pooled.end(), [](const auto &x, const auto &y) {
                    return x.second.cpuMsPerCall < y.second.cpuMsPerCall;
                });
            const double spread = high->second.cpuMsPerCall / low->second.cpuMsPerCall - 1;
            std::printf(
                "server CPU per call: %.3f to %.3f ms, spread %.0f %% (target <= 15 %%) %s\n",
                low->second.cpuMsPerCall, high->second.cpuMsPerCall, spread * 100,
                spread <= 0.15 ? "ok" : "MISS");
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
        table({ many.rpcPort(), 0 }, { one.rpcPort(), 0 }, login, 0);
        return 0;
    }
    QTemporaryDir dir;
    bench::ServerProcess many;
    bench::ServerProcess one;
    if (!startServer(many, dir.filePath(u"pooled.sqlite"_s), 0, pinned)
        || !startServer(one, dir.filePath(u"single.sqlite"_s), 1, pinned)) {
        std::fprintf(stderr, "the sample server did not start\n");
        return 1;
    }
    const TSonucBilgisi login = bench::benchLogin(many.port());
    const double reference = directScaling(dir.filePath(u"direct.sqlite"_s), pinned);
    table({ many.port(), many.pid() }, { one.port(), one.pid() }, login, reference);
    return 0;
}
