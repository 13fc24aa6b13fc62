// Mixed calls per second and their median latency at 1, 4, 8, 50 and 200 clients, each client on
// its own connection and thread, against the sample server with its full pool of workers and,
// beside it, with one worker (one core's figure). The goal is growth close to linear up to the
// cores. The server runs as its own process on a database file, as it is deployed, so that the
// clients' work is not counted as the server's; `--in-process` runs it here on memory instead.
// `--pinned` keeps the servers on cores 0-3 and the clients on 4-7, so that they do not take each
// other's cores: targets 4 clients at least 3.5 times 1 client, no drop from 50 to 200, and the
// server's CPU time per call within 15 % across the rows. Beside the first target, the same mix
// called straight into the dispatcher on 1 and 4 threads on the server's cores, with no transport
// at all: how far this machine and the database themselves scale. Beside the server's CPU time
// per call stands the clients' own: sending the requests and reading the replies.
//
// This machine's speed drifts by a fifth from one second to the next, so every figure is a median
// of fresh rounds: each round runs every row once, back to back, a row's figure is the median of
// its rounds. The targets compare rows run back to back in one round: each is the median of the
// rounds' own ratios, printed with their spread; the 200 clients run between two rows of 50 and
// are compared with their mean. A row's clock starts once all its clients are connected and
// greeted, and the servers are warmed up first, as after their first users.

#include "../support/rawsocket.h"
#include "../support/rounds.h"
#include "../support/serverlogin.h"
#include "../support/serverprocess.h"
#include "sampleserver.h"

#include "platform/rpccodec.h"
#include "platform/rpchello.h"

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
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRounds = 9;
// A drop from 50 to 200 clients: the 200 slower in this many rounds at least (see table()).
constexpr int kDropRounds = 8;
static_assert(kRounds == 9, "the chance that equal loads give kDropRounds of kRounds is 2 %");
// The one-worker server, a reference beside the targets, runs in every third round only.
constexpr int kSingleEvery = 3;
constexpr auto kWindow = std::chrono::milliseconds(1000);
constexpr int kRows[] = { 1, 4, 8, 50, 200 };
// In a round's order: the 50-client row run a second time, next to the 200 (see table()).
constexpr int kFiftyAgain = -50;

