/*
 * Renders a small HTML-like node tree onto a QImage through a canvas that wraps a QPainter and
 * caches font metrics, shaped text runs and pre-drawn glyph stamps. A renderer walks the tree in
 * three ways: measuring, drawing and collecting link hot spots. Each walk returns the subtree's
 * extent, so a parent moves its band past a child without measuring it again. Each styled node
 * saves the canvas state, applies its style and restores the state when its scope ends. Drawing
 * the whole document also records the link hot spots, and CollectLinks reuses that record while
 * the tree, rectangle and font are unchanged.
 */
#include "controls/SimpleHTML.h"
#include "controls/simplehtmltext.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using simplehtml::equalsAsciiNoCase;

namespace {

// Points become pixels at this screen density; for example, 12 points map to mulDiv(12, 96, 72) =
// 16 pixels.
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

// Rounds half away from zero, as the desktop's MulDiv does.
int mulDiv(int value, int numerator, int denominator)
{
    // The product is formed in 64 bits, so value * numerator cannot overflow int. For example,
    // mulDiv(10, 70, 100) gives (700 + 50) / 100 = 7, and mulDiv(-5, 1, 2) gives -((5 + 1) / 2) =
    // -3.
    const qint64 p = static_cast<qint64>(value) * numerator;
    const qint64 half = denominator / 2;
    return static_cast<int>(p >= 0 ? (p + half) / denominator : -((-p + half) / denominator));
}

// Negative sizes become 0 and large ones become MaxPictureSide.
int clampSide(int v)
{
    return std::clamp(v, 0, SimpleHTMLLimits::MaxPictureSide);
}

int satAdd(int a, int b)
{
    // The sum is taken in 64 bits and clamped to ±MaxExtent, so a band pushed far out of range
    // stays bounded instead of wrapping.
    const qint64 s = static_cast<qint64>(a) + b;
    return static_cast<int>(
        std::clamp<qint64>(s, -SimpleHTMLLimits::MaxExtent, SimpleHTMLLimits::MaxExtent));
}

// An attribute number: optional blanks, an optional sign and decimal digits, within int range.
std::optional<int> toNumber(const QString &value)
{
    // Only leading spaces are skipped, so blanks after the digits make the value invalid. For
    // example, "  -12" gives -12, while "12 ", "+" and "" all give nullopt.
    qsizetype i = 0;
    while (i < value.size() && value[i] == u' ')
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    if (i >= value.size())
        return std::nullopt;
    qint64 n = 0;
    for (; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
        // n stays at or below the int maximum before the multiply, so the next step still fits in
        // 64 bits. Because the check happens before the sign is applied, "-2147483648" is
        // rejected.
        if (n > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(negative ? -n : n);
}

// One line: line breaks, tabs and other controls show as blanks and never start a new line.
QString singleLine(const QString &text)
{
    // Code units below 0x20 (tab, CR, LF and the rest) count as controls, as do the Unicode line
    // and paragraph separators.
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // When nothing needs replacing, the input is returned as it is, and no edited string is built.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString out = text;
    for (QChar &c : out) {
        if (isControl(c))
            c = u' ';
    }
    return out;
}

// Characters that need no shaping beyond the font's own glyphs and kerning: Latin, Greek,
// Cyrillic and the common punctuation, currency and symbol blocks. Combining marks, joiners,
// direction marks and complex scripts take the full text drawing.
bool isPlainChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x0300) || (u >= 0x0370 && u < 0x0483)
        || (u >= 0x048A && u < 0x0530) || (u >= 0x2010 && u < 0x2028) || (u >= 0x2030 && u < 0x205F)
        || (u >= 0x20A0 && u < 0x20D0) || (u >= 0x2100 && u < 0x2C00);
}

// Blanks inside a line leave no ink, yet the painter looks each glyph up: they are left out of
// the run. The first and the last glyph stay, as underline and strike-out span from one to the
// other. glyphs and positions hold one entry per character of line.
void dropInnerBlanks(
    const QRawFont &raw, const QString &line, QList<quint32> &glyphs, QList<QPointF> &positions)
{
    const qsizetype n = glyphs.size();
    std::optional<quint32> blank; // a glyph found to have no ink
    // The first glyph is always kept, since the loop starts at index 1 and writes compacted
    // entries from there.
    qsizetype kept = 1;
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = line[i].unicode();
        // Only a space or a no-break space that is not the last character can be dropped.
        if (i < n - 1 && (c == u' ' || c == 0xA0)) {
            // Once a blank glyph is known to have no ink, later copies of it are skipped without
            // another bounding-box lookup.
            if (blank == glyphs[i])
                continue;
            // A blank glyph that does have ink in this font is kept. For example, "a b" with an
            // inkless space goes from glyphs [a, sp, b] to [a, b], and each kept glyph keeps its
            // own position.
            if (raw.boundingRect(glyphs[i]).isEmpty()) {
                blank = glyphs[i];
                continue;
            }
        }
        glyphs[kept] = glyphs[i];
        positions[kept] = positions[i];
        ++kept;
    }
    // The min() matters when glyphs is empty: kept starts at 1, yet the size must stay 0.
    glyphs.resize(std::min(kept, n));
    positions.resize(std::min(kept, n));
}

