#pragma once

// A small HTML-like markup for one-line texts (the ticker): a parser into a node tree, and the
// measuring and drawing of a parsed text on a single line into a QImage, with the hot spots of
// its links.
//
// Threads: a document, its canvas and its link list belong to the thread that uses them; nothing
// here takes a lock or touches a widget, so rendering runs on any thread (the marquee renders on
// its timer thread). Drawing goes into a QImage, never a QPixmap.
//
// Server text is untrusted: the parser never throws, caps the nesting depth, and reports the
// first fault through IsValid() with the tree built up to it kept; sizes and numbers read from
// attributes are clamped, pictures named by the text load only from small regular local files.
//
// Rendering one item, as the marquee does:
//     TSimpleHTML doc(text);                 // parses
//     doc.setOnGetImage(...);                // optional; doc.setStopToken(...) to cut DUR waits
//     SimpleCanvas measure;                  // measures only
//     measure.setFont(controlFont);          // pixel font; the renderer works in points at 96 DPI
//     QSize size = doc.Extend(measure);      // a zero size gives a null image: nothing to draw
//     QImage image(size, QImage::Format_ARGB32_Premultiplied); image.fill(color);
//     SimpleCanvas canvas(image);
//     canvas.setFont(controlFont); canvas.setBrush(color); // solid: text on the control's colour
//     canvas.setTextFlags(rtl ? SimpleTextFlags::RightToLeft : 0);
//     doc.Draw(canvas, rect);
//     doc.CollectLinks(canvas, rect, links); // links: TSimpleLinks, cleared by its owner

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <vector>

class TSimpleHTML;
class TSimpleLinks;
class SimpleCanvas;

// A text shaped once for one font, shared by its measuring and its drawing. Plain texts (Latin,
// Greek, Cyrillic, common symbols, all in one face) carry their glyphs and are drawn as a glyph
// run; any other text has no glyphs and goes through the painter's full text drawing.
struct ShapedText {
    QFont font;
    QString line; // the text as one line: controls shown as blanks
    // The glyphs with their positions, ready to draw (underline and strike-out included); empty
    // when the line needs the full text drawing.
    QGlyphRun run;
    int width = 0;
    bool rightToLeft = false;
    // The canvas font entry this was shaped with, so that a canvas recognises its own font
    // without comparing fonts; 0 when unknown.
    quint64 fontKey = 0;
};

// Layout state carried down the tree in the canvas's text-flags word.
namespace SimpleTextFlags {
inline constexpr quint32 RightToLeft = 0x80u;
inline constexpr quint32 Superscript = 0x80000000u;
inline constexpr quint32 Subscript = 0x40000000u;
} // namespace SimpleTextFlags

// Limits against hostile text.
namespace SimpleHTMLLimits {
inline constexpr int MaxDepth = 128; // open elements; a deeper text is a parse fault
inline constexpr int MinFontPoints = 1;
inline constexpr int MaxFontPoints = 200;
inline constexpr int MaxPictureSide = 8192; // WIDTH, HEIGHT, HSPACE, VSPACE and loaded pictures
inline constexpr qint64 MaxPictureFileBytes = 8 * 1024 * 1024;
inline constexpr int MaxExtent = 1 << 28; // widths and band edges saturate here
} // namespace SimpleHTMLLimits

// One node: the document, an element (upper-case ASCII name) or a text node (empty name).
// Nodes are made only by the parser and AddChild; a parent owns its children.
class TSimpleHTMLNode {
public:
    TSimpleHTMLNode(const TSimpleHTMLNode &) = delete;
    TSimpleHTMLNode &operator=(const TSimpleHTMLNode &) = delete;
    virtual ~TSimpleHTMLNode();

    TSimpleHTMLNode *Parent() const { return m_parent; }
    const QString &TagName() const { return m_tagName; }
    // The text of a node without children, character references already replaced.
    const QString &Text() const { return m_text; }

    // Attributes: names keep their written case and are looked up ignoring ASCII case only.
    bool HasAttribute(const QString &name) const;
    QString GetAttributes(const QString &name) const; // empty when absent
    // In stored order, as (name, value).
    const QList<std::pair<QString, QString>> &AttributeList() const { return m_attributes; }

