/*
 * Implements the marquee's properties, Qt events, mouse tracking and link opening. Property
 * getters and setters take the re-entrant lock m_cs and clamp what they store. A change that moves
 * items recomputes the gaps, rebuilds the visible run and calls Invalidate, which bumps m_layout,
 * publishes a frame and posts a repaint to the UI thread. Qt events copy what the QWidget owns
 * (font, palette, direction, size, enabled and visible state) into the locked or atomic fields
 * that the stepping thread reads; move, show and hide place, attach or detach the X11 surface.
 * Link hit tests use the latest published frame, so the UI thread never waits for a step.
 */
#include "controls/RealTimeMarquee.h"

#include "controls/MarqueeInternals.h"
#include "controls/MarqueeX11Surface.h"
#include "platform/seams.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

// Every marquee registers with the shared pacer. Only StepDriver::Thread joins the shared stepping
// clock, so with Manual m_clock stays null, and the destructor checks for that.
TRealTimeMarquee::TRealTimeMarquee(QWidget *parent, StepDriver driver)
    : QWidget(parent)
    , m_items(std::make_unique<TMarqueeCollection>(this))
    , m_now([] { return std::chrono::steady_clock::now(); })
    , m_driver(driver)
    , m_pacer(sharedInstance<MarqueePacer>())
{
    m_pacer->add(this);
    if (m_driver == StepDriver::Thread) {
        m_clock = sharedInstance<MarqueeClock>();
        m_clock->add(this);
    }
    // Painting fills every pixel from the frame; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // On X11 a window of its own, drawn by the steps themselves (see MarqueeX11Surface).
    m_direct = QGuiApplication::platformName() == u"xcb"_s;
    // Without tracking, mouseMoveEvent would arrive only while a button is held, and the cursor
    // would not change over links.
    setMouseTracking(true);
    resize(200, 20);
    // The clock already knows this marquee, so its guarded copies are filled under the same lock
    // that a step takes.
    Guard lock(m_cs);
    m_clientSize = size();
    mirrorLook();
    computeGaps();
}

// The order matters. The timer is stopped under m_cs, pending HTML pauses are cut short and m_quit
// is set before the clock lets go of the marquee. The surface and the items go last, under the
// lock, so that no step can still be using them.
TRealTimeMarquee::~TRealTimeMarquee()
{
    {
        Guard lock(m_cs);
        StopTimer();
    }
    // Ends a pause of an HTML item being rendered, so that a step holding m_cs gives it back
    // instead of keeping the destructor waiting.
    m_stop.request_stop();
    {
        std::lock_guard timer(m_timerMutex);
        m_quit = true;
    }
    // Outside the lock: a step that already fired takes it, finds the timer stopped and returns.
    if (m_clock)
        m_clock->remove(this);
    m_pacer->remove(this);
    watchHost(nullptr);
    Guard lock(m_cs);
    m_surface.reset(); // before the window goes
    m_items.reset();
}

bool TRealTimeMarquee::Active() const
{
    Guard lock(m_cs);
    return fActive;
}

void TRealTimeMarquee::setActive(bool active)
{
    Guard lock(m_cs);
    if (active == fActive)
        return;
    fActive = active;
    UpdateTimer();
    // The last step may have left its drawing to a next one that now never comes.
    if (!active && m_surface)
        publishFrame();
}

void TRealTimeMarquee::setInterval(unsigned interval)
{
    // This needs no lock, since the value is atomic. For example, 0 becomes 1 and 2000000 becomes
    // 1000000.
    m_interval.store(std::clamp(interval, minInterval, maxInterval));
}

void TRealTimeMarquee::setItems(const TMarqueeCollection &items)
{
    m_items->Assign(items);
}

int TRealTimeMarquee::LoopSpacing() const
{
    Guard lock(m_cs);
    return fLoopSpacing;
}

void TRealTimeMarquee::setLoopSpacing(int percent)
{
    setGapPercent(fLoopSpacing, percent);
}

int TRealTimeMarquee::Spacing() const
{
    Guard lock(m_cs);
    return fSpacing;
}

void TRealTimeMarquee::setSpacing(int percent)
{
    setGapPercent(fSpacing, percent);
}

// Both spacing setters share this; `field` refers to fLoopSpacing or fSpacing. The value is
// clamped before the lock is taken, so 150 becomes 100 and -5 becomes 0. An unchanged value
// returns without laying anything out again.
void TRealTimeMarquee::setGapPercent(int &field, int percent)
{
    percent = std::clamp(percent, 0, 100);
    Guard lock(m_cs);
    if (percent == field)
        return;
    field = percent;
    computeGaps();
    // With nothing visible there is no run to rebuild; only the gaps change here.
    if (fVisibleCount != 0) {
        RecalcVisible();
        Invalidate();
    }
}