// Edges are stored as coordinates, with right and bottom exclusive: right = x + width, not
// QRect::right().
struct Band {
    int left;
    int top;
    int right;
    int bottom;
    int height() const { return bottom - top; }
};

// The top of something h high on the band: superscript (tested first) at the top, subscript at
// the bottom, each kept vspace away from the edge; otherwise centred, where vspace does not count.
int placeTop(quint32 flags, const Band &band, int h, int vspace)
{
    if (flags & SimpleTextFlags::Superscript)
        return band.top + vspace;
    if (flags & SimpleTextFlags::Subscript)
        return band.bottom - h - vspace;
    // For example, on a band from 0 to 20 with h = 12 and vspace = 2: superscript gives 2,
    // subscript gives 6 and centred gives 4.
    return band.top + (band.height() - h) / 2;
}

Band toBand(const QRect &r)
{
    // The far edges use saturated addition, so a rectangle near the int limit gives a clamped
    // band.
    return { r.x(), r.y(), satAdd(r.x(), r.width()), satAdd(r.y(), r.height()) };
}

QRect toRect(const Band &b)
{
    // This is the inverse of toBand as long as no saturation took place.
    return QRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Canvas

SimpleCanvas::SimpleCanvas()
{
    // Without a painter, this canvas can only measure. Setting the default font primes the state,
    // including its pixel size.
    setFont(QFont());
}

SimpleCanvas::SimpleCanvas(QImage &target)
    : m_painter(std::make_unique<QPainter>())
    , m_deviceRect(target.rect())
{
    setFont(QFont());
    // If the image is null or painting cannot begin, the painter is dropped and the device rect
    // emptied, so every later draw returns early.
    if (target.isNull() || !m_painter->begin(&target)) {
        m_painter.reset();
        m_deviceRect = QRect();
    }
}

SimpleCanvas::~SimpleCanvas()
{
    // Ending the painter here finishes painting into the target image.
    if (m_painter)
        m_painter->end();
}

void SimpleCanvas::setState(const CanvasState &state)
{
    // A state saved from this canvas names its font's entry; fonts are compared only otherwise.
    const bool sameFont
        = state.fontKey != 0 ? m_font && m_font->key == state.fontKey : state.font == m_state.font;
    if (!sameFont)
        m_font = nullptr;
    m_state = state;
}

void SimpleCanvas::setFont(const QFont &font)
{
    QFont f = font;
    int points = 0;
    // A pixel-sized font derives its points, for example 16 px → 12 pt. A point-sized font is
    // rounded and turned into pixels, for example 9 pt → 12 px, at least 1, so the size does not
    // depend on the device's density.
    if (f.pixelSize() > 0) {
        points = mulDiv(f.pixelSize(), kPointsPerInch, kScreenDpi);
    } else {
        points = qRound(f.pointSizeF());
        f.setPixelSize(std::max(1, mulDiv(points, kScreenDpi, kPointsPerInch)));
    }
    m_state.font = f;
    // The cached entry is dropped before the size is clamped. setFontSize below also relies on the
    // entry being unresolved or new.
    fontChanged();
    m_state.fontSize
        = std::clamp(points, SimpleHTMLLimits::MinFontPoints, SimpleHTMLLimits::MaxFontPoints);
    // When the clamp changed the size, the font is re-sized to the clamped value, so the QFont and
    // fontSize agree.
    if (points != m_state.fontSize)
        setFontSize(m_state.fontSize);
}

void SimpleCanvas::setFontSize(int points)
{
    const int size
        = std::clamp(points, SimpleHTMLLimits::MinFontPoints, SimpleHTMLLimits::MaxFontPoints);
    m_state.fontSize = size;
    // A transition already recorded from the current font entry with this clamped size is
    // replayed, with no QFont edit or metrics lookup.
    if (takeFontStep(FontStepKind::Size, size, {}))
        return;
    // Key 0 means the current font has no resolved entry yet; recordFontStep then records nothing.
    const quint64 from = m_font ? m_font->key : 0;
    m_state.font.setPixelSize(mulDiv(size, kScreenDpi, kPointsPerInch));
    fontChanged();
    // Recording resolves the new font's entry, creating it if needed, so the same change from the
    // same font is a lookup next time.
    recordFontStep(from, FontStepKind::Size, size, {});
}

void SimpleCanvas::setFontFace(const QString &family)
{
    // This uses the same replay-or-record pattern as setFontSize, keyed by family name instead of
    // a number.
    if (takeFontStep(FontStepKind::Face, 0, family))
        return;
    const quint64 from = m_font ? m_font->key : 0;
    m_state.font.setFamilies({ family });
    fontChanged();
    recordFontStep(from, FontStepKind::Face, 0, family);
}

void SimpleCanvas::setFontStyle(bool bold, bool italic, bool underline, bool strikeOut)
{
    // The mask keys recorded steps as 1 bold, 2 italic, 4 underline and 8 strike-out. Styles are
    // only ever set here; they are undone when a saved state is restored.
    const int styles
        = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0);
    if (takeFontStep(FontStepKind::Style, styles, {}))
        return;
    const quint64 from = m_font ? m_font->key : 0;
    if (bold)
        m_state.font.setBold(true);
    if (italic)
        m_state.font.setItalic(true);
    if (underline)
        m_state.font.setUnderline(true);
    if (strikeOut)
        m_state.font.setStrikeOut(true);
    fontChanged();
    recordFontStep(from, FontStepKind::Style, styles, {});
}

