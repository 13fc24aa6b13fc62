/*
 * Tests a small HTML parser and renderer with Qt Test: the parser's node tree, its entity and
 * colour helpers, and the measuring, drawing and link-finding walks over a SimpleCanvas. Each case
 * builds a TSimpleHTML from a string and checks one of three things: its tree through a compact
 * dump, its size from Extend, or its pixels after Draw into a white QImage. Pixel cases count
 * colours and find ink bounds, and compare them with QFontMetrics advances in one fixed font.
 * initTestCase must load DejaVu Sans first, because every width, height and pixel expectation
 * depends on that face. Other cases cover link regions, restoring canvas state, the interruptible
 * Delay, rendering on another thread and loading local pictures within limits.
 */
#include "controls/SimpleHTML.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <thread>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A compact form of a tree: NAME[attr=value;...]'own text'{children}; a text node is 'text'.
QString dump(const TSimpleHTMLNode &node)
{
    // Text nodes have an empty tag name, so they dump as only their quoted text. An element
    // holding nothing but text keeps it in its own Text, shown before any children: "<b>y</b>"
    // dumps as B'y'.
    QString out = node.TagName();
    if (!node.AttributeList().isEmpty()) {
        QStringList attrs;
        // Attributes appear in stored order, so a dump also shows which spelling a repeated name
        // kept: size=1 followed by SIZE=2 dumps as FONT[size=2].
        for (const auto &[name, value] : node.AttributeList())
            attrs << name + u'=' + value;
        out += u'[' + attrs.join(u';') + u']';
    }
    if (!node.Text().isEmpty())
        out += u'\'' + node.Text() + u'\'';
    if (node.HasChildren()) {
        QStringList children;
        for (int i = 0; i < node.ChildCount(); ++i)
            children << dump(*node.GetChildren(i));
        out += u'{' + children.join(u',') + u'}';
    }
    return out;
}

// Builds long test inputs; repeated("<b>", 3) is "<b><b><b>", and an n of zero or less gives an
// empty string.
QString repeated(const QString &s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Every measurement and pixel expectation uses this face, which initTestCase registers; 16 px is
// what the canvas reports as 12 points.
QFont testFont(int pixels = 16)
{
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(pixels);
    return f;
}

QFont fontOfPoints(int points, bool bold = false)
{
    // Converts points to pixels at 96 per 72, rounding to nearest through the +36. So 12 pt gives
    // 1188/72 = 16 px, 8 pt gives 804/72 = 11 px and 16 pt gives 1572/72 = 21 px.
    QFont f = testFont((points * 96 + 36) / 72);
    f.setBold(bold);
    return f;
}

int advance(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

QImage blankImage(int w, int h)
{
    // A white RGB32 background lets inkBounds and countPixels treat any non-white pixel as drawn
    // output.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The bounding box of every pixel that is not white.
QRect inkBounds(const QImage &image)
{
    // Starts as a null rectangle, so an all-white image gives an empty QRect.
    QRect r;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

int countPixels(const QImage &image, QRgb colour, const QRect &area)
{
    int n = 0;
    // The loops include bottom() and right() because a QRect's bottom and right are its last
    // covered pixels; area must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == colour)
                ++n;
        }
    }
    return n;
}

// Draws html into a white image with the test font, clear brush unless told.
QImage render(TSimpleHTML &doc, QSize size, quint32 flags = 0, bool solidBrush = false)
{
    // The band is the whole image, so vertical centring and right-to-left placement are judged
    // against its full width and height.
    QImage image = blankImage(size.width(), size.height());
    SimpleCanvas canvas(image);
    canvas.setFont(testFont());
    // A default QBrush has no fill, so by default only glyphs and pictures leave ink; a white
    // brush paints backgrounds that stay invisible on white.
    canvas.setBrush(solidBrush ? QBrush(Qt::white) : QBrush());
    canvas.setTextFlags(flags);
    doc.Draw(canvas, image.rect());
    return image;
}

} // namespace

// Each private slot is a test case. A slot named X_data supplies the rows that X runs once each,
// and initTestCase runs before all of them.
class TestSimpleHTML : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void parse_data();
    void parse();
    void attributeLookupIgnoresAsciiCaseOnly();
    void nodeOperations();
    void entities_data();
    void entities();
    void decodeEncode_data();
    void decodeEncode();
    void colours_data();
    void colours();
    void textForms();
    void roundTrip_data();
    void roundTrip();
    void hostileInputStaysLinear();

    void styles_data();
    void styles();
    void measuresEachPartInItsFont();
    void drawsTextOnTheBrushColour();
    void verticalPlacement_data();
    void verticalPlacement();
    void rightToLeftRunsFromTheRightEdge();
    void pictures();
    void pictureSpacing();
    void linkIsDrawnLikeText();
    void linkRegions();
    void linkHitTesting();
    void linksAfterDrawingMatchAFreshWalk_data();
    void linksAfterDrawingMatchAFreshWalk();
    void canvasStateIsRestored();
    void lineBreaksDrawOnOneLine();
    void nullImageDrawsNothing();
    void durWaitsAndCanBeInterrupted();
    void rendersOffTheUiThread();
    void localPictures();
};

void TestSimpleHTML::initTestCase()
{
    // Registers the font file in the application font database, so testFont finds the family by
    // name.
    const int id
        = QFontDatabase::addApplicationFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);
    // Without this face, every width and pixel count would depend on the system's fallback font,
    // so the suite stops here.
    QVERIFY2(id >= 0, "DejaVu Sans (fonts-dejavu-core) is needed for stable measurements");
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(u"DejaVu Sans"_s));
}