struct Figures {
    double callsPerSecond = 0;
    double medianMs = 0;
    int errors = 0;
    double cpuMsPerCall = 0; // the server process's CPU time; 0 when in-process
    double clientCpuMsPerCall = 0; // this process's: the clients', on cores of their own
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

constexpr int kMixSize = 6;

// The first byte of every reply that is no failure: a CBOR map of three entries.
constexpr quint8 kReplyHead = 0xA3;

MixCall mixCall(int i, int n, const RpcValue &record, const RpcValue &account)
{
    static const QString words[] = { u"FREN"_s, u"YAG FILTRESI"_s, u"AMORTISOR"_s, u"BOSCH"_s };
    switch (i % kMixSize) {
    case 0:
        // Not BuyukGetir: the server holds an address to a few of those, as guesses at a
        // machine.
        return { u"TeslimVer"_s, RpcKind::Table, {} };
    case 1:
        return { u"StokAraGetir"_s, RpcKind::DataPacket,
            { RpcValue::text(words[(i / kMixSize + n) % 4]), record } };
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

// A client of the load: a plain socket that sends the requests the client library sends and
// reads every reply whole. Each reply is seen to be no failure by its first byte alone, the same
// small work for every call at every row. Decoding is the client's work (timed by the decode
// benchmark): here it would leave the server idle between the calls, and decoding only some
// replies (each client's first ones) would give the rows with more clients more of the clients'
// work per call, on cores and caches the server shares.
class LoadClient {
public:
    explicit LoadClient(quint16 port)
        : m_fd(bench::connectLoopback(port))
    {
        if (m_fd < 0)
            throw std::runtime_error("cannot connect");
    }
    ~LoadClient() { ::close(m_fd); }
    LoadClient(const LoadClient &) = delete;
    LoadClient &operator=(const LoadClient &) = delete;

    // The server process takes calls only from a connection that presents its login.
    void greet(const QByteArray &record)
    {
        exchange(rpc::frame(rpc::encodeHello(record)));
        rpc::checkHelloAnswer(m_reply);
    }
    void call(int id, const MixCall &m)
    {
        exchange(rpc::frame(
            rpc::encodeRequest({ quint64(id), rpc::kCommandPrefix + m.method, m.params })));
        // A reply is a map of three entries, a failure one of two (its id and its text): only a
        // failure is decoded, for its text.
        if (m_reply.isEmpty() || quint8(m_reply.front()) != kReplyHead) {
            const rpc::Reply reply = rpc::decodeReply(m_reply);
            throw std::runtime_error(m.method.toStdString() + ": "
                + reply.error.value_or(u"not a reply"_s).toStdString());
        }
    }

private:
    void exchange(const QByteArray &framed)
    {
        if (!bench::sendAll(m_fd, framed.constData(), framed.size())
            || !bench::recvPayload(m_fd, bench::recvFrameLength(m_fd), m_reply))
            throw std::runtime_error("the server closed the connection");
    }

    int m_fd;
    QByteArray m_reply;
};

Figures run(quint16 port, qint64 pid, const TSonucBilgisi &login, int clients)
{
    const QByteArray json = QByteArray::fromStdString(recordjson::toJsonText(login));
    const RpcValue record = RpcValue::record(json);
    const RpcValue account = RpcValue::integer(login.CARINO());
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::atomic<bool> stop { false };
    std::atomic<int> errors { 0 };
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    for (int n = 0; n < clients; ++n) {
        threads.emplace_back([&, n] {
            std::vector<double> mine;
            bool counted = false;
            try {
                LoadClient c(port);
                c.greet(json);
                ++ready;
                counted = true;
                go.wait(false);
                QElapsedTimer t;
                // Each client starts at another place in the mix: with 200 clients a window holds
                // a dozen calls each, and if all started with the same ones, the mix of the
                // window would not be the mix of the rows with fewer clients.
                for (int i = n; !stop; ++i) {
                    t.restart();
                    c.call(i, mixCall(i, n, record, account));
                    // A call that ends after the window is not the window's.
                    if (!stop)
                        mine.push_back(t.nsecsElapsed() / 1e6);
                }
            } catch (const std::exception &e) {
                if (errors++ == 0)
                    std::fprintf(stderr, "%s\n", e.what());
                if (!counted)
                    ++ready;
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double cpuBefore = bench::ServerProcess::cpuMs(pid);
    const double clientBefore = bench::ServerProcess::cpuMs(::getpid());
    QElapsedTimer wall;
    wall.start();
    go = true;
    go.notify_all();
    std::this_thread::sleep_for(kWindow);
    stop = true;
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpuAfter = bench::ServerProcess::cpuMs(pid);
    const double clientAfter = bench::ServerProcess::cpuMs(::getpid());
    for (auto &t : threads)
        t.join();
    std::sort(latencies.begin(), latencies.end());
    Figures f;
    f.callsPerSecond = latencies.size() / seconds;
    f.medianMs = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    f.errors = errors;
    if (!latencies.empty()) {
        f.cpuMsPerCall = (cpuAfter - cpuBefore) / double(latencies.size());
        // In-process the server's threads are this process's too.
        if (pid > 0)
            f.clientCpuMsPerCall = (clientAfter - clientBefore) / double(latencies.size());
    }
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
    std::this_thread::sleep_for(kWindow);
    stop = true;
    for (auto &t : running)
        t.join();
    return double(calls.load()) / (wall.nsecsElapsed() / 1e9);
}

// The reference beside "4 clients / 1 client": the dispatcher alone on a database file like the
// server's, 4 threads against 1, the median of the rounds' ratios. 0 when it cannot start.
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
    direct(server.dispatcher(), login, 4, cores); // warms the connections' caches
    bench::Rounds one, four, ratio;
    for (int round = 0; round < kRounds; ++round) {
        one.add(direct(server.dispatcher(), login, 1, cores));
        four.add(direct(server.dispatcher(), login, 4, cores));
        ratio.add(four.last() / one.last());
    }
    std::printf("dispatcher alone, no transport: 1 thread %.0f calls/s, 4 threads %.0f calls/s, "
                "%.2fx (spread %.2f-%.2fx)\n",
        one.median(), four.median(), ratio.median(), ratio.best(), ratio.worst());
    return ratio.median();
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
    std::printf("%8s  %14s %10s %10s %10s  %14s %10s  %7s\n", "clients", "calls/s", "median",
        "CPU/call", "clients'", "1 worker", "median", "ratio");
    struct Server {
        quint16 port;
        qint64 pid;
    };
    const auto table = [](Server many, Server one, const TSonucBilgisi &login, double reference) {
        // Warm-up, as after the servers' first users: a fresh server's first second is slower.
        run(many.port, many.pid, login, 8);
        run(one.port, one.pid, login, 8);
        struct Row {
            bench::Rounds calls, median, cpu, clientCpu, single, singleMedian;
            int errors = 0;
        };
        std::map<int, Row> rows;
        bench::Rounds four, many200;
        // The 50-client row run again right after the 200 (before it in the rounds run the other
        // way): the same load twice shows what this machine's noise alone makes of a ratio.
        bench::Rounds again;
        int slower200 = 0;
        for (int round = 0; round < kRounds; ++round) {
            // This machine slows down and speeds up over seconds (its neighbours' load), and a row
            // run right after a busy one may find it slower: every other round runs the rows the
            // other way round, and the targets compare the rows of one round with each other. The
            // one-worker server's rows come after the pooled server's, which stay back to back.
            std::vector<int> order(std::begin(kRows), std::end(kRows));
            order.push_back(kFiftyAgain);
            if (round % 2)
                std::reverse(order.begin(), order.end());
            double repeated50 = 0;
            for (int clients : order) {
                const bool again50 = clients == kFiftyAgain;
                const Figures a = run(many.port, many.pid, login, again50 ? 50 : clients);
                Row &row = rows[again50 ? 50 : clients];
                row.errors += a.errors;
                if (again50) {
                    repeated50 = a.callsPerSecond;
                    continue;
                }
                row.calls.add(a.callsPerSecond);
                row.median.add(a.medianMs);
                row.cpu.add(a.cpuMsPerCall);
                row.clientCpu.add(a.clientCpuMsPerCall);
            }
            if (round % kSingleEvery == 0) {
                for (int clients : kRows) {
                    const Figures b = run(one.port, one.pid, login, clients);
                    Row &row = rows[clients];
                    row.single.add(b.callsPerSecond);
                    row.singleMedian.add(b.medianMs);
                    row.errors += b.errors;
                }
            }
            four.add(rows[4].calls.last() / rows[1].calls.last());
            // Against both 50-client rows around it, so that a drift of the machine's speed over
            // the three seconds cancels.
            const double fifty = (rows[50].calls.last() + repeated50) / 2;
            many200.add(rows[200].calls.last() / fifty);
            slower200 += rows[200].calls.last() < fifty ? 1 : 0;
            again.add(repeated50 / rows[50].calls.last());
        }
        for (auto &[clients, row] : rows) {
            std::printf("%8d  %14.0f %8.1fms %8.3fms %8.3fms  %14.0f %8.1fms  %7.2f%s\n", clients,
                row.calls.median(), row.median.median(), row.cpu.median(), row.clientCpu.median(),
                row.single.median(), row.singleMedian.median(),
                row.calls.median() / row.single.median(), row.errors ? "  (errors)" : "");
        }
        std::printf("medians of %d rounds of %lld ms a row (one worker: %d); calls/s of the pooled "
                    "server spread %.0f-%.0f at 1 client, %.0f-%.0f at 200\n",
            kRounds, static_cast<long long>(kWindow.count()), rows[1].single.count(),
            rows[1].calls.best(), rows[1].calls.worst(), rows[200].calls.best(),
            rows[200].calls.worst());
        const double fourToOne = four.median();
        std::printf("4 clients / 1 client: %.2fx (median of the rounds' ratios, %.2f-%.2fx; target "
                    ">= 3.5x) %s",
            fourToOne, four.best(), four.worst(), fourToOne >= 3.5 ? "ok" : "MISS");
        if (reference > 0)
            std::printf("; the dispatcher alone %.2fx, the transport keeps %.0f %% of it",
                reference, 100.0 * fourToOne / reference);
        std::printf("\n");
        // A server whose calls per second stay flat from 50 to 200 clients gives a ratio of 1.00
        // whose median over the rounds falls either side of it by chance, as the same load run
        // twice shows. A drop is judged as any change between two loads is on a noisy machine:
        // the 200 clients slower than the 50 in 8 or 9 rounds of 9, which equal loads give by
        // chance once in 50 runs.
        const bool drop = slower200 >= kDropRounds;
        std::printf("200 clients / 50 clients: %.2fx (median of the rounds' ratios, %.2f-%.2fx); "
                    "slower in %d of %d rounds; 50 clients again / 50 clients: %.2fx (%.2f-%.2fx); "
                    "target: no drop, slower in fewer than %d rounds %s\n",
            many200.median(), many200.best(), many200.worst(), slower200, kRounds, again.median(),
            again.best(), again.worst(), kDropRounds, drop ? "MISS" : "ok");
        if (many.pid > 0) {
            const auto [low, high]
                = std::minmax_element(rows.begin(), rows.end(), [](const auto &x, const auto &y) {
                      return x.second.cpu.median() < y.second.cpu.median();
                  });
            const double spread = high->second.cpu.median() / low->second.cpu.median() - 1;
            std::printf(
                "server CPU per call: %.3f to %.3f ms, spread %.0f %% (target <= 15 %%) %s\n",
                low->second.cpu.median(), high->second.cpu.median(), spread * 100,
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