bool SimpleCanvas::takeFontStep(FontStepKind kind, int value, const QString &family)
{
    // With no resolved entry, such as after fontChanged or a state with a different font, no step
    // can match.
    if (!m_font)
        return false;
    // The search is linear over at most 64 steps. A match needs the same source key, kind, value
    // and family.
    for (const FontStep &step : m_fontSteps) {
        if (step.from == m_font->key && step.kind == kind && step.value == value
            && step.family == family) {
            // The stored font, entry pointer and key are all taken over together, so the state
            // stays consistent with m_font.
            m_state.font = step.font;
            m_font = step.to;
            m_state.fontKey = step.to->key;
            return true;
        }
    }
    return false;
}

void SimpleCanvas::recordFontStep(quint64 from, FontStepKind kind, int value, const QString &family)
{
    // from is 0 when the previous font had no entry, so there is no source to key the step by.
    if (from == 0)
        return;
    // This resolves or creates the target entry; the step keeps a pointer to it.
    const FontEntry &to = fontEntry();
    // Hostile text can take any number of steps; a ticker takes a handful.
    if (m_fontSteps.size() >= 64)
        m_fontSteps.clear();
    m_fontSteps.push_back(FontStep { from, kind, value, family, m_state.font, &to });
}

void SimpleCanvas::fontChanged()
{
    // Both are cleared, so fontEntry() must find the font by comparing QFonts or create a new
    // entry.
    m_font = nullptr;
    m_state.fontKey = 0;
}

const QFontMetrics &SimpleCanvas::metrics() const
{
    return fontEntry().metrics;
}

const SimpleCanvas::FontEntry &SimpleCanvas::fontEntry() const
{
    if (m_font)
        return *m_font;
    // By key for a state of this canvas, else (a new font, or a state made on another canvas)
    // by comparing fonts.
    const quint64 key = m_state.fontKey;
    // With a key, the first pass matches keys and the second falls back to comparing fonts.
    // Without a key, only the font comparison runs.
    for (int byFont = key != 0 ? 0 : 1; byFont < 2; ++byFont) {
        for (const FontEntry &e : m_fonts) {
            if (byFont ? e.font == m_state.font : e.key == key) {
                m_font = &e;
                m_state.fontKey = e.key;
                return e;
            }
        }
    }
    // A hostile text can name any number of faces and sizes; a handful is all a ticker uses.
    if (m_fonts.size() >= 32) {
        m_fonts.clear();
        m_shapes.clear();
        m_fontSteps.clear();
    }
    // The counter is shared by every canvas in the process and starts after 0, so keys differ
    // across canvases and threads, and 0 stays free to mean "none".
    static std::atomic<quint64> lastKey { 0 };
    QFontMetrics metrics(m_state.font);
    // Height and ascent are cached per entry for measuring and for placing baselines.
    const int height = metrics.height(), ascent = metrics.ascent();
    m_fonts.push_back(
        FontEntry { m_state.font, std::move(metrics), std::nullopt, ++lastKey, height, ascent });
    m_font = &m_fonts.back();
    m_state.fontKey = m_font->key;
    return *m_font;
}

const QRawFont &SimpleCanvas::rawFont() const
{
    const FontEntry &e = fontEntry();
    // The raw font is built lazily, once per entry, and only when the plain glyph path needs it.
    if (!e.rawFont)
        e.rawFont = QRawFont::fromFont(e.font);
    return *e.rawFont;
}

