/*
 * Parses a small HTML subset from server text into a tree of TSimpleHTMLNode, and supplies helpers
 * for character references and colours. TSimpleHTML's constructor first replaces lone surrogate
 * halves, then runs SimpleHTMLParser once over the text. Raw text gathers in m_pending and decoded
 * references are appended to it. At each tag the pending text becomes a text child or the
 * element's own m_text. Opening tags add upper-cased elements with attributes gathered by
 * PendingAttributes, and closing tags must match the open element. The first fault stops the
 * parse, and what was built is kept. AddChild and the removals count in s_treeChanges, while the
 * parser uses the uncounted addChild.
 */
#include "controls/SimpleHTML.h"
#include "controls/simplehtmltext.h"

#include <QColor>
#include <QHash>

#include <array>
#include <optional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

using simplehtml::asciiUpper;
using simplehtml::equalsAsciiNoCase;

namespace {

// One row of the reference table: the UTF-16 code unit and its HTML name.
struct Entity {
    char16_t code;
    const char16_t *name;
};

// The HTML 4 names in table order: CharToEntity gives the first name of a code point.
constexpr std::array<Entity, 60> kEntities { {
    { 160, u"nbsp" },
    { 169, u"copy" },
    { 174, u"reg" },
    { 8482, u"trade" },
    { 185, u"sup1" },
    { 178, u"sup2" },
    { 179, u"sup3" },
    { 34, u"quot" },
    { 38, u"amp" },
    { 60, u"lt" },
    { 62, u"gt" },
    { 8211, u"ndash" },
    { 8212, u"mdash" },
    { 8216, u"lsquo" },
    { 8217, u"rsquo" },
    { 8220, u"ldquo" },
    { 8221, u"rdquo" },
    { 8226, u"bull" },
    { 8224, u"dagger" },
    { 8225, u"Dagger" },
    { 8242, u"prime" },
    { 8243, u"Prime" },
    { 8249, u"lsaquo" },
    { 8250, u"rsaquo" },
    { 732, u"tilde" },
    { 710, u"circ" },
    { 9824, u"spades" },
    { 9827, u"clubs" },
    { 9829, u"hearts" },
    { 9830, u"diams" },
    { 9674, u"loz" },
    { 8592, u"larr" },
    { 8594, u"rarr" },
    { 8593, u"uarr" },
    { 8595, u"darr" },
    { 8596, u"harr" },
    { 172, u"not" },
    { 188, u"frac14" },
    { 189, u"frac12" },
    { 190, u"frac34" },
    { 177, u"plusmn" },
    { 171, u"laquo" },
    { 187, u"raquo" },
    { 176, u"deg" },
    { 170, u"ordf" },
    { 186, u"ordm" },
    { 161, u"iexcl" },
    { 191, u"iquest" },
    { 8364, u"euro" },
    { 162, u"cent" },
    { 163, u"pound" },
    { 165, u"yen" },
    { 164, u"curren" },
    { 167, u"sect" },
    { 182, u"para" },
    { 175, u"macr" },
    { 183, u"middot" },
    { 181, u"micro" },
    { 215, u"times" },
    { 247, u"divide" },
} };

// The longest name in kEntities (for example "dagger" or "frac14"). Longer names fail without a
// table scan.
constexpr int kLongestEntityName = 6;

// Only these four ASCII characters count as blank; other Unicode spaces do not.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t';
}

