#include "controls/MarqueeInternals.h"
#include "controls/MarqueeX11Surface.h"
#include "controls/RealTimeMarquee.h"

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcMarquee, "tovrane.marquee")

namespace {

// E * percent / 100 to the nearest integer, a half going away from zero.
int percentOf(int extent, int percent)
{
    const qint64 product = qint64(extent) * percent;
    return int(product >= 0 ? (product + 50) / 100 : (product - 50) / 100);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MarqueeClock

MarqueeClock::MarqueeClock()
    : m_thread([this] { run(); })
{
}

MarqueeClock::~MarqueeClock()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_woken = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MarqueeClock::add(TRealTimeMarquee *marquee)
{
    std::lock_guard lock(m_mutex);
    m_marquees.push_back(marquee);
}

void MarqueeClock::remove(TRealTimeMarquee *marquee)
{
    std::unique_lock lock(m_mutex);
    std::erase(m_marquees, marquee);
    m_idle.wait(lock, [&] { return m_stepping != marquee; });
}

void MarqueeClock::wake()
{
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void MarqueeClock::run()
{
    using std::chrono::steady_clock;
    MarqueeX11Surface::deferFlushes(true);
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        // A wake-up from here on is seen by the wait below, even one that comes while the lock is
        // let go to flush: a deadline set or a quit in that moment must not be slept through.
        m_woken = false;
        const auto now = steady_clock::now();
        auto next = steady_clock::time_point::max();
        TRealTimeMarquee *due = nullptr;
        quint64 id = 0;
        steady_clock::time_point deadline;
        std::function<void(std::chrono::nanoseconds, std::chrono::nanoseconds)> observer;
        for (TRealTimeMarquee *marquee : m_marquees) {
            std::lock_guard timer(marquee->m_timerMutex);
            if (!marquee->m_armed)
                continue;
            if (marquee->m_deadline <= now) {
                due = marquee;
                id = marquee->m_timerId;
                deadline = marquee->m_deadline;
                observer = marquee->m_stepObserver;
                break;
            }
            next = std::min(next, marquee->m_deadline);
        }
        if (!due) {
            // Every due marquee has stepped: what they drew goes to the X server in one send.
            lock.unlock();
            const bool sent = MarqueeX11Surface::flushDeferred();
            lock.lock();
            if (sent)
                continue;
            const auto woken = [this] { return m_woken; };
            if (next == steady_clock::time_point::max())
                m_wake.wait(lock, woken);
            else
                m_wake.wait_until(lock, next, woken);
            continue;
        }
        m_stepping = due;
        lock.unlock();
        const auto started = steady_clock::now();
        try {
            due->step(id);
        } catch (const std::exception &error) {
            qCCritical(lcMarquee) << "marquee step failed, scrolling stops:" << error.what();
        } catch (...) {
            qCCritical(lcMarquee) << "marquee step failed, scrolling stops";
        }
        if (observer)
            observer(started - deadline, steady_clock::now() - started);
        lock.lock();
        m_stepping = nullptr;
        m_idle.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------
// TRealTimeMarquee: the timer

void TRealTimeMarquee::UpdateTimer()
{
    Guard lock(m_cs);
    if (fActive && m_items->Count() > 0)
        StartTimer();
    else
        StopTimer();
}

void TRealTimeMarquee::StartTimer()
{
    Guard lock(m_cs);
    {
        std::lock_guard timer(m_timerMutex);
        if (m_armed || m_quit)
            return;
        m_armed = true;
        ++m_timerId;
        // The next multiple of the interval on the steady clock: steps keep an even pace whatever
        // they cost, and marquees of one interval step together, so their repaints merge.
        const auto interval = std::chrono::milliseconds(m_interval.load());
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        m_deadline = std::chrono::steady_clock::time_point((now / interval + 1) * interval);
    }
    if (m_clock)
        m_clock->wake();
}

void TRealTimeMarquee::StopTimer()
{
    Guard lock(m_cs);
    std::lock_guard timer(m_timerMutex);
    m_armed = false;
}

void TRealTimeMarquee::TimerTick()
{
    quint64 id = 0;
    {
        std::lock_guard timer(m_timerMutex);
        id = m_timerId;
    }
    step(id);
}

void TRealTimeMarquee::step(quint64 firedId)
{
    std::unique_lock lock(m_cs);
    {
        std::lock_guard timer(m_timerMutex);
        if (!m_armed || m_timerId != firedId)
            return;
        m_armed = false;
    }
    const int count = m_items->Count();
    if (count == 0)
        return;

    // The UI thread has not painted the last frame for a while (a server call on it): wait for it
    // rather than jump ahead when it comes back.
    if (const auto frame = CurrentFrame(); frame && m_visible.load()) {
        if (!frame->painted.load() && m_now() - frame->published > stallLimit) {
            lock.unlock();
            if (Active())
                StartTimer();
            return;
        }
    }

    bool wrapped = false;
    const int e = extent();
    if (fVisibleCount == 0) {
        OldestIndex = NewestIndex = 0;
        OldestOffset = NewestOffset = 0;
        ++LoopsStarted;
        fVisibleCount = 1;
        ++m_layout;
    }
    OldestOffset += fStep;
    NewestOffset += fStep;
    m_travel += fStep;

    const int oldestExtent = extentOf(OldestIndex);
    if (OldestOffset >= e + oldestExtent) {
        OldestOffset -= oldestExtent;
        --fVisibleCount;
        ++OldestIndex;
        if (OldestIndex >= count) {
            OldestIndex = 0;
            wrapped = true;
            ++LoopsEnded;
            const unsigned loops = m_numLoops.load();
            if (loops != 0 && LoopsEnded >= loops) {
                fActive = false;
                LoopsStarted = 0;
                LoopsEnded = 0;
            }
            OldestOffset -= m_gapBetweenLoops;
        } else {
            OldestOffset -= m_gapBetweenItems;
        }
    }

    if (fActive) {
        const int last = count - 1;
        const int gap = gapAfter(NewestIndex, count);
        const int newestExtent = extentOf(NewestIndex);
        const unsigned loops = m_numLoops.load();
        if (NewestOffset >= gap + newestExtent
            && (loops == 0 || LoopsStarted < loops || NewestIndex < last)) {
            NewestOffset -= newestExtent + gap;
            ++NewestIndex;
            if (NewestIndex == count) {
                NewestIndex = 0;
                ++LoopsStarted;
            }
            ++fVisibleCount;
        }
    }

    // Stepped by the clock and going on: the next step may draw in its place.
    const bool steppingOn = fActive && m_driver == StepDriver::Thread;
    publishFrame(steppingOn ? FrameCause::SteppingOn : FrameCause::Change);
    const bool active = fActive;
    const bool drawn = m_surface != nullptr;
    lock.unlock();

    // A running pacer picks the frame up by itself; the UI thread is woken only when it must be.
    if (wrapped || m_mouseInside.load() || (!drawn && !m_pacer->running()))
        post(wrapped);
    if (active)
        StartTimer();
}

// ---------------------------------------------------------------------------------------------
// TRealTimeMarquee: the run of visible items

int TRealTimeMarquee::extent() const
{
    return fOrientation == TMarqueeOrientation::moVertical ? m_clientSize.height()
                                                           : m_clientSize.width();
}

int TRealTimeMarquee::extentOf(int index) const
{
    return m_items->Items(index)->GetExtent();
}

void TRealTimeMarquee::computeGaps()
{
    const int e = extent();
    m_gapBetweenItems = percentOf(e, fSpacing);
    m_gapBetweenLoops = percentOf(e, fLoopSpacing);
}

void TRealTimeMarquee::RecalcVisible()
{
    Guard lock(m_cs);
    if (fVisibleCount == 0)
        return;
    fVisibleCount = 0;
    const int count = m_items->Count();
    if (count == 0)
        return;
    NewestIndex = std::min(NewestIndex, count - 1);
    while (NewestIndex > 0 && !m_items->Items(NewestIndex)->Prepared())
        --NewestIndex;
    OldestIndex = NewestIndex;
    OldestOffset = NewestOffset;
    fVisibleCount = 1;
    const int e = extent();
    extentOf(NewestIndex); // prepares the newest item

    // Older items follow while their trailing edge has not passed the far edge. Before the first
    // loop started nothing precedes item 0. A run can never hold more items than one per step
    // travelled across the extent; the bound only guards degenerate empty items.
    unsigned wrapsLeft = LoopsStarted > 0 ? LoopsStarted - 1 : 0;
    const unsigned bound = unsigned(e / std::max(1, fStep)) + unsigned(count) + 1;
    int index = NewestIndex;
    int travel = NewestOffset;
    while (fVisibleCount < bound) {
        int older = index - 1;
        bool wraps = false;
        if (older < 0) {
            if (wrapsLeft == 0)
                break;
            older = count - 1;
            wraps = true;
        }
        TMarqueeItem *item = m_items->Items(older);
        if (!item->Prepared())
            break;
        const int gap = gapAfter(older, count);
        if (travel + gap >= e)
            break;
        if (wraps)
            --wrapsLeft;
        travel += gap + item->GetExtent();
        index = older;
        OldestIndex = older;
        OldestOffset = travel;
        ++fVisibleCount;
    }
}