const ShapedText &SimpleCanvas::shape(const QString &text, std::shared_ptr<ShapedText> &slot) const
{
    // slot is the caller's own cache, such as a node's m_shaped; m_shapes is this canvas's shared
    // cache.
    const bool rtl = m_state.textFlags & SimpleTextFlags::RightToLeft;
    const quint64 key = fontEntry().key;
    // Shaped on another canvas with the same font: take it over without shaping again.
    if (slot && slot->fontKey != key && slot->font == m_state.font)
        slot->fontKey = key;
    // A slot is reused only when both the direction and the font key match.
    if (slot && slot->rightToLeft == rtl && slot->fontKey == key)
        return *slot;
    // operator[] inserts an empty pointer for a new key, and the end of this function fills it.
    std::shared_ptr<ShapedText> &known = m_shapes[ShapeKey { key, rtl, text }];
    // The cached run is reused if its key matches or its font compares equal. It is then shared
    // with the caller's slot.
    if (known && (known->fontKey == key || known->font == m_state.font)) {
        known->fontKey = key;
        slot = known;
        return *slot;
    }
    // Built from the font directly: a default QFont would ask the application under a lock.
    auto shaped = std::make_shared<ShapedText>(ShapedText { .font = m_state.font,
        .line = singleLine(text),
        .run = {},
        .width = 0,
        .rightToLeft = rtl });
    shaped->fontKey = key;
    // Right-to-left reading reorders even Latin text around its punctuation: full drawing then.
    if (!rtl && !shaped->line.isEmpty()
        && std::all_of(shaped->line.cbegin(), shaped->line.cend(), isPlainChar)) {
        const QRawFont &raw = rawFont();
        QList<quint32> glyphs
            = raw.isValid() ? raw.glyphIndexesForString(shaped->line) : QList<quint32>();
        // Each character must map to exactly one glyph, and none may be glyph 0, the font's
        // missing-glyph index.
        if (glyphs.size() == shaped->line.size() && !glyphs.contains(0u)) {
            const QList<QPointF> advances
                = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
            QList<QPointF> positions;
            positions.reserve(advances.size());
            // Positions accumulate kerned advances from 0, and x ends as the full width. For
            // example, advances 7, 3 and 7 give positions 0, 7 and 10 and a width of 17.
            qreal x = 0;
            for (const QPointF &a : advances) {
                positions.append(QPointF(x, 0));
                x += a.x();
            }
            dropInnerBlanks(raw, shaped->line, glyphs, positions);
            shaped->run.setRawFont(raw);
            shaped->run.setGlyphIndexes(glyphs);
            shaped->run.setPositions(positions);
            shaped->run.setUnderline(m_state.font.underline());
            shaped->run.setStrikeOut(m_state.font.strikeOut());
            // The width is rounded and capped at MaxExtent so that later sums stay bounded.
            shaped->width
                = static_cast<int>(std::min<qreal>(qRound(x), SimpleHTMLLimits::MaxExtent));
        }
    }
    // An empty run means drawText will use the full text drawing, so the width comes from the font
    // metrics instead.
    if (shaped->run.isEmpty() && !shaped->line.isEmpty())
        shaped->width
            = std::min(metrics().horizontalAdvance(shaped->line), SimpleHTMLLimits::MaxExtent);
    known = std::move(shaped);
    slot = known;
    return *slot;
}

QSize SimpleCanvas::textExtent(const ShapedText &shaped) const
{
    // Empty text has no extent. Other text is always one font line high, whatever its characters.
    if (shaped.line.isEmpty())
        return { 0, 0 };
    return { shaped.width, fontEntry().height };
}

QSize SimpleCanvas::textExtent(const QString &text) const
{
    // A throwaway slot still fills this canvas's shape cache, so repeated calls with the same text
    // shape it only once.
    std::shared_ptr<ShapedText> slot;
    return textExtent(shape(text, slot));
}

void SimpleCanvas::drawText(const QRect &rect, const QString &text)
{
    std::shared_ptr<ShapedText> slot;
    drawText(rect, shape(text, slot));
}

void SimpleCanvas::drawText(const QRect &rect, const ShapedText &shaped)
{
    if (shaped.line.isEmpty())
        return;
    const FontEntry &font = fontEntry();
    const int w = shaped.width;
    const int h = font.height;
    const Band band = toBand(rect);
    const quint32 flags = m_state.textFlags;
    const bool rtl = flags & SimpleTextFlags::RightToLeft;
    // Right-to-left text is aligned to the band's right edge, left-to-right text to its left edge.
    const int x = rtl ? band.right - w : band.left;
    // Vertical placement follows the superscript and subscript flags, with no extra spacing.
    const int y = placeTop(flags, band, h, 0);
    const QRect cell(x, y, w, h);
    // What lies outside the image cannot show; skipping it keeps long texts cheap.
    if (!m_painter || !cell.intersects(m_deviceRect))
        return;
    preparePainter();
    // A solid background is filled behind the cell, except when its colour equals m_filled.
    if (m_state.brush.style() == Qt::SolidPattern && m_state.brush.color() != m_filled)
        m_painter->fillRect(cell, m_state.brush.color());
    // The pen is set only when the colour changes, which saves a painter state change for each
    // run.
    if (m_penColor != m_state.fontColor) {
        m_penColor = m_state.fontColor;
        m_painter->setPen(m_penColor);
    }
    // The baseline is the cell's top plus the font's ascent.
    const QPointF baseline(x, y + font.ascent);
    if (!shaped.run.isEmpty()) {
        // A cached stamp is tried first; otherwise the prepared glyph run is drawn directly.
        if (!drawStamped(shaped, font, QPoint(x, y + font.ascent)))
            m_painter->drawGlyphRun(baseline, shaped.run);
        return;
    }
    // The fallback sets the font and direction on the painter each time, then lets QPainter shape
    // the whole line.
    m_painter->setFont(m_state.font);
    m_painter->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    m_painter->drawText(baseline, shaped.line);
}