// Element and attribute names. Surrogate halves are never letters, so a name stays in the BMP.
bool isNameChar(QChar c)
{
    // Any Unicode letter or digit is accepted, so names need not be ASCII.
    return c.isLetter() || c.isDigit();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal reference names a 16-bit code unit; a surrogate half alone is no character.
QChar fromDecimalReference(quint16 value)
{
    // For example, 55296 (a high surrogate) becomes U+FFFD.
    const QChar c(value);
    return c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
}

// A name of "#" followed by digits is a decimal reference, and "#" alone or "#0" fails. Any other
// name must match a table name exactly, case included: "amp" gives '&', while "AMP" fails and
// "Dagger" and "dagger" are different entries.
bool entityFromName(QStringView name, QChar &ch)
{
    if (name.isEmpty())
        return false;
    if (name.front() == u'#') {
        if (name.size() < 2)
            return false;
        quint16 value = 0;
        for (qsizetype i = 1; i < name.size(); ++i) {
            if (!isAsciiDigit(name[i]))
                return false;
            value = static_cast<quint16>(value * 10 + (name[i].unicode() - u'0'));
        }
        if (value == 0)
            return false;
        ch = fromDecimalReference(value);
        return true;
    }
    if (name.size() > kLongestEntityName)
        return false;
    for (const Entity &e : kEntities) {
        if (name == QStringView(e.name)) {
            ch = QChar(e.code);
            return true;
        }
    }
    return false;
}

// The attributes of the element being read. An empty value removes the name, a repeated name keeps
// its first spelling and place. Past a few names they are found through a hash, so that an element
// with thousands of attributes still reads in linear time.
class PendingAttributes {
public:
    // For example, store("Href", "a") then store("HREF", "b") leaves one entry ("Href", "b"), and
    // a later store("href", "") removes it. A removed entry stays in the list with an empty name.
    // This keeps the indices held by the hash valid, and take drops those entries.
    void store(const QString &name, const QString &value)
    {
        const qsizetype at = find(name);
        if (at >= 0) {
            if (value.isEmpty()) {
                m_list[at].first.clear(); // names are never empty: marks the removal
                if (m_byName)
                    m_byName->remove(key(name));
            } else {
                m_list[at].second = value;
            }
            return;
        }
        if (value.isEmpty())
            return;
        if (m_byName)
            m_byName->insert(key(name), m_list.size());
        m_list.append({ name, value });
        // The hash is built once the ninth live name arrives; removed entries are skipped, and
        // from then on every insertion goes through the hash too.
        if (!m_byName && m_list.size() > kLinearLimit) {
            m_byName.emplace();
            for (qsizetype i = 0; i < m_list.size(); ++i) {
                if (!m_list[i].first.isEmpty())
                    m_byName->insert(key(m_list[i].first), i);
            }
        }
    }

    // Removed entries are dropped, then the list is moved out; it is called once for each element.
    QList<std::pair<QString, QString>> take()
    {
        m_list.removeIf([](const auto &a) { return a.first.isEmpty(); });
        return std::move(m_list);
    }

private:
    static constexpr qsizetype kLinearLimit = 8;

    // Names that differ only in case get the same key, matching the case-insensitive linear
    // search.
    static QString key(const QString &name)
    {
        QString k = name;
        for (QChar &c : k)
            c = asciiUpper(c);
        return k;
    }

    qsizetype find(const QString &name) const
    {
        if (m_byName)
            return m_byName->value(key(name), -1);
        for (qsizetype i = 0; i < m_list.size(); ++i) {
            if (!m_list[i].first.isEmpty() && equalsAsciiNoCase(m_list[i].first, name))
                return i;
        }
        return -1;
    }

    QList<std::pair<QString, QString>> m_list;
    std::optional<QHash<QString, qsizetype>> m_byName; // once an element has many attributes
};

// Server text may carry lone surrogate halves; they become U+FFFD once, before anything else.
QString withoutLoneSurrogates(const QString &s)
{
    // The output stays null until the first lone half. The text before it is then copied, and
    // everything after it is appended. Input without lone halves comes back as the same string.
    // For example, "a", U+D800, "b" becomes "a", U+FFFD, "b"; a valid high-low pair is copied
    // unchanged.
    QString out;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        bool lone = false;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && s[i + 1].isLowSurrogate()) {
                if (!out.isNull())
                    out.append(c).append(s[i + 1]);
                ++i;
                continue;
            }
            lone = true;
        } else if (c.isLowSurrogate()) {
            lone = true;
        }
        if (lone && out.isNull()) {
            out.reserve(n);
            out.append(QStringView(s).first(i));
        }
        if (!out.isNull())
            out.append(lone ? QChar(QChar::ReplacementCharacter) : c);
    }
    return out.isNull() ? s : out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// References and colours

bool EntityToChar(const QString &name, QChar &ch)
{
    return entityFromName(name, ch);
}

// The table is scanned in order, so a code point gets its first name.
bool CharToEntity(QChar ch, QString &name)
{
    for (const Entity &e : kEntities) {
        if (e.code == ch.unicode()) {
            name = QString::fromUtf16(e.name);
            return true;
        }
    }
    return false;
}

