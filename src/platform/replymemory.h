#pragma once

// The remote-method server's memory ledger, and the reservation a reply draws from it while it is
// being built.
//
// What the server's connections hold (requests being read, waiting or run, replies not yet taken,
// hellos) and what its workers hold in replies they are building count against one budget for the
// whole server and, within it, a fair share for each address: the budget divided among the
// addresses that hold memory at the moment, never less than a small request takes. While the
// budget has room anyone may take from it; once it is full, an address above its share gets
// nothing more (its requests wait, its hellos and replies are refused) while those below their
// share go on. A handful of addresses can then fill the budget, but never keep another address's
// calls out of it.
//
// Shared by the server's I/O thread and its workers: every count is atomic.

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <stdexcept>

// A request of at most this many bytes, its frame header included, from an address that has
// nothing else in flight (hellos apart) is always read and run, whatever the budget: the most
// the budget can be exceeded by for each address.
inline constexpr qint64 kSmallRequest = 16 * 1024;

class MemoryLedger {
public:
    // What one address holds. Shared with the reservations of the replies built for it, which
    // may outlive the I/O thread's record of the address by a moment.
    struct Account {
        std::atomic<qint64> held { 0 };
        std::atomic<qint64> hellos { 0 }; // of `held`: the records of hellos taken
    };

    // `budget` is the server's memory budget, read at each decision; `peak` is raised to the
    // most held at once.
    MemoryLedger(const std::atomic<qint64> &budget, std::atomic<qint64> &peak)
        : m_budget(budget)
        , m_peak(peak)
    {
    }

    // Counts `bytes` more (fewer when negative) against `account` and the whole server.
    void add(Account &account, qint64 bytes);
    // Counts `bytes` more when allows() them; false, counting nothing, when not.
    bool take(Account &account, qint64 bytes);

    qint64 held() const { return m_held.load(); }
    // What the budget leaves for what is counted: the server's memory budget less what its
    // connections cost by merely being open (see keepConnection()).
    qint64 budget() const { return m_budget.load() - m_bookkeeping.load(); }
    // Every open connection costs the server its bookkeeping (some hundreds of bytes: its record,
    // its descriptor's entries), whatever it holds: at 10,000 connections a few MiB that the
    // budget must leave room for. Counted for the server only, not against an address.
    void keepConnection(int delta) { m_bookkeeping += delta * kConnectionBookkeeping; }
    static constexpr qint64 kConnectionBookkeeping = 1024;
    // The fair share of one address: the budget divided among the addresses holding memory.
    qint64 share() const;
    // Whether `account`, which holds `own` of the bytes asked for already, may take `bytes`:
    // while the budget has room, or within its share.
    bool allows(const Account &account, qint64 bytes, qint64 own = 0) const;

private:
    // Counts `bytes` against `account`, the server's total having become `total`.
    void count(Account &account, qint64 bytes, qint64 total);

    const std::atomic<qint64> &m_budget;
    std::atomic<qint64> &m_peak;
    std::atomic<qint64> m_held { 0 };
    std::atomic<qint64> m_bookkeeping { 0 };
    std::atomic<int> m_holders { 0 }; // accounts holding anything
};

// The memory of one reply (or, during a worker's stay with its connection, of the replies it keeps
// for reuse), reserved from the ledger step by step before it is allocated and given back when the
// reservation goes. Moved along with the reply's bytes; one thread at a time.
class ReplyMemory {
public:
    // Thrown by code building a reply when its next step is refused (see reserve()); its text is
    // the one the caller is answered with.
    class Refused : public std::runtime_error {
    public:
        Refused();
    };

    // A reservation that counts nothing and refuses nothing: replies built outside a server.
    ReplyMemory() = default;
    ReplyMemory(MemoryLedger &ledger, std::shared_ptr<MemoryLedger::Account> account);
    ~ReplyMemory();
    ReplyMemory(ReplyMemory &&other) noexcept;
    ReplyMemory &operator=(ReplyMemory &&other) noexcept;
    ReplyMemory(const ReplyMemory &) = delete;
    ReplyMemory &operator=(const ReplyMemory &) = delete;

    // Reserves `bytes` more; false, reserving nothing, when the server's budget is full and the
    // address is above its share.
    bool reserve(qint64 bytes);
    // Reserves up to `bytes` in all when less is reserved; false as reserve().
    bool cover(qint64 bytes);
    // From now on exactly `bytes` are reserved, whatever the budget: for memory that is
    // allocated already, or given back.
    void settle(qint64 bytes);
    qint64 reserved() const { return m_reserved; }

    // While a Use lives, the reservation that reserveReply() on its thread draws from.
    class Use {
    public:
        explicit Use(ReplyMemory &memory);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        ReplyMemory *m_previous;
    };

private:
    MemoryLedger *m_ledger = nullptr;
    std::shared_ptr<MemoryLedger::Account> m_account;
    qint64 m_reserved = 0;
};

// For code that builds a reply: reserves `bytes` more for it before its buffer grows by that
// many, from the reservation of the call being answered on this thread (none outside a server's
// call: then nothing is counted). Throws ReplyMemory::Refused when the step is refused: the call
// then fails with that error rather than waiting, so that a worker is never held by an address
// whose replies are not taken.
void reserveReply(qint64 bytes);