TMarqueeOrientation TRealTimeMarquee::Orientation() const
{
    Guard lock(m_cs);
    return fOrientation;
}

void TRealTimeMarquee::setOrientation(TMarqueeOrientation orientation)
{
    Guard lock(m_cs);
    if (orientation == fOrientation)
        return;
    // Offsets measured along the old axis mean nothing on the new one, so after the gaps are
    // recomputed the run starts over.
    fOrientation = orientation;
    computeGaps();
    Reset();
}

int TRealTimeMarquee::Step() const
{
    Guard lock(m_cs);
    return fStep;
}

void TRealTimeMarquee::setStep(int step)
{
    Guard lock(m_cs);
    // For example, 0 becomes 1 and 300 becomes 255.
    fStep = std::clamp(step, 1, 255);
}

QColor TRealTimeMarquee::Color() const
{
    Guard lock(m_cs);
    return m_color;
}

void TRealTimeMarquee::setColor(const QColor &color)
{
    // This goes through the palette, so m_color follows through the PaletteChange that changeEvent
    // handles.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
}

unsigned TRealTimeMarquee::LoopCount() const
{
    Guard lock(m_cs);
    return LoopsEnded;
}

unsigned TRealTimeMarquee::VisibleCount() const
{
    Guard lock(m_cs);
    return fVisibleCount;
}

int TRealTimeMarquee::GapBetweenItems() const
{
    Guard lock(m_cs);
    return m_gapBetweenItems;
}

int TRealTimeMarquee::GapBetweenLoops() const
{
    Guard lock(m_cs);
    return m_gapBetweenLoops;
}

void TRealTimeMarquee::setOnDrawItem(TMarqueeDrawItemEvent handler)
{
    Guard lock(m_cs);
    m_onDrawItem = std::move(handler);
}

void TRealTimeMarquee::setOnImage(TMarqueeImageEvent handler)
{
    Guard lock(m_cs);
    m_onImage = std::move(handler);
}

void TRealTimeMarquee::setOnLink(TMarqueeLinkEvent handler)
{
    // This takes no lock: m_onLink is read only on the UI thread.
    m_onLink = std::move(handler);
}

void TRealTimeMarquee::setClock(Clock clock)
{
    Guard lock(m_cs);
    m_now = std::move(clock);
}

void TRealTimeMarquee::setStepObserver(
    std::function<void(std::chrono::nanoseconds, std::chrono::nanoseconds)> observer)
{
    std::lock_guard timer(m_timerMutex);
    m_stepObserver = std::move(observer);
}

QFont TRealTimeMarquee::itemFont() const
{
    Guard lock(m_cs);
    return m_font;
}

QColor TRealTimeMarquee::itemTextColor() const
{
    Guard lock(m_cs);
    return m_textColor;
}

bool TRealTimeMarquee::rightToLeft() const
{
    Guard lock(m_cs);
    return m_rightToLeft;
}

int TRealTimeMarquee::clientWidth() const
{
    Guard lock(m_cs);
    return m_clientSize.width();
}

TRealTimeMarquee::Run TRealTimeMarquee::CurrentRun() const
{
    // One locked snapshot, so the indices, offsets and loop counts all belong to the same step.
    Guard lock(m_cs);
    return { fVisibleCount, OldestIndex, NewestIndex, OldestOffset, NewestOffset, LoopsStarted,
        LoopsEnded };
}

std::shared_ptr<const TMarqueeFrame> TRealTimeMarquee::CurrentFrame() const
{
    // Only the frame mutex is taken. The returned shared_ptr keeps the frame alive after a later
    // step replaces m_frame.
    std::lock_guard frame(m_frameMutex);
    return m_frame;
}

void TRealTimeMarquee::Reset()
{
    Guard lock(m_cs);
    // Zero visible items makes the run rebuild from the first item, and the loop counters start
    // again.
    fVisibleCount = 0;
    LoopsStarted = 0;
    LoopsEnded = 0;
    Invalidate();
}

void TRealTimeMarquee::Invalidate()
{
    Guard lock(m_cs);
    ++m_layout;
    publishFrame();
    post(false);
}

// A null item means the collection as a whole changed. The run is rebuilt only if something is
// showing, but UpdateTimer always runs, because the item count may now start or stop stepping. A
// single item matters only while it is showing.
void TRealTimeMarquee::ItemChanged(TMarqueeItem *item)
{
    Guard lock(m_cs);
    if (!item) {
        if (fVisibleCount != 0) {
            RecalcVisible();
            Invalidate();
        }
        UpdateTimer();
    } else if (item->Showing()) {
        RecalcVisible();
        Invalidate();
    }
}

