/*
 * Tests the colour tabs: SplitTabCaption turns a "count=title" caption into a number and a title,
 * and TTabColorControlStyleHook::DrawTab paints a tab with a red count badge. Each drawing test
 * paints one tab through paintTab onto a white image. It takes the box of red pixels as the badge
 * and the box of dark pixels as the title, then checks both against tabRect. The last test sets
 * the hook as a real QTabBar's style, so tab bars paint through it too.
 */
#include "controls/ColorTabs.h"
#include "fonts.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tab's area in every painted image: right edge 129, bottom 54, middle column x = 69. On the
// 160 x 80 image this leaves white margins on all sides, so any stray pixel drawn outside the tab
// shows.
const QRect tabRect(10, 10, 120, 45);

// Uses Fusion as the base style and passes no widget, so the picture depends only on the caption,
// shape, selection state and rectangle.
QImage paintTab(const QString &caption, QTabBar::Shape shape, bool selected, QRect rect = tabRect)
{
    const std::unique_ptr<QStyle> base(QStyleFactory::create(u"Fusion"_s));
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(testFont(13));
    QStyleOptionTab option;
    option.rect = rect;
    option.text = caption;
    option.shape = shape;
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    // Taken after setFont, so the hook measures text with the same font the painter draws with.
    option.fontMetrics = painter.fontMetrics();
    TTabColorControlStyleHook::DrawTab(base.get(), &painter, option, nullptr);
    return image;
}

} // namespace

class TestColorTabs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void drawn_data();
    void drawn();
    void scrolledOutOfViewDrawsNothing();
    void tabBarPaintsThroughTheHook();
};

// The count is the part before the first '=', read as a whole decimal int with an optional sign.
// Blanks, separators, a lone sign, non-ASCII digits or a value out of int range give 0, and the
// title is still taken. The title is everything after the first '=', cut to 100 characters; a
// caption with no '=' is all title and is never cut.
void TestColorTabs::split_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");

    const QString longTitle = QString(150, u'x');
    QTest::newRow("count") << u"3=Sepet"_s << 3 << u"Sepet"_s;
    QTest::newRow("zero") << u"0=Sepet"_s << 0 << u"Sepet"_s;
    QTest::newRow("negative") << u"-2=Sepet"_s << -2 << u"Sepet"_s;
    QTest::newRow("plus sign") << u"+7=Yeni"_s << 7 << u"Yeni"_s;
    QTest::newRow("no equals") << u"Sepet"_s << 0 << u"Sepet"_s;
    QTest::newRow("no equals, long, never cut") << longTitle << 0 << longTitle;
    QTest::newRow("two equals") << u"5=a=b"_s << 5 << u"a=b"_s;
    QTest::newRow("title cut to 100") << u"4="_s + longTitle << 4 << QString(100, u'x');
    QTest::newRow("empty count") << u"=Sepet"_s << 0 << u"Sepet"_s;
    QTest::newRow("balance with decimals") << u"1250,5=Bakiye"_s << 0 << u"Bakiye"_s;
    QTest::newRow("balance with point") << u"1.250,50=Bakiye"_s << 0 << u"Bakiye"_s;
    QTest::newRow("blank in count") << u"3 =Sepet"_s << 0 << u"Sepet"_s;
    QTest::newRow("sign alone") << u"-=Sepet"_s << 0 << u"Sepet"_s;
    QTest::newRow("largest") << u"2147483647=S"_s << 2147483647 << u"S"_s;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so negating
    // it would not give an int.
    QTest::newRow("smallest") << u"-2147483648=S"_s << -2147483647 - 1 << u"S"_s;
    // One past the int maximum must give 0 rather than wrap.
    QTest::newRow("overflow") << u"2147483648=S"_s << 0 << u"S"_s;
    QTest::newRow("huge") << u"99999999999999999999999=S"_s << 0 << u"S"_s;
    QTest::newRow("arabic digits") << u"\u0663=S"_s << 0 << u"S"_s;
    QTest::newRow("empty title") << u"3="_s << 3 << QString();
}

void TestColorTabs::split()
{
    QFETCH(QString, caption);
    QFETCH(int, count);
    QFETCH(QString, title);
    const TSonuc parsed = SplitTabCaption(caption);
    QCOMPARE(parsed.sayi, count);
    QCOMPARE(parsed.baslik, title);
}

