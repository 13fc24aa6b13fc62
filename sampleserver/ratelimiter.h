#pragma once

// Token buckets by key (an address, a user): a key may spend `burst` tokens at once and earns one
// back every `interval`, up to `burst`. Thread-safe. Keys whose bucket is full again are
// forgotten when many are held, so a flood of keys cannot grow the table without end.

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Without a clock the steady clock is used.
    RateLimiter(int burst, std::chrono::milliseconds interval, Clock clock = {});

    // Spends one token of `key`; false, spending nothing, when it has none.
    bool take(const QString &key);
    // Whether `key` has a token left (spends none).
    bool available(const QString &key);
    // How long until `key` has a token again (0 when it has one).
    std::chrono::milliseconds wait(const QString &key);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };
    Bucket &bucket(const QString &key, std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::time_point now() const;

    int m_burst;
    std::chrono::milliseconds m_interval;
    Clock m_clock;
    std::mutex m_mutex;
    QHash<QString, Bucket> m_buckets;
    qsizetype m_sweepAt;
};