void TestSimpleHTML::parse_data()
{
    // html is parsed, valid is the expected IsValid() and tree is the expected dump. An empty tree
    // skips the dump, as in the depth rows.
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("tree");

    QTest::newRow("text only") << u"plain  text\n"_s << true << u"HTML'plain  text\n'"_s;
    QTest::newRow("empty") << QString() << true << u"HTML"_s;
    // Text beside elements becomes separate text children, while text alone stays in the
    // document's own Text, as in the first row.
    QTest::newRow("x b z") << u"x<b>y</b>z"_s << true << u"HTML{'x',B'y','z'}"_s;
    QTest::newRow("b holding i") << u"<b>y<i>z</i></b>"_s << true << u"HTML{B{'y',I'z'}}"_s;
    // Closing names match ignoring ASCII case only, a blank before > is allowed, and element names
    // are upper-cased in ASCII only: ş stays as typed, and </Ş> does not close <ş>.
    QTest::newRow("lower closes upper") << u"<B>y</b>"_s << true << u"HTML{B'y'}"_s;
    QTest::newRow("upper closes lower") << u"<b>y</B >"_s << true << u"HTML{B'y'}"_s;
    QTest::newRow("ascii upper-casing only")
        << u"<i>y</I><ş>z</ş>"_s << true << u"HTML{I'y',ş'z'}"_s;
    QTest::newRow("non-ascii name keeps case") << u"<ş>z</Ş>"_s << false << u"HTML{ş'z'}"_s;
    // Any error stops parsing and makes the document invalid, but the nodes built so far remain.
    QTest::newRow("wrong closing tag") << u"<b>y</i>"_s << false << u"HTML{B'y'}"_s;
    // Text inside an element still open at the end of input is not kept, so the dump is HTML{B}
    // without y.
    QTest::newRow("never closed") << u"<b>y"_s << false << u"HTML{B}"_s;
    QTest::newRow("closing at top level") << u"x</b>"_s << false << u"HTML'x'"_s;
    QTest::newRow("closing the document") << u"x</HTML>"_s << false << u"HTML'x'"_s;
    // Nothing after the point of a syntax error is kept: "a< b" leaves only the text a.
    QTest::newRow("blank after <") << u"a< b"_s << false << u"HTML{'a'}"_s;
    QTest::newRow("empty tag") << u"a<>"_s << false << u"HTML{'a'}"_s;
    QTest::newRow("empty closing tag") << u"<b>a</>"_s << false << u"HTML{B'a'}"_s;
    QTest::newRow("blank before closing name") << u"<b>a</ b>"_s << false << u"HTML{B'a'}"_s;
    QTest::newRow("attribute on closing tag") << u"<b>a</b x>"_s << false << u"HTML{B'a'}"_s;
    QTest::newRow("tag cut off") << u"a<b"_s << false << u"HTML{'a'}"_s;
    // A / inside a tag must be followed directly by >, otherwise the whole tag is dropped.
    QTest::newRow("slash without >") << u"<b/x>"_s << false << u"HTML"_s;
    // A / right before >, after a quoted value or a blank, self-closes the element, so t becomes
    // its sibling.
    QTest::newRow("self-closing") << u"<img src='a.png'/>t"_s << true
                                  << u"HTML{IMG[src=a.png],'t'}"_s;
    QTest::newRow("self-closing after blank")
        << u"<IMG SRC=\"a.png\" />"_s << true << u"HTML{IMG[SRC=a.png]}"_s;
    // In an unquoted value the / is part of the value, which leaves IMG open. Without </img> the
    // document is invalid; with it, t becomes IMG's own text.
    QTest::newRow("unquoted value keeps /")
        << u"<img src=a.png/>t"_s << false << u"HTML{IMG[src=a.png/]}"_s;
    QTest::newRow("unquoted value keeps / closed")
        << u"<img src=a.png/>t</img>"_s << true << u"HTML{IMG[src=a.png/]'t'}"_s;
    // Only a space or > ends an unquoted value; tab and quote characters stay in it.
    QTest::newRow("unquoted value holds tab and quote")
        << u"<a x=p\tq\"r>s</a>"_s << true << u"HTML{A[x=p\tq\"r]'s'}"_s;
    QTest::newRow("blanks around =")
        << u"<a x =  'v' y=w>s</a>"_s << true << u"HTML{A[x=v;y=w]'s'}"_s;
    // Quoted values have no escapes: the backslash is kept and the next quote ends the value.
    QTest::newRow("no escapes in quotes")
        << u"<a x='a\\'>s</a>"_s << true << u"HTML{A[x=a\\]'s'}"_s;
    // A hyphen is not allowed in an attribute name, so parsing stops at that tag and only x
    // survives.
    QTest::newRow("hyphen in name") << u"x<a data-x=1>y</a>"_s << false << u"HTML{'x'}"_s;
    // An attribute with no value or an empty value is not stored. A later empty value whose name
    // matches ignoring ASCII case removes an earlier one.
    QTest::newRow("no value") << u"<a href>x</a>"_s << true << u"HTML{A'x'}"_s;
    QTest::newRow("empty quoted value") << u"<a href=''>x</a>"_s << true << u"HTML{A'x'}"_s;
    QTest::newRow("empty value removes") << u"<a x=1 X=\"\">s</a>"_s << true << u"HTML{A's'}"_s;
    // A repeated name keeps its first spelling and its last value.
    QTest::newRow("repeated keeps last")
        << u"<font size=1 SIZE=2>x</font>"_s << true << u"HTML{FONT[size=2]'x'}"_s;
    // In each of these rows a malformed attribute drops the whole element that held it.
    QTest::newRow("= then >") << u"<a x=>s</a>"_s << false << u"HTML"_s;
    QTest::newRow("= then end") << u"<a x= "_s << false << u"HTML"_s;
    QTest::newRow("unclosed quote") << u"<a x='s>t</a>"_s << false << u"HTML"_s;
    QTest::newRow("unquoted to end") << u"<a x=s"_s << false << u"HTML"_s;
    // References in attribute values are decoded once, and unknown or empty ones are removed, so
    // &amp;lt; gives &lt; and not <.
    QTest::newRow("attribute entities")
        << u"<a t='&lt;&bogus;x&amp;lt;&;'>y</a>"_s << true << u"HTML{A[t=<x&lt;]'y'}"_s;
    // In text, only lower-case named references and decimal ones are decoded; the others stay as
    // written. Decimal codes wrap modulo 65536: 65601 - 65536 = 65 gives A, while 65536 wraps to 0
    // and stays literal, like &#0;.
    QTest::newRow("text entities") << u"&amp;lt;|&AMP;|&#65;|&#0;|&#65536;|&#x41;|&#65601;|a & b"_s
                                   << true << u"HTML'&lt;|&AMP;|A|&#0;|&#65536;|&#x41;|A|a & b'"_s;
    // A reference without its ; is never decoded.
    QTest::newRow("reference without ;") << u"&amp &nbsp"_s << true << u"HTML'&amp &nbsp'"_s;
    // A decimal reference in the surrogate range and an unpaired surrogate in the input both
    // become U+FFFD; a complete surrogate pair passes through.
    QTest::newRow("surrogate reference") << u"&#55296;"_s << true << u"HTML'\uFFFD'"_s;
    QTest::newRow("lone surrogate")
        << QString(u"a"_s + QChar(0xD800) + u"b"_s) << true << u"HTML'a\uFFFDb'"_s;
    QTest::newRow("surrogate pair kept") << u"a😀b"_s << true << u"HTML'a😀b'"_s;
    // Comments are dropped but split the text around them into separate children; the closing -->
    // cannot reuse the dashes of the opening <!--.
    QTest::newRow("comment") << u"a<!-- <b> -->b"_s << true << u"HTML{'a','b'}"_s;
    QTest::newRow("comment alone") << u"<!---->x"_s << true << u"HTML'x'"_s;
    QTest::newRow("comment never closed") << u"a<!-- c"_s << false << u"HTML{'a'}"_s;
    QTest::newRow("comment not closed by its own dashes") << u"<!-->x"_s << false << u"HTML"_s;
    QTest::newRow("comment not closed by --->") << u"<!--->x"_s << false << u"HTML"_s;
    // Whitespace-only text between elements is kept as its own node.
    QTest::newRow("text between elements")
        << u"<b>a</b> <i>b</i>"_s << true << u"HTML{B'a',' ',I'b'}"_s;
    // Exactly MaxDepth nested elements parse; one more makes the document invalid.
    QTest::newRow("deepest nesting") << repeated(u"<b>"_s, SimpleHTMLLimits::MaxDepth) + u"x"_s
            + repeated(u"</b>"_s, SimpleHTMLLimits::MaxDepth)
                                     << true << QString();
    QTest::newRow("too deep") << repeated(u"<b>"_s, SimpleHTMLLimits::MaxDepth + 1) << false
                              << QString();
}

void TestSimpleHTML::parse()
{
    QFETCH(QString, html);
    QFETCH(bool, valid);
    QFETCH(QString, tree);
    const TSimpleHTML doc(html);
    QCOMPARE(doc.IsValid(), valid);
    if (!tree.isEmpty())
        QCOMPARE(dump(doc), tree);
}

void TestSimpleHTML::attributeLookupIgnoresAsciiCaseOnly()
{
    // Names compare ignoring case for ASCII letters only, so sİze and dır are attributes separate
    // from size and dir.
    const TSimpleHTML doc(u"<font size=3 Dir=rtl sİze=9 dır=x>t</font>"_s);
    QVERIFY(doc.IsValid());
    const TSimpleHTMLNode *font = doc.GetChildren(0);
    // Any ASCII case finds the stored value; an absent name gives a null QString, and HasAttribute
    // returns false for it.
    QCOMPARE(font->GetAttributes(u"SIZE"_s), u"3"_s);
    QCOMPARE(font->GetAttributes(u"dir"_s), u"rtl"_s);
    QCOMPARE(font->GetAttributes(u"sİze"_s), u"9"_s);
    QCOMPARE(font->GetAttributes(u"DIR"_s), u"rtl"_s);
    QVERIFY(font->HasAttribute(u"DIR"_s));
    QVERIFY(!font->HasAttribute(u"width"_s));
    QCOMPARE(font->GetAttributes(u"width"_s), QString());
}