// Each "&" up to the next ";" is read as a name. A known name becomes its character, and an
// unknown one is dropped along with its "&" and ";". For example, "a&lt;b&x;c" becomes "a<bc", and
// text after the last ";" is copied unchanged, stray "&" included.
QString DecodeEntities(const QString &s)
{
    const qsizetype amp = s.indexOf(u'&');
    if (amp < 0)
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype pos = 0;
    qsizetype next = amp;
    while (next >= 0) {
        const qsizetype semi = s.indexOf(u';', next + 1);
        if (semi < 0)
            break; // no ";" after it: no later "&" has one either
        out.append(QStringView(s).sliced(pos, next - pos));
        QChar ch;
        if (entityFromName(QStringView(s).sliced(next + 1, semi - next - 1), ch))
            out.append(ch);
        pos = semi + 1;
        next = s.indexOf(u'&', pos);
    }
    out.append(QStringView(s).sliced(pos));
    return out;
}

// Every character with a table name is written as a reference, including no-break space and the
// quote. For example, "a<b" becomes "a&lt;b". The reserve allows for about one reference per eight
// characters.
QString EncodeEntities(const QString &s)
{
    QString out;
    out.reserve(s.size() + s.size() / 8);
    QString name;
    for (const QChar c : s) {
        if (CharToEntity(c, name))
            out.append(u'&').append(name).append(u';');
        else
            out.append(c);
    }
    return out;
}

namespace {

// Returns -1 for anything other than 0-9, a-f or A-F.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Only A-Z are lowered; every other character is kept.
QString asciiLower(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        out.append((c >= u'A' && c <= u'Z') ? QChar(c.unicode() - u'A' + u'a') : c);
    return out;
}

// Names that are not CSS colours, or whose value differs from the CSS one (SkyBlue is the
// classic desktop sky blue), and the desktop's system colours in their classic values.
const QHash<QString, QColor> &ownColourNames()
{
    // Built once, on first use; the keys are lower-case so lookups can use asciiLower'd input.
    static const QHash<QString, QColor> table = [] {
        QHash<QString, QColor> t;
        const auto add = [&t](const char16_t *name, QColor c) { t.insert(asciiLower(name), c); };
        add(u"Black", QColor(0, 0, 0));
        add(u"Maroon", QColor(128, 0, 0));
        add(u"Green", QColor(0, 128, 0));
        add(u"Olive", QColor(128, 128, 0));
        add(u"Navy", QColor(0, 0, 128));
        add(u"Purple", QColor(128, 0, 128));
        add(u"Teal", QColor(0, 128, 128));
        add(u"Gray", QColor(128, 128, 128));
        add(u"Silver", QColor(192, 192, 192));
        add(u"Red", QColor(255, 0, 0));
        add(u"Lime", QColor(0, 255, 0));
        add(u"Yellow", QColor(255, 255, 0));
        add(u"Blue", QColor(0, 0, 255));
        add(u"Fuchsia", QColor(255, 0, 255));
        add(u"Aqua", QColor(0, 255, 255));
        add(u"White", QColor(255, 255, 255));
        add(u"MoneyGreen", QColor(192, 220, 192));
        add(u"SkyBlue", QColor(166, 202, 240));
        add(u"Cream", QColor(255, 251, 240));
        add(u"MedGray", QColor(160, 160, 164));
        add(u"LtGray", QColor(192, 192, 192));
        add(u"DkGray", QColor(128, 128, 128));
        add(u"LegacySkyBlue", QColor(166, 202, 240));
        add(u"Default", QColor(0, 0, 0));
        add(u"None", QColor(Qt::transparent));
        add(u"Null", QColor(Qt::transparent));
        add(u"ScrollBar", QColor(200, 200, 200));
        add(u"Background", QColor(0, 0, 0));
        add(u"ActiveCaption", QColor(153, 180, 209));
        add(u"InactiveCaption", QColor(191, 205, 219));
        add(u"Menu", QColor(240, 240, 240));
        add(u"Window", QColor(255, 255, 255));
        add(u"WindowFrame", QColor(100, 100, 100));
        add(u"MenuText", QColor(0, 0, 0));
        add(u"WindowText", QColor(0, 0, 0));
        add(u"CaptionText", QColor(0, 0, 0));
        add(u"ActiveBorder", QColor(180, 180, 180));
        add(u"InactiveBorder", QColor(244, 247, 252));
        add(u"AppWorkSpace", QColor(171, 171, 171));
        add(u"Highlight", QColor(0, 120, 215));
        add(u"HighlightText", QColor(255, 255, 255));
        add(u"BtnFace", QColor(240, 240, 240));
        add(u"BtnShadow", QColor(160, 160, 160));
        add(u"GrayText", QColor(109, 109, 109));
        add(u"BtnText", QColor(0, 0, 0));
        add(u"InactiveCaptionText", QColor(0, 0, 0));
        add(u"BtnHighlight", QColor(255, 255, 255));
        add(u"3DDkShadow", QColor(105, 105, 105));
        add(u"3DLight", QColor(227, 227, 227));
        add(u"InfoText", QColor(0, 0, 0));
        add(u"InfoBk", QColor(255, 255, 225));
        add(u"HotLight", QColor(0, 102, 204));
        add(u"GradientActiveCaption", QColor(185, 209, 234));
        add(u"GradientInactiveCaption", QColor(215, 228, 242));
        add(u"MenuHighlight", QColor(51, 153, 255));
        add(u"MenuBar", QColor(240, 240, 240));
        return t;
    }();
    return table;
}

} // namespace

