#pragma once

// What the marquee's units share among themselves; not for users of the control.

#include <QLoggingCategory>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TRealTimeMarquee;

Q_DECLARE_LOGGING_CATEGORY(lcMarquee)

// One object of a kind for as long as someone holds it, made again when needed after the last
// holder let go.
template <class T> std::shared_ptr<T> sharedInstance()
{
    static std::mutex mutex;
    static std::weak_ptr<T> current;
    std::lock_guard lock(mutex);
    std::shared_ptr<T> instance = current.lock();
    if (!instance) {
        instance = std::make_shared<T>();
        current = instance;
    }
    return instance;
}

// The stepping thread of every marquee in the process: it sleeps until the earliest deadline of
// an armed marquee and steps each one that is due, one after another. Its mutex is taken before a
// marquee's timer mutex, never while a marquee's lock is held by the clock's thread.
class MarqueeClock {
public:
    MarqueeClock();
    ~MarqueeClock();
    MarqueeClock(const MarqueeClock &) = delete;
    MarqueeClock &operator=(const MarqueeClock &) = delete;

    void add(TRealTimeMarquee *marquee);
    // Returns once no step of the marquee runs or can start.
    void remove(TRealTimeMarquee *marquee);
    // A deadline was set or moved. The clock's own thread re-arming a marquee needs no wake-up:
    // it looks at every deadline before it sleeps again.
    void wake();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<TRealTimeMarquee *> m_marquees;
    TRealTimeMarquee *m_stepping = nullptr;
    bool m_woken = false; // a deadline or the quit changed since the last look at the deadlines
    bool m_quit = false;
    std::thread m_thread; // last: starts when everything above exists
};

// Puts the marquees' latest frames on screen once per screen refresh, all in one go, so that
// their repaints share one flush of the window. Its timer runs while frames keep coming and stops
// after a few refreshes without one; a step wakes it through its marquee's post. UI thread, but
// for running(), which a step reads to know whether it must post. Marquees that draw their own
// window (X11) never ask for it.
class MarqueePacer {
public:
    MarqueePacer();

    void add(TRealTimeMarquee *marquee) { m_marquees.push_back(marquee); }
    void remove(TRealTimeMarquee *marquee) { std::erase(m_marquees, marquee); }
    bool running() const { return m_running.load(); }
    void request();

private:
    void tick();

    QTimer m_timer;
    std::vector<TRealTimeMarquee *> m_marquees;
    int m_idleTicks = 0;
    std::atomic<bool> m_running { false };
};