void TestSimpleHTML::nodeOperations()
{
    // The document itself is the root node HTML, with no parent and index 0; every descendant's
    // Document() points back to it.
    TSimpleHTML doc(u"x<b>y</b>z"_s);
    QCOMPARE(doc.TagName(), u"HTML"_s);
    QCOMPARE(doc.Parent(), nullptr);
    QCOMPARE(doc.Index(), 0);
    QCOMPARE(doc.Document(), &doc);
    TSimpleHTMLNode *b = doc.GetChildren(1);
    QCOMPARE(b->Index(), 1);
    QCOMPARE(b->Parent(), &doc);
    QCOMPARE(b->Document(), &doc);
    // AddChild appends and returns the new node, and stores the name as passed rather than
    // upper-casing it the way parsing does.
    TSimpleHTMLNode *added = b->AddChild(u"em"_s);
    QCOMPARE(added->TagName(), u"em"_s); // taken as given
    QCOMPARE(added->Document(), &doc);
    QCOMPARE(b->ChildCount(), 1);
    // Reading or removing a child out of range throws std::out_of_range, for negative indexes too.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, doc.GetChildren(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, doc.GetChildren(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, doc.RemoveChild(3));
    // Removing child 0 shifts the rest down, and the em added to B stays with it.
    doc.RemoveChild(0);
    QCOMPARE(dump(doc), u"HTML{B'y'{em},'z'}"_s);
    doc.RemoveAllChildren();
    QVERIFY(!doc.HasChildren());
    QCOMPARE(doc.ChildCount(), 0);
    // A second RemoveAllChildren on an empty node must not throw.
    doc.RemoveAllChildren();
}

void TestSimpleHTML::entities_data()
{
    // name is given without & and ;, known is EntityToChar's expected result, and code is the
    // expected UTF-16 unit.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("code");

    QTest::newRow("nbsp") << u"nbsp"_s << true << 160;
    QTest::newRow("Dagger") << u"Dagger"_s << true << 8225;
    QTest::newRow("dagger") << u"dagger"_s << true << 8224;
    QTest::newRow("Prime") << u"Prime"_s << true << 8243;
    QTest::newRow("divide") << u"divide"_s << true << 247;
    QTest::newRow("euro") << u"euro"_s << true << 8364;
    QTest::newRow("case matters") << u"AMP"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("decimal") << u"#65"_s << true << 65;
    // 65601 wraps modulo 65536 to 65. 65536 wraps to 0, which is refused just like #0.
    QTest::newRow("decimal modulo") << u"#65601"_s << true << 65;
    QTest::newRow("decimal zero") << u"#0"_s << false << 0;
    QTest::newRow("decimal 65536") << u"#65536"_s << false << 0;
    QTest::newRow("hash alone") << u"#"_s << false << 0;
    // Only decimal numeric forms are accepted; a hexadecimal form or a sign is refused.
    QTest::newRow("hexadecimal") << u"#x41"_s << false << 0;
    QTest::newRow("sign") << u"#+5"_s << false << 0;
    // 56000 lies in the surrogate range, so it maps to U+FFFD instead of failing.
    QTest::newRow("surrogate") << u"#56000"_s << true << 0xFFFD;
}

void TestSimpleHTML::entities()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(int, code);
    QChar ch;
    QCOMPARE(EntityToChar(name, ch), known);
    if (known)
        QCOMPARE(ch.unicode(), code);
    QString back;
    // Named entities must map back to the same name, with dagger and Dagger kept apart. Numeric
    // forms are skipped because a character has one name, not a number.
    if (known && !name.startsWith(u'#')) {
        QVERIFY(CharToEntity(ch, back));
        QCOMPARE(back, name);
    }
    // A plain letter has no entity, so CharToEntity reports false.
    QVERIFY(!CharToEntity(u'A', back));
}

void TestSimpleHTML::decodeEncode_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("reencoded");

    QTest::newRow("known") << u"a&lt;b&gt;&amp;"_s << u"a<b>&"_s << u"a&lt;b&gt;&amp;"_s;
    QTest::newRow("not decoded twice") << u"&amp;lt;"_s << u"&lt;"_s << u"&amp;lt;"_s;
    // DecodeEntities removes unknown, empty and zero references, whereas text parsed into a
    // document keeps them as written.
    QTest::newRow("unknown removed") << u"x&bogus;y&;z&#0;"_s << u"xyz"_s << u"xyz"_s;
    // A lone & with no ; survives decoding and is written as &amp; on encoding.
    QTest::newRow("no ;") << u"a & b"_s << u"a & b"_s << u"a &amp; b"_s;
    // The name runs from & to the next ; even across a blank, so "b c" is unknown and removed with
    // its delimiters.
    QTest::newRow("name runs to ;") << u"a&b c;d"_s << u"ad"_s << u"ad"_s;
    // Encoding prefers names: the character decoded from &#8364; is written back as &euro;.
    QTest::newRow("symbols") << u"&copy;&nbsp;&#8364;"_s << u"©\u00A0€"_s
                             << u"&copy;&nbsp;&euro;"_s;
    QTest::newRow("quote") << u"&quot;"_s << u"\""_s << u"&quot;"_s;
}

void TestSimpleHTML::decodeEncode()
{
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);
    QFETCH(QString, reencoded);
    QCOMPARE(DecodeEntities(encoded), decoded);
    QCOMPARE(EncodeEntities(decoded), reencoded);
}

void TestSimpleHTML::colours_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("expected");

    // Every failing value must return the fallback passed to HTMLToColor unchanged.
    const QColor fallback(1, 2, 3);
    QTest::newRow("#rrggbb") << u"#FF0000"_s << QColor(255, 0, 0);
    QTest::newRow("#rgb") << u"#F00"_s << QColor(255, 0, 0);
    QTest::newRow("mixed case") << u"#a0B1c2"_s << QColor(0xA0, 0xB1, 0xC2);
    // The three-digit form doubles each digit: 1, a and 9 give 0x11, 0xAA and 0x99.
    QTest::newRow("#rgb doubled") << u"#1a9"_s << QColor(0x11, 0xAA, 0x99);
    // Only three or six digits after # are accepted, and each one must be a hex digit.
    QTest::newRow("four digits") << u"#FF00"_s << fallback;
    QTest::newRow("not hex") << u"#GG0000"_s << fallback;
    QTest::newRow("sign is not hex") << u"#-F0000"_s << fallback;
    QTest::newRow("blank is not hex") << u"# F0000"_s << fallback;
    QTest::newRow("hash alone") << u"#"_s << fallback;
    // Names match ignoring case, and a cl prefix is not accepted.
    QTest::newRow("red") << u"red"_s << QColor(255, 0, 0);
    QTest::newRow("RED") << u"RED"_s << QColor(255, 0, 0);
    QTest::newRow("clRed") << u"clRed"_s << fallback;
    // green is the HTML 0,128,0. The named table also wins over CSS for skyblue, which gives
    // 166,202,240.
    QTest::newRow("green is html green") << u"green"_s << QColor(0, 128, 0);
    QTest::newRow("MoneyGreen") << u"MoneyGreen"_s << QColor(192, 220, 192);
    QTest::newRow("SkyBlue") << u"skyblue"_s << QColor(166, 202, 240);
    QTest::newRow("Cream") << u"Cream"_s << QColor(255, 251, 240);
    QTest::newRow("MedGray") << u"MedGray"_s << QColor(160, 160, 164);
    QTest::newRow("css name") << u"Tomato"_s << QColor(255, 99, 71);
    QTest::newRow("css grey form") << u"darkgrey"_s << QColor(169, 169, 169);
    // WindowText resolves to black. Names containing blanks, and transparent, fall back.
    QTest::newRow("system colour") << u"WindowText"_s << QColor(0, 0, 0);
    QTest::newRow("with blank") << u"dark grey"_s << fallback;
    QTest::newRow("transparent") << u"transparent"_s << fallback;
    QTest::newRow("empty") << QString() << fallback;
    QTest::newRow("unknown") << u"kırmızı"_s << fallback;
}

