#pragma once

// A smoothly scrolling marquee: items (plain text, HTML subset, or pictures the application
// paints) enter at one edge, cross the control and leave at the other, endlessly or for a set
// number of loops.
//
// Threads. All marquees of the process share one stepping thread on the steady clock (a step of
// one delays the others, as one timer thread would). A step advances the model under the
// control's re-entrant lock (Lock/Unlock), renders items needed for the first time (so
// OnDrawItem, OnImage and the HTML renderer run on that thread, holding the lock: they must never
// wait for the UI thread), and publishes an immutable frame: the item images with their positions
// and links. On X11 the step itself puts the frame into an X11 window of the marquee's own laid
// over it (see MarqueeX11Surface.h), as a timer thread drawing on the screen would; the widget
// itself has no native window, so that none of its relatives gets one. Elsewhere the UI thread
// shows the latest frame at most once per screen refresh, all marquees together: it scrolls the
// pixels already on screen by the distance travelled and paints only the strip that uncovers.
// Links are hit-tested on the frame without taking the lock. Items and properties may be changed
// from any thread (each change takes the lock), except what a QWidget owns: font, palette, size,
// visibility are set on the UI thread. The OnWrap, OnClick, OnMouseEnter, OnMouseLeave signals
// and the link handler run on the UI thread.
//
// The units: MarqueeItems.cpp (items and collection), MarqueeClock.cpp (the stepping clock, the
// timer and the run of visible items), MarqueePaint.cpp (frames and painting), this header's
// RealTimeMarquee.cpp (properties, events, mouse and links).

#include "controls/MarqueeFrame.h"
#include "controls/MarqueeItems.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

class MarqueeClock;
class MarqueePacer;
class MarqueeX11Surface;

class TRealTimeMarquee : public QWidget {
    Q_OBJECT
public:
    // Manual: no thread; the caller steps with TimerTick (tests, measurements).
    enum class StepDriver { Thread, Manual };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr unsigned minInterval = 1;
    static constexpr unsigned maxInterval = 1000000;
    // A frame left unpainted this long means the UI thread is stalled: stepping pauses.
    static constexpr std::chrono::milliseconds stallLimit { 100 };

    explicit TRealTimeMarquee(QWidget *parent = nullptr, StepDriver driver = StepDriver::Thread);
    ~TRealTimeMarquee() override;

    bool Active() const;
    void setActive(bool active);
    // Milliseconds between steps, clamped to minInterval..maxInterval.
    unsigned Interval() const { return m_interval.load(); }
    void setInterval(unsigned interval);
    TMarqueeCollection *Items() const { return m_items.get(); }
    void setItems(const TMarqueeCollection &items);
    // Loops to run; 0 is endless.
    unsigned NumLoops() const { return m_numLoops.load(); }
    void setNumLoops(unsigned loops) { m_numLoops.store(loops); }
    // Gaps in percent (0..100) of the client extent along the scrolling direction.
    int LoopSpacing() const;
    void setLoopSpacing(int percent);
    int Spacing() const;
    void setSpacing(int percent);
    TMarqueeOrientation Orientation() const;
    void setOrientation(TMarqueeOrientation orientation);
    // Pixels per step, 1..255 (0 becomes 1).
    int Step() const;
    void setStep(int step);
    QColor Color() const;
    void setColor(const QColor &color);

    unsigned LoopCount() const;
    unsigned VisibleCount() const;
    int GapBetweenItems() const;
    int GapBetweenLoops() const;
    // The link under the mouse; UI thread.
    QString ActiveLink() const { return m_activeLink; }
    // Opens a link as a click on it does: the keyboard's way to a link. UI thread.
    void openLink(const QString &link) { DoLink(link); }

    // Handlers; OnDrawItem and OnImage run on the stepping thread.
    void setOnDrawItem(TMarqueeDrawItemEvent handler);
    void setOnImage(TMarqueeImageEvent handler);
    void setOnLink(TMarqueeLinkEvent handler);

    void Lock() const { m_cs.lock(); }
    void Unlock() const { m_cs.unlock(); }
    // Starts again with the first item at the entering edge.
    void Reset();
    // Publishes a new frame of the current state and asks the UI thread to paint it.
    void Invalidate();

    // Called by the items and the collection, with the lock held.
    void ItemChanged(TMarqueeItem *item);
    void DoImage(const QString &uri, QImage &image);
    void DoDrawItem(TMarqueeItem *item, QImage &bitmap);

    // One step. The stepping thread calls it; with StepDriver::Manual the caller does.
    void TimerTick();
    // Rebuilds the visible run after a change of size, spacing, look or items.
    void RecalcVisible();

    // The scrolling state, for tests.
    struct Run {
        unsigned visibleCount = 0;
        int oldestIndex = 0;
        int newestIndex = 0;
        int oldestOffset = 0;
        int newestOffset = 0;
        unsigned loopsStarted = 0;
        unsigned loopsEnded = 0;
        bool operator==(const Run &) const = default;
    };
    Run CurrentRun() const;
    std::shared_ptr<const TMarqueeFrame> CurrentFrame() const;
    // Stall detection reads this clock (tests replace it before stepping).
    void setClock(Clock clock);
    // Called on the stepping thread after each step: how late it started against its deadline
    // and how long it took. For measurements; set before activating.
    void setStepObserver(
        std::function<void(std::chrono::nanoseconds lateness, std::chrono::nanoseconds cost)>
            observer);

    // Whether the steps draw an X11 window of the marquee's own (tests, measurements).
    bool drawsItsOwnWindow() const;