// "#rgb" doubles each digit, so "#a3f" gives (170, 51, 255). "#rrggbb" reads pairs. Any other
// length or a non-hex digit gives the fallback, as "#12345" does.
QColor HTMLToColor(const QString &value, const QColor &fallback)
{
    if (value.startsWith(u'#')) {
        const qsizetype digits = value.size() - 1;
        if (digits != 6 && digits != 3)
            return fallback;
        std::array<int, 3> rgb {};
        for (int i = 0; i < 3; ++i) {
            if (digits == 6) {
                const int hi = hexDigit(value[1 + 2 * i]);
                const int lo = hexDigit(value[2 + 2 * i]);
                if (hi < 0 || lo < 0)
                    return fallback;
                rgb[i] = hi * 16 + lo;
            } else {
                const int d = hexDigit(value[1 + i]);
                if (d < 0)
                    return fallback;
                rgb[i] = d * 16 + d;
            }
        }
        return QColor(rgb[0], rgb[1], rgb[2]);
    }
    // Names are plain ASCII letters and digits; Qt's own lookup would also take spaces, "#" forms
    // and "transparent".
    if (value.isEmpty() || value.size() > 32)
        return fallback;
    for (const QChar c : value) {
        // The check for values above 127 comes first, so only ASCII letters and digits pass.
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return fallback;
    }
    const QString lower = asciiLower(value);
    // The table above wins over Qt's names, so "SkyBlue" gives (166, 202, 240), and "None" and
    // "Null" give transparent.
    const auto own = ownColourNames().constFind(lower);
    if (own != ownColourNames().cend())
        return *own;
    if (lower != u"transparent"_s && QColor::isValidColor(lower))
        return QColor(lower);
    return fallback;
}

// ---------------------------------------------------------------------------------------------
// Nodes

TSimpleHTMLNode::TSimpleHTMLNode(TSimpleHTMLNode *parent, QString tagName)
    : m_parent(parent)
    , m_tagName(std::move(tagName))
    , m_kind(kindOf(m_tagName))
{
}

// The parser's text children have empty names and become Text. The match is case-sensitive: the
// parser passes upper-case names, but "font" given to AddChild is Other.
TSimpleHTMLNode::Kind TSimpleHTMLNode::kindOf(const QString &tagName)
{
    // A short table compared by length first: cheaper than hashing every node's name.
    static constexpr std::pair<QStringView, Kind> kinds[] {
        { u"B", Kind::Bold },
        { u"I", Kind::Italic },
        { u"U", Kind::Underline },
        { u"S", Kind::StrikeOut },
        { u"A", Kind::Link },
        { u"FONT", Kind::Font },
        { u"STRONG", Kind::Bold },
        { u"STRIKE", Kind::StrikeOut },
        { u"SUP", Kind::Sup },
        { u"SUB", Kind::Sub },
        { u"SMALL", Kind::Small },
        { u"BIG", Kind::Big },
        { u"IMG", Kind::Picture },
        { u"DUR", Kind::Pause },
    };
    if (tagName.isEmpty())
        return Kind::Text;
    for (const auto &[name, kind] : kinds) {
        if (name.size() == tagName.size() && name == tagName)
            return kind;
    }
    return Kind::Other;
}