void TestSimpleHTML::colours()
{
    QFETCH(QString, value);
    QFETCH(QColor, expected);
    QCOMPARE(HTMLToColor(value, QColor(1, 2, 3)), expected);
}

void TestSimpleHTML::textForms()
{
    const TSimpleHTML doc(u"x<b>y</b>z"_s);
    // InnerText joins the text parts with single spaces, so x, y and z give "x y z".
    QCOMPARE(doc.InnerText(), u"x y z"_s);
    // InnerHTML writes only the children; OuterHTML wraps them in the node's own upper-cased tag.
    QCOMPARE(doc.InnerHTML(), u"x<B>y</B>z"_s);
    QCOMPARE(doc.OuterHTML(), u"<HTML>x<B>y</B>z</HTML>"_s);

    const TSimpleHTML font(u"<font color=red>a&lt;b</font><br><i></i></br>"_s);
    QVERIFY(font.IsValid());
    // Attribute values are written in double quotes, and text is encoded again, so the decoded <
    // comes back as &lt;.
    QCOMPARE(font.GetChildren(0)->OuterHTML(), u"<FONT color=\"red\">a&lt;b</FONT>"_s);
    QCOMPARE(font.GetChildren(1)->OuterHTML(), u"<BR><I/></BR>"_s);
    QCOMPARE(font.GetChildren(1)->GetChildren(0)->OuterHTML(), u"<I/>"_s);

    const TSimpleHTML attr(u"<a title='&quot;&amp;&copy;'/>"_s);
    QCOMPARE(attr.InnerHTML(), u"<A title=\"&quot;&amp;&copy;\"/>"_s);
}

void TestSimpleHTML::roundTrip_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("ticker")
        << u"<font face=\"DejaVu Sans\" color=#C00000><b>KAMPANYA:</b></font> Fren balatası "
           u"%15 indirimli &bull; <a href='https://tovrane.com.tr/kampanya?a=1&amp;b=2'>ayrıntı</a>"_s;
    QTest::newRow("entities") << u"&lt;&amp;lt;&#65;&nbsp;&euro; a & b &AMP;"_s;
    QTest::newRow("attributes") << u"<img src=a/b.png width=20 height=\"10\" alt='\"x\"'/>"_s;
    QTest::newRow("comment and blanks") << u" a <!-- c --> <b> x </b>\n"_s;
    QTest::newRow("empty element") << u"<b></b><i/>"_s;
    QTest::newRow("nested") << u"<sup><sub><big>x</big>y</sub></sup>"_s;
    QTest::newRow("unicode names") << u"<şapka renk=mavi>ğüş</şapka>"_s;
}

void TestSimpleHTML::roundTrip()
{
    QFETCH(QString, html);
    // The input need not come back unchanged, since names get upper-cased and quoting changes;
    // writing, parsing and writing again must give the same string.
    const TSimpleHTML first(html);
    QVERIFY(first.IsValid());
    const QString written = first.InnerHTML();
    const TSimpleHTML second(written);
    QVERIFY(second.IsValid());
    QCOMPARE(second.InnerHTML(), written);
}

void TestSimpleHTML::hostileInputStaysLinear()
{
    // Each of these would take quadratic time with a naive look-ahead; they must simply finish
    // and keep what they can.
    const TSimpleHTML amps(repeated(u"&"_s, 200000) + u";"_s);
    QVERIFY(amps.IsValid());
    // Every & is kept as text, including the last one with its ;, giving 200000 + 1 characters.
    QCOMPARE(amps.Text().size(), 200001);
    const TSimpleHTML decimals(repeated(u"&#1"_s, 100000));
    QVERIFY(decimals.IsValid());
    // No ; follows any &, so all 200000 characters are kept.
    QCOMPARE(DecodeEntities(repeated(u"&x"_s, 100000)).size(), 200000);
    const TSimpleHTML deep(repeated(u"<b>"_s, 100000));
    // Nesting past MaxDepth and unclosed comments both end as invalid.
    QVERIFY(!deep.IsValid());
    const TSimpleHTML comments(repeated(u"<!--"_s, 50000));
    QVERIFY(!comments.IsValid());
}

void TestSimpleHTML::styles_data()
{
    QTest::addColumn<QString>("html"); // nested elements around one text; styles applied outside in
    // points is the expected canvas size in points, colour and background are the expected font
    // and brush colours, and flags are the expected text flags.
    QTest::addColumn<int>("points");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<quint32>("flags");

    const QColor black(Qt::black);
    const QColor white(Qt::white);
    QTest::newRow("relative size")
        << u"<font size=10><font size=+2>x</font></font>"_s << 12 << black << white << 0u;
    QTest::newRow("negative size")
        << u"<font size=10><font size=-3>x</font></font>"_s << 7 << black << white << 0u;
    // A size that is not a number, absolute or relative, leaves the starting 12 points unchanged.
    QTest::newRow("size not a number")
        << u"<font size=abc>x</font>"_s << 12 << black << white << 0u;
    QTest::newRow("relative not a number")
        << u"<font size=+abc>x</font>"_s << 12 << black << white << 0u;
    // Sizes are clamped to MinFontPoints..MaxFontPoints, also when repeated BIG keeps growing
    // them.
    QTest::newRow("size clamped high") << u"<font size=99999>x</font>"_s
                                       << SimpleHTMLLimits::MaxFontPoints << black << white << 0u;
    QTest::newRow("size clamped low") << u"<font size=-50000>x</font>"_s
                                      << SimpleHTMLLimits::MinFontPoints << black << white << 0u;
    QTest::newRow("growth clamped") << repeated(u"<big>"_s, 60) + u"x"_s + repeated(u"</big>"_s, 60)
                                    << SimpleHTMLLimits::MaxFontPoints << black << white << 0u;
    QTest::newRow("colours") << u"<font color=red bgcolor=#FFFF00>x</font>"_s << 12
                             << QColor(Qt::red) << QColor(Qt::yellow) << 0u;
    // An invalid colour leaves the colour set by the outer FONT.
    QTest::newRow("bad colour keeps") << u"<font color=red><font color=#12>x</font></font>"_s << 12
                                      << QColor(Qt::red) << white << 0u;
    // SUP and SUB each set their flag and shrink 12 to 8 points; nested together they give 6
    // points and both flags.
    QTest::newRow("sup") << u"<sup>x</sup>"_s << 8 << black << white
                         << SimpleTextFlags::Superscript;
    QTest::newRow("sub") << u"<sub>x</sub>"_s << 8 << black << white << SimpleTextFlags::Subscript;
    QTest::newRow("sup in sub") << u"<sub><sup>x</sup></sub>"_s << 6 << black << white
                                << (SimpleTextFlags::Superscript | SimpleTextFlags::Subscript);
    QTest::newRow("small in small")
        << u"<small><small>x</small></small>"_s << 7 << black << white << 0u;
    QTest::newRow("big") << u"<big>x</big>"_s << 15 << black << white << 0u;
    // DIR is compared ignoring case: rtl sets the flag, ltr clears it, and any other value keeps
    // the parent's.
    QTest::newRow("dir rtl") << u"<span dir=RtL>x</span>"_s << 12 << black << white
                             << SimpleTextFlags::RightToLeft;
    QTest::newRow("dir ltr inside")
        << u"<b dir=rtl><i dir=ltr>x</i></b>"_s << 12 << black << white << 0u;
    QTest::newRow("dir other") << u"<b dir=rtl><i dir=auto>x</i></b>"_s << 12 << black << white
                               << SimpleTextFlags::RightToLeft;
    // SIZE takes effect only on FONT.
    QTest::newRow("size on other element") << u"<b size=30>x</b>"_s << 12 << black << white << 0u;
}