void TRealTimeMarquee::DoImage(const QString &uri, QImage &image)
{
    // The handler is copied under the lock, so setOnImage may replace it while the copy runs.
    TMarqueeImageEvent handler;
    {
        Guard lock(m_cs);
        handler = m_onImage;
    }
    if (handler) {
        handler(this, uri, image);
        return;
    }
    // Server text names the picture: only a small regular local file; failures leave it empty.
    image = loadLocalPicture(uri);
}

void TRealTimeMarquee::DoDrawItem(TMarqueeItem *item, QImage &bitmap)
{
    TMarqueeDrawItemEvent handler;
    {
        Guard lock(m_cs);
        handler = m_onDrawItem;
    }
    if (handler)
        handler(this, item, bitmap);
}

void TRealTimeMarquee::DoWrap()
{
    Q_EMIT OnWrap();
}

void TRealTimeMarquee::DoLink(const QString &link)
{
    if (m_onLink) {
        m_onLink(this, link);
        return;
    }
    if (link.isEmpty())
        return;
    // Links come from server text: only web and mail addresses reach the desktop.
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s && scheme != u"mailto"_s)) {
        qCWarning(lcMarquee) << "link not opened:" << link;
        return;
    }
    seams::current().openUrl(url);
}

// ---- Qt events, mouse and links

void TRealTimeMarquee::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeSurface();
}

void TRealTimeMarquee::resizeEvent(QResizeEvent *event)
{
    // Without this, the surface window would stay at the marquee's old place.
    QWidget::resizeEvent(event);
    placeSurface();
    Guard lock(m_cs);
    m_clientSize = size();
    // The gaps are percentages of the extent, so they and the run follow the new size.
    if (fOrientation == TMarqueeOrientation::moVertical)
        m_items->UnprepareAll(); // texts wrap anew
    computeGaps();
    RecalcVisible();
    Invalidate();
}

void TRealTimeMarquee::mirrorLook()
{
    Guard lock(m_cs);
    m_font = font();
    m_color = palette().color(QPalette::Window);
    m_textColor = palette().color(QPalette::WindowText);
    m_rightToLeft = layoutDirection() == Qt::RightToLeft;
}

// Font, palette and direction go into every rendering, so all items are unprepared and drawn
// again. The enabled state is mirrored into an atomic for the stepping thread. Disabling also
// clears the active link, so a click opens nothing.
void TRealTimeMarquee::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange: {
        Guard lock(m_cs);
        m_items->UnprepareAll();
        mirrorLook();
        RecalcVisible();
        Invalidate();
        break;
    }
    case QEvent::EnabledChange:
        m_enabled.store(isEnabled());
        if (!isEnabled()) {
            m_activeLink.clear();
            unsetCursor();
        }
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TRealTimeMarquee::showEvent(QShowEvent *event)
{
    // The flag is set before attachSurface runs.
    m_visible.store(true);
    QWidget::showEvent(event);
    attachSurface();
}

void TRealTimeMarquee::hideEvent(QHideEvent *event)
{
    m_visible.store(false);
    QWidget::hideEvent(event);
    detachSurface(); // its window would stay on screen
}

void TRealTimeMarquee::enterEvent(QEnterEvent *event)
{
    m_mouseInside.store(true);
    updateCursor(event->position().toPoint());
    Q_EMIT OnMouseEnter();
}

void TRealTimeMarquee::leaveEvent(QEvent *)
{
    m_mouseInside.store(false);
    m_activeLink.clear();
    unsetCursor();
    Q_EMIT OnMouseLeave();
}

void TRealTimeMarquee::updateCursor(QPoint position)
{
    // The hit test uses the latest frame. Without a frame, or while disabled, no link is active
    // and the cursor resets.
    const auto frame = CurrentFrame();
    m_activeLink = frame && isEnabled() ? frame->LinkAt(position) : QString();
    if (m_activeLink.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void TRealTimeMarquee::mouseMoveEvent(QMouseEvent *event)
{
    updateCursor(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TRealTimeMarquee::mousePressEvent(QMouseEvent *event)
{
    // Only a left press counts toward a click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TRealTimeMarquee::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release, with the release inside the widget.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (!click)
        return;
    // The link under the pointer now, not the one a step ago: items keep moving.
    updateCursor(event->position().toPoint());
    // The link is copied before the signal, since a connected slot may change m_activeLink.
    const QString link = m_activeLink;
    // A slot connected to OnClick may delete the marquee; `alive` is checked before DoLink touches
    // any members.
    const QPointer<TRealTimeMarquee> alive(this);
    Q_EMIT OnClick();
    if (alive && !link.isEmpty())
        DoLink(link);
}
