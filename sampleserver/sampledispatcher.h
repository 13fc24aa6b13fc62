#pragma once

// Turns the wire's calls into calls of SampleService: checks the method name, the number and
// kinds of the parameters and the length of their texts, converts records from their JSON form,
// and packs the result. The 50 methods the client calls run; the other 70 of the method set
// answer a server error.
//
// Callers: before the login only what the login needs answers (BuyukGetir and the public
// content: ticker, banners, adverts, announcements, delivery and cargo kinds). Every other method
// needs the login record the call's connection presented in its hello, and serves the account
// that the service's checks allow (see SampleService). Per address, BuyukGetir and every failed
// caller check spend from one budget; an address that has spent it gets no answer from either
// until it has earned a token back. Per caller, writes spend from another.
//
// Guessing machine identifiers from many addresses: a BuyukGetir that finds no machine (a miss)
// also spends from one budget for the whole server, which a registered machine's look-up never
// touches, so its user logs in at once however many guesses come. A miss that finds this budget
// spent is refused, and its address is barred from BuyukGetir for an hour, hits and misses alike,
// without a look: a refusal after a look-up tells a miss as surely as an answer does, so each
// address learns at most one more guess per bar. Guesses beyond the budget thus cost an address
// each, where the budget per address alone let each address guess every few seconds.
//
// Test controls (for tests only): a fault per method (server error, dropped connection, delay, a
// stream announced with another size), and a log of each method's calls with their last
// arguments.

#include "platform/rpcserver.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class RateLimiter;
class SampleService;

struct CallerPolicy {
    // A method that needs a caller refuses a call whose connection presented no hello. Off only
    // for test set-ups whose clients present none: their calls are then answered as before.
    bool helloRequired = true;
    // Per address: BuyukGetir and failed caller checks.
    int guessBurst = 10;
    std::chrono::milliseconds guessInterval { 6000 };
    // For the whole server: BuyukGetir look-ups that find no machine; and how long an address
    // whose miss found them spent gets no BuyukGetir.
    int missBurst = 30;
    std::chrono::milliseconds missInterval { 2000 };
    std::chrono::milliseconds barTime { 3600 * 1000 };
    // Per caller: calls that change something.
    int writeBurst = 300;
    std::chrono::milliseconds writeInterval { 100 };
    // For tests: the clock the budgets earn by (the steady clock when empty).
    std::function<std::chrono::steady_clock::time_point()> clock;

    // For test set-ups and benchmarks whose clients present no hello yet: calls without one are
    // answered as before, and the budgets do not get in the way of many logins and writes from
    // one address.
    static CallerPolicy withoutHellos()
    {
        CallerPolicy policy;
        policy.helloRequired = false;
        policy.guessBurst = 1000000;
        policy.missBurst = 1000000;
        policy.writeBurst = 1000000;
        return policy;
    }
};

struct InjectedFault {
    enum class Kind { ServerError, DropBeforeReply, DropMidReply, Delay, WrongStreamSize };
    Kind kind = Kind::ServerError;
    QString message = QStringLiteral("injected server error");
    std::chrono::milliseconds delay { 0 }; // Delay: then the call runs normally
    qint64 announcedSize = 0; // WrongStreamSize: the size sent with the stream's bytes
    int times = -1; // how many calls it hits; -1 for every call until cleared
};

class SampleDispatcher : public RpcDispatcher {
public:
    explicit SampleDispatcher(SampleService &service, const CallerPolicy &policy = {});
    ~SampleDispatcher() override;
    RpcAnswer dispatch(const RpcCall &call) override;

    // The names of the methods that run and of those that answer "not available".
    static QStringList availableMethods();
    static QStringList unavailableMethods();

    void setFault(const QString &method, const InjectedFault &fault);
    void clearFaults();
    // How often a method was called (also when it failed), and the arguments of its last call.
    int callCount(const QString &method) const;
    QList<RpcValue> lastArguments(const QString &method) const;

private:
    // Answers BuyukGetir within the budgets for guessing.
    RpcAnswer lookUpMachine(const QString &idsi, const QString &address);

    SampleService &m_service;
    CallerPolicy m_policy;
    std::unique_ptr<RateLimiter> m_guesses;
    std::unique_ptr<RateLimiter> m_misses; // one key: the whole server
    std::unique_ptr<RateLimiter> m_barred; // a token each: an address that has none is barred
    std::unique_ptr<RateLimiter> m_writes;
    mutable std::mutex m_mutex;
    QHash<QString, InjectedFault> m_faults;
    QHash<QString, int> m_calls;
    QHash<QString, QList<RpcValue>> m_lastArguments;
};