void TestSimpleHTML::styles()
{
    QFETCH(QString, html);
    QFETCH(int, points);
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(quint32, flags);
    const TSimpleHTML doc(html);
    QVERIFY(doc.IsValid());
    SimpleCanvas canvas;
    canvas.setFont(testFont()); // 16 px = 12 pt
    QCOMPARE(canvas.fontSize(), 12);
    const TSimpleHTMLNode *node = &doc;
    // Applies each first child's style in turn without restoring between them, so styles pile up
    // from the outside in.
    while (node->HasChildren()) {
        node = node->GetChildren(0);
        node->ApplyStyle(canvas);
    }
    QCOMPARE(canvas.fontSize(), points);
    // The pixel size follows the point size by the same rounding as fontOfPoints: 7 pt gives (672
    // + 36) / 72 = 9 px.
    QCOMPARE(canvas.font().pixelSize(), (points * 96 + 36) / 72);
    QCOMPARE(canvas.fontColor(), colour);
    QCOMPARE(canvas.brush().color(), background);
    QCOMPARE(canvas.textFlags(), flags);
}

void TestSimpleHTML::measuresEachPartInItsFont()
{
    TSimpleHTML doc(u"Ax<b>yW</b>z"_s);
    SimpleCanvas canvas;
    canvas.setFont(testFont());
    // Extend gives the width and height the content needs, without drawing.
    const QSize size = doc.Extend(canvas);
    const QFont plain = testFont();
    QFont bold = plain;
    bold.setBold(true);
    // The sum only matches if each run is measured in its own font, with B's run measured bold.
    QCOMPARE(
        size.width(), advance(plain, u"Ax"_s) + advance(bold, u"yW"_s) + advance(plain, u"z"_s));
    QCOMPARE(size.height(), QFontMetrics(plain).height());
    // Guards the check above: if bold and plain had the same advance, the width could not tell
    // them apart.
    QVERIFY(advance(bold, u"yW"_s) != advance(plain, u"yW"_s));

    TSimpleHTML faces(u"<font face='Nowhere Sans, DejaVu Sans'>x</font>"_s);
    const TSimpleHTMLNode *font = faces.GetChildren(0);
    font->ApplyStyle(canvas);
    // FACE is passed on as one family string, commas included, not split into a list.
    QCOMPARE(canvas.font().families(), QStringList { u"Nowhere Sans, DejaVu Sans"_s });

    TSimpleHTML sizes(u"<font size=+4>M</font>"_s);
    // canvas is at 12 points, so +4 measures M at 16 points, which is 21 px.
    QCOMPARE(sizes.Extend(canvas).width(), advance(fontOfPoints(16), u"M"_s));

    TSimpleHTML empty(u"<b></b>"_s);
    // An element without content adds no width and no height.
    QCOMPARE(empty.Extend(canvas), QSize(0, 0));

    // Texts that need full shaping (combining marks, Arabic) measure as the platform lays them.
    SimpleCanvas fresh;
    // A new canvas is used because the ApplyStyle call above changed canvas's family.
    fresh.setFont(testFont());
    for (const QString &text : { u"e\u0301x"_s, u"\u0645\u0631\u062D\u0628\u0627"_s }) {
        TSimpleHTML shaped(text);
        // Matching the whole-string advance shows the text is shaped as a unit, not summed
        // character by character.
        QCOMPARE(shaped.Extend(fresh).width(), advance(testFont(), text));
    }
}

void TestSimpleHTML::drawsTextOnTheBrushColour()
{
    TSimpleHTML doc(u"<font color=red bgcolor=#FFFF00>MMM</font>"_s);
    const QImage solid = render(doc, { 120, 40 }, 0, true);
    const int w = advance(testFont(), u"MMM"_s);
    const int h = QFontMetrics(testFont()).height();
    // The text cell starts at the left edge and is centred vertically in the 40 px image.
    const QRect cell(0, (40 - h) / 2, w, h);
    QVERIFY(countPixels(solid, qRgb(255, 0, 0), cell) > 20);
    QVERIFY(countPixels(solid, qRgb(255, 255, 0), cell) > w * h / 3);
    // Yellow appears only inside the cell, and the bounds of all ink equal the cell exactly.
    QCOMPARE(countPixels(solid, qRgb(255, 255, 0), solid.rect()),
        countPixels(solid, qRgb(255, 255, 0), cell));
    QCOMPARE(inkBounds(solid), cell);

    const QImage clear = render(doc, { 120, 40 }, 0, false);
    QCOMPARE(countPixels(clear, qRgb(255, 255, 0), clear.rect()), 0);
    QVERIFY(countPixels(clear, qRgb(255, 0, 0), cell) > 20);

    // On an image known to be white, white backgrounds are left out: the picture is the same.
    TSimpleHTML mixed(u"a<font bgcolor=#FFFF00>b<font bgcolor=white>c</font>d</font>e"_s);
    QImage known = blankImage(120, 40);
    {
        SimpleCanvas canvas(known);
        // assumeFilled declares the image already white, so white backgrounds may be skipped; the
        // comparison shows this changes no pixel.
        canvas.assumeFilled(Qt::white);
        canvas.setFont(testFont());
        canvas.setBrush(QBrush(Qt::white));
        mixed.Draw(canvas, known.rect());
    }
    QCOMPARE(known, render(mixed, { 120, 40 }, 0, true));
}

void TestSimpleHTML::verticalPlacement_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("where");
    QTest::newRow("centred") << u"<b>M</b>"_s << u"middle"_s;
    QTest::newRow("sup at top") << u"<sup>M</sup>"_s << u"top"_s;
    QTest::newRow("sub at bottom") << u"<sub>M</sub>"_s << u"bottom"_s;
    // When SUP and SUB are both set, superscript placement wins.
    QTest::newRow("sup in sub at top") << u"<sub><sup>M</sup></sub>"_s << u"top"_s;
    QTest::newRow("sub in sup at top") << u"<sup><sub>M</sub></sup>"_s << u"top"_s;
}

void TestSimpleHTML::verticalPlacement()
{
    QFETCH(QString, html);
    QFETCH(QString, where);
    TSimpleHTML doc(html);
    const QImage image = render(doc, { 60, 100 }, 0, false);
    const QRect ink = inkBounds(image);
    QVERIFY(!ink.isEmpty());
    // In a 100 px image, top means ink ending above row 25, bottom means ink starting below row
    // 75, and middle means ink within rows 35 to 65.
    if (where == u"top"_s)
        QVERIFY2(ink.bottom() < 25, qPrintable(QString::number(ink.bottom())));
    else if (where == u"bottom"_s)
        QVERIFY2(ink.top() > 75, qPrintable(QString::number(ink.top())));
    else
        QVERIFY(ink.top() > 35 && ink.bottom() < 65);
}

