#include "controls/RealTimeMarquee.h"

#include "platform/seams.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <limits>
#include <stdexcept>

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

} // namespace

// ---------------------------------------------------------------------------------------------
// TMarqueeItem

TMarqueeItem::TMarqueeItem(TMarqueeCollection *collection)
    : m_collection(collection)
{
}

TMarqueeItem::~TMarqueeItem() = default;

QString TMarqueeItem::Text() const
{
    m_collection->Lock();
    QString text = fText;
    m_collection->Unlock();
    return text;
}

void TMarqueeItem::setText(const QString &text)
{
    m_collection->Lock();
    const bool changed = text != fText;
    if (changed) {
        fText = text;
        Unprepare();
        reportChange();
    }
    m_collection->Unlock();
}

TMarqueeStyle TMarqueeItem::Style() const
{
    m_collection->Lock();
    const TMarqueeStyle style = fStyle;
    m_collection->Unlock();
    return style;
}

void TMarqueeItem::setStyle(TMarqueeStyle style)
{
    m_collection->Lock();
    const bool changed = style != fStyle;
    if (changed) {
        fStyle = style;
        Unprepare();
        reportChange();
    }
    m_collection->Unlock();
}

TMarqueeAlignment TMarqueeItem::Alignment() const
{
    m_collection->Lock();
    const TMarqueeAlignment alignment = fAlignment;
    m_collection->Unlock();
    return alignment;
}

void TMarqueeItem::setAlignment(TMarqueeAlignment alignment)
{
    m_collection->Lock();
    const bool changed = alignment != fAlignment;
    if (changed) {
        fAlignment = alignment;
        // Horizontally the alignment only moves the rendering; vertically it aligns the lines.
        const TRealTimeMarquee *marquee = Marquee();
        if (marquee && marquee->Orientation() == TMarqueeOrientation::moVertical)
            Unprepare();
        reportChange();
    }
    m_collection->Unlock();
}

void TMarqueeItem::Assign(const TMarqueeItem &source)
{
    const QString text = source.Text();
    const TMarqueeStyle style = source.Style();
    m_collection->Lock();
    setText(text);
    setStyle(style);
    m_collection->Unlock();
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
    marquee->Lock();
    const TRealTimeMarquee::Run run = marquee->CurrentRun();
    const int index = Index();
    const int count = m_collection->Count();
    marquee->Unlock();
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
    m_collection->Lock();
    if (!fPrepared)
        Prepare();
    const int width = fSize.width();
    m_collection->Unlock();
    return width;
}

int TMarqueeItem::GetHeight()
{
    m_collection->Lock();
    if (!fPrepared)
        Prepare();
    const int height = fSize.height();
    m_collection->Unlock();
    return height;
}

QImage TMarqueeItem::Bitmap()
{
    m_collection->Lock();
    if (!fPrepared)
        Prepare();
    QImage bitmap = fBitmap;
    m_collection->Unlock();
    return bitmap;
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
    m_collection->Lock();
    const bool eligible = fPrepared && fStyle == TMarqueeStyle::msHTML && fLinks.Count() > 0;
    if (eligible) {
        const int index = fLinks.IndexOfLinkAt(x, y);
        if (index >= 0)
            link = fLinks.Links(index);
    }
    m_collection->Unlock();
    return !link.isEmpty();
}

TSimpleLinks TMarqueeItem::Links() const
{
    m_collection->Lock();
    TSimpleLinks links = fLinks;
    m_collection->Unlock();
    return links;
}

bool TMarqueeItem::Prepared() const
{
    m_collection->Lock();
    const bool prepared = fPrepared;
    m_collection->Unlock();
    return prepared;
}