bool SimpleCanvas::drawStamped(
    const ShapedText &shaped, const FontEntry &font, const QPoint &baseline)
{
    // Stamps stand in only for glyphs blended over what lies beneath, and stay few and small.
    constexpr size_t kMaxStamps = 512;
    constexpr int kMaxStampWidth = 2048;
    // Stamps are used only with source-over blending, and runs wider than 2048 pixels are never
    // stamped.
    if (m_copyMode != QPainter::CompositionMode_SourceOver || shaped.width > kMaxStampWidth)
        return false;
    // A stamp is keyed by font entry, pen colour and text, so a change to any of them needs a
    // different stamp.
    StampKey key { font.key, m_penColor.rgba(), shaped.line };
    auto found = m_stamps.find(key);
    // On first sight an empty stamp is registered while there is room, and the run is drawn
    // directly. The stamp image is rendered on the second sighting.
    if (found == m_stamps.end()) {
        if (m_stamps.size() < kMaxStamps)
            m_stamps.emplace(std::move(key), Stamp {});
        return false; // a run seen once is drawn as it is
    }
    Stamp &stamp = found->second;
    if (stamp.image.isNull()) {
        // Glyphs may reach past their cell (italics, accents): a margin of a line all round.
        const int margin = font.height;
        // For example, a run 100 wide in a 20-pixel-high font gets a 140 × 60 image, with the
        // baseline at 20 + ascent.
        QImage image(shaped.width + 2 * margin, font.height + 2 * margin,
            QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(m_penColor);
        painter.drawGlyphRun(QPointF(margin, margin + font.ascent), shaped.run);
        painter.end();
        stamp.image = std::move(image);
        // This offset takes the stamp's top-left from the baseline, so the drawImage call below
        // puts the stamp's baseline on the caller's baseline.
        stamp.fromBaseline = QPoint(-margin, -margin - font.ascent);
    }
    m_painter->drawImage(baseline + stamp.fromBaseline, stamp.image);
    return true;
}

void SimpleCanvas::preparePainter()
{
    // The composition mode is pushed to the painter only when it changes; m_copyMode mirrors what
    // the painter currently has.
    if (m_copyMode != m_state.copyMode) {
        m_copyMode = m_state.copyMode;
        m_painter->setCompositionMode(m_copyMode);
    }
}

void SimpleCanvas::stretchDraw(const QRect &rect, const QImage &image)
{
    // Nothing is drawn without a painter, for a null image, an empty rect, or a rect entirely
    // outside the image.
    if (!m_painter || image.isNull() || rect.isEmpty() || !rect.intersects(m_deviceRect))
        return;
    preparePainter();
    // The picture is scaled to fill the rect.
    m_painter->drawImage(rect, image);
}

namespace {

// Default-constructing a state asks the application for its font under a lock: avoided on the
// path that every node of every walk takes.
CanvasState stateOf(const SimpleCanvas *canvas)
{
    return canvas ? canvas->state() : CanvasState();
}

} // namespace

// The state is saved at construction and restored by the destructor, so a scope's style changes
// end with it.
TCanvasRecall::TCanvasRecall(SimpleCanvas *reference)
    : m_saved(stateOf(reference))
    , m_reference(reference)
{
}

TCanvasRecall::~TCanvasRecall()
{
    Retrieve();
}

void TCanvasRecall::setReference(SimpleCanvas *reference)
{
    // Setting the same canvas again does nothing, so its saved state is not overwritten.
    if (reference == m_reference)
        return;
    // The old canvas is restored before switching, and then the new canvas's current state is
    // saved.
    Retrieve();
    m_reference = reference;
    Store();
}

void TCanvasRecall::Store()
{
    if (m_reference)
        m_saved = m_reference->state();
}

void TCanvasRecall::Retrieve()
{
    if (m_reference)
        m_reference->setState(m_saved);
}

// ---------------------------------------------------------------------------------------------
// Links

QString TSimpleLinks::Links(int index) const
{
    // at() checks the index. A negative index becomes a huge size_t and is rejected as out of
    // range.
    return m_items.at(static_cast<size_t>(index)).first;
}

QRegion TSimpleLinks::Regions(int index) const
{
    return m_items.at(static_cast<size_t>(index)).second;
}

QRect TSimpleLinks::Bounds(int index) const
{
    return Regions(index).boundingRect();
}

void TSimpleLinks::Add(const QString &link, const QRect &rect)
{
    m_items.emplace_back(link, QRegion(rect));
}

void TSimpleLinks::Add(const QString &link, const QRegion &region)
{
    m_items.emplace_back(link, region);
}

int TSimpleLinks::IndexOfLinkAt(int x, int y) const
{
    // The first added region that contains the point wins; -1 means the point is on no link.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].second.contains(QPoint(x, y)))
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Pictures and the wait

QImage loadLocalPicture(const QString &fileName)
{
    // An embedded NUL would cut the path short in the C file API, so such names are refused.
    if (fileName.isEmpty() || fileName.contains(QChar(0)))
        return {};
    const QByteArray path = fileName.toLocal8Bit();
    // Non-blocking, so that a FIFO swapped in after any check cannot hang the renderer.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray data;
    struct stat st { };
    // Only regular files within the byte limit are read; anything else leaves data empty.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && st.st_size <= SimpleHTMLLimits::MaxPictureFileBytes) {
        data.resize(static_cast<qsizetype>(st.st_size));
        qsizetype got = 0;
        // The loop handles short reads. End of file or an error stops it, and the data is cut to
        // the bytes actually read.
        while (got < data.size()) {
            const ssize_t r = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
            if (r <= 0)
                break;
            got += r;
        }
        data.truncate(got);
    }
    ::close(fd);
    if (data.isEmpty())
        return {};
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in MiB: one picture at the largest allowed side, at 4 bytes per pixel.
    reader.setAllocationLimit(
        SimpleHTMLLimits::MaxPictureSide * SimpleHTMLLimits::MaxPictureSide * 4 / (1024 * 1024));
    // The size is read from the header first, so a picture larger than MaxPictureSide on either
    // side is refused before any pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > SimpleHTMLLimits::MaxPictureSide
        || size.height() > SimpleHTMLLimits::MaxPictureSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

bool Delay(int seconds, int milliseconds, const std::stop_token &stop)
{
    // The deadline is fixed up front, so spurious wake-ups do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds)
        + std::chrono::milliseconds(milliseconds);
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The predicate is always false, so only a stop request or the deadline ends the wait. The
    // local mutex exists only to satisfy the wait API.
    woken.wait_until(lock, stop, deadline, [] { return false; });
    // True means the full time passed without a stop request.
    return !stop.stop_requested();
}

QImage TSimpleHTML::GetImage(const QString &uri)
{
    const auto found = m_images.find(uri);
    // Results are cached per URI, including null images, so neither a failed load nor the handler
    // is repeated.
    if (found != m_images.end())
        return found->second;
    // The entry is inserted before loading, and the handler fills it in place through the
    // reference.
    QImage &image = m_images[uri];
    if (m_onGetImage)
        m_onGetImage(*this, uri, image);
    else
        image = loadLocalPicture(uri);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Measuring, drawing and links. Each walk returns the node's extent as well, so that a parent
// moves its band past a child without measuring the child's subtree again: one pass per walk.

class SimpleHTMLRenderer {
public:
    // count is the number of hot spots added under a node; extent is that node's measured size.
    struct LinkWalk {
        int count = 0;
        QSize extent;
    };

    static QSize extend(TSimpleHTMLNode &node, SimpleCanvas &canvas, TSimpleHTML *doc)
    {
        // The scope applies this node's style for its whole subtree and undoes it on return.
        const Scope scope(node, canvas);
        if (!node.HasChildren())
            return leafExtent(node, canvas, doc).size;
        int w = 0;
        int h = 0;
        // Children sit side by side: widths add up (saturated) and the tallest height counts. For
        // example, 30 × 12 and 20 × 16 give 50 × 16.
        for (const auto &child : node.m_children) {
            const QSize s = extend(*child, canvas, doc);
            w = satAdd(w, s.width());
            h = std::max(h, s.height());
        }
        return { w, h };
    }

    using FoundLinks = std::vector<std::pair<QString, QRect>>;

    // With found, the hot spots of the links are added there as links() would add them.
    static QSize draw(TSimpleHTMLNode &node, SimpleCanvas &canvas, const Band &band,
        TSimpleHTML *doc, FoundLinks *found)
    {
        // A pause node waits half a second before drawing, or less if the document is stopped.
        // Without a document there is no wait.
        if (node.m_kind == TSimpleHTMLNode::Kind::Pause && doc)
            Delay(0, 500, doc->StopToken());
        const Scope scope(node, canvas);
        QSize size;
        const bool link = found && isLink(node);
        if (!node.HasChildren()) {
            const Leaf leaf = leafExtent(node, canvas, doc);
            drawLeaf(node, canvas, band, leaf);
            size = leaf.size;
        } else {
            // The direction is read after this node's scope is applied, so its own DIR attribute
            // counts.
            const bool rtl = canvas.textFlags() & SimpleTextFlags::RightToLeft;
            Band rest = band;
            int w = 0;
            int h = 0;
            for (const auto &child : node.m_children) {
                // A link inside a link has no hot spot of its own.
                const QSize s = draw(*child, canvas, rest, doc, link ? nullptr : found);
                // Each child's width is taken off the band's leading edge, so the next child
                // starts where this one ended.
                advance(rest, s.width(), rtl);
                w = satAdd(w, s.width());
                h = std::max(h, s.height());
            }
            size = { w, h };
        }
        // A link's hot spot is added after its children, from the band it started on and its total
        // size.
        if (link)
            found->emplace_back(node.GetAttributes(u"HREF"_s), linkRect(canvas, band, size));
        return size;
    }

    static LinkWalk links(
        TSimpleHTMLNode &node, SimpleCanvas &canvas, Band band, TSimpleLinks &out, TSimpleHTML *doc)
    {
        const Scope scope(node, canvas);
        // A link records one hot spot and returns without walking into its children for links, so
        // nested links add none.
        if (isLink(node)) {
            // Measured with its own style already in force: extend() would apply it twice.
            QSize size(0, 0);
            if (node.HasChildren()) {
                for (const auto &child : node.m_children) {
                    const QSize s = extend(*child, canvas, doc);
                    size = QSize(
                        satAdd(size.width(), s.width()), std::max(size.height(), s.height()));
                }
            } else {
                size = leafExtent(node, canvas, doc).size;
            }
            out.Add(node.GetAttributes(u"HREF"_s), linkRect(canvas, band, size));
            return { 1, size };
        }
        if (!node.HasChildren())
            return { 0, leafExtent(node, canvas, doc).size };
        const bool rtl = canvas.textFlags() & SimpleTextFlags::RightToLeft;
        LinkWalk walk;
        int w = 0;
        int h = 0;
        for (const auto &child : node.m_children) {
            // band is a local copy, advanced past each child in turn.
            const LinkWalk c = links(*child, canvas, band, out, doc);
            advance(band, c.extent.width(), rtl);
            walk.count += c.count;
            w = satAdd(w, c.extent.width());
            h = std::max(h, c.extent.height());
        }
        walk.extent = { w, h };
        return walk;
    }

private:
    static bool isLink(const TSimpleHTMLNode &node)
    {
        return node.m_kind == TSimpleHTMLNode::Kind::Link && node.HasAttribute(u"HREF"_s);
    }

    // A link's hot spot: where its content of that size lies on the band, its style in force.
    static QRect linkRect(const SimpleCanvas &canvas, const Band &band, const QSize &size)
    {
        const int w = size.width();
        const int h = size.height();
        const quint32 flags = canvas.textFlags();
        // For example, on a band from 10 to 110, a 40-wide right-to-left link starts at 70.
        const int left = (flags & SimpleTextFlags::RightToLeft) ? band.right - w : band.left;
        return QRect(left, placeTop(flags, band, h, 0), w, h);
    }

    // A node's style holds for its subtree and is undone after it. Nodes without a style of
    // their own (text, links, pictures, unknown names) change nothing, so nothing is saved.
    class Scope {
    public:
        Scope(const TSimpleHTMLNode &node, SimpleCanvas &canvas)
        {
            // Text never has a style. Other, Link, Picture and Pause nodes have one only with a
            // DIR attribute, and every other kind always has one.
            if (!hasStyle(node))
                return;
            // The state is saved before the style is applied; the optional's destructor restores
            // it when the scope ends.
            m_recall.emplace(&canvas);
            node.ApplyStyle(canvas);
        }

    private:
        static bool hasStyle(const TSimpleHTMLNode &node)
        {
            using Kind = TSimpleHTMLNode::Kind;
            switch (node.m_kind) {
            case Kind::Text:
                return false;
            case Kind::Other:
            case Kind::Link:
            case Kind::Picture:
            case Kind::Pause:
                return !node.m_attributes.isEmpty() && node.HasAttribute(u"DIR"_s);
            default:
                return true;
            }
        }

        std::optional<TCanvasRecall> m_recall;
    };

    struct Leaf {
        // hspace and vspace are included on both sides in size.
        QSize size; // with the picture's spacing
        QImage picture;
        int hspace = 0;
        int vspace = 0;
        bool isPicture = false;
    };

    static void advance(Band &band, int width, bool rtl)
    {
        // Right-to-left layout consumes the band from its right edge.
        if (rtl)
            band.right = satAdd(band.right, -width);
        else
            band.left = satAdd(band.left, width);
    }

    static int numberOr(const TSimpleHTMLNode &node, const QString &name, int absent)
    {
        if (!node.HasAttribute(name))
            return absent;
        // Present but unparsable or negative values become 0, and large ones are capped. For
        // example, "abc" gives 0, "-5" gives 0 and "30" gives 30.
        return clampSide(toNumber(node.GetAttributes(name)).value_or(0));
    }

    static Leaf leafExtent(TSimpleHTMLNode &node, SimpleCanvas &canvas, TSimpleHTML *doc)
    {
        Leaf leaf;
        if (node.m_kind != TSimpleHTMLNode::Kind::Picture) {
            // Text is shaped through the node's own slot, so unchanged text and font reuse the
            // same run.
            leaf.size = canvas.textExtent(canvas.shape(node.m_text, node.m_shaped));
            return leaf;
        }
        leaf.isPicture = true;
        // Without a document or a SRC attribute, the picture stays null and its default size is 0
        // × 0.
        if (doc && node.HasAttribute(u"SRC"_s))
            leaf.picture = doc->GetImage(node.GetAttributes(u"SRC"_s));
        const int w = numberOr(node, u"WIDTH"_s, clampSide(leaf.picture.width()));
        const int h = numberOr(node, u"HEIGHT"_s, clampSide(leaf.picture.height()));
        leaf.hspace = numberOr(node, u"HSPACE"_s, 0);
        leaf.vspace = numberOr(node, u"VSPACE"_s, 0);
        // For example, a 40 × 30 picture with HSPACE 5 and VSPACE 2 takes 50 × 34 of the band.
        leaf.size = { w + 2 * leaf.hspace, h + 2 * leaf.vspace };
        return leaf;
    }

    static void drawLeaf(
        TSimpleHTMLNode &node, SimpleCanvas &canvas, const Band &band, const Leaf &leaf)
    {
        // A canvas that is not drawing only measures; the walk still returns sizes.
        if (!canvas.drawing())
            return;
        if (!leaf.isPicture) {
            canvas.drawText(toRect(band), canvas.shape(node.m_text, node.m_shaped));
            return;
        }
        // The picture's own size is recovered by taking the spacing back off the leaf size.
        const int w = leaf.size.width() - 2 * leaf.hspace;
        const int h = leaf.size.height() - 2 * leaf.vspace;
        const quint32 flags = canvas.textFlags();
        const int left = (flags & SimpleTextFlags::RightToLeft) ? band.right - w - leaf.hspace
                                                                : band.left + leaf.hspace;
        // vspace counts only for superscript and subscript; a centred picture ignores it.
        canvas.stretchDraw(QRect(left, placeTop(flags, band, h, leaf.vspace), w, h), leaf.picture);
    }
};

QSize TSimpleHTMLNode::Extend(SimpleCanvas &canvas)
{
    return SimpleHTMLRenderer::extend(*this, canvas, Document());
}

void TSimpleHTMLNode::Draw(SimpleCanvas &canvas, const QRect &rect)
{
    TSimpleHTML *doc = Document();
    // Only the document itself records hot spots while drawing. A subtree is drawn without
    // recording them.
    if (doc != this) {
        SimpleHTMLRenderer::draw(*this, canvas, toBand(rect), doc, nullptr);
        return;
    }
    // Counted before drawing: a picture handler that changes the tree makes what is found stale.
    TSimpleHTML::DrawnLinks drawn { rect, canvas.font(), canvas.fontSize(), canvas.textFlags(),
        s_treeChanges.load(std::memory_order_relaxed), {} };
    // The previous record is dropped first, and the new one is stored only after the walk returns.
    doc->m_drawnLinks.reset();
    SimpleHTMLRenderer::draw(*this, canvas, toBand(rect), doc, &drawn.links);
    doc->m_drawnLinks = std::move(drawn);
}

int TSimpleHTMLNode::CollectNodeLinks(SimpleCanvas &canvas, const QRect &band, TSimpleLinks &links)
{
    return SimpleHTMLRenderer::links(*this, canvas, toBand(band), links, Document()).count;
}

int TSimpleHTML::CollectLinks(SimpleCanvas &canvas, const QRect &rect, TSimpleLinks &links)
{
    const std::optional<DrawnLinks> &drawn = m_drawnLinks;
    // The drawn links are reused only if the tree, rectangle, font size, flags and font all match
    // the last draw. Otherwise a fresh link walk runs.
    if (drawn && drawn->treeChanges == s_treeChanges.load(std::memory_order_relaxed)
        && drawn->rect == rect && drawn->fontSize == canvas.fontSize()
        && drawn->textFlags == canvas.textFlags() && drawn->font == canvas.font()) {
        for (const auto &[link, spot] : drawn->links)
            links.Add(link, spot);
        return static_cast<int>(drawn->links.size());
    }
    return CollectNodeLinks(canvas, rect, links);
}

void TSimpleHTMLNode::ApplyStyle(SimpleCanvas &canvas) const
{
    if (m_kind == Kind::Text)
        return;
    // DIR is compared case-insensitively; values other than RTL and LTR leave the direction as it
    // is.
    if (!m_attributes.isEmpty() && HasAttribute(u"DIR"_s)) {
        const QString dir = GetAttributes(u"DIR"_s);
        if (equalsAsciiNoCase(dir, u"RTL"))
            canvas.setTextFlags(canvas.textFlags() | SimpleTextFlags::RightToLeft);
        else if (equalsAsciiNoCase(dir, u"LTR"))
            canvas.setTextFlags(canvas.textFlags() & ~SimpleTextFlags::RightToLeft);
    }
    switch (m_kind) {
    case Kind::Font:
        if (HasAttribute(u"FACE"_s))
            canvas.setFontFace(GetAttributes(u"FACE"_s));
        if (HasAttribute(u"SIZE"_s)) {
            const QString size = GetAttributes(u"SIZE"_s);
            const std::optional<int> n = toNumber(size);
            // A leading sign makes the size relative: "+2" on 10 gives 12, "-3" gives 7, and an
            // unparsable "+x" leaves it at 10. " +2" does not start with a sign, so it sets the
            // size to 2.
            if (size.startsWith(u'+') || size.startsWith(u'-'))
                canvas.setFontSize(canvas.fontSize() + n.value_or(0));
            else if (n)
                canvas.setFontSize(*n);
        }
        if (HasAttribute(u"COLOR"_s))
            canvas.setFontColor(HTMLToColor(GetAttributes(u"COLOR"_s), canvas.fontColor()));
        if (HasAttribute(u"BGCOLOR"_s))
            canvas.setBrushColor(HTMLToColor(GetAttributes(u"BGCOLOR"_s), canvas.brush().color()));
        break;
    case Kind::Bold:
        canvas.setFontStyle(true, false, false, false);
        break;
    case Kind::Italic:
        canvas.setFontStyle(false, true, false, false);
        break;
    case Kind::Underline:
        canvas.setFontStyle(false, false, true, false);
        break;
    case Kind::StrikeOut:
        canvas.setFontStyle(false, false, false, true);
        break;
    case Kind::Sup:
        // For example, 12 points become (840 + 50) / 100 = 8 points, placed at the band's top.
        canvas.setFontSize(mulDiv(canvas.fontSize(), 70, 100));
        canvas.setTextFlags(canvas.textFlags() | SimpleTextFlags::Superscript);
        break;
    case Kind::Sub:
        canvas.setFontSize(mulDiv(canvas.fontSize(), 70, 100));
        canvas.setTextFlags(canvas.textFlags() | SimpleTextFlags::Subscript);
        break;
    case Kind::Small:
        // For example, 12 points become (900 + 50) / 100 = 9.
        canvas.setFontSize(mulDiv(canvas.fontSize(), 75, 100));
        break;
    case Kind::Big:
        // For example, 12 points become (1500 + 50) / 100 = 15, then setFontSize clamps the result
        // to the allowed range.
        canvas.setFontSize(mulDiv(canvas.fontSize(), 125, 100));
        break;
    default:
        break;
    }
}