void TestSimpleHTML::rightToLeftRunsFromTheRightEdge()
{
    const QFont f = testFont();
    // In the 200 px image, A should fill the last wA columns and WW the wW columns before them.
    const int wA = advance(f, u"A"_s);
    const int wW = advance(f, u"WW"_s);

    // A canvas already right-to-left: the first child at the right edge, the next to its left.
    TSimpleHTML doc(u"<font color=red>A</font><font color=blue>WW</font>"_s);
    const QImage rtl = render(doc, { 200, 30 }, SimpleTextFlags::RightToLeft);
    const QRect redInk = inkBounds(rtl.copy(200 - wA, 0, wA, 30));
    QVERIFY(countPixels(rtl, qRgb(255, 0, 0), QRect(200 - wA, 0, wA, 30)) > 5);
    QVERIFY(!redInk.isEmpty());
    QVERIFY(countPixels(rtl, qRgb(0, 0, 255), QRect(200 - wA - wW, 0, wW, 30)) > 5);
    // No blue lies left of the two runs, so they are packed against the right edge.
    QCOMPARE(countPixels(rtl, qRgb(0, 0, 255), QRect(0, 0, 200 - wA - wW, 30)), 0);

    // DIR on an element turns its content; the order of siblings follows the parent's state.
    TSimpleHTML dir(u"<b dir=rtl><font color=red>A</font><font color=blue>WW</font></b>"_s);
    QFont bold = f;
    bold.setBold(true);
    // The canvas has no RTL flag here, so only the DIR on B turns its children, putting the bold
    // red A at the right edge.
    const QImage turned = render(dir, { 200, 30 });
    const int bA = advance(bold, u"A"_s);
    QVERIFY(countPixels(turned, qRgb(255, 0, 0), QRect(200 - bA, 0, bA, 30)) > 5);

    // LTR inside RTL: that element's children run left to right again from its band.
    TSimpleHTML ltr(u"<i dir=ltr><font color=red>A</font><font color=blue>WW</font></i>"_s);
    // The canvas is right to left, but I's dir=ltr lays its children from the left again, so red
    // falls within the first 40 columns.
    const QImage back = render(ltr, { 200, 30 }, SimpleTextFlags::RightToLeft);
    QVERIFY(countPixels(back, qRgb(255, 0, 0), QRect(0, 0, 40, 30)) > 5);
}

void TestSimpleHTML::pictures()
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    TSimpleHTML doc(
        u"<img src=r.png width=8 height='8'/><img src=r.png hspace='2'/><img src=none>"_s);
    QStringList asked;
    // The handler receives a null image to fill; leaving it null means no picture.
    doc.setOnGetImage([&](TSimpleHTML &sender, const QString &uri, QImage &image) {
        QCOMPARE(&sender, &doc);
        QVERIFY(image.isNull());
        asked << uri;
        if (uri == u"r.png"_s)
            image = red;
    });
    QVERIFY(!doc.IsValid()); // the last IMG is left open; what was built still draws
    SimpleCanvas measure;
    measure.setFont(testFont());
    // Width is 8 + (2 + 4 + 2) = 16, and height is the tallest picture, 8.
    QCOMPARE(doc.Extend(measure), QSize(8 + 4 + 4, 8));
    const QImage image = render(doc, { 40, 20 });
    // r.png is requested once even though it is used twice.
    QCOMPARE(asked, (QStringList { u"r.png"_s, u"none"_s }));
    // In the 20 px image, the 8 px picture is centred at (20 - 8) / 2 = 6 and the 4 px one at 8.
    // The second starts at column 8 + 2 = 10, after its hspace.
    QCOMPARE(inkBounds(image), QRect(0, 6, 8, 8) | QRect(10, 8, 4, 4));
    QCOMPARE(countPixels(image, qRgb(255, 0, 0), QRect(0, 6, 8, 8)), 64);

    // IMG holding text of its own: only the picture counts.
    TSimpleHTML holding(u"<img src=r.png>text</img>"_s);
    holding.setOnGetImage([&](TSimpleHTML &, const QString &, QImage &img) { img = red; });
    // Text inside an IMG adds no size.
    QCOMPARE(holding.Extend(measure), QSize(4, 4));
}

void TestSimpleHTML::pictureSpacing()
{
    // No picture, size reserved: 26 x 10, and the next item starts 26 pixels on.
    TSimpleHTML doc(u"<img width=20 height=10 hspace='3'/><a href=next>t</a>"_s);
    SimpleCanvas measure;
    measure.setFont(testFont());
    // 3 + 20 + 3 = 26 wide and 10 high, even though there is no picture.
    QCOMPARE(doc.GetChildren(0)->Extend(measure), QSize(26, 10));
    TSimpleLinks links;
    QCOMPARE(doc.CollectLinks(measure, QRect(5, 0, 200, 30), links), 1);
    // The link starts after the 26 reserved pixels, counted from the band's left edge at 5.
    QCOMPARE(links.Bounds(0).left(), 5 + 26);

    TSimpleHTML bad(u"<img width=x height=-5 hspace=99999999999>"_s);
    // Unparseable, negative and overflowing numbers all give zero size.
    QCOMPARE(bad.Extend(measure), QSize(0, 0));
    TSimpleHTML huge(u"<img width=2000000000 height=3 vspace=2>"_s);
    // Width is clamped to MaxPictureSide; height is 3 plus 2 px VSPACE above and below, so 7.
    QCOMPARE(huge.Extend(measure), QSize(SimpleHTMLLimits::MaxPictureSide, 7));

    // VSPACE moves a picture only under superscript or subscript.
    QImage blue(2, 2, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const auto blueImage = [&](TSimpleHTML &, const QString &, QImage &image) { image = blue; };
    TSimpleHTML sup(u"<sup><img src=b vspace=5 width=4 height='4'/></sup>"_s);
    sup.setOnGetImage(blueImage);
    // Under SUP the picture sits 5 px below the top, under SUB 5 px above the bottom (40 - 4 - 5 =
    // 31), and plain it is centred at (40 - 4) / 2 = 18 with VSPACE ignored.
    QCOMPARE(inkBounds(render(sup, { 20, 40 })), QRect(0, 5, 4, 4));
    TSimpleHTML sub(u"<sub><img src=b vspace=5 width=4 height='4'/></sub>"_s);
    sub.setOnGetImage(blueImage);
    QCOMPARE(inkBounds(render(sub, { 20, 40 })), QRect(0, 40 - 4 - 5, 4, 4));
    TSimpleHTML mid(u"<img src=b vspace=5 width=4 height='4'/>"_s);
    mid.setOnGetImage(blueImage);
    QCOMPARE(inkBounds(render(mid, { 20, 40 })), QRect(0, 18, 4, 4));
    TSimpleHTML right(u"<img src=b hspace=3 width=4 height='4'/>"_s);
    right.setOnGetImage(blueImage);
    // Right to left, HSPACE is kept from the right edge: 20 - 3 - 4 = 13.
    QCOMPARE(
        inkBounds(render(right, { 20, 40 }, SimpleTextFlags::RightToLeft)), QRect(13, 18, 4, 4));
}

void TestSimpleHTML::linkIsDrawnLikeText()
{
    TSimpleHTML link(u"<b>a</b><a href='https://x'>bc</a>d"_s);
    TSimpleHTML plain(u"<b>a</b><q>bc</q>d"_s);
    // Q carries no style, so the equal images show that A adds no colour or underline of its own.
    QCOMPARE(render(link, { 100, 30 }), render(plain, { 100, 30 }));
}

void TestSimpleHTML::linkRegions()
{
    const QFont f = testFont();
    const int h = QFontMetrics(f).height();
    SimpleCanvas canvas;
    canvas.setFont(f);
    // The band starts 10 px in and is 40 px tall, which sets the x offsets and the centring below.
    const QRect band(10, 0, 300, 40);

    // Text and a picture in one link: one rectangle spanning both, centred.
    TSimpleHTML doc(u"x<a href=u1>y<img width=7 height='30'/><a href=inner>z</a></a>w"_s);
    TSimpleLinks links;
    // The inner A inside an A with HREF gives no link of its own; its text joins the outer link.
    QCOMPARE(doc.CollectLinks(canvas, band, links), 1);
    QCOMPARE(links.Count(), 1);
    QCOMPARE(links.Links(0), u"u1"_s);
    const int w = advance(f, u"y"_s) + 7 + advance(f, u"z"_s);
    // The one rectangle spans y, the 7 px picture and z; its height is the picture's 30 px,
    // centred at (40 - 30) / 2 = 5.
    QCOMPARE(links.Bounds(0), QRect(10 + advance(f, u"x"_s), (40 - 30) / 2, w, 30));

    // Links are appended; an A without HREF is no link but its inner links count.
    TSimpleHTML outer(
        u"<a>t<a href=u2>v</a></a><sup><a href=u3>s</a></sup><sub><a href=u4>s</a></sub>"_s);
    // CollectLinks appends and returns how many it added: three here, four in total together with
    // u1.
    QCOMPARE(outer.CollectLinks(canvas, band, links), 3);
    QCOMPARE(links.Count(), 4);
    const int tw = advance(f, u"t"_s);
    const int vw = advance(f, u"v"_s);
    QCOMPARE(links.Bounds(1), QRect(10 + tw, (40 - h) / 2, vw, h));
    const QFont small = fontOfPoints(8);
    const int sh = QFontMetrics(small).height();
    // u3 under SUP uses the 8-point font (11 px) and sits at the top; u4 under SUB sits at the
    // bottom, at 40 - sh.
    QCOMPARE(links.Bounds(2), QRect(10 + tw + vw, 0, advance(small, u"s"_s), sh));
    QCOMPARE(links.Bounds(3).top(), 40 - sh);

    // Right to left: the first link ends at the band's right edge.
    TSimpleHTML rtl(u"<a href=r1>ab</a><a href=r2>c</a>"_s);
    TSimpleLinks rl;
    canvas.setTextFlags(SimpleTextFlags::RightToLeft);
    QCOMPARE(rtl.CollectLinks(canvas, band, rl), 2);
    // right() is the last covered column, so adding 1 gives the edge: 10 + 300 = 310.
    QCOMPARE(rl.Bounds(0).right() + 1, 310);
    QCOMPARE(rl.Bounds(1).right() + 1, 310 - advance(f, u"ab"_s));
    // CollectLinks leaves the canvas flags as it found them.
    QCOMPARE(canvas.textFlags(), SimpleTextFlags::RightToLeft);
}

void TestSimpleHTML::linkHitTesting()
{
    TSimpleLinks links;
    links.Add(u"first"_s, QRect(0, 0, 10, 10));
    links.Add(u"second"_s, QRegion(QRect(5, 5, 10, 10)));
    // At 7,7 both regions overlap, and the link added first is returned.
    QCOMPARE(links.IndexOfLinkAt(7, 7), 0);
    QCOMPARE(links.IndexOfLinkAt(12, 12), 1);
    // QRect(0,0,10,10) covers columns 0 to 9, so the point 10,2 is outside both links.
    QCOMPARE(links.IndexOfLinkAt(10, 2), -1);
    QCOMPARE(links.IndexOfLinkAt(-1, 0), -1);
    QCOMPARE(links.Regions(1), QRegion(QRect(5, 5, 10, 10)));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, links.Links(2));
    links.Clear();
    QCOMPARE(links.Count(), 0);
    QCOMPARE(links.IndexOfLinkAt(7, 7), -1);
}