void TMarqueeItem::Unprepare()
{
    m_collection->Lock();
    if (fPrepared) {
        fPrepared = false;
        fLinks.Clear();
        fBitmap = QImage();
        fSize = QSize(0, 0);
    }
    m_collection->Unlock();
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
    Lock();
    TMarqueeItem *item = nullptr;
    try {
        item = m_items.emplace_back(std::make_unique<TMarqueeItem>(this)).get();
        Changed(nullptr);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    return item;
}

TMarqueeItem *TMarqueeCollection::Insert(int index)
{
    Lock();
    TMarqueeItem *item = nullptr;
    try {
        checkIndex(index, int(m_items.size()) + 1);
        item = m_items.insert(m_items.begin() + index, std::make_unique<TMarqueeItem>(this))->get();
        Changed(nullptr);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    return item;
}

void TMarqueeCollection::Delete(int index)
{
    Lock();
    try {
        checkIndex(index, int(m_items.size()));
        const std::unique_ptr<TMarqueeItem> removed = std::move(m_items[size_t(index)]);
        m_items.erase(m_items.begin() + index);
        Changed(nullptr);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void TMarqueeCollection::Clear()
{
    BeginUpdate();
    m_items.clear();
    EndUpdate();
}

int TMarqueeCollection::Count() const
{
    Lock();
    const int count = int(m_items.size());
    Unlock();
    return count;
}

TMarqueeItem *TMarqueeCollection::Items(int index) const
{
    Lock();
    try {
        checkIndex(index, int(m_items.size()));
    } catch (...) {
        Unlock();
        throw;
    }
    TMarqueeItem *item = m_items[size_t(index)].get();
    Unlock();
    return item;
}

int TMarqueeCollection::IndexOf(const TMarqueeItem *item) const
{
    Lock();
    int index = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item) {
            index = int(i);
            break;
        }
    }
    Unlock();
    return index;
}

void TMarqueeCollection::BeginUpdate()
{
    Lock();
    ++m_updateCount;
}

void TMarqueeCollection::EndUpdate()
{
    --m_updateCount;
    if (m_updateCount == 0) {
        try {
            Changed(nullptr);
        } catch (...) {
            Unlock();
            throw;
        }
    }
    Unlock();
}

void TMarqueeCollection::UnprepareAll()
{
    Lock();
    for (const auto &item : m_items)
        item->Unprepare();
    Unlock();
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
    Lock();
    strings.clear();
    for (const auto &item : m_items)
        strings.append(item->Text());
    Unlock();
}

void TMarqueeCollection::Assign(const TMarqueeCollection &source)
{
    if (&source == this)
        return;
    // Copy the source first, under its own lock, so two marquees' locks are never held together.
    std::vector<std::pair<QString, TMarqueeStyle>> copied;
    source.Lock();
    for (const auto &item : source.m_items)
        copied.emplace_back(item->Text(), item->Style());
    source.Unlock();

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

void TMarqueeFrame::PaintTo(QPainter &painter) const
{
    // Each pixel is written once: the background only where no opaque item covers it.
    QRegion background(QRect(QPoint(0, 0), size));
    for (const Placed &placed : items) {
        if (!placed.image.isNull() && !placed.image.hasAlphaChannel())
            background -= QRect(placed.topLeft, placed.image.size());
    }
    for (const QRect &rect : background)
        painter.fillRect(rect, color);
    for (const Placed &placed : items) {
        if (!placed.image.isNull())
            painter.drawImage(placed.topLeft, placed.image);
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
    , m_clock([] { return std::chrono::steady_clock::now(); })
    , m_driver(driver)
{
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
    m_timerWake.notify_all();
    // Outside the lock: a step that already fired takes it, finds the timer stopped and returns.
    if (m_thread.joinable())
        m_thread.join();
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
    m_clock = std::move(clock);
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
    if (m_driver == StepDriver::Thread && !m_thread.joinable())
        m_thread = std::thread([this] { threadLoop(); });
    m_timerWake.notify_all();
}

void TRealTimeMarquee::StopTimer()
{
    Guard lock(m_cs);
    std::lock_guard timer(m_timerMutex);
    m_armed = false;
}

void TRealTimeMarquee::threadLoop()
{
    std::unique_lock timer(m_timerMutex);
    while (!m_quit) {
        if (!m_armed) {
            m_timerWake.wait(timer);
            continue;
        }
        const auto deadline = m_deadline;
        if (std::chrono::steady_clock::now() < deadline) {
            m_timerWake.wait_until(timer, deadline);
            continue;
        }
        const quint64 id = m_timerId;
        const auto observer = m_stepObserver;
        timer.unlock();
        const auto started = std::chrono::steady_clock::now();
        try {
            step(id);
        } catch (const std::exception &error) {
            qCCritical(lcMarquee) << "marquee step failed, scrolling stops:" << error.what();
        } catch (...) {
            qCCritical(lcMarquee) << "marquee step failed, scrolling stops";
        }
        if (observer)
            observer(started - deadline, std::chrono::steady_clock::now() - started);
        timer.lock();
    }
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
        if (!frame->painted.load() && m_clock() - frame->published > stallLimit) {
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
    }
    OldestOffset += fStep;
    NewestOffset += fStep;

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
    frame->published = m_clock();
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
    update();
    if (m_mouseInside.load() && isEnabled())
        updateCursor(mapFromGlobal(QCursor::pos()));
    const QPointer<TRealTimeMarquee> alive(this);
    for (int wraps = m_pendingWraps.exchange(0); wraps > 0 && alive; --wraps)
        DoWrap();
}

void TRealTimeMarquee::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto frame = CurrentFrame();
    if (!frame) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    if (frame->size != size())
        painter.fillRect(rect(), frame->color);
    frame->PaintTo(painter);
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