    bool HasChildren() const { return !m_children.empty(); }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Throws std::out_of_range for an index outside 0..ChildCount()-1.
    TSimpleHTMLNode *GetChildren(int index) const;
    // Position among the parent's children; 0 for the document.
    int Index() const;
    virtual TSimpleHTML *Document();

    QString InnerText() const;
    QString InnerHTML() const;
    QString OuterHTML() const;

    // Appends a child with that name (taken as given) and returns it; owned by this node.
    TSimpleHTMLNode *AddChild(const QString &tagName);
    // Throws std::out_of_range for a bad index.
    void RemoveChild(int index);
    void RemoveAllChildren();

    // The space the node takes on one line with the canvas's current state (pixels).
    QSize Extend(SimpleCanvas &canvas);
    // Draws the node and its subtree with rect as the line's band. A DUR element waits 500 ms
    // first (interruptible through the document's stop token).
    void Draw(SimpleCanvas &canvas, const QRect &rect);
    // Applies this node's own style to the canvas.
    void ApplyStyle(SimpleCanvas &canvas) const;
    // Adds the hot spot of every link in the subtree as drawing places it; returns the count.
    int CollectNodeLinks(SimpleCanvas &canvas, const QRect &band, TSimpleLinks &links);

protected:
    TSimpleHTMLNode(TSimpleHTMLNode *parent, QString tagName);

private:
    friend class SimpleHTMLParser;
    friend class SimpleHTMLRenderer;
    friend class TSimpleHTML;

    // AddChild without counting a change: the parser builds a tree nothing has drawn yet.
    TSimpleHTMLNode *addChild(const QString &tagName);
    // Changes to any tree after parsing, so that what a drawing found is known to be current.
    static std::atomic<quint64> s_treeChanges;

    // What the renderer makes of the name, found once.
    enum class Kind : quint8 {
        Text,
        Other,
        Font,
        Bold,
        Italic,
        Underline,
        StrikeOut,
        Sup,
        Sub,
        Small,
        Big,
        Link,
        Picture,
        Pause,
    };
    static Kind kindOf(const QString &tagName);

    TSimpleHTMLNode *m_parent = nullptr;
    QString m_tagName;
    Kind m_kind = Kind::Text;
    QString m_text;
    std::vector<std::unique_ptr<TSimpleHTMLNode>> m_children;
    QList<std::pair<QString, QString>> m_attributes;
    // The last shaping of m_text, for its font; shared with the other nodes of the same text.
    mutable std::shared_ptr<ShapedText> m_shaped;
};

// The document: parsed once in its constructor; the root of its tree, named "HTML".
class TSimpleHTML final : public TSimpleHTMLNode {
public:
    // Fills image (empty on entry) for the address uri; called at most once per address.
    using TGetImageEvent
        = std::function<void(TSimpleHTML &sender, const QString &uri, QImage &image)>;

    explicit TSimpleHTML(const QString &html);
    ~TSimpleHTML() override;

    bool IsValid() const { return m_parsed; }
    TSimpleHTML *Document() override { return this; }

    const TGetImageEvent &OnGetImage() const { return m_onGetImage; }
    void setOnGetImage(TGetImageEvent handler) { m_onGetImage = std::move(handler); }

    // A stop request ends a running DUR wait at once and skips the later ones.
    void setStopToken(std::stop_token token) { m_stopToken = std::move(token); }
    const std::stop_token &StopToken() const { return m_stopToken; }

    // The cached picture for the address; the first request fills it through OnGetImage, or
    // without a handler from a local file of that name (loadLocalPicture). Null when unfilled.
    QImage GetImage(const QString &uri);

    // Appends the hot spots of the document's links, drawn with this canvas state and rect, to
    // links (not cleared); returns how many were added.
    int CollectLinks(SimpleCanvas &canvas, const QRect &rect, TSimpleLinks &links);

private:
    friend class SimpleHTMLRenderer;
    friend class TSimpleHTMLNode;

    // The link hot spots the last drawing of the whole document placed, with what placed them:
    // CollectLinks right after Draw, with the same band and canvas state, takes them as they are
    // instead of walking the tree again.
    struct DrawnLinks {
        QRect rect;
        QFont font;
        int fontSize = 0;
        quint32 textFlags = 0;
        quint64 treeChanges = 0;
        std::vector<std::pair<QString, QRect>> links;
    };

