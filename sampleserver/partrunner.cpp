/*
 * Runs one job split into parts: the calling thread runs part 0 and each helper thread i runs part
 * i, all sharing the job through m_part under m_mutex. A round counter wakes the helpers, a
 * running count tells the caller when all are done, and each part's exception goes in its own
 * slot. Only the first exception by part number is rethrown.
 */
#include "partrunner.h"

#include "platform/rpcserver.h"

#include <algorithm>

PartRunner::PartRunner(int helpers)
    : m_errors(std::size_t(std::max(helpers, 0)) + 1)
{
    for (int i = 0; i < helpers; ++i)
        m_threads.emplace_back([this, i] { helper(i + 1); });
}

PartRunner::~PartRunner()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

bool PartRunner::tryRun(const std::function<void(int part)> &part)
{
    // A second concurrent caller gets false at once instead of waiting for the running job.
    std::unique_lock busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock())
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_part = &part;
        m_running = int(m_threads.size());
        std::fill(m_errors.begin(), m_errors.end(), nullptr);
        ++m_round;
    }
    m_wake.notify_all();
    try {
        part(0);
    } catch (...) {
        m_errors[0] = std::current_exception();
    }
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    m_part = nullptr;
    for (const std::exception_ptr &error : m_errors) {
        if (error)
            std::rethrow_exception(error);
    }
    return true;
}

void PartRunner::helper(int part)
{
    unsigned long long seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Comparing rounds makes each helper run a job once, even after a spurious wakeup.
        m_wake.wait(lock, [&] { return m_stopping || m_round != seen; });
        if (m_stopping)
            return;
        seen = m_round;
        const std::function<void(int)> &run = *m_part;
        lock.unlock();
        std::exception_ptr error;
        try {
            run(part);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_errors[std::size_t(part)] = error;
        if (--m_running == 0)
            m_done.notify_one();
    }
}

int PartRunner::sparesOfThisMachine()
{
    // Leaves one core for the calling thread and uses at most three helpers, never fewer than
    // zero.
    return std::clamp(RpcServer::usableCores() - 1, 0, 3);
}
