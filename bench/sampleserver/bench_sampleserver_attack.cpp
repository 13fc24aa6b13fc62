// The attacks of the security review against the sample server in its own process, with its
// default limits, each bounded in connections and time and all on loopback: the attacker comes
// from 127.0.0.2, a normal caller from 127.0.0.1. During each attack the normal caller makes a
// trivial call every 100 ms (target: answered within 1 s, connecting included) while the
// server's resident size is sampled; after the attack it is read again once the connections are
// gone. Both are set against the server's idle size plus its memory budget (256 MiB).
//
// Then attacks from several addresses, each within its own address's limits, that together
// could fill the server's (see severalAddresses): the normal caller's median and worst latency,
// and the server's own memory at its peak.
//
// Then what anyone can reach before the login, attacked from many addresses at once (see
// attacksBeforeTheLogin): the portal's connections, with a visitor's page as the normal call; the
// registration form, with a logged-in customer's request; and guesses of machine identifiers, with
// the registered machine's login.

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

// A fresh connection from 127.0.0.1, presenting `hello` when there is one, and `call` on it:
// milliseconds, or -1 when `call` failed (its error printed as that of `what`) or found its
// answer wrong.
double timedCall(quint16 port, const char *what,
    const std::function<bool(TServerMethods1Client &)> &call,
    const std::optional<QByteArray> &hello = std::nullopt)
{
    QElapsedTimer t;
    t.start();
    try {
        RpcConnection c;
        c.setHost(u"127.0.0.1"_s);
        c.setPort(QString::number(port));
        c.setConnectTimeout(10s);
        c.setReadTimeout(10s);
        c.setHello(hello);
        c.open();
        TServerMethods1Client proxy(c);
        if (!call(proxy))
            return -1;
    } catch (const std::exception &e) {
        std::printf("    %s failed: %s\n", what, e.what());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// A fresh connection from 127.0.0.1 and one trivial call.
double normalCall(quint16 port)
{
    return timedCall(port, "normal call", [](TServerMethods1Client &proxy) {
        proxy.KayanYaziGetir();
        return true;
    });
}

struct Outcome {
    double worstMs = 0;
    double medianMs = 0; // of the calls that succeeded
    int calls = 0;
    int failed = 0;
    double peakMiB = 0;
    double anonPeakMiB = 0; // the process's own memory (RssAnon) at its highest sample
    double afterMiB = 0;
    double anonAfterMiB = 0;
};

// Runs `attack` (which returns when it is over and its connections are closed) on a thread of
// its own while the normal caller calls every `every` and the server's size is sampled. The
// normal call is `normal` (milliseconds, or -1 when it failed), by default a trivial call.
Outcome measure(const bench::ServerProcess &server, const std::function<void()> &attack,
    const std::function<double()> &normal = {}, std::chrono::milliseconds every = 100ms)
{
    const auto call = [&] { return normal ? normal() : normalCall(server.port()); };
    const qint64 pid = server.pid();
    resetPeak(server.pid());
    std::atomic<bool> done { false };
    std::thread attacker([&] {
        attack();
        done = true;
    });
    Outcome o;
    // Sampled on a thread of its own: a normal call that waits must not hide the peak.
    std::thread sampler([&] {
        while (!done) {
            const Memory m = memoryOf(pid);
            o.peakMiB = std::max(o.peakMiB, m.rssMiB);
            o.anonPeakMiB = std::max(o.anonPeakMiB, m.anonMiB);
            std::this_thread::sleep_for(20ms);
        }
    });
    std::vector<double> answered;
    while (!done) {
        const double ms = call();
        ++o.calls;
        if (ms < 0)
            ++o.failed;
        else
            answered.push_back(ms);
        o.worstMs = std::max(o.worstMs, ms);
        std::this_thread::sleep_for(every);
    }
    attacker.join();
    sampler.join();
    if (!answered.empty()) {
        std::nth_element(answered.begin(), answered.begin() + answered.size() / 2, answered.end());
        o.medianMs = answered[answered.size() / 2];
    }
    o.peakMiB = std::max(o.peakMiB, memoryOf(pid).peakMiB);
    std::this_thread::sleep_for(kSettleTime);
    // A call after the attack, as the next user's; then the size the server keeps.
    call();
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

// ---------------------------------------------------------------------------------------------
// Before the login, from many addresses at once: the portal's connections, the registration form
// and guesses of machine identifiers. The attackers come from 127.0.0.2 on (Linux routes all of
// 127/8 to the loopback), the normal caller from 127.0.0.1.

namespace {

constexpr int kPortalAddresses = 9;

// The n-th attacking address, from 0: 127.0.0.2, 127.0.0.3, … 127.0.1.0, …
QByteArray attackerAddress(int n)
{
    const int host = n + 2;
    return "127.0."_ba + QByteArray::number(host / 256) + '.' + QByteArray::number(host % 256);
}

// A blocking socket from `from` whose sends and receives give up after `timeout`; -1 when it
// cannot connect.
int socketFrom(const QByteArray &from, quint16 port, std::chrono::milliseconds timeout)
{
    const int fd = loopbackSocketFrom(from.constData(), port, 64 * 1024);
    if (fd < 0)
        return -1;
    const timeval tv { static_cast<time_t>(timeout.count() / 1000),
        static_cast<suseconds_t>(timeout.count() % 1000 * 1000) };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// One HTTP answer read from a kept connection: its status (0 when none came whole) and body.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

HttpAnswer readAnswer(int fd)
{
    QByteArray bytes;
    qsizetype headEnd = -1;
    char chunk[16 * 1024];
    while ((headEnd = bytes.indexOf("\r\n\r\n")) < 0) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return {};
        bytes.append(chunk, n);
    }
    const QByteArray head = bytes.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qint64 length
        = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
    QByteArray body = bytes.mid(headEnd + 4);
    while (body.size() < length) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return {};
        body.append(chunk, n);
    }
    return { bytes.mid(9, 3).toInt(), body };
}

// A visitor's GET / from 127.0.0.1 on a fresh connection: milliseconds, or -1 unless it is
// answered 200.
double visitorGet(quint16 portalPort)
{
    QElapsedTimer t;
    t.start();
    const int fd = socketFrom("127.0.0.1", portalPort, 10s);
    if (fd < 0)
        return -1;
    const QByteArray get = "GET / HTTP/1.1\r\nHost: portal\r\nConnection: close\r\n\r\n";
    const bool sent = bench::sendAll(fd, get.constData(), get.size());
    const int status = sent ? readAnswer(fd).status : 0;
    ::close(fd);
    return status == 200 ? t.nsecsElapsed() / 1e6 : -1;
}

// How a connection that holds a portal slot behaves.
enum class Holding { Idle, TrickledHead, TrickledBody };

// `perAddress` connections from each of `addresses` addresses, kept open until the deadline:
// each closed one (refused, or timed out) is opened again at once, and a trickling one sends a
// byte every 200 ms.
void holdPortal(quint16 portalPort, int addresses, int perAddress, Holding holding,
    std::chrono::steady_clock::time_point end)
{
    const QByteArray start = holding == Holding::TrickledHead
        ? "GET / HTTP/1.1\r\nHost: portal\r\n"_ba
        : holding == Holding::TrickledBody
        ? "POST /formmailgonder.aspx HTTP/1.1\r\nHost: portal\r\nContent-Length: 60000\r\n\r\n"_ba
        : QByteArray();
    const QByteArray trickle = holding == Holding::TrickledHead ? "X"_ba : "a"_ba;
    std::vector<int> fds(std::size_t(addresses) * std::size_t(perAddress), -1);
    while (std::chrono::steady_clock::now() < end) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            int &fd = fds[i];
            if (fd >= 0) {
                // An answer (503, 408) or the end of the connection: it is closed and taken anew.
                char byte;
                const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
                const bool open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                if (open
                    && (holding == Holding::Idle
                        || bench::sendAll(fd, trickle.constData(), trickle.size())))
                    continue;
                ::close(fd);
                fd = -1;
            }
            fd = socketFrom(attackerAddress(int(i) % addresses), portalPort, 2s);
            if (fd >= 0 && !start.isEmpty())
                bench::sendAll(fd, start.constData(), start.size());
        }
        std::this_thread::sleep_for(200ms);
    }
    for (const int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

// The registration form as the portal's page posts it, naming `machine`.
QByteArray formPost(const QByteArray &machine)
{
    const QByteArray form
        = "id=" + machine + "&firma=SAHTE+FIRMA&telefon=0212&yetkili=Ali&mail=a%40b";
    return "POST /formmailgonder.aspx HTTP/1.1\r\nHost: portal\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// Whether the portal stored the request its answer is for.
bool stored(const HttpAnswer &answer)
{
    return answer.body.contains(u"İsteğiniz alındı"_s.toUtf8());
}

// Form posts from each of `addresses` addresses, one kept connection each, as fast as the
// portal answers until the deadline: every other one names a new machine, the rest the
// registered machine BENCH. The number of requests the portal stored.
int floodForm(quint16 portalPort, int addresses, std::chrono::steady_clock::time_point end)
{
    std::atomic<int> kept { 0 };
    std::vector<std::thread> posters;
    for (int a = 0; a < addresses; ++a) {
        posters.emplace_back([&, a] {
            int fd = -1;
            for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                if (fd < 0)
                    fd = socketFrom(attackerAddress(a), portalPort, 5s);
                const QByteArray post = formPost(n % 2
                        ? "BENCH"_ba
                        : "YENI-" + QByteArray::number(a) + '-' + QByteArray::number(n));
                const HttpAnswer answer
                    = fd >= 0 && bench::sendAll(fd, post.constData(), post.size()) ? readAnswer(fd)
                                                                                   : HttpAnswer {};
                if (answer.status == 0) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                    continue;
                }
                kept += stored(answer) ? 1 : 0;
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    for (std::thread &t : posters)
        t.join();
    return kept;
}

// A registration from an address that has not posted before; whether it was stored.
bool freshRegistration(quint16 portalPort, int address)
{
    const int fd = socketFrom(attackerAddress(address), portalPort, 10s);
    if (fd < 0)
        return false;
    const QByteArray post = formPost("YENI-MAKINE");
    const bool kept = bench::sendAll(fd, post.constData(), post.size()) && stored(readAnswer(fd));
    ::close(fd);
    return kept;
}

// A logged-in customer's user-data change request, as its window sends it: milliseconds, or -1
// when it was refused.
double customerRequest(quint16 port, const QByteArray &record)
{
    return timedCall(
        port, "customer's request",
        [](TServerMethods1Client &proxy) {
            proxy.MailGonserCari(u"BENCH"_s, u"Şifre Değiştirme İsteği"_s, u"BENCH OTO"_s,
                u"Adres"_s, {}, u"İlçe"_s, u"Şehir"_s, u"0212"_s, {}, {}, {}, u"Yetkili"_s,
                u"BAYI"_s, u"1234"_s, u"a@b"_s, {});
            return true;
        },
        record);
}

// The registered machine's login from 127.0.0.1; failed unless its record came.
double registeredLogin(quint16 port)
{
    return timedCall(port, "login", [](TServerMethods1Client &proxy) {
        const std::optional<TSonucBilgisi> record = proxy.BuyukGetir(u"BENCH"_s);
        return record && record->Varmi();
    });
}

// What guessing told the attacker: look-ups answered (each a machine that is not registered),
// and refusals that could only follow a look-up that found nothing (the first refusal in minutes
// an address gets).
struct GuessCount {
    std::atomic<int> answered { 0 };
    std::atomic<int> missesRefused { 0 };
};

// BuyukGetir of made-up machine identifiers from `addresses` addresses on 32 threads until the
// deadline: an address calls until it is refused, then the next one has its turn; each address
// comes round again.
void guessMachines(
    quint16 port, int addresses, std::chrono::steady_clock::time_point end, GuessCount &count)
{
    constexpr int kThreads = 32;
    std::vector<char> barred(std::size_t(addresses), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < std::min(kThreads, addresses); ++t) {
        threads.emplace_back([&, t] {
            int guess = 0;
            while (std::chrono::steady_clock::now() < end) {
                bool anyAnswered = false;
                for (int a = t; a < addresses && std::chrono::steady_clock::now() < end;
                     a += kThreads) {
                    const int fd = socketFrom(attackerAddress(a), port, 5s);
                    if (fd < 0)
                        continue;
                    while (std::chrono::steady_clock::now() < end) {
                        rpc::Request request;
                        request.id = 1;
                        request.command = u"TServerMethods1.BuyukGetir"_s;
                        request.params = { RpcValue::text(u"TAHMIN-%1-%2"_s.arg(a).arg(++guess)) };
                        const QByteArray framed = rpc::frame(rpc::encodeRequest(request));
                        QByteArray payload;
                        if (!bench::sendAll(fd, framed.constData(), framed.size())
                            || !bench::recvPayload(fd, bench::recvFrameLength(fd), payload))
                            break;
                        const rpc::Reply reply = rpc::decodeReply(payload);
                        if (!reply.error) {
                            ++count.answered;
                            anyAnswered = true;
                            continue;
                        }
                        if (reply.error->contains(u"dakika") && !barred[std::size_t(a)]) {
                            barred[std::size_t(a)] = 1;
                            ++count.missesRefused;
                        }
                        break;
                    }
                    ::close(fd);
                }
                if (!anyAnswered)
                    std::this_thread::sleep_for(50ms);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
}

// ---------------------------------------------------------------------------------------------
// Several addresses that each stay within their own address's limits but together could fill the
// server's: claimed request sizes, large hellos, unread large replies and idle connections. The
// normal caller's latency (median and worst) and the server's own memory (RssAnon) at its peak,
// against its idle size plus the budget.

// Connections from `addresses` addresses, `perAddress` from each (address by address), the i-th
// of an address sending `first(i)` once; closed when this goes.
class HeldConnections {
public:
    HeldConnections(
        quint16 port, int addresses, int perAddress, const std::function<QByteArray(int)> &first)
    {
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < perAddress; ++i) {
                const int fd = socketFrom(attackerAddress(a), port, 5s);
                if (fd < 0)
                    continue; // closed above a cap: what the attack cannot take
                if (const QByteArray bytes = first(i); !bytes.isEmpty())
                    bench::sendAll(fd, bytes.constData(), bytes.size());
                m_fds.push_back(fd);
            }
        }
    }
    HeldConnections(quint16 port, int addresses, int perAddress, const QByteArray &first)
        : HeldConnections(port, addresses, perAddress, [&first](int) { return first; })
    {
    }
    ~HeldConnections()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    HeldConnections(const HeldConnections &) = delete;
    HeldConnections &operator=(const HeldConnections &) = delete;

    // A byte on each connection.
    void trickle()
    {
        for (const int fd : m_fds)
            ::send(fd, "y", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

private:
    std::vector<int> m_fds;
};

void reportSeveral(const char *name, const Outcome &o, const Memory &idle)
{
    const double reference = idle.anonMiB + kBudgetMiB;
    std::printf("%-34s %7.1f ms %7.1f ms %5s  %3d/%-3d %7.1f MiB %5.2f\n", name, o.medianMs,
        o.worstMs, o.worstMs <= kNormalCallTargetMs && o.failed == 0 ? "ok" : "MISS",
        o.calls - o.failed, o.calls, o.anonPeakMiB, o.anonPeakMiB / reference);
}

void severalAddresses(const bench::ServerProcess &server, const Memory &idle,
    const QByteArray &record, const TSonucBilgisi &login)
{
    const quint16 port = server.port();
    const auto deadline = [] { return std::chrono::steady_clock::now() + kAttackTime; };
    std::printf("from several addresses (each within its own limits), the normal caller from "
                "127.0.0.1; own memory (RssAnon) against idle %.1f + %.0f MiB:\n",
        idle.anonMiB, kBudgetMiB);
    std::printf("%-34s %10s %10s %5s  %7s %11s %5s\n", "attack", "call p50", "call max", "<1s",
        "calls", "own peak", "/ref");

    // Requests announced at the largest size, 32 from each address (its budget), then 16 ever
    // smaller ones that fill what is left of the server's budget nearly to the byte; a byte of
    // their bodies now and then.
    const auto claim = [](int i) {
        QByteArray announce(4, Qt::Uninitialized);
        qToBigEndian(quint32((1024 * 1024 >> std::max(0, i - 31)) - 4), announce.data());
        announce.append("xxxxx");
        return announce;
    };
    reportSeveral("(s1) 9 x 48 claimed requests",
        measure(server,
            [&] {
                HeldConnections held(port, 9, 48, claim);
                for (const auto end = deadline(); std::chrono::steady_clock::now() < end;) {
                    std::this_thread::sleep_for(250ms);
                    held.trickle();
                }
            }),
        idle);

    // The largest hello on every connection an address may open; the normal caller presents its
    // own and searches.
    const QByteArray bigHello = rpc::frame(rpc::encodeHello(QByteArray(rpc::kMaxHello, 'h')));
    reportSeveral("(s2) 33 x 128 hellos of 64 KiB",
        measure(
            server,
            [&] {
                HeldConnections held(port, 33, 128, bigHello);
                std::this_thread::sleep_until(deadline());
            },
            [&] {
                return timedCall(
                    port, "hello and search",
                    [&](TServerMethods1Client &proxy) {
                        proxy.StokAraGetir(u"fren balatası"_s, login);
                        return true;
                    },
                    record);
            }),
        idle);

    // The whole stock list asked for on eight connections of each address and never read.
    const QByteArray wholeList = searchRequest(QString(), record);
    reportSeveral("(s3) 20 x 8 unread 6.5 MB lists",
        measure(server,
            [&] {
                HeldConnections held(port, 20, 8, wholeList);
                std::this_thread::sleep_until(deadline());
            }),
        idle);

    // Idle connections from 85 addresses, 119 each: more than the server's cap together.
    reportSeveral("(s4) 85 x 119 idle connections",
        measure(server,
            [&] {
                HeldConnections held(port, 85, 119, QByteArray());
                std::this_thread::sleep_until(deadline());
            }),
        idle);
}

void attacksBeforeTheLogin(
    const bench::ServerProcess &server, const Memory &idle, const QByteArray &record)
{
    const quint16 port = server.port();
    const quint16 portalPort = server.portalPort();
    const auto deadline = [] { return std::chrono::steady_clock::now() + kAttackTime; };
    const auto visitor = [&] { return visitorGet(portalPort); };

    std::printf("portal, a visitor's GET / from 127.0.0.1 against connections held from %d "
                "addresses, each reopened as it closes:\n",
        kPortalAddresses);
    const std::pair<const char *, Holding> holdings[] = {
        { "(p1) 9 x 64 idle connections", Holding::Idle },
        { "(p2) 9 x 64 trickled heads", Holding::TrickledHead },
        { "(p3) 9 x 64 trickled bodies", Holding::TrickledBody },
    };
    for (const auto &[name, holding] : holdings) {
        report(name,
            measure(
                server,
                [&, holding = holding] {
                    holdPortal(portalPort, kPortalAddresses, 64, holding, deadline());
                },
                visitor),
            idle);
    }
    // Many addresses that each hold a few, beside a few that hold all they may.
    report("(p4) 85 addresses: 9 x 64, 76 x 3",
        measure(
            server,
            [&] {
                const auto end = deadline();
                std::thread few([&] { holdPortal(portalPort, 85, 3, Holding::Idle, end); });
                holdPortal(portalPort, kPortalAddresses, 64, Holding::Idle, end);
                few.join();
            },
            visitor),
        idle);

    // The registration form from 9 addresses, half the posts naming the registered machine;
    // meanwhile the registered customer sends a request once a second.
    int kept = 0;
    report("(f) form posts from 9 addresses",
        measure(
            server, [&] { kept = floodForm(portalPort, kPortalAddresses, deadline()); },
            [&] { return customerRequest(port, record); }, 1000ms),
        idle);
    std::printf("    stored %d of the attack's requests; another address's registration %s\n", kept,
        freshRegistration(portalPort, kPortalAddresses) ? "stored" : "REFUSED");

    // Guesses of machine identifiers; the registered machine logs in from 127.0.0.1 every two
    // seconds (its own address's budget allows no more).
    for (const int addresses : { 1, 256, 4000 }) {
        GuessCount count;
        char name[64];
        std::snprintf(name, sizeof name, "(g) guesses from %d addresses", addresses);
        report(name,
            measure(
                server, [&] { guessMachines(port, addresses, deadline(), count); },
                [&] { return registeredLogin(port); }, 2000ms),
            idle);
        const double seconds = std::chrono::duration<double>(kAttackTime).count();
        // Each address that is refused after a look-up learns that one miss, and is then barred
        // from looking up for an hour.
        std::printf("    guesses answered %d (%.2f/s); misses told by a refusal %d (%.2f/s, one "
                    "an address)\n",
            count.answered.load(), count.answered / seconds, count.missesRefused.load(),
            count.missesRefused / seconds);
    }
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
    const TSonucBilgisi login = bench::benchLogin(port);
    const QByteArray record = QByteArray::fromStdString(recordjson::toJsonText(login));
    // One search from the normal caller first, so the idle size includes what any served search
    // leaves (the database's pages, the index).
    {
        RpcConnection c;
        c.setHost(u"127.0.0.1"_s);
        c.setPort(QString::number(port));
        c.setHello(record);
        c.open();
        TServerMethods1Client p(c);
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

    severalAddresses(server, idle, record, login);
    attacksBeforeTheLogin(server, idle, record);
    return 0;
}
