#pragma once

// The items a marquee scrolls and the collection that holds them. An item is rendered once into
// an image of its own ("prepared") with its marquee's font, colours, orientation and width, and
// keeps that rendering until something that changes its look changes.
//
// Threads: every read and change takes the owning marquee's re-entrant lock, so items may be
// changed from any thread while the stepping thread scrolls them. An item pointer stays valid only
// while the lock (or BeginUpdate) keeps other writers out.

#include "controls/SimpleHTML.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TRealTimeMarquee;
class TMarqueeCollection;
class TMarqueeItem;

enum class TMarqueeStyle { msText, msHTML, msOwnerDraw };
// The styles LoadFromStrings may give: msText or msHTML.
using TMarqueeTextStyle = TMarqueeStyle;
// Place across the scrolling direction; in a vertical marquee also the line alignment of text.
enum class TMarqueeAlignment { maCenter, maLeftOrTop, maRightOrBottom };
enum class TMarqueeOrientation { moHorizontal, moVertical };

// Paints an owner-drawn item: the handler sizes and fills Bitmap (it starts null).
using TMarqueeDrawItemEvent
    = std::function<void(TRealTimeMarquee *sender, TMarqueeItem *item, QImage &bitmap)>;
// Supplies a picture an HTML item names.
using TMarqueeImageEvent
    = std::function<void(TRealTimeMarquee *sender, const QString &uri, QImage &image)>;
// A link of an HTML item was clicked.
using TMarqueeLinkEvent = std::function<void(TRealTimeMarquee *sender, const QString &link)>;

// One item. Owned by its collection; every change takes the marquee's lock.
class TMarqueeItem {
public:
    explicit TMarqueeItem(TMarqueeCollection *collection);
    TMarqueeItem(const TMarqueeItem &) = delete;
    TMarqueeItem &operator=(const TMarqueeItem &) = delete;
    ~TMarqueeItem();

    QString Text() const;
    void setText(const QString &text);
    TMarqueeStyle Style() const;
    void setStyle(TMarqueeStyle style);
    TMarqueeAlignment Alignment() const;
    void setAlignment(TMarqueeAlignment alignment);
    int Tag() const { return m_tag.load(); }
    void setTag(int tag) { m_tag.store(tag); }

    // Copies text and style (not alignment, not tag).
    void Assign(const TMarqueeItem &source);
    // The text, or the item's class and index when the text is empty.
    QString GetDisplayName() const;

    int Index() const;
    TMarqueeCollection *Collection() const { return m_collection; }
    TRealTimeMarquee *Marquee() const;
    // Whether the item is in the marquee's visible run.
    bool Showing() const;

    // These render the item first when it is not prepared.
    int GetExtent();
    int GetWidth();
    int GetHeight();
    void DrawAt(QPainter &painter, int x, int y);
    // The rendering itself (null for an empty owner-drawn item).
    QImage Bitmap();

    // The URL of the HTML link at (x, y) relative to the item's top-left corner.
    bool LinkAt(int x, int y, QString &link) const;
    // The link hot spots of an HTML rendering, in item coordinates.
    TSimpleLinks Links() const;

    bool Prepared() const;
    void Unprepare();
    // Renders the item now, on the calling thread (taking the marquee's lock for it).
    void Prepare();

private:
    void PrepareText();
    void PrepareHTML();
    void PrepareOwnerDraw();
    void reportChange();

    TMarqueeCollection *const m_collection;
    QString fText;
    TMarqueeAlignment fAlignment = TMarqueeAlignment::maCenter;
    TMarqueeStyle fStyle = TMarqueeStyle::msText;
    bool fPrepared = false;
    QImage fBitmap;
    TSimpleLinks fLinks;
    QSize fSize { 0, 0 };
    std::atomic<int> m_tag { 0 };
};

// The items of one marquee. Every operation takes the marquee's lock; BeginUpdate holds it until
// the matching EndUpdate, so a batch of changes is seen by the stepping thread as one.
class TMarqueeCollection {
public:
    // Owner may be null for a free-standing collection (a source for TRealTimeMarquee::setItems).
    explicit TMarqueeCollection(TRealTimeMarquee *owner);
    TMarqueeCollection(const TMarqueeCollection &) = delete;
    TMarqueeCollection &operator=(const TMarqueeCollection &) = delete;
    ~TMarqueeCollection();

    TMarqueeItem *Add();
    // Index 0..Count(); a bad index throws std::out_of_range before anything changes.
    TMarqueeItem *Insert(int index);
    // Index 0..Count()-1; a bad index throws std::out_of_range before anything changes.
    void Delete(int index);
    void Clear();
    int Count() const;
    TMarqueeItem *Items(int index) const;
    TMarqueeItem *operator[](int index) const { return Items(index); }
    int IndexOf(const TMarqueeItem *item) const;

    void BeginUpdate();
    void EndUpdate();
    void UnprepareAll();
    // One item per line with the given style; the update is ended also when a line fails.
    void LoadFromStrings(const QStringList &strings, TMarqueeTextStyle textStyle);
    // Replaces the list's content with the items' texts.
    void SaveToStrings(QStringList &strings) const;
    // Clears, then one new item per source item, filled by TMarqueeItem::Assign.
    void Assign(const TMarqueeCollection &source);

    TRealTimeMarquee *Marquee() const { return m_owner; }

    // An item changed (item) or the collection as a whole did (nullptr).
    void Update(TMarqueeItem *item);
    void Changed(TMarqueeItem *item);

    void Lock() const;
    void Unlock() const;

private:
    void checkIndex(int index, int count) const;

    TRealTimeMarquee *const m_owner;
    std::vector<std::unique_ptr<TMarqueeItem>> m_items;
    int m_updateCount = 0;
};