TSimpleHTMLNode::~TSimpleHTMLNode() = default;

bool TSimpleHTMLNode::HasAttribute(const QString &name) const
{
    for (const auto &[n, v] : m_attributes) {
        if (equalsAsciiNoCase(n, name))
            return true;
    }
    return false;
}

// Returns an empty string when the name is absent. The parser never stores empty values, so for a
// parsed node an empty result means no such attribute.
QString TSimpleHTMLNode::GetAttributes(const QString &name) const
{
    for (const auto &[n, v] : m_attributes) {
        if (equalsAsciiNoCase(n, name))
            return v;
    }
    return {};
}

TSimpleHTMLNode *TSimpleHTMLNode::GetChildren(int index) const
{
    if (index < 0 || index >= ChildCount())
        throw std::out_of_range("list index out of bounds");
    return m_children[static_cast<size_t>(index)].get();
}

// A linear search of the siblings; a root answers 0.
int TSimpleHTMLNode::Index() const
{
    if (!m_parent)
        return 0;
    const auto &siblings = m_parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    }
    return 0;
}

// Walks up to the root and returns what the root's own Document gives. Called on a root, this
// version answers null.
TSimpleHTML *TSimpleHTMLNode::Document()
{
    // Every tree's root is a document: nodes are made only by the parser and by AddChild.
    TSimpleHTMLNode *root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root == this ? nullptr : root->Document();
}

// One counter shared by every tree in the process, bumped only by the public changes.
std::atomic<quint64> TSimpleHTMLNode::s_treeChanges { 0 };

// Uncounted: the parser builds trees with this one.
TSimpleHTMLNode *TSimpleHTMLNode::addChild(const QString &tagName)
{
    m_children.push_back(std::unique_ptr<TSimpleHTMLNode>(new TSimpleHTMLNode(this, tagName)));
    return m_children.back().get();
}

TSimpleHTMLNode *TSimpleHTMLNode::AddChild(const QString &tagName)
{
    s_treeChanges.fetch_add(1, std::memory_order_relaxed);
    return addChild(tagName);
}

void TSimpleHTMLNode::RemoveChild(int index)
{
    if (index < 0 || index >= ChildCount())
        throw std::out_of_range("list index out of bounds");
    s_treeChanges.fetch_add(1, std::memory_order_relaxed);
    m_children.erase(m_children.begin() + index);
}

void TSimpleHTMLNode::RemoveAllChildren()
{
    s_treeChanges.fetch_add(1, std::memory_order_relaxed);
    m_children.clear();
}

// A leaf returns its own text. Otherwise the children's texts are joined with single spaces, and
// the node's own m_text is not used. For example, "<B>x</B><I>y</I>" gives "x y". No space goes in
// while the output is still empty.
QString TSimpleHTMLNode::InnerText() const
{
    if (m_children.empty())
        return m_text;
    QString out;
    for (const auto &child : m_children) {
        if (!out.isEmpty())
            out.append(u' ');
        out.append(child->InnerText());
    }
    return out;
}

QString TSimpleHTMLNode::InnerHTML() const
{
    if (m_children.empty())
        return EncodeEntities(m_text);
    QString out;
    for (const auto &child : m_children)
        out.append(child->OuterHTML());
    return out;
}

// A text node (empty name) writes only its content. An element with nothing inside becomes
// self-closing, as in <IMG SRC="a"/>. Attribute values are encoded, so a quote becomes &quot;.
QString TSimpleHTMLNode::OuterHTML() const
{
    if (m_tagName.isEmpty())
        return InnerHTML();
    QString out = u'<' + m_tagName;
    for (const auto &[name, value] : m_attributes)
        out.append(u' ').append(name).append(u"=\"").append(EncodeEntities(value)).append(u'"');
    const QString inner = InnerHTML();
    if (inner.isEmpty())
        out.append(u"/>");
    else
        out.append(u'>').append(inner).append(u"</").append(m_tagName).append(u'>');
    return out;
}