// A badge, meaning red pixels, appears only for a positive count on a top or bottom tab. Zero,
// negative and unparsed counts never get one, and neither do the West and East shapes.
void TestColorTabs::drawn_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QTabBar::Shape>("shape");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("badge");

    QTest::newRow("top, count") << u"3=Sepet"_s << QTabBar::RoundedNorth << false << true;
    QTest::newRow("top, count, selected") << u"3=Sepet"_s << QTabBar::RoundedNorth << true << true;
    QTest::newRow("bottom, count") << u"12=Yeni"_s << QTabBar::RoundedSouth << false << true;
    QTest::newRow("top, zero") << u"0=Sepet"_s << QTabBar::RoundedNorth << false << false;
    QTest::newRow("top, negative") << u"-2=Sepet"_s << QTabBar::RoundedNorth << false << false;
    QTest::newRow("top, no equals") << u"Sepet"_s << QTabBar::RoundedNorth << false << false;
    QTest::newRow("top, balance") << u"1250,5=Bakiye"_s << QTabBar::RoundedNorth << false << false;
    QTest::newRow("top, empty count") << u"=Bakiye"_s << QTabBar::RoundedNorth << false << false;
    QTest::newRow("top, overflow")
        << u"99999999999=Sepet"_s << QTabBar::RoundedNorth << false << false;
    QTest::newRow("top, long title")
        << u"7="_s + u"Kampanya "_s.repeated(17) << QTabBar::RoundedNorth << false << true;
    QTest::newRow("top, title as wide as the tab")
        << u"125=Stok Listesi"_s << QTabBar::RoundedNorth << false << true;
    QTest::newRow("top, a word as wide as the room beside the badge")
        << u"391=Kampanyalı Stoklar"_s << QTabBar::RoundedNorth << false << true;
    QTest::newRow("left, count") << u"3=Sepet"_s << QTabBar::RoundedWest << false << false;
    QTest::newRow("right, count") << u"3=Sepet"_s << QTabBar::RoundedEast << true << false;
}

void TestColorTabs::drawn()
{
    QFETCH(QString, caption);
    QFETCH(QTabBar::Shape, shape);
    QFETCH(bool, selected);
    QFETCH(bool, badge);

    const QImage image = paintTab(caption, shape, selected);
    const QRect red = boundingBoxOf(image, isRed);
    const QRect text = boundingBoxOf(image, isDark);
    QVERIFY2(!text.isEmpty(), "the title is drawn");
    // The title may reach at most 2 pixels beyond the tab on any side.
    QVERIFY(tabRect.adjusted(-2, -2, 2, 2).contains(text));
    QCOMPARE(!red.isEmpty(), badge);

    const bool vertical = shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast;
    if (vertical) {
        // A vertical title is drawn rotated, so its box must be more than twice as tall as it is
        // wide, centred within 3 pixels of x = 69.
        QVERIFY2(text.height() > 2 * text.width(), "the title reads along the tab");
        QVERIFY(qAbs(text.center().x() - tabRect.center().x()) <= 3);
        return;
    }
    if (badge) {
        QVERIFY2(!red.intersects(text), "the title never runs under the badge");
        // Top right corner of the text rectangle, 2 pixels in from its right and top edges.
        const int top = tabRect.top() + (selected ? -3 : 0);
        // With the tab's right edge at 129, the badge's right edge must lie in 121..127. Its top
        // must lie in 12..20, or in 9..17 for a selected tab, which is drawn 3 pixels higher.
        QVERIFY2(red.right() <= tabRect.right() - 2 && red.right() >= tabRect.right() - 8,
            qPrintable(u"badge right edge %1"_s.arg(red.right())));
        QVERIFY2(red.top() >= top + 2 && red.top() <= top + 10,
            qPrintable(u"badge top edge %1"_s.arg(red.top())));
    }
    // These two titles would run under the badge if centred, so they must end left of it while
    // starting inside the tab. Other captions under 20 characters are centred within 2 pixels of x
    // = 69, and longer ones must wrap to more than two line heights.
    if (caption == u"125=Stok Listesi"_s || caption == u"391=Kampanyalı Stoklar"_s) {
        QVERIFY2(text.right() < red.left(), "a wide title keeps to the left of the badge");
        QVERIFY2(text.left() > tabRect.left(), "and is not cut on the left");
    } else if (caption.size() < 20)
        QVERIFY2(qAbs(text.center().x() - tabRect.center().x()) <= 2, "the title is centred");
    else
        QVERIFY2(text.height() > testFont(13).pixelSize() * 2, "a long title wraps");
}

// Moving tabRect left by its left edge plus 5 places it at x = -5..114. The hook must then draw
// nothing, leaving an image equal to a white one of the same size and format.
void TestColorTabs::scrolledOutOfViewDrawsNothing()
{
    const QImage image = paintTab(
        u"3=Sepet"_s, QTabBar::RoundedNorth, false, tabRect.translated(-tabRect.left() - 5, 0));
    QImage blank(image.size(), image.format());
    blank.fill(Qt::white);
    QCOMPARE(image, blank);
}

// Only the tab captioned with a count shows red. After switching the bar to RoundedWest, no red
// appears anywhere.
void TestColorTabs::tabBarPaintsThroughTheHook()
{
    TTabColorControlStyleHook hook(QStyleFactory::create(u"Fusion"_s));
    QTabBar bar;
    bar.setStyle(&hook);
    bar.setFont(testFont(13));
    bar.addTab(u"3=Sepet"_s);
    bar.addTab(u"Duyurular"_s);
    bar.resize(bar.sizeHint());
    const QImage image = bar.grab().toImage();
    QVERIFY(!boundingBoxOf(image.copy(bar.tabRect(0)), isRed).isEmpty());
    QVERIFY(boundingBoxOf(image.copy(bar.tabRect(1)), isRed).isEmpty());

    bar.setShape(QTabBar::RoundedWest);
    bar.resize(bar.sizeHint());
    QVERIFY(boundingBoxOf(bar.grab().toImage(), isRed).isEmpty());
}

// Hands out the test object by unique_ptr; the class itself is declared only in this file.
std::unique_ptr<QObject> makeColorTabsTest()
{
    return std::make_unique<TestColorTabs>();
}

#include "tst_colortabs.moc"