    bool m_parsed = false;
    std::optional<DrawnLinks> m_drawnLinks;
    std::map<QString, QImage> m_images; // exact, case-sensitive addresses
    TGetImageEvent m_onGetImage;
    std::stop_token m_stopToken;
};

// A picture named by untrusted text: only a regular file of at most 8 MB whose image is at most
// MaxPictureSide on each side; no URL is fetched. Anything else gives a null image.
QImage loadLocalPicture(const QString &fileName);

// Waits on the steady clock without pumping events; returns false when stop was requested first.
bool Delay(int seconds, int milliseconds, const std::stop_token &stop = {});

// Character references of the HTML 4 set (60 names) and decimal ones (&#65;).
bool EntityToChar(const QString &name, QChar &ch);
bool CharToEntity(QChar ch, QString &name);
QString DecodeEntities(const QString &s);
QString EncodeEntities(const QString &s);
// "#RRGGBB", "#RGB" (hexadecimal digits only) or a colour name; anything else gives fallback.
QColor HTMLToColor(const QString &value, const QColor &fallback);

// The drawing state that the renderer saves and restores around every styled node.
struct CanvasState {
    QFont font; // always pixel-sized: pixelSize = fontSize at 96 DPI
    // The canvas's cache entry of `font` (unique per process), 0 until looked up or after the font
    // changed: restoring a saved state then finds its font without comparing fonts. Filled in by
    // the canvas's lookups, hence mutable.
    mutable quint64 fontKey = 0;
    int fontSize = 10; // points, the renderer's own size
    QColor fontColor = Qt::black;
    QBrush brush { Qt::white, Qt::SolidPattern }; // solid: text is drawn on its colour
    QPainter::CompositionMode copyMode = QPainter::CompositionMode_SourceOver;
    quint32 textFlags = 0;
};

// What the renderer draws with: a state and, unless it only measures, a painter on a QImage.
class SimpleCanvas {
public:
    SimpleCanvas(); // measures only; draws nothing
    explicit SimpleCanvas(QImage &target); // draws into target, which must outlive the canvas
    ~SimpleCanvas();
    SimpleCanvas(const SimpleCanvas &) = delete;
    SimpleCanvas &operator=(const SimpleCanvas &) = delete;

    const CanvasState &state() const { return m_state; }
    void setState(const CanvasState &state);

    // A control's font (pixel or point sized); its point size at 96 DPI becomes fontSize.
    void setFont(const QFont &font);
    const QFont &font() const { return m_state.font; }
    int fontSize() const { return m_state.fontSize; }
    void setFontSize(int points); // clamped to MinFontPoints..MaxFontPoints
    void setFontFace(const QString &family);
    // Adds the styles that are true, never removes one.
    void setFontStyle(bool bold, bool italic, bool underline, bool strikeOut);
    QColor fontColor() const { return m_state.fontColor; }
    void setFontColor(const QColor &color) { m_state.fontColor = color; }
    const QBrush &brush() const { return m_state.brush; }
    void setBrush(const QBrush &brush) { m_state.brush = brush; }
    void setBrushColor(const QColor &color) { m_state.brush.setColor(color); }
    quint32 textFlags() const { return m_state.textFlags; }
    void setTextFlags(quint32 flags) { m_state.textFlags = flags; }

    const QFontMetrics &metrics() const;
    // Width of the text on one line and the font's line height; 0 x 0 for an empty text.
    QSize textExtent(const QString &text) const;
    // One line, unclipped, no prefix characters: at the band's top (superscript), bottom
    // (subscript) or vertical centre; right-aligned with right-to-left reading under that flag.
    void drawText(const QRect &band, const QString &text);
    // The same with a shaping kept by the caller: slot is reused while it holds this font's, and
    // a text this canvas shaped before with the font is not shaped again.
    const ShapedText &shape(const QString &text, std::shared_ptr<ShapedText> &slot) const;
    QSize textExtent(const ShapedText &shaped) const;
    void drawText(const QRect &band, const ShapedText &shaped);
    // The target is filled with `color` wherever nothing was drawn yet: text backgrounds of that
    // colour need no fill (text cells never overlap).
    void assumeFilled(const QColor &color) { m_filled = color; }

