#include "controls/RealTimeMarquee.h"

#include "platform/seams.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcMarquee, "tovrane.marquee")

namespace {

// The gap that follows item `index`: the loop gap after the last item, else the item gap.
int gapAfter(int index, int count, int betweenItems, int betweenLoops)
{
    return index == count - 1 ? betweenLoops : betweenItems;
}

// E * percent / 100 to the nearest integer, a half going away from zero.
int percentOf(int extent, int percent)
{
    const qint64 product = qint64(extent) * percent;
    return int(product >= 0 ? (product + 50) / 100 : (product - 50) / 100);
}

QImage blankImage(QSize size, const QColor &color)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // Opaque: copied to the screen without blending.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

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

} // namespace

// The stepping thread of every marquee in the process: it sleeps until the earliest deadline of
// an armed marquee and steps each one that is due, one after another. Its mutex is taken before a
// marquee's timer mutex, never while a marquee's lock is held by the clock's thread.
class MarqueeClock {
public:
    MarqueeClock()
        : m_thread([this] { run(); })
    {
    }
    ~MarqueeClock()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    MarqueeClock(const MarqueeClock &) = delete;
    MarqueeClock &operator=(const MarqueeClock &) = delete;

    void add(TRealTimeMarquee *marquee)
    {
        std::lock_guard lock(m_mutex);
        m_marquees.push_back(marquee);
    }

    // Returns once no step of the marquee runs or can start.
    void remove(TRealTimeMarquee *marquee)
    {
        std::unique_lock lock(m_mutex);
        std::erase(m_marquees, marquee);
        m_idle.wait(lock, [&] { return m_stepping != marquee; });
    }

