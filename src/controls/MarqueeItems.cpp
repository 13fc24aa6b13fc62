/*
 * Keeps the marquee's items and renders each to an image only when its size or image is first
 * asked for, under the owning marquee's lock reached through the collection. A setter that changes
 * text, style or (vertically) alignment drops the rendering with Unprepare and reports through the
 * collection, which passes the report to the owner's ItemChanged unless a BeginUpdate is open. The
 * collection owns its items and guards every read and write with the same lock. Without an owner,
 * locking and reporting do nothing. BeginUpdate and EndUpdate hold the lock across a batch and
 * turn its reports into one.
 */
#include "controls/MarqueeItems.h"

#include "controls/RealTimeMarquee.h"

#include <QFontMetrics>
#include <QPainter>

#include <stdexcept>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty size in either direction gives a null image; callers then stop drawing and keep the
// measured size, and DrawAt skips the null image.
QImage blankImage(QSize size, const QColor &color)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // Opaque: copied to the screen without blending.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The marquee's lock for the span of a scope, whatever leaves it (an error from a handler or the
// renderer must never leave the stepping thread holding it).
class CollectionLock {
public:
    enum AdoptTag { Adopt };
    // Locks on construction and unlocks on destruction, so an exception thrown inside the scope
    // still releases the marquee's lock.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// TMarqueeItem

TMarqueeItem::TMarqueeItem(TMarqueeCollection *collection)
    : m_collection(collection)
{
}

TMarqueeItem::~TMarqueeItem() = default;

// Every accessor below takes the marquee's lock, because the stepping thread reads and renders
// items while the UI thread changes them.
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
        // Unprepare and reportChange each take the lock again while this scope already holds it.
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

// A new alignment is always reported, but it only discards the rendering in vertical orientation,
// where it sets the wrapped lines' alignment.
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

// Text and style are read under the source's lock before this item's lock is taken, so the two
// marquees' locks are never held together. Alignment is not copied.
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

// Example: run oldest 3, newest 1, count 5 wraps and covers 3, 4, 0, 1; item 2 is not showing. A
// run holding more items than the collection repeats items, so every item counts as showing.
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

// Without a marquee the width is used. Asking for either extent renders the item if needed, so a
// call here can run a full Prepare.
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

// Only an HTML item that is already rendered and has links can answer; this never renders the
// item, so an unprepared item reports no link. Coordinates are relative to the item's image.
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

// fPrepared is cleared first and set only after the style's renderer returns, so an exception from
// a renderer leaves the item unprepared and the next size or image request renders it again.
void TMarqueeItem::Prepare()
{
    // The stepping thread may be reading or rendering this item: rendering takes the lock like
    // every other change. An error leaves the item unprepared and is the caller's to handle.
    const CollectionLock lock(m_collection);
    const bool rendered = fPrepared;
    const QSize before = fSize;
    fPrepared = false;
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
    // Rendered again at another size while it may be on screen: the run must follow.
    if (rendered && fSize != before)
        reportChange();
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
    // Vertically the text wraps to the client width less one average character width (at least 1);
    // horizontally it is measured as one line.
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
    // One average character width is added and split as margins. Example: average 8, text 100 wide
    // gives a 108 wide image with the text drawn from x 4 to 104.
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
    // Links are collected in the same band the text was drawn in, so their rectangles are in item
    // coordinates as LinkAt expects.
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
    // Throws std::out_of_range. Insert passes count plus one so an index equal to the count
    // appends.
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
    // The item is moved out before erasing and destroyed only when this scope ends, after the
    // change report and before the lock is released.
    const std::unique_ptr<TMarqueeItem> removed = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    Changed(nullptr);
}

// The update bracket makes the removal of every item one change report, made while the lock is
// still held.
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

// Leaves the lock held until the matching EndUpdate; the counter nests, and only the outermost
// EndUpdate reports.
void TMarqueeCollection::BeginUpdate()
{
    Lock();
    ++m_updateCount;
}

void TMarqueeCollection::EndUpdate()
{
    // Releases the lock BeginUpdate took, also when the change report fails.
    const CollectionLock release(this, CollectionLock::Adopt);
    // The report carries no item, so the owner treats the whole collection as changed.
    if (--m_updateCount == 0)
        Changed(nullptr);
}

void TMarqueeCollection::UnprepareAll()
{
    const CollectionLock lock(this);
    for (const auto &item : m_items)
        item->Unprepare();
}

// Inside the update bracket each Add and setter report is suppressed, so the whole load produces
// one report at EndUpdate.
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
    // Assigning a collection to itself changes nothing.
    if (&source == this)
        return;
    // Copy the source first, under its own lock, so two marquees' locks are never held together.
    std::vector<std::pair<QString, TMarqueeStyle>> copied;
    {
        const CollectionLock lock(&source);
        // Text() and Style() take the source's lock again while it is held here.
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

// A null item means items were added, removed or replaced rather than one item changed.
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