    // Stretches image into rect; a null image draws nothing.
    void stretchDraw(const QRect &rect, const QImage &image);
    bool drawing() const { return m_painter != nullptr; }

private:
    CanvasState m_state;
    struct FontEntry {
        QFont font;
        QFontMetrics metrics;
        mutable std::optional<QRawFont> rawFont; // made on first use
        quint64 key = 0;
        int height = 0; // of the metrics, asked once per font rather than once per node
        int ascent = 0;
    };
    const FontEntry &fontEntry() const;
    const QRawFont &rawFont() const;
    void fontChanged();

    // Where each style step led from each font: a style applied again (every element of a kind,
    // on every walk) then neither rebuilds the font nor looks it up among the others.
    enum class FontStepKind : quint8 { Size, Face, Style };
    struct FontStep {
        quint64 from = 0;
        FontStepKind kind = FontStepKind::Size;
        int value = 0;
        QString family;
        QFont font;
        const FontEntry *to = nullptr;
    };
    bool takeFontStep(FontStepKind kind, int value, const QString &family);
    void recordFontStep(quint64 from, FontStepKind kind, int value, const QString &family);
    mutable std::vector<FontStep> m_fontSteps;
    void preparePainter();

    // The few fonts of one text with their metrics, so that a node's style switching back and
    // forth does not look the font engine up again each time.
    mutable std::deque<FontEntry> m_fonts;
    mutable const FontEntry *m_font = nullptr; // the entry of m_state.font, once looked up
    // Every text shaped here by font entry and direction: a ticker repeats its separators,
    // blanks and styled words, and shaping is the costly part of measuring.
    struct ShapeKey {
        quint64 fontKey;
        bool rightToLeft;
        QString text;
        bool operator==(const ShapeKey &) const = default;
    };
    struct ShapeKeyHash {
        size_t operator()(const ShapeKey &k) const noexcept
        {
            return qHash(k.text, static_cast<size_t>(k.fontKey * 2 + (k.rightToLeft ? 1 : 0)));
        }
    };
    mutable std::unordered_map<ShapeKey, std::shared_ptr<ShapedText>, ShapeKeyHash> m_shapes;
    // A run of glyphs drawn again in the same font and colour (a ticker repeats its separators
    // and styled words) is blended from a stamp: its glyphs drawn once onto a transparent image,
    // so that each further time costs one image blend rather than one blend per glyph.
    struct StampKey {
        quint64 fontKey;
        QRgb colour;
        QString text;
        bool operator==(const StampKey &) const = default;
    };
    struct StampKeyHash {
        size_t operator()(const StampKey &k) const noexcept
        {
            return qHash(k.text, static_cast<size_t>(k.fontKey * 31 + k.colour));
        }
    };
    struct Stamp {
        QImage image; // null until the run comes a second time
        QPoint fromBaseline; // the image's top left relative to the run's baseline origin
    };
    bool drawStamped(const ShapedText &shaped, const FontEntry &font, const QPoint &baseline);
    std::unordered_map<StampKey, Stamp, StampKeyHash> m_stamps;
    std::unique_ptr<QPainter> m_painter;
    QRect m_deviceRect;
    QColor m_penColor; // what the painter holds, so that unchanged state costs nothing
    std::optional<QColor> m_filled;
    QPainter::CompositionMode m_copyMode = QPainter::CompositionMode_SourceOver;
};

// Saves a canvas's state on construction and puts it back on destruction.
class TCanvasRecall {
public:
    explicit TCanvasRecall(SimpleCanvas *reference);
    ~TCanvasRecall();
    TCanvasRecall(const TCanvasRecall &) = delete;
    TCanvasRecall &operator=(const TCanvasRecall &) = delete;

    SimpleCanvas *Reference() const { return m_reference; }
    // Retrieves onto the old canvas, then watches and stores the new one; same canvas: nothing.
    void setReference(SimpleCanvas *reference);
    void Store();
    void Retrieve();

private:
    CanvasState m_saved;
    SimpleCanvas *m_reference = nullptr;
};

// The link hot spots of one rendered text, in the coordinates it was drawn in.
class TSimpleLinks {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // Throw std::out_of_range for a bad index.
    QString Links(int index) const;
    QRegion Regions(int index) const;
    QRect Bounds(int index) const;

    void Add(const QString &link, const QRect &rect);
    void Add(const QString &link, const QRegion &region);
    // The first hot spot containing the point, else -1.
    int IndexOfLinkAt(int x, int y) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::pair<QString, QRegion>> m_items;
};