namespace {

// Pairs each link's target with its bounds so whole lists compare in one step.
QList<std::pair<QString, QRect>> linkList(const TSimpleLinks &links)
{
    QList<std::pair<QString, QRect>> out;
    for (int i = 0; i < links.Count(); ++i)
        out.append({ links.Links(i), links.Bounds(i) });
    return out;
}

// The links of a document that was never drawn, so that nothing but the walk can find them.
QList<std::pair<QString, QRect>> walkedLinks(
    const QString &html, const QRect &band, quint32 flags, int pixels)
{
    TSimpleHTML doc(html);
    SimpleCanvas canvas;
    // pixels lets a case compare against a walk done in a different font size.
    canvas.setFont(testFont(pixels));
    canvas.setTextFlags(flags);
    TSimpleLinks links;
    doc.CollectLinks(canvas, band, links);
    return linkList(links);
}

} // namespace

void TestSimpleHTML::linksAfterDrawingMatchAFreshWalk_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<quint32>("flags");
    QTest::newRow("nested and picture")
        << u"x<a href=u1>y<img width=7 height='30'/><a href=inner>z</a></a>w"_s << 0u;
    QTest::newRow("inner links of an A without HREF")
        << u"<a>t<a href=u2>v</a></a><sup><a href=u3>s</a></sup><sub><a href=u4>s</a></sub>"_s
        << 0u;
    QTest::newRow("right to left")
        << u"<a href=r1>ab</a><a href=r2>c</a>"_s << quint32(SimpleTextFlags::RightToLeft);
    // The link has its own DIR and sits inside an enlarged FONT, so its bounds depend on styles
    // both around it and on it.
    QTest::newRow("direction and size on the link")
        << u"a<font size=+3><a href=b dir=rtl>bc<b>d</b></a></font><a href=e dir=ltr>f</a>"_s
        << quint32(SimpleTextFlags::RightToLeft);
    QTest::newRow("no links") << u"<b>plain</b> text"_s << 0u;
}

// Drawing the whole document finds its links on the way; what CollectLinks then gives must be
// what a walk gives, also for a band, font or direction other than the drawing's and after the
// tree changed.
void TestSimpleHTML::linksAfterDrawingMatchAFreshWalk()
{
    QFETCH(QString, html);
    QFETCH(quint32, flags);
    const QRect band(10, 0, 300, 40);
    TSimpleHTML doc(html);
    QImage image = blankImage(320, 40);
    SimpleCanvas canvas(image);
    canvas.setFont(testFont());
    canvas.setTextFlags(flags);
    doc.Draw(canvas, band);

    TSimpleLinks same;
    const int found = doc.CollectLinks(canvas, band, same);
    // The return value counts the links added, which equals Count for a list that started empty.
    QCOMPARE(found, same.Count());
    QCOMPARE(linkList(same), walkedLinks(html, band, flags, 16));

    const QRect otherBand(0, 5, 250, 30);
    TSimpleLinks moved;
    doc.CollectLinks(canvas, otherBand, moved);
    QCOMPARE(linkList(moved), walkedLinks(html, otherBand, flags, 16));

    // XOR flips only the RightToLeft bit; it is set back below so later checks use the drawing's
    // direction.
    canvas.setTextFlags(flags ^ SimpleTextFlags::RightToLeft);
    TSimpleLinks turned;
    doc.CollectLinks(canvas, band, turned);
    QCOMPARE(linkList(turned), walkedLinks(html, band, flags ^ SimpleTextFlags::RightToLeft, 16));
    canvas.setTextFlags(flags);

    // 20 px instead of 16 changes every advance and every height.
    canvas.setFont(testFont(20));
    TSimpleLinks larger;
    doc.CollectLinks(canvas, band, larger);
    QCOMPARE(linkList(larger), walkedLinks(html, band, flags, 20));
    canvas.setFont(testFont());

    // Taking the first part away after drawing moves every link behind it.
    doc.Draw(canvas, band);
    doc.RemoveChild(0);
    TSimpleLinks changed;
    doc.CollectLinks(canvas, band, changed);
    TSimpleHTML reference(html);
    // The expected list comes from a separate document, changed the same way and never drawn.
    reference.RemoveChild(0);
    SimpleCanvas walker;
    walker.setFont(testFont());
    walker.setTextFlags(flags);
    TSimpleLinks expected;
    reference.CollectLinks(walker, band, expected);
    QCOMPARE(linkList(changed), linkList(expected));
}