// ---------------------------------------------------------------------------------------------
// Parser: one pass over the text, stopping at the first fault with what it built kept.

class SimpleHTMLParser {
public:
    // m_s points into the parser's own m_text, which stays alive as long as the parser.
    SimpleHTMLParser(TSimpleHTML &document, const QString &text)
        : m_text(text)
        , m_s(m_text.constData())
        , m_n(m_text.size())
        , m_current(&document)
    {
    }

    // Only "<" and "&" stop the scan; everything else stays in the raw run. Any element left open
    // makes the parse fail. The remaining text goes to the current node, which is then the
    // document.
    bool parse()
    {
        while (m_pos < m_n) {
            const QChar c = m_s[m_pos];
            if (c == u'<') {
                if (!tag())
                    return false;
            } else if (c == u'&') {
                reference();
            } else {
                ++m_pos;
            }
        }
        if (m_depth != 0)
            return false;
        takeRawRun(m_n);
        if (!m_pending.isEmpty()) {
            if (m_current->HasChildren())
                m_current->addChild(QString())->m_text = m_pending;
            else
                m_current->m_text = m_pending;
        }
        return true;
    }

private:
    // Copies the text from m_rawStart up to `end` into m_pending and starts the next run there.
    void takeRawRun(qsizetype end)
    {
        m_pending.append(QStringView(m_s + m_rawStart, end - m_rawStart));
        m_rawStart = end;
    }

    void skipBlankSpace()
    {
        while (m_pos < m_n && isBlank(m_s[m_pos]))
            ++m_pos;
    }

    QString readName() { return readNameView().toString(); }