    // A deadline was set or moved. The clock's own thread re-arming a marquee needs no wake-up:
    // it looks at every deadline before it sleeps again.
    void wake()
    {
        if (std::this_thread::get_id() == m_thread.get_id())
            return;
        {
            std::lock_guard lock(m_mutex);
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        using std::chrono::steady_clock;
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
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
                if (next == steady_clock::time_point::max())
                    m_wake.wait(lock);
                else
                    m_wake.wait_until(lock, next);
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

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<TRealTimeMarquee *> m_marquees;
    TRealTimeMarquee *m_stepping = nullptr;
    bool m_quit = false;
    std::thread m_thread; // last: starts when everything above exists
};

// Puts the marquees' latest frames on screen once per screen refresh, all in one go, so that
// their repaints share one flush of the window. Its timer runs while frames keep coming and stops
// after a few refreshes without one; a step wakes it through its marquee's post. UI thread, but
// for running(), which a step reads to know whether it must post.
class MarqueePacer {
public:
    MarqueePacer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }

    void add(TRealTimeMarquee *marquee) { m_marquees.push_back(marquee); }
    void remove(TRealTimeMarquee *marquee) { std::erase(m_marquees, marquee); }
    bool running() const { return m_running.load(); }

    void request()
    {
        m_idleTicks = 0;
        if (m_timer.isActive())
            return;
        m_running.store(true);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double hz = std::clamp(screen ? screen->refreshRate() : 60.0, 30.0, 240.0);
        m_timer.start(int(1000.0 / hz + 0.5));
    }

private:
    void tick()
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

    QTimer m_timer;
    std::vector<TRealTimeMarquee *> m_marquees;
    int m_idleTicks = 0;
    std::atomic<bool> m_running { false };
};

// The marquee's lock for the span of a scope, whatever leaves it (an error from a handler or the
// renderer must never leave the stepping thread holding it).
class CollectionLock {
public:
    enum AdoptTag { Adopt };
    explicit CollectionLock(const TMarqueeCollection *collection)
        : m_collection(collection)
    {
        m_collection->Lock();
    }
    // Takes over a lock the caller already holds.
    CollectionLock(const TMarqueeCollection *collection, AdoptTag)
        : m_collection(collection)
    {
    }
    ~CollectionLock() { m_collection->Unlock(); }
    CollectionLock(const CollectionLock &) = delete;
    CollectionLock &operator=(const CollectionLock &) = delete;

private:
    const TMarqueeCollection *m_collection;
};

// ---------------------------------------------------------------------------------------------
// TMarqueeItem

TMarqueeItem::TMarqueeItem(TMarqueeCollection *collection)
    : m_collection(collection)
{
}

TMarqueeItem::~TMarqueeItem() = default;

QString TMarqueeItem::Text() const
{
    const CollectionLock lock(m_collection);
    return fText;
}

void TMarqueeItem::setText(const QString &text)
{
    const CollectionLock lock(m_collection);
    const bool changed = text != fText;
    if (changed) {
        fText = text;
        Unprepare();
        reportChange();
    }
}

TMarqueeStyle TMarqueeItem::Style() const
{
    const CollectionLock lock(m_collection);
    return fStyle;
}

void TMarqueeItem::setStyle(TMarqueeStyle style)
{
    const CollectionLock lock(m_collection);
    const bool changed = style != fStyle;
    if (changed) {
        fStyle = style;
        Unprepare();
        reportChange();
    }
}

TMarqueeAlignment TMarqueeItem::Alignment() const
{
    const CollectionLock lock(m_collection);
    return fAlignment;
}

void TMarqueeItem::setAlignment(TMarqueeAlignment alignment)
{
    const CollectionLock lock(m_collection);
    const bool changed = alignment != fAlignment;
    if (changed) {
        fAlignment = alignment;
        // Horizontally the alignment only moves the rendering; vertically it aligns the lines.
        const TRealTimeMarquee *marquee = Marquee();
        if (marquee && marquee->Orientation() == TMarqueeOrientation::moVertical)
            Unprepare();
        reportChange();
    }
}

void TMarqueeItem::Assign(const TMarqueeItem &source)
{
    const QString text = source.Text();
    const TMarqueeStyle style = source.Style();
    const CollectionLock lock(m_collection);
    setText(text);
    setStyle(style);
}

QString TMarqueeItem::GetDisplayName() const
{
    const QString text = Text();
    return text.isEmpty() ? u"TMarqueeItem"_s : text;
}

int TMarqueeItem::Index() const
{
    return m_collection->IndexOf(this);
}

TRealTimeMarquee *TMarqueeItem::Marquee() const
{
    return m_collection->Marquee();
}

bool TMarqueeItem::Showing() const
{
    const TRealTimeMarquee *marquee = Marquee();
    if (!marquee)
        return false;
    const CollectionLock lock(m_collection);
    const TRealTimeMarquee::Run run = marquee->CurrentRun();
    const int index = Index();
    const int count = m_collection->Count();
    if (run.visibleCount == 0 || index < 0)
        return false;
    if (run.visibleCount > unsigned(count))
        return true;
    if (run.oldestIndex <= run.newestIndex)
        return run.oldestIndex <= index && index <= run.newestIndex;
    return index >= run.oldestIndex || index <= run.newestIndex;
}

int TMarqueeItem::GetExtent()
{
    const TRealTimeMarquee *marquee = Marquee();
    const bool vertical = marquee && marquee->Orientation() == TMarqueeOrientation::moVertical;
    return vertical ? GetHeight() : GetWidth();
}

int TMarqueeItem::GetWidth()
{
    const CollectionLock lock(m_collection);
    if (!fPrepared)
        Prepare();
    return fSize.width();
}

int TMarqueeItem::GetHeight()
{
    const CollectionLock lock(m_collection);
    if (!fPrepared)
        Prepare();
    return fSize.height();
}

QImage TMarqueeItem::Bitmap()
{
    const CollectionLock lock(m_collection);
    if (!fPrepared)
        Prepare();
    return fBitmap;
}

void TMarqueeItem::DrawAt(QPainter &painter, int x, int y)
{
    const QImage bitmap = Bitmap();
    if (!bitmap.isNull())
        painter.drawImage(x, y, bitmap);
}

bool TMarqueeItem::LinkAt(int x, int y, QString &link) const
{
    link.clear();
    const CollectionLock lock(m_collection);
    const bool eligible = fPrepared && fStyle == TMarqueeStyle::msHTML && fLinks.Count() > 0;
    if (eligible) {
        const int index = fLinks.IndexOfLinkAt(x, y);
        if (index >= 0)
            link = fLinks.Links(index);
    }
    return !link.isEmpty();
}

TSimpleLinks TMarqueeItem::Links() const
{
    const CollectionLock lock(m_collection);
    return fLinks;
}

bool TMarqueeItem::Prepared() const
{
    const CollectionLock lock(m_collection);
    return fPrepared;
}

void TMarqueeItem::Unprepare()
{
    const CollectionLock lock(m_collection);
    if (fPrepared) {
        fPrepared = false;
        fLinks.Clear();
        fBitmap = QImage();
        fSize = QSize(0, 0);
    }
}

void TMarqueeItem::Prepare()
{
    // Callers hold the lock; an error leaves the item unprepared and is theirs to handle.
    fLinks.Clear();
    switch (fStyle) {
    case TMarqueeStyle::msText:
        PrepareText();
        break;
    case TMarqueeStyle::msHTML:
        PrepareHTML();
        break;
    case TMarqueeStyle::msOwnerDraw:
        PrepareOwnerDraw();
        break;
    }
    fPrepared = true;
}

void TMarqueeItem::PrepareText()
{
    const TRealTimeMarquee *marquee = Marquee();
    const QFont font = marquee ? marquee->itemFont() : QFont();
    const QColor color = marquee ? marquee->Color() : QColor(Qt::white);
    const QColor textColor = marquee ? marquee->itemTextColor() : QColor(Qt::black);
    const bool vertical = marquee && marquee->Orientation() == TMarqueeOrientation::moVertical;
    const bool rightToLeft = marquee && marquee->rightToLeft();

    const QFontMetrics metrics(font);
    const int average = metrics.averageCharWidth();
    int flags = Qt::TextExpandTabs;
    QSize measured;
    if (vertical) {
        switch (fAlignment) {
        case TMarqueeAlignment::maCenter:
            flags |= Qt::AlignHCenter;
            break;
        case TMarqueeAlignment::maLeftOrTop:
            flags |= Qt::AlignLeft;
            break;
        case TMarqueeAlignment::maRightOrBottom:
            flags |= Qt::AlignRight;
            break;
        }
        flags |= Qt::TextWordWrap;
        const int width = std::max(1, (marquee ? marquee->clientWidth() : 0) - average);
        measured = metrics.boundingRect(QRect(0, 0, width, 0), flags, fText).size();
    } else {
        flags |= Qt::AlignHCenter | Qt::TextSingleLine;
        measured = metrics.size(flags, fText);
    }
    fSize = QSize(measured.width() + average, measured.height());
    fBitmap = blankImage(fSize, color);
    if (fBitmap.isNull())
        return;
    QPainter painter(&fBitmap);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const QRect text = QRect(QPoint(0, 0), fSize).adjusted(average / 2, 0, -(average / 2), 0);
    painter.drawText(text, flags, fText);
}

void TMarqueeItem::PrepareHTML()
{
    TRealTimeMarquee *marquee = Marquee();
    const QFont font = marquee ? marquee->itemFont() : QFont();
    const QColor color = marquee ? marquee->Color() : QColor(Qt::white);
    const QColor textColor = marquee ? marquee->itemTextColor() : QColor(Qt::black);
    const bool rightToLeft = marquee && marquee->rightToLeft();

    // Measured without a width limit in both orientations: the text stays on one line.
    TSimpleHTML document(fText);
    if (marquee) {
        document.setOnGetImage([marquee](TSimpleHTML &, const QString &uri, QImage &image) {
            marquee->DoImage(uri, image);
        });
        document.setStopToken(marquee->stopToken());
    }
    SimpleCanvas measure;
    measure.setFont(font);
    const QSize measured = document.Extend(measure);
    const int average = QFontMetrics(font).averageCharWidth();
    fSize = QSize(measured.width() + average, measured.height());
    fBitmap = blankImage(fSize, color);
    if (fBitmap.isNull())
        return;
    SimpleCanvas canvas(fBitmap);
    canvas.assumeFilled(color);
    canvas.setFont(font);
    canvas.setFontColor(textColor);
    canvas.setBrush(QBrush(color, Qt::SolidPattern));
    canvas.setTextFlags(rightToLeft ? SimpleTextFlags::RightToLeft : 0);
    const QRect band = QRect(QPoint(0, 0), fSize).adjusted(average / 2, 0, -(average / 2), 0);
    document.Draw(canvas, band);
    document.CollectLinks(canvas, band, fLinks);
}

void TMarqueeItem::PrepareOwnerDraw()
{
    QImage bitmap;
    if (TRealTimeMarquee *marquee = Marquee())
        marquee->DoDrawItem(this, bitmap);
    // Converted once here rather than at every paint.
    if (!bitmap.isNull()) {
        const QImage::Format format
            = bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (bitmap.format() != format)
            bitmap.convertTo(format);
    }
    fBitmap = bitmap;
    fSize = bitmap.isNull() ? QSize(0, 0) : bitmap.size();
}

void TMarqueeItem::reportChange()
{
    m_collection->Changed(this);
}

// ---------------------------------------------------------------------------------------------
// TMarqueeCollection

TMarqueeCollection::TMarqueeCollection(TRealTimeMarquee *owner)
    : m_owner(owner)
{
}

TMarqueeCollection::~TMarqueeCollection() = default;

void TMarqueeCollection::Lock() const
{
    if (m_owner)
        m_owner->Lock();
}

void TMarqueeCollection::Unlock() const
{
    if (m_owner)
        m_owner->Unlock();
}

void TMarqueeCollection::checkIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

TMarqueeItem *TMarqueeCollection::Add()
{
    const CollectionLock lock(this);
    TMarqueeItem *item = m_items.emplace_back(std::make_unique<TMarqueeItem>(this)).get();
    Changed(nullptr);
    return item;
}

TMarqueeItem *TMarqueeCollection::Insert(int index)
{
    const CollectionLock lock(this);
    checkIndex(index, int(m_items.size()) + 1);
    TMarqueeItem *item
        = m_items.insert(m_items.begin() + index, std::make_unique<TMarqueeItem>(this))->get();
    Changed(nullptr);
    return item;
}

void TMarqueeCollection::Delete(int index)
{
    const CollectionLock lock(this);
    checkIndex(index, int(m_items.size()));
    const std::unique_ptr<TMarqueeItem> removed = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    Changed(nullptr);
}

void TMarqueeCollection::Clear()
{
    BeginUpdate();
    m_items.clear();
    EndUpdate();
}

int TMarqueeCollection::Count() const
{
    const CollectionLock lock(this);
    return int(m_items.size());
}

TMarqueeItem *TMarqueeCollection::Items(int index) const
{
    const CollectionLock lock(this);
    checkIndex(index, int(m_items.size()));
    return m_items[size_t(index)].get();
}

int TMarqueeCollection::IndexOf(const TMarqueeItem *item) const
{
    const CollectionLock lock(this);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return int(i);
    }
    return -1;
}