void TestSimpleHTML::canvasStateIsRestored()
{
    TSimpleHTML doc(
        u"<font face=Other size=30 color=red bgcolor=blue dir=rtl><b><sup><a href=x>y</a>"
        u"</sup></b></font>"_s);
    QImage image = blankImage(100, 40);
    SimpleCanvas canvas(image);
    canvas.setFont(testFont());
    canvas.setFontColor(Qt::darkGreen);
    canvas.setBrush(QBrush(Qt::gray));
    const CanvasState before = canvas.state();
    TSimpleLinks links;
    doc.Extend(canvas);
    doc.Draw(canvas, image.rect());
    doc.CollectLinks(canvas, image.rect(), links);
    // Extend, Draw and CollectLinks must each leave the canvas as they found it.
    QCOMPARE(canvas.state().font, before.font);
    QCOMPARE(canvas.fontSize(), before.fontSize);
    QCOMPARE(canvas.fontColor(), before.fontColor);
    QCOMPARE(canvas.brush(), before.brush);
    QCOMPARE(canvas.textFlags(), before.textFlags);

    // Restored also when a picture handler throws through the walk.
    TSimpleHTML throwing(u"<font size=40><img src=x></font>"_s);
    throwing.setOnGetImage(
        [](TSimpleHTML &, const QString &, QImage &) { throw std::runtime_error("no picture"); });
    // The handler's exception reaches the caller, and the size is still restored afterwards.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, throwing.Draw(canvas, image.rect()));
    QCOMPARE(canvas.fontSize(), before.fontSize);

    TCanvasRecall recall(&canvas);
    canvas.setFontSize(50);
    SimpleCanvas other;
    other.setFontSize(9);
    // Switching the reference restores canvas to its saved 12 points and saves other's current
    // state, 9.
    recall.setReference(&other);
    QCOMPARE(canvas.fontSize(), before.fontSize);
    other.setFontSize(30);
    // Setting the same reference again neither restores nor saves again, so other keeps 30 and the
    // saved state stays 9.
    recall.setReference(&other);
    QCOMPARE(other.fontSize(), 30);
    // Retrieve puts other back to the state saved when it became the reference.
    recall.Retrieve();
    QCOMPARE(other.fontSize(), 9);
}

void TestSimpleHTML::lineBreaksDrawOnOneLine()
{
    TSimpleHTML doc(u"a\r\nb&c\td"_s);
    SimpleCanvas canvas;
    canvas.setFont(testFont());
    const QSize size = doc.Extend(canvas);
    // CR, LF and tab each become one space, so "a\r\n" gives two spaces; &c with no ; stays as
    // text.
    QCOMPARE(size, QSize(advance(testFont(), u"a  b&c d"_s), QFontMetrics(testFont()).height()));
    TSimpleHTML same(u"a  b&amp;c d"_s);
    QCOMPARE(render(doc, { 120, 40 }), render(same, { 120, 40 }));
}

void TestSimpleHTML::nullImageDrawsNothing()
{
    QImage none;
    SimpleCanvas canvas(none);
    // A canvas over a null image reports that it is not drawing.
    QVERIFY(!canvas.drawing());
    TSimpleHTML doc(u"<b>x</b>"_s);
    // Draw must return without painting, while CollectLinks still finds one link.
    doc.Draw(canvas, QRect(0, 0, 10, 10));
    TSimpleLinks links;
    QCOMPARE(TSimpleHTML(u"<a href=x>y</a>"_s).CollectLinks(canvas, QRect(0, 0, 10, 10), links), 1);
}

void TestSimpleHTML::durWaitsAndCanBeInterrupted()
{
    TSimpleHTML doc(u"a<dur>b</dur>"_s);
    SimpleCanvas measure;
    QElapsedTimer timer;
    timer.start();
    QImage image = blankImage(50, 20);
    SimpleCanvas canvas(image);
    doc.Draw(canvas, image.rect());
    // DUR makes Draw wait at least 500 ms.
    QVERIFY(timer.elapsed() >= 500);

    // A stop request ends the wait: Delay reports it instead of running out its ten seconds.
    std::stop_source stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    // A stop during the wait makes Delay return false.
    QVERIFY(!Delay(10, 0, stop.get_token()));
    stopper.join();
    // A token that is already stopped gives false again.
    QVERIFY(!Delay(10, 0, stop.get_token()));
    // Without a token both calls return true, including the one with a negative second argument.
    QVERIFY(Delay(0, 1));
    QVERIFY(Delay(0, -5));
}

void TestSimpleHTML::rendersOffTheUiThread()
{
    // The marquee renders on its timer thread: the same text must come out the same there.
    const QString html = u"x<b>y</b><font color=red size=+3>zü</font><i>Ω</i><u>ş</u>"_s;
    TSimpleHTML here(html);
    const QImage expected = render(here, { 160, 40 });
    QImage there;
    // The worker builds its own document and renders it with the same registered font.
    std::thread worker([&] {
        TSimpleHTML doc(html);
        there = render(doc, { 160, 40 });
    });
    worker.join();
    QCOMPARE(there, expected);
}

void TestSimpleHTML::localPictures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage green(3, 2, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString png = dir.filePath(u"g.png"_s);
    QVERIFY(green.save(png));
    // A small valid PNG loads at its own size.
    QCOMPARE(loadLocalPicture(png).size(), QSize(3, 2));

    const QString wide = dir.filePath(u"wide.png"_s);
    QImage tooWide(SimpleHTMLLimits::MaxPictureSide + 1, 1, QImage::Format_Mono);
    tooWide.fill(0);
    QVERIFY(tooWide.save(wide));
    // A picture one pixel wider than MaxPictureSide is refused.
    QVERIFY(loadLocalPicture(wide).isNull());

    const QString big = dir.filePath(u"big.png"_s);
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QFile source(png);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(f.write(source.readAll()) > 0);
        // The file begins with a valid PNG and is padded past MaxPictureFileBytes, so only its
        // size can make the load fail.
        QVERIFY(f.resize(SimpleHTMLLimits::MaxPictureFileBytes + 1));
    }
    QVERIFY(loadLocalPicture(big).isNull());

    const QString garbage = dir.filePath(u"bad.png"_s);
    {
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n truncated");
    }
    // A cut-off file does not decode, so the result is null.
    QVERIFY(loadLocalPicture(garbage).isNull());

    const QString fifo = dir.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reading a FIFO with no writer would block, so a null result here also shows the call
    // returned.
    QVERIFY(loadLocalPicture(fifo).isNull());
    // A directory, a missing file, an empty path and a URL all give a null image.
    QVERIFY(loadLocalPicture(dir.path()).isNull());
    QVERIFY(loadLocalPicture(dir.filePath(u"missing.png"_s)).isNull());
    QVERIFY(loadLocalPicture(QString()).isNull());
    QVERIFY(loadLocalPicture(u"https://example.invalid/x.png"_s).isNull());

    // Without a handler the document loads from the file of that name, once.
    TSimpleHTML doc(u"<img src='"_s + png + u"'><img src='"_s + fifo + u"'>"_s);
    QCOMPARE(doc.GetImage(png).size(), QSize(3, 2));
    // The FIFO source gives no picture through GetImage either.
    QVERIFY(doc.GetImage(fifo).isNull());
    // Deleting the file shows the next call does not read it again.
    QVERIFY(QFile::remove(png));
    QCOMPARE(doc.GetImage(png).size(), QSize(3, 2)); // cached for the document's life
}

// Creates the application object that the font database needs, then runs every slot.
QTEST_MAIN(TestSimpleHTML)
#include "tst_simplehtml.moc"
