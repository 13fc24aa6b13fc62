// The attacks of the security review against the sample server in its own process, with its
// default limits, each bounded in connections and time and all on loopback: the attacker comes
// from 127.0.0.2, a normal caller from 127.0.0.1. During each attack the normal caller makes a
// trivial call every 100 ms (target: answered within 1 s, connecting included) while the
// server's resident size is sampled; after the attack it is read again once the connections are
// gone. Both are set against the server's idle size plus its memory budget (256 MiB).

#include "../../tests/support/loopbacksocket.h"
#include "../support/rawsocket.h"
#include "../support/serverlogin.h"
#include "../support/serverprocess.h"

#include "platform/rpcconnection.h"
#include "platform/rpchello.h"
#include "server/proxim.h"
#include "server/recordjson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr double kBudgetMiB = 256.0;
constexpr double kNormalCallTargetMs = 1000.0;
constexpr auto kAttackTime = 6s;
constexpr auto kSettleTime = 3s;

// A plain socket from 127.0.0.2 with a small receive buffer, so that what it leaves unread stays
// with the server.
class Attacker {
public:
    explicit Attacker(quint16 port)
        : m_fd(loopbackSocketFrom("127.0.0.2", port, 4096))
    {
        const timeval bounded { 5, 0 };
        if (m_fd >= 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &bounded, sizeof bounded);
    }
    ~Attacker()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Attacker(const Attacker &) = delete;
    Attacker &operator=(const Attacker &) = delete;

    // What the server closed (above the per-address cap) only fails here; a send the server
    // does not take gives up after five seconds.
    void send(const QByteArray &bytes)
    {
        if (m_fd >= 0)
            bench::sendAll(m_fd, bytes.constData(), bytes.size());
    }
    // One whole frame's payload size, or -1 when none arrives within `timeout`.
    qint64 readFrame(std::chrono::milliseconds timeout)
    {
        timeval tv { static_cast<time_t>(timeout.count() / 1000),
            static_cast<suseconds_t>(timeout.count() % 1000 * 1000) };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char header[4];
        if (!bench::recvAll(m_fd, header, 4))
            return -1;
        const quint32 size = qFromBigEndian<quint32>(header);
        std::vector<char> payload(size);
        return bench::recvAll(m_fd, payload.data(), size) ? qint64(size) : -1;
    }

private:
    int m_fd = -1;
};

using Attackers = std::vector<std::unique_ptr<Attacker>>;

Attackers connectMany(quint16 port, int count)
{
    Attackers all;
    for (int i = 0; i < count; ++i)
        all.push_back(std::make_unique<Attacker>(port));
    return all;
}

QByteArray searchRequest(const QString &aranan, const QByteArray &record)
{
    rpc::Request request;
    request.id = 1;
    request.command = u"TServerMethods1.StokAraGetir"_s;
    request.params = { RpcValue::text(aranan), RpcValue::record(record) };
    return rpc::frame(rpc::encodeHello(record)) + rpc::frame(rpc::encodeRequest(request));
}

struct Memory {
    double rssMiB = 0;
    double peakMiB = 0; // VmHWM: the peak since the last reset
    // The process's own memory: RSS less the database file's pages, which every worker's
    // SQLite connection maps again and the system can drop at will.
    double anonMiB = 0;
};

Memory memoryOf(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    Memory m;
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto kib = [&] {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024;
        };
        if (line.startsWith("VmRSS:"))
            m.rssMiB = kib();
        else if (line.startsWith("VmHWM:"))
            m.peakMiB = kib();
        else if (line.startsWith("RssAnon:"))
            m.anonMiB = kib();
    }
    return m;
}