    // What the items render with; read under the lock.
    QFont itemFont() const;
    QColor itemTextColor() const;
    bool rightToLeft() const;
    int clientWidth() const;
    // Requested when the marquee is destroyed: ends a pause of an HTML item being rendered.
    std::stop_token stopToken() const { return m_stop.get_token(); }

Q_SIGNALS:
    void OnWrap();
    void OnClick();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    virtual void DoWrap();
    virtual void DoLink(const QString &link);

private Q_SLOTS:
    // UI thread: what steps and changes posted (repaint, wraps, cursor).
    void deliverPosted();

public:
    // UI thread, called by the pacer at a screen refresh: puts the latest frame on screen; false
    // when it is already there.
    bool showLatestFrame();

private:
    using Guard = std::lock_guard<std::recursive_mutex>;

    friend class MarqueeClock;

    void UpdateTimer();
    void StartTimer();
    void StopTimer();
    void step(quint64 firedId);
    // Why a frame is made: a step after which another follows may leave its drawing on X11 to
    // that one.
    enum class FrameCause { Change, SteppingOn };
    void publishFrame(FrameCause cause = FrameCause::Change);
    void post(bool wrapped);
    void updateCursor(QPoint position);
    // The X11 window of the marquee's own, on X11 (UI thread): made when the marquee is shown in
    // a native window, moved with it, dropped when it is hidden and before that native window is
    // destroyed, made again in the next one.
    QWidget *nativeHost();
    QRect areaIn(const QWidget *host);
    void attachSurface();
    void detachSurface();
    void renewSurface();
    void placeSurface();
    void redrawSurface();
    void watchHost(QWidget *host);
    void mirrorLook();
    void computeGaps();
    void setGapPercent(int &field, int percent);
    int extent() const;
    int extentOf(int index) const;
    // The gap that follows item `index`: the loop gap after the last item, else the item gap.
    int gapAfter(int index, int count) const
    {
        return index == count - 1 ? m_gapBetweenLoops : m_gapBetweenItems;
    }
    template <typename Visit> void forEachInRun(Visit &&visit) const;

    mutable std::recursive_mutex m_cs;
    std::unique_ptr<TMarqueeCollection> m_items;

    // Guarded by m_cs.
    bool fActive = false;
    int fStep = 1;
    int fSpacing = 100;
    int fLoopSpacing = 100;
    TMarqueeOrientation fOrientation = TMarqueeOrientation::moHorizontal;
    unsigned fVisibleCount = 0;
    int OldestIndex = 0;
    int NewestIndex = 0;
    int NewestOffset = 0;
    int OldestOffset = 0;
    unsigned LoopsStarted = 0;
    unsigned LoopsEnded = 0;
    int m_gapBetweenItems = 0;
    int m_gapBetweenLoops = 0;
    quint64 m_layout = 0; // changes with anything but a step's travel
    qint64 m_travel = 0; // pixels travelled by steps
    QSize m_clientSize;
    QFont m_font;
    QColor m_color;
    QColor m_textColor;
    bool m_rightToLeft = false;
    TMarqueeDrawItemEvent m_onDrawItem;
    TMarqueeImageEvent m_onImage;
    Clock m_now;

    std::atomic<unsigned> m_interval { 10 };
    std::atomic<unsigned> m_numLoops { 0 };

    // The timer: guarded by m_timerMutex, taken after m_cs when both are needed and after the
    // shared clock's own mutex.
    const StepDriver m_driver;
    std::mutex m_timerMutex;
    bool m_armed = false;
    quint64 m_timerId = 0;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_quit = false;
    // Cuts the pauses of HTML items (DUR) short when the marquee goes away.
    std::stop_source m_stop;
    std::function<void(std::chrono::nanoseconds, std::chrono::nanoseconds)> m_stepObserver;
    // The process's stepping thread, shared by every marquee that steps on its own.
    std::shared_ptr<MarqueeClock> m_clock;

    // Draws frames straight into the marquee's own X11 window; null when there is none (not
    // shown, its host's window being made again, or painting goes through Qt). Guarded by m_cs;
    // made and dropped on the UI thread.
    std::unique_ptr<MarqueeX11Surface> m_surface;
    // UI thread: on X11, where the marquee draws a window of its own rather than through Qt.
    bool m_direct = false;
    // UI thread: what tells of moves and of the host's native window going: the ancestors up to
    // the host and the host's QWindow.
    std::vector<QPointer<QObject>> m_watched;
    // Guarded by m_cs: when m_surface last drew, and the least time between two drawings.
    std::chrono::steady_clock::time_point m_lastDraw;
    std::chrono::microseconds m_refreshPeriod { 15667 };

    // The latest frame: its own small mutex, so the UI thread never waits for a step.
    mutable std::mutex m_frameMutex;
    std::shared_ptr<const TMarqueeFrame> m_frame;

    // Posted to the UI thread; merged while one delivery is pending, wraps counted.
    std::atomic<bool> m_postPending { false };
    std::atomic<int> m_pendingWraps { 0 };
    std::atomic<bool> m_mouseInside { false };
    std::atomic<bool> m_enabled { true };
    std::atomic<bool> m_visible { false };

    // UI thread only.
    std::shared_ptr<MarqueePacer> m_pacer;
    std::shared_ptr<const TMarqueeFrame> m_shown; // what the screen shows
    TMarqueeLinkEvent m_onLink;
    QString m_activeLink;
    bool m_pressed = false;
};
