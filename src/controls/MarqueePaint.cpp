#include "controls/MarqueeInternals.h"
#include "controls/MarqueeX11Surface.h"
#include "controls/RealTimeMarquee.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

double refreshRateOf(const QScreen *screen)
{
    return std::clamp(screen ? screen->refreshRate() : 60.0, 30.0, 240.0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MarqueePacer

MarqueePacer::MarqueePacer()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
}

void MarqueePacer::request()
{
    m_idleTicks = 0;
    if (m_timer.isActive())
        return;
    m_running.store(true);
    m_timer.start(int(1000.0 / refreshRateOf(QGuiApplication::primaryScreen()) + 0.5));
}

void MarqueePacer::tick()
{
    bool shown = false;
    for (TRealTimeMarquee *marquee : std::vector(m_marquees))
        shown = marquee->showLatestFrame() || shown;
    if (shown) {
        m_idleTicks = 0;
    } else if (++m_idleTicks >= 3) {
        m_timer.stop();
        m_running.store(false);
    }
}

// ---------------------------------------------------------------------------------------------
// TMarqueeFrame

void TMarqueeFrame::PaintTo(QPainter &painter, const QRect &area) const
{
    // Each pixel is written once: the background only where no opaque item covers it, and of the
    // items only the parts inside the area.
    const QRect bounds = area & QRect(QPoint(0, 0), size);
    QRegion background(bounds);
    for (const Placed &placed : items) {
        if (!placed.image.isNull() && !placed.image.hasAlphaChannel())
            background -= QRect(placed.topLeft, placed.image.size());
    }
    for (const QRect &rect : background)
        painter.fillRect(rect, color);
    for (const Placed &placed : items) {
        if (placed.image.isNull())
            continue;
        const QRect target = QRect(placed.topLeft, placed.image.size()) & bounds;
        if (!target.isEmpty())
            painter.drawImage(target, placed.image, target.translated(-placed.topLeft));
    }
}

QString TMarqueeFrame::LinkAt(QPoint point) const
{
    for (const Placed &placed : items) {
        const QPoint local = point - placed.topLeft;
        const int index = placed.links.IndexOfLinkAt(local.x(), local.y());
        if (index >= 0)
            return placed.links.Links(index);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// TRealTimeMarquee: frames and painting

template <typename Visit> void TRealTimeMarquee::forEachInRun(Visit &&visit) const
{
    const int count = m_items->Count();
    if (fVisibleCount == 0 || NewestIndex >= count)
        return;
    const int w = m_clientSize.width();
    const int h = m_clientSize.height();
    const bool vertical = fOrientation == TMarqueeOrientation::moVertical;
    auto cross = [&](TMarqueeItem *item) {
        const int room = vertical ? w - item->GetWidth() : h - item->GetHeight();
        switch (item->Alignment()) {
        case TMarqueeAlignment::maCenter:
            return room / 2;
        case TMarqueeAlignment::maLeftOrTop:
            return 0;
        case TMarqueeAlignment::maRightOrBottom:
            return room;
        }
        return 0;
    };

    int index = NewestIndex;
    TMarqueeItem *item = m_items->Items(index);
    int along = vertical ? h - NewestOffset
        : m_rightToLeft  ? NewestOffset - item->GetWidth()
                         : w - NewestOffset;
    for (unsigned n = 0;;) {
        visit(item, vertical ? QPoint(cross(item), along) : QPoint(along, cross(item)));
        if (++n >= fVisibleCount)
            break;
        const int previous = index;
        index = index == 0 ? count - 1 : index - 1;
        const int gap = gapAfter(index, count);
        TMarqueeItem *older = m_items->Items(index);
        if (vertical)
            along -= gap + older->GetHeight();
        else if (m_rightToLeft)
            along += m_items->Items(previous)->GetWidth() + gap;
        else
            along -= gap + older->GetWidth();
        item = older;
    }
}

void TRealTimeMarquee::publishFrame(FrameCause cause)
{
    auto frame = std::make_shared<TMarqueeFrame>();
    frame->size = m_clientSize;
    frame->color = m_color;
    forEachInRun([&](TMarqueeItem *item, QPoint topLeft) {
        frame->items.push_back({ item->Bitmap(), topLeft, item->Links() });
    });
    frame->published = m_now();
    frame->layout = m_layout;
    frame->travel = m_travel;
    frame->direction = fOrientation == TMarqueeOrientation::moVertical ? QPoint(0, -1)
        : m_rightToLeft                                                ? QPoint(1, 0)
                                                                       : QPoint(-1, 0);
    if (m_surface && m_visible.load()) {
        // The screen shows no more than its refresh rate: a step that follows the last drawing
        // sooner, and is itself followed by another, leaves its frame to the next one (at the
        // default interval every other step draws, two pixels at a time). A change, or a step
        // after which the marquee stops, is drawn at once.
        const auto now = std::chrono::steady_clock::now();
        if (cause != FrameCause::SteppingOn || now - m_lastDraw >= m_refreshPeriod) {
            m_surface->draw(*frame);
            m_lastDraw = now;
        }
        frame->painted.store(true); // nothing waits for the UI thread here
    }
    std::lock_guard lock(m_frameMutex);
    m_frame = std::move(frame);
}

void TRealTimeMarquee::post(bool wrapped)
{
    if (wrapped)
        m_pendingWraps.fetch_add(1);
    static const QMetaMethod deliver
        = staticMetaObject.method(staticMetaObject.indexOfMethod("deliverPosted()"));
    if (!m_postPending.exchange(true))
        deliver.invoke(this, Qt::QueuedConnection);
}

void TRealTimeMarquee::deliverPosted()
{
    m_postPending.store(false);
    if (!m_direct)
        m_pacer->request();
    if (m_mouseInside.load() && isEnabled())
        updateCursor(mapFromGlobal(QCursor::pos()));
    const QPointer<TRealTimeMarquee> alive(this);
    for (int wraps = m_pendingWraps.exchange(0); wraps > 0 && alive; --wraps)
        DoWrap();
}

bool TRealTimeMarquee::showLatestFrame()
{
    if (m_direct)
        return false;
    const auto frame = CurrentFrame();
    if (!frame || frame == m_shown)
        return false;
    const auto shown = std::exchange(m_shown, frame);
    // Within one layout the screen's pixels only need moving by the distance travelled; the
    // strip they uncover is painted from the new frame.
    const qint64 moved = shown ? frame->travel - shown->travel : 0;
    const int along = frame->direction.x() != 0 ? width() : height();
    if (!shown || shown->layout != frame->layout || shown->size != frame->size
        || shown->color != frame->color || frame->size != size() || moved <= 0 || moved >= along
        || !isVisible()) {
        update();
        return true;
    }
    scroll(frame->direction.x() * int(moved), frame->direction.y() * int(moved));
    return true;
}

bool TRealTimeMarquee::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentAboutToChange:
        detachSurface();
        break;
    case QEvent::WinIdChange:
        renewSurface(); // a window of its own (a marquee shown as a window) came or went
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TRealTimeMarquee::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
        placeSurface();
        break;
    case QEvent::WinIdChange:
        renewSurface();
        break;
    case QEvent::PlatformSurface:
        // Our window is a child of this one: it goes first, while the X server still has both.
        if (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
            == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            renewSurface();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *TRealTimeMarquee::nativeHost()
{
    QWidget *host = this;
    while (host && !host->internalWinId())
        host = host->isWindow() ? nullptr : host->parentWidget();
    return host;
}

QRect TRealTimeMarquee::areaIn(const QWidget *host)
{
    return QRect(host == this ? QPoint(0, 0) : mapTo(host, QPoint(0, 0)), size());
}

void TRealTimeMarquee::attachSurface()
{
    if (!m_direct || !isVisible())
        return;
    {
        Guard lock(m_cs);
        if (m_surface)
            return;
    }
    // Without a native window yet there is nothing to draw in: its WinIdChange comes back here.
    QWidget *host = nativeHost();
    watchHost(host);
    if (!host)
        return;
    std::unique_ptr<MarqueeX11Surface> surface
        = MarqueeX11Surface::create(*host, areaIn(host), [this] { redrawSurface(); });
    if (!surface) {
        m_direct = false;
        watchHost(nullptr);
        update();
        return;
    }
    const double hz = refreshRateOf(screen());
    Guard lock(m_cs);
    // Less a millisecond, so that a step late by a little still draws.
    m_refreshPeriod = std::chrono::microseconds(qint64(1e6 / hz)) - std::chrono::milliseconds(1);
    m_surface = std::move(surface);
    publishFrame(); // and draws it
}

void TRealTimeMarquee::detachSurface()
{
    Guard lock(m_cs);
    m_surface.reset();
}

void TRealTimeMarquee::renewSurface()
{
    detachSurface();
    // Later, not inside Qt's own making or breaking of windows: a native window asked for now
    // would be made in a tree that is being taken down.
    QMetaObject::invokeMethod(
        this, [this] { attachSurface(); }, Qt::QueuedConnection);
}

void TRealTimeMarquee::placeSurface()
{
    if (!m_direct)
        return;
    Guard lock(m_cs);
    if (!m_surface)
        return;
    if (QWidget *host = nativeHost())
        m_surface->place(areaIn(host));
}

void TRealTimeMarquee::redrawSurface()
{
    Guard lock(m_cs);
    if (!m_surface)
        return;
    if (const auto frame = CurrentFrame()) {
        m_surface->draw(*frame);
        frame->painted.store(true);
    } else {
        publishFrame();
    }
}

bool TRealTimeMarquee::drawsItsOwnWindow() const
{
    Guard lock(m_cs);
    return m_surface != nullptr;
}

void TRealTimeMarquee::watchHost(QWidget *host)
{
    for (const QPointer<QObject> &watched : m_watched) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    if (!host)
        return;
    // Moves of the ancestors move the marquee within its host; a native window appearing among
    // them is a new host.
    for (QWidget *ancestor = this; ancestor != host;) {
        ancestor = ancestor->parentWidget();
        m_watched.emplace_back(ancestor);
    }
    if (QWindow *window = host->windowHandle())
        m_watched.emplace_back(window);
    for (const QPointer<QObject> &watched : m_watched)
        watched->installEventFilter(this);
}

void TRealTimeMarquee::paintEvent(QPaintEvent *event)
{
    if (!redirected(nullptr)) {
        Guard lock(m_cs);
        if (m_surface)
            return; // its own window lies over it
    }
    QPainter painter(this);
    // A whole repaint shows the latest frame; a part (the strip a scroll uncovered, or an exposed
    // piece) is painted from the frame the rest of the screen shows.
    if (!m_shown || QRegion(rect()).subtracted(event->region()).isEmpty())
        m_shown = CurrentFrame();
    const auto frame = m_shown;
    if (!frame) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    if (frame->size != size())
        painter.fillRect(rect(), frame->color);
    frame->PaintTo(painter, event->rect());
    frame->painted.store(true);
}
