#include "ratelimiter.h"

#include <algorithm>

namespace {

// Above this many keys, full buckets are dropped (a full bucket is the same as none).
constexpr qsizetype kForgetAbove = 50000;

} // namespace

RateLimiter::RateLimiter(int burst, std::chrono::milliseconds interval, Clock clock)
    : m_burst(std::max(burst, 1))
    , m_interval(std::max(interval, std::chrono::milliseconds(1)))
    , m_clock(std::move(clock))
    , m_sweepAt(kForgetAbove)
{
}

std::chrono::steady_clock::time_point RateLimiter::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

RateLimiter::Bucket &RateLimiter::bucket(
    const QString &key, std::chrono::steady_clock::time_point now)
{
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_sweepAt) {
            for (auto old = m_buckets.begin(); old != m_buckets.end();) {
                const double earned = std::chrono::duration<double>(now - old->at) / m_interval;
                if (old->tokens + earned >= m_burst)
                    old = m_buckets.erase(old);
                else
                    ++old;
            }
            // The next sweep waits until the table has doubled, so that keys that stay do not
            // make every new one pay for a sweep.
            m_sweepAt = std::max(kForgetAbove, m_buckets.size() * 2);
        }
        it = m_buckets.insert(key, Bucket { static_cast<double>(m_burst), now });
    }
    Bucket &b = *it;
    const double earned = std::chrono::duration<double>(now - b.at) / m_interval;
    b.tokens = std::min<double>(m_burst, b.tokens + std::max(earned, 0.0));
    b.at = now;
    return b;
}

bool RateLimiter::take(const QString &key)
{
    std::lock_guard lock(m_mutex);
    Bucket &b = bucket(key, now());
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}

bool RateLimiter::available(const QString &key)
{
    std::lock_guard lock(m_mutex);
    return bucket(key, now()).tokens >= 1;
}

std::chrono::milliseconds RateLimiter::wait(const QString &key)
{
    std::lock_guard lock(m_mutex);
    const Bucket &b = bucket(key, now());
    if (b.tokens >= 1)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>((1 - b.tokens) * m_interval);
}