void TMarqueeCollection::BeginUpdate()
{
    Lock();
    ++m_updateCount;
}

void TMarqueeCollection::EndUpdate()
{
    // Releases the lock BeginUpdate took, also when the change report fails.
    const CollectionLock release(this, CollectionLock::Adopt);
    if (--m_updateCount == 0)
        Changed(nullptr);
}

void TMarqueeCollection::UnprepareAll()
{
    const CollectionLock lock(this);
    for (const auto &item : m_items)
        item->Unprepare();
}

void TMarqueeCollection::LoadFromStrings(const QStringList &strings, TMarqueeTextStyle textStyle)
{
    BeginUpdate();
    try {
        m_items.clear();
        for (const QString &line : strings) {
            TMarqueeItem *item = Add();
            item->setText(line);
            item->setStyle(textStyle);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TMarqueeCollection::SaveToStrings(QStringList &strings) const
{
    const CollectionLock lock(this);
    strings.clear();
    for (const auto &item : m_items)
        strings.append(item->Text());
}

void TMarqueeCollection::Assign(const TMarqueeCollection &source)
{
    if (&source == this)
        return;
    // Copy the source first, under its own lock, so two marquees' locks are never held together.
    std::vector<std::pair<QString, TMarqueeStyle>> copied;
    {
        const CollectionLock lock(&source);
        for (const auto &item : source.m_items)
            copied.emplace_back(item->Text(), item->Style());
    }

    BeginUpdate();
    try {
        m_items.clear();
        for (const auto &[text, style] : copied) {
            TMarqueeItem *item = Add();
            item->setText(text);
            item->setStyle(style);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TMarqueeCollection::Changed(TMarqueeItem *item)
{
    if (m_updateCount == 0)
        Update(item);
}

void TMarqueeCollection::Update(TMarqueeItem *item)
{
    if (m_owner)
        m_owner->ItemChanged(item);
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
// TRealTimeMarquee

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
    setMouseTracking(true);
    resize(200, 20);
    Guard lock(m_cs);
    m_clientSize = size();
    mirrorLook();
    computeGaps();
}

TRealTimeMarquee::~TRealTimeMarquee()
{
    {
        Guard lock(m_cs);
        StopTimer();
    }
    m_stop.request_stop();
    {
        std::lock_guard timer(m_timerMutex);
        m_quit = true;
    }
    // Outside the lock: a step that already fired takes it, finds the timer stopped and returns.
    if (m_clock)
        m_clock->remove(this);
    m_pacer->remove(this);
    Guard lock(m_cs);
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
}

void TRealTimeMarquee::setInterval(unsigned interval)
{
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

void TRealTimeMarquee::setGapPercent(int &field, int percent)
{
    percent = std::clamp(percent, 0, 100);
    Guard lock(m_cs);
    if (percent == field)
        return;
    field = percent;
    computeGaps();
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
    fStep = std::clamp(step, 1, 255);
}

QColor TRealTimeMarquee::Color() const
{
    Guard lock(m_cs);
    return m_color;
}

void TRealTimeMarquee::setColor(const QColor &color)
{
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
    Guard lock(m_cs);
    return { fVisibleCount, OldestIndex, NewestIndex, OldestOffset, NewestOffset, LoopsStarted,
        LoopsEnded };
}

std::shared_ptr<const TMarqueeFrame> TRealTimeMarquee::CurrentFrame() const
{
    std::lock_guard frame(m_frameMutex);
    return m_frame;
}

void TRealTimeMarquee::Reset()
{
    Guard lock(m_cs);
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

// ---- timer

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
        const int gap = gapAfter(NewestIndex, count, m_gapBetweenItems, m_gapBetweenLoops);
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

    publishFrame();
    const bool active = fActive;
    lock.unlock();

    // A running pacer picks the frame up by itself; the UI thread is woken only when it must be.
    if (wrapped || m_mouseInside.load() || !m_pacer->running())
        post(wrapped);
    if (active)
        StartTimer();
}

// ---- the run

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
        const int gap = gapAfter(older, count, m_gapBetweenItems, m_gapBetweenLoops);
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
        const int gap = gapAfter(index, count, m_gapBetweenItems, m_gapBetweenLoops);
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

void TRealTimeMarquee::publishFrame()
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
    std::lock_guard lock(m_frameMutex);
    m_frame = std::move(frame);
}

// ---- the UI thread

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
    m_pacer->request();
    if (m_mouseInside.load() && isEnabled())
        updateCursor(mapFromGlobal(QCursor::pos()));
    const QPointer<TRealTimeMarquee> alive(this);
    for (int wraps = m_pendingWraps.exchange(0); wraps > 0 && alive; --wraps)
        DoWrap();
}

bool TRealTimeMarquee::showLatestFrame()
{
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

void TRealTimeMarquee::paintEvent(QPaintEvent *event)
{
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

void TRealTimeMarquee::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Guard lock(m_cs);
    m_clientSize = size();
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
    m_visible.store(true);
    QWidget::showEvent(event);
}

void TRealTimeMarquee::hideEvent(QHideEvent *event)
{
    m_visible.store(false);
    QWidget::hideEvent(event);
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
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TRealTimeMarquee::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (!click)
        return;
    // The link under the pointer now, not the one a step ago: items keep moving.
    updateCursor(event->position().toPoint());
    const QString link = m_activeLink;
    const QPointer<TRealTimeMarquee> alive(this);
    Q_EMIT OnClick();
    if (alive && !link.isEmpty())
        DoLink(link);
}