    QStringView readNameView()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_n && isNameChar(m_s[m_pos]))
            ++m_pos;
        return QStringView(m_s + start, m_pos - start);
    }

    // An element's name in upper case; the names the renderer knows come from one shared copy
    // each rather than a string per element.
    static QString elementName(QStringView written)
    {
        static const QString known[] { u"B"_s, u"I"_s, u"U"_s, u"S"_s, u"A"_s, u"FONT"_s,
            u"STRONG"_s, u"STRIKE"_s, u"SUP"_s, u"SUB"_s, u"SMALL"_s, u"BIG"_s, u"IMG"_s,
            u"DUR"_s };
        for (const QString &name : known) {
            if (equalsAsciiNoCase(written, name))
                return name;
        }
        QString name = written.toString();
        for (QChar &c : name)
            c = asciiUpper(c);
        return name;
    }

    // The pending text becomes the open element's own m_text only when that element has no
    // children yet and this tag closes it. Otherwise it becomes a text child. For example,
    // "<B>hi</B>" gives B the text "hi", while "<B>hi<I>x</I></B>" gives B a text child "hi"
    // followed by I.
    bool tag()
    {
        takeRawRun(m_pos);
        const bool closing = m_pos + 1 < m_n && m_s[m_pos + 1] == u'/';
        if (!m_pending.isEmpty()) {
            if (m_current->HasChildren() || !closing)
                m_current->addChild(QString())->m_text = m_pending;
            else
                m_current->m_text = m_pending;
            m_pending.clear();
        }
        ++m_pos; // "<"
        if (closing)
            ++m_pos;
        // A comment is skipped whole; one without "-->" fails the parse.
        if (QStringView(m_s + m_pos, m_n - m_pos).startsWith(u"!--")) {
            const qsizetype end = QStringView(m_text).indexOf(u"-->", m_pos + 3);
            if (end < 0)
                return false;
            m_pos = end + 3;
            m_rawStart = m_pos;
            return true;
        }
        const QStringView written = readNameView();
        if (written.isEmpty())
            return false;
        skipBlankSpace();
        // Only blanks may come between the name and ">". The name must match the open element,
        // which must have a parent, so "</HTML>" at the top fails.
        if (closing) {
            // The open element's name is the written one in upper case.
            if (m_pos >= m_n || m_s[m_pos] != u'>'
                || !equalsAsciiNoCase(written, m_current->TagName()) || !m_current->Parent())
                return false;
            m_current = m_current->Parent();
            --m_depth;
            ++m_pos;
            m_rawStart = m_pos;
            return true;
        }
        PendingAttributes attributes;
        while (m_pos < m_n && m_s[m_pos] != u'>' && m_s[m_pos] != u'/') {
            if (!attribute(attributes))
                return false;
        }
        if (m_pos >= m_n)
            return false;
        const bool selfClosing = m_s[m_pos] == u'/';
        if (selfClosing) {
            ++m_pos;
            if (m_pos >= m_n || m_s[m_pos] != u'>')
                return false;
        } else if (m_depth >= SimpleHTMLLimits::MaxDepth) {
            return false;
        }
        // The element is added only now that the whole tag has read well, so a fault inside a tag
        // adds nothing.
        TSimpleHTMLNode *element = m_current->addChild(elementName(written));
        element->m_attributes = attributes.take();
        if (!selfClosing) {
            m_current = element;
            ++m_depth;
        }
        ++m_pos; // ">"
        m_rawStart = m_pos;
        return true;
    }

    // Reads one attribute into the element's list (not yet the element: it is added only when
    // its tag ends well).
    bool attribute(PendingAttributes &attributes)
    {
        const QString name = readName();
        if (name.isEmpty())
            return false;
        skipBlankSpace();
        QString value;
        if (m_pos < m_n && m_s[m_pos] == u'=') {
            ++m_pos;
            while (m_pos < m_n && m_s[m_pos] == u' ')
                ++m_pos;
            // Only spaces may follow "="; a ">" right after it fails the parse.
            if (m_pos >= m_n || m_s[m_pos] == u'>')
                return false;
            const QChar quote = m_s[m_pos];
            if (quote == u'"' || quote == u'\'') {
                const qsizetype end = QStringView(m_text).indexOf(quote, m_pos + 1);
                if (end < 0)
                    return false;
                value = QString(m_s + m_pos + 1, end - m_pos - 1);
                m_pos = end + 1;
            } else {
                const qsizetype start = m_pos;
                while (m_pos < m_n && m_s[m_pos] != u' ' && m_s[m_pos] != u'>')
                    ++m_pos;
                if (m_pos >= m_n)
                    return false;
                value = QString(m_s + start, m_pos - start);
            }
            skipBlankSpace();
        }
        attributes.store(name, DecodeEntities(value));
        return true;
    }

    // A reference name is "#" and digits or a table name of at most six letters and digits, so
    // the look-ahead for its ";" stops at the first character that no name can hold: the walk
    // stays linear however many "&" the text has.
    void reference()
    {
        // For example, "&amp;" gives '&', "&#65;" gives 'A', and "&ampx" stays as written. At most
        // seven name characters are looked at, so a stray "&" never scans far.
        const qsizetype start = m_pos + 1;
        qsizetype end = start;
        if (end < m_n && m_s[end] == u'#') {
            ++end;
            while (end < m_n && isAsciiDigit(m_s[end]))
                ++end;
        } else {
            while (end < m_n && end - start <= kLongestEntityName && m_s[end].unicode() < 128
                && m_s[end].isLetterOrNumber())
                ++end;
        }
        QChar ch;
        if (end < m_n && m_s[end] == u';'
            && entityFromName(QStringView(m_s + start, end - start), ch)) {
            takeRawRun(m_pos);
            m_pending.append(ch);
            m_pos = end + 1;
            m_rawStart = m_pos;
            return;
        }
        // The "&" stays in the raw run as an ordinary character.
        ++m_pos; // a plain "&"
    }

    const QString m_text;
    const QChar *m_s;
    const qsizetype m_n;
    qsizetype m_pos = 0;
    qsizetype m_rawStart = 0;
    QString m_pending;
    TSimpleHTMLNode *m_current;
    int m_depth = 0;
};

// The root is named "HTML"; m_parsed records whether the whole text was read without a fault.
TSimpleHTML::TSimpleHTML(const QString &html)
    : TSimpleHTMLNode(nullptr, u"HTML"_s)
{
    m_parsed = SimpleHTMLParser(*this, withoutLoneSurrogates(html)).parse();
}

TSimpleHTML::~TSimpleHTML()
{
    // The pictures are cleared before the element tree.
    m_images.clear();
    m_children.clear(); // not a change that any drawing needs to hear of
}