// Starts VmHWM again from the present size, so that each attack reads its own peak.
void resetPeak(qint64 pid)
{
    QFile clear(u"/proc/%1/clear_refs"_s.arg(pid));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A fresh connection from 127.0.0.1 and one trivial call; milliseconds, or -1 when it fails.
double normalCall(quint16 port)
{
    QElapsedTimer t;
    t.start();
    try {
        RpcConnection c;
        c.setHost(u"127.0.0.1"_s);
        c.setPort(QString::number(port));
        c.setConnectTimeout(10s);
        c.setReadTimeout(10s);
        c.open();
        TServerMethods1Client(c).KayanYaziGetir();
    } catch (const std::exception &e) {
        std::printf("    normal call failed: %s\n", e.what());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

struct Outcome {
    double worstMs = 0;
    int calls = 0;
    int failed = 0;
    double peakMiB = 0;
    double afterMiB = 0;
    double anonAfterMiB = 0;
};

// Runs `attack` (which returns when it is over and its connections are closed) on a thread of
// its own while the normal caller calls and the server's size is sampled.
Outcome measure(const bench::ServerProcess &server, const std::function<void()> &attack)
{
    const qint64 pid = server.pid();
    resetPeak(server.pid());
    std::atomic<bool> done { false };
    std::thread attacker([&] {
        attack();
        done = true;
    });
    Outcome o;
    while (!done) {
        const double ms = normalCall(server.port());
        ++o.calls;
        if (ms < 0)
            ++o.failed;
        o.worstMs = std::max(o.worstMs, ms);
        o.peakMiB = std::max(o.peakMiB, memoryOf(pid).rssMiB);
        std::this_thread::sleep_for(100ms);
    }
    attacker.join();
    o.peakMiB = std::max(o.peakMiB, memoryOf(pid).peakMiB);
    std::this_thread::sleep_for(kSettleTime);
    // A call after the attack, as the next user's; then the size the server keeps.
    normalCall(server.port());
    const Memory after = memoryOf(pid);
    o.afterMiB = after.rssMiB;
    o.anonAfterMiB = after.anonMiB;
    return o;
}

void report(const char *name, const Outcome &o, const Memory &idle)
{
    const double reference = idle.rssMiB + kBudgetMiB;
    std::printf("%-34s %7.1f ms %5s  %3d/%-3d %7.1f MiB %5.2f %7.1f MiB %7.1f MiB %5.2f\n", name,
        o.worstMs, o.worstMs <= kNormalCallTargetMs && o.failed == 0 ? "ok" : "MISS",
        o.calls - o.failed, o.calls, o.peakMiB, o.peakMiB / reference, o.afterMiB, o.anonAfterMiB,
        o.anonAfterMiB / idle.anonMiB);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bench::ServerProcess server;
    if (!server.start(
            QString::fromUtf8(TOVRANE_SAMPLE_SERVER_EXE), dir.filePath(u"attack.sqlite"_s))) {
        std::fprintf(stderr, "the sample server did not start\n");
        return 1;
    }
    const quint16 port = server.port();
    const QByteArray record
        = QByteArray::fromStdString(recordjson::toJsonText(bench::benchLogin(port)));
    // One search from the normal caller first, so the idle size includes what any served search
    // leaves (the database's pages, the index).
    {
        RpcConnection c;
        c.setHost(u"127.0.0.1"_s);
        c.setPort(QString::number(port));
        c.setHello(record);
        c.open();
        TServerMethods1Client p(c);
        const TSonucBilgisi login = *p.BuyukGetir(u"BENCH"_s);
        std::printf("stock list: %d rows\n", int(p.StokAraGetir(QString(), login).rowCount()));
    }
    std::this_thread::sleep_for(kSettleTime);
    normalCall(port);
    const Memory idle = memoryOf(server.pid());
    std::printf("server idle: RSS %.1f MiB, own (RssAnon) %.1f MiB; reference idle RSS + budget "
                "%.1f MiB; attacks from 127.0.0.2, %lld s each\n",
        idle.rssMiB, idle.anonMiB, idle.rssMiB + kBudgetMiB,
        static_cast<long long>(kAttackTime.count()));
    std::printf("%-34s %10s %5s  %7s %11s %5s %11s %11s %5s\n", "attack", "worst call", "<1s",
        "calls", "peak RSS", "/ref", "RSS after", "own after", "/idle");

    const auto deadline = [] { return std::chrono::steady_clock::now() + kAttackTime; };

    // (a) Connections that announce a request of the largest size and trickle a byte now and
    // then; 200 of them, above the per-address cap.
    report("(a) 200 trickling 1 MiB requests",
        measure(server,
            [&] {
                QByteArray announce(4, Qt::Uninitialized);
                qToBigEndian(quint32(1024 * 1024 - 4), announce.data());
                Attackers all = connectMany(port, 200);
                for (auto &a : all)
                    a->send(announce + "xxxxx");
                for (const auto end = deadline(); std::chrono::steady_clock::now() < end;) {
                    std::this_thread::sleep_for(250ms);
                    for (auto &a : all)
                        a->send("y");
                }
            }),
        idle);

    // (b) Connections that each ask for the whole stock list and never read it.
    const QByteArray wholeList = searchRequest(QString(), record);
    report("(b) 120 unread 6.5 MB stock lists",
        measure(server,
            [&] {
                Attackers all = connectMany(port, 120);
                for (auto &a : all)
                    a->send(wholeList);
                std::this_thread::sleep_until(deadline());
            }),
        idle);

    // (c) Sixteen searches for a text of 1 MB each, their answers read.
    const QByteArray longText = searchRequest(QString(1000 * 1000, u'A'), record);
    report("(c) 16 searches of 1 MB texts",
        measure(server,
            [&] {
                Attackers all = connectMany(port, 16);
                for (auto &a : all)
                    a->send(longText);
                const auto end = deadline();
                for (auto &a : all) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now());
                    if (left.count() <= 0)
                        break;
                    a->readFrame(left); // the hello's answer
                    a->readFrame(left);
                }
                std::this_thread::sleep_until(end);
            }),
        idle);
    return 0;
}
