/*
 * Keeps the ledger's atomic counts and the reservation of one reply over them. add() counts
 * whatever it is given, take() counts only when the budget or the account's share has room, and
 * both go through count(), which tracks the accounts holding memory and the peak. A ReplyMemory
 * remembers what it reserved and settles back to zero when destroyed or assigned over; Use makes
 * one the thread's current reservation, from which reserveReply() draws.
 */
#include "platform/replymemory.h"

#include <algorithm>
#include <utility>

namespace {

// The reservation of the call answered on this thread (see ReplyMemory::Use).
thread_local ReplyMemory *t_current = nullptr;

} // namespace

void MemoryLedger::add(Account &account, qint64 bytes)
{
    if (bytes != 0)
        count(account, bytes, m_held.fetch_add(bytes) + bytes);
}

bool MemoryLedger::take(Account &account, qint64 bytes)
{
    // Checked and counted in one step, so that workers reserving at once cannot all pass the
    // same room.
    qint64 total = m_held.load();
    do {
        // Refused only when both fail: budget 1000 with 990 held, an account at 100 asking 20 with
        // share 500 passes, since 120 is within its share.
        if (total + bytes > budget() && account.held.load() + bytes > share())
            return false;
    } while (!m_held.compare_exchange_weak(total, total + bytes));
    count(account, bytes, total + bytes);
    return true;
}

void MemoryLedger::count(Account &account, qint64 bytes, qint64 total)
{
    // Each change of an account from nothing to something, or back, is seen by exactly one call.
    const qint64 before = account.held.fetch_add(bytes);
    const qint64 after = before + bytes;
    if (before <= 0 && after > 0)
        ++m_holders;
    else if (before > 0 && after <= 0)
        --m_holders;
    qint64 peak = m_peak.load();
    // Moves the peak only upward; a failed exchange reloads `peak` and retries while `total` still
    // exceeds it.
    while (total > peak && !m_peak.compare_exchange_weak(peak, total)) { }
}

qint64 MemoryLedger::share() const
{
    // A budget of 1 MiB with 4 holders gives 256 KiB each; with no holders the divisor is 1.
    return std::max(kSmallRequest, budget() / std::max(1, m_holders.load()));
}

bool MemoryLedger::allows(const Account &account, qint64 bytes, qint64 own) const
{
    return m_held.load() - own + bytes <= budget()
        || account.held.load() - own + bytes <= share();
}

ReplyMemory::Refused::Refused()
    : std::runtime_error("Sunucu şu anda çok yoğun; lütfen biraz sonra yeniden deneyin")
{
}

ReplyMemory::ReplyMemory(MemoryLedger &ledger, std::shared_ptr<MemoryLedger::Account> account)
    : m_ledger(&ledger)
    , m_account(std::move(account))
{
}

ReplyMemory::~ReplyMemory()
{
    // Gives back everything still reserved; a moved-from reservation has no ledger and counts
    // nothing.
    settle(0);
}

ReplyMemory::ReplyMemory(ReplyMemory &&other) noexcept
    : m_ledger(std::exchange(other.m_ledger, nullptr))
    , m_account(std::move(other.m_account))
    , m_reserved(std::exchange(other.m_reserved, 0))
{
}

ReplyMemory &ReplyMemory::operator=(ReplyMemory &&other) noexcept
{
    if (this != &other) {
        settle(0);
        m_ledger = std::exchange(other.m_ledger, nullptr);
        m_account = std::move(other.m_account);
        m_reserved = std::exchange(other.m_reserved, 0);
    }
    return *this;
}

bool ReplyMemory::reserve(qint64 bytes)
{
    if (!m_ledger || bytes <= 0)
        return true;
    if (!m_ledger->take(*m_account, bytes))
        return false;
    m_reserved += bytes;
    return true;
}

bool ReplyMemory::cover(qint64 bytes)
{
    // With 100 reserved, cover(250) reserves 150 more; cover(80) asks for -20, which reserve()
    // takes as nothing to do.
    return reserve(bytes - m_reserved);
}

void ReplyMemory::settle(qint64 bytes)
{
    // The difference may be negative and is counted through add(), which checks no budget.
    if (m_ledger)
        m_ledger->add(*m_account, bytes - m_reserved);
    m_reserved = bytes;
}

ReplyMemory::Use::Use(ReplyMemory &memory)
    : m_previous(std::exchange(t_current, &memory))
{
}

ReplyMemory::Use::~Use()
{
    t_current = m_previous;
}

void reserveReply(qint64 bytes)
{
    if (t_current && !t_current->reserve(bytes))
        throw ReplyMemory::Refused();
}
