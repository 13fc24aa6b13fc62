#include "controls/RealTimeMarquee.h"
#include "fonts.h"
#include "platform/seams.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using Run = TRealTimeMarquee::Run;

Q_DECLARE_METATYPE(TMarqueeOrientation)

namespace {

// Owner-drawn blocks: the item's tag picks colour and side length, so columns of the output tell
// exactly which item is where.
struct Block {
    QColor color;
    int side;
};
const Block blocks[]
    = { { QColor(255, 0, 0), 10 }, { QColor(0, 0, 255), 20 }, { QColor(0, 160, 0), 14 } };

// A marquee stepped by hand, with a clock that stands still (so it never sees a stalled UI).
struct Fixture {
    std::unique_ptr<TRealTimeMarquee> marquee;
    std::chrono::steady_clock::time_point now;
    int drawn = 0;

    explicit Fixture(QSize size,
        TMarqueeOrientation orientation = TMarqueeOrientation::moHorizontal,
        Qt::LayoutDirection direction = Qt::LeftToRight)
        : marquee(std::make_unique<TRealTimeMarquee>(nullptr, TRealTimeMarquee::StepDriver::Manual))
    {
        marquee->setClock([this] { return now; });
        marquee->setAttribute(Qt::WA_DontShowOnScreen);
        marquee->setFont(testFont(16));
        marquee->setColor(Qt::white);
        marquee->setLayoutDirection(direction);
        marquee->setOrientation(orientation);
        marquee->setOnDrawItem([this](TRealTimeMarquee *, TMarqueeItem *item, QImage &bitmap) {
            ++drawn;
            const Block &block = blocks[item->Tag()];
            bitmap = QImage(block.side, block.side, QImage::Format_RGB32);
            bitmap.fill(block.color);
        });
        marquee->resize(size);
        marquee->show();
    }

    TMarqueeItem *addBlock(int tag)
    {
        TMarqueeItem *item = marquee->Items()->Add();
        item->setTag(tag);
        item->setStyle(TMarqueeStyle::msOwnerDraw);
        return item;
    }

    // One step, then the rebuild of the run must find what the step left.
    void step()
    {
        marquee->TimerTick();
        const Run stepped = marquee->CurrentRun();
        marquee->RecalcVisible();
        QCOMPARE(marquee->CurrentRun(), stepped);
    }

    QImage picture() { return marquee->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The tag of the block whose colour a pixel has; -1 for the background.
int blockAt(QRgb pixel)
{
    for (int tag = 0; tag < int(std::size(blocks)); ++tag)
        if (blocks[tag].color.rgb() == (pixel | 0xff000000))
            return tag;
    return -1;
}

// What a line of pixels along the scrolling direction must show after `travel` pixels of travel:
// the items one after another with their gaps, the first at the entering edge; `entries` is the
// sequence of tags that have entered (and may still enter).
QList<int> expectedLine(
    int length, int travel, const QList<int> &entries, int gapItems, int gapLoops, int loopLength)
{
    QList<int> line(length, -1);
    int leading = travel; // distance of the current item's leading edge from the entering edge
    for (qsizetype n = 0; n < entries.size(); ++n) {
        const int side = blocks[entries[n]].side;
        for (int d = leading - side; d < leading; ++d)
            if (d >= 0 && d < length)
                line[length - 1 - d] = entries[n];
        const bool lastOfLoop = (n + 1) % loopLength == 0;
        leading -= side + (lastOfLoop ? gapLoops : gapItems);
        if (leading <= 0)
            break;
    }
    return line;
}

QList<int> actualLine(
    const QImage &image, TMarqueeOrientation orientation, Qt::LayoutDirection direction)
{
    QList<int> line;
    if (orientation == TMarqueeOrientation::moVertical) {
        for (int y = 0; y < image.height(); ++y)
            line.append(blockAt(image.pixel(image.width() / 2, y)));
    } else {
        for (int x = 0; x < image.width(); ++x)
            line.append(blockAt(image.pixel(x, image.height() / 2)));
        if (direction == Qt::RightToLeft)
            std::reverse(line.begin(), line.end());
    }
    return line;
}

// A marquee of `items` owner-drawn blocks, 100 x 40 (40 x 100 when vertical), with gaps of 30%
// between items and 50% between loops.
enum class BlockShape { Square, Round };
void fillWithBlocks(TRealTimeMarquee &marquee, TMarqueeOrientation orientation,
    Qt::LayoutDirection direction, int step, int items, BlockShape shape)
{
    marquee.setFont(testFont(16));
    marquee.setColor(Qt::white);
    marquee.setLayoutDirection(direction);
    marquee.setOrientation(orientation);
    marquee.setOnDrawItem([shape](TRealTimeMarquee *, TMarqueeItem *item, QImage &bitmap) {
        const Block &block = blocks[item->Tag()];
        if (shape == BlockShape::Square) {
            bitmap = QImage(block.side, block.side, QImage::Format_RGB32);
            bitmap.fill(block.color);
            return;
        }
        bitmap = QImage(block.side, block.side, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        QPainter painter(&bitmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(block.color);
        painter.drawEllipse(bitmap.rect());
    });
    const bool vertical = orientation == TMarqueeOrientation::moVertical;
    marquee.resize(vertical ? QSize(40, 100) : QSize(100, 40));
    marquee.setSpacing(30);
    marquee.setLoopSpacing(50);
    marquee.setStep(step);
    for (int tag = 0; tag < items; ++tag) {
        TMarqueeItem *item = marquee.Items()->Add();
        item->setTag(tag);
        item->setStyle(TMarqueeStyle::msOwnerDraw);
    }
}

} // namespace

class TestMarquee : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gaps_data();
    void gaps();
    void scrolls_data();
    void scrolls();
    void screenKeepsScrolledPixels_data();
    void screenKeepsScrolledPixels();
    void x11WindowMatchesAFullRepaint_data();
    void x11WindowMatchesAFullRepaint();
    void x11WideItem();
    void x11StoppedShowsItsLastStep();
    void x11KeepsDrawingWhenItsWindowIsMadeAgain();
    void loopsEndAndWrapsAreCounted();
    void wrapsSurviveMergedRepaints();
    void stepSettings();
    void addingFirstItemStartsAndRemovingLastStops();
    void collectionRefusesBadIndexes();
    void itemChangesAndRenderings();
    void textItems();
    void showing();
    void resizeAndOrientation();
    void pausesWhileTheUiIsStalled();
    void failingStepStopsUntilRestarted();
    void failingStepOnTheThreadIsLogged();
    void linksMoveWithTheirItems();
    void clickOpensOnlyWebAndMailLinks_data();
    void clickOpensOnlyWebAndMailLinks();
    void htmlItems();
    void threadedStepsAndDestruction();
    void prepareOnARunningMarquee();
    void madeAndDroppedInALoop();
};

void TestMarquee::gaps_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<TMarqueeOrientation>("orientation");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("loopSpacing");
    QTest::addColumn<int>("gapItems");
    QTest::addColumn<int>("gapLoops");

    const auto horizontal = TMarqueeOrientation::moHorizontal;
    const auto vertical = TMarqueeOrientation::moVertical;
    QTest::newRow("ticker") << QSize(1350, 40) << horizontal << 5 << 100 << 68 << 1350;
    QTest::newRow("half rounds away") << QSize(110, 40) << horizontal << 5 << 50 << 6 << 55;
    QTest::newRow("none") << QSize(300, 40) << horizontal << 0 << 0 << 0 << 0;
    QTest::newRow("vertical") << QSize(40, 250) << vertical << 10 << 100 << 25 << 250;
    QTest::newRow("clamped") << QSize(200, 40) << horizontal << 150 << -5 << 200 << 0;
}

void TestMarquee::gaps()
{
    QFETCH(QSize, size);
    QFETCH(TMarqueeOrientation, orientation);
    QFETCH(int, spacing);
    QFETCH(int, loopSpacing);
    Fixture f(size, orientation);
    f.marquee->setSpacing(spacing);
    f.marquee->setLoopSpacing(loopSpacing);
    QTEST(f.marquee->GapBetweenItems(), "gapItems");
    QTEST(f.marquee->GapBetweenLoops(), "gapLoops");
}

void TestMarquee::scrolls_data()
{
    QTest::addColumn<TMarqueeOrientation>("orientation");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("items");

    const auto horizontal = TMarqueeOrientation::moHorizontal;
    const auto vertical = TMarqueeOrientation::moVertical;
    QTest::newRow("left to right") << horizontal << Qt::LeftToRight << 1 << 3;
    QTest::newRow("right to left") << horizontal << Qt::RightToLeft << 1 << 3;
    QTest::newRow("vertical") << vertical << Qt::LeftToRight << 1 << 3;
    QTest::newRow("step 3") << horizontal << Qt::LeftToRight << 3 << 3;
    QTest::newRow("step 7, vertical") << vertical << Qt::LeftToRight << 7 << 2;
    QTest::newRow("one item") << horizontal << Qt::LeftToRight << 1 << 1;
}

// Every column of every step against the model of items laid out one after another.
void TestMarquee::scrolls()
{
    QFETCH(TMarqueeOrientation, orientation);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, step);
    QFETCH(int, items);

    const bool vertical = orientation == TMarqueeOrientation::moVertical;
    const int length = 100;
    Fixture f(vertical ? QSize(40, length) : QSize(length, 40), orientation, direction);
    f.marquee->setSpacing(30);
    f.marquee->setLoopSpacing(50);
    f.marquee->setStep(step);
    for (int tag = 0; tag < items; ++tag)
        f.addBlock(tag);
    f.marquee->setActive(true);

    QList<int> entries;
    for (int loop = 0; loop < 20; ++loop)
        for (int tag = 0; tag < items; ++tag)
            entries.append(tag);
    for (int n = 1; n * step <= 600; ++n) {
        f.step();
        const QList<int> expected = expectedLine(length, n * step, entries, 30, 50, items);
        const QList<int> actual = actualLine(f.picture(), orientation, direction);
        QVERIFY2(actual == expected, qPrintable(u"after %1 steps"_s.arg(n)));
    }
    QVERIFY(f.marquee->LoopCount() >= 2);
}

// A marquee that records the areas it was asked to paint.
class PaintLog : public TRealTimeMarquee {
public:
    using TRealTimeMarquee::TRealTimeMarquee;
    QList<QRect> painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted.append(event->rect());
        TRealTimeMarquee::paintEvent(event);
    }
};

void TestMarquee::screenKeepsScrolledPixels_data()
{
    scrolls_data();
}

// On screen the marquee moves the pixels it showed and paints only the strip they uncover, once
// per refresh however many steps were taken; what the screen shows must equal a whole repaint.
void TestMarquee::screenKeepsScrolledPixels()
{
    if (QGuiApplication::platformName() == u"xcb"_s)
        QSKIP("on X11 the marquee draws its own window (x11WindowMatchesAFullRepaint)");
    QFETCH(TMarqueeOrientation, orientation);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, step);
    QFETCH(int, items);

    const bool vertical = orientation == TMarqueeOrientation::moVertical;
    PaintLog marquee(nullptr, TRealTimeMarquee::StepDriver::Manual);
    fillWithBlocks(marquee, orientation, direction, step, items, BlockShape::Square);
    marquee.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marquee));
    marquee.setActive(true);

    int strips = 0;
    for (int round = 0; round < 40; ++round) {
        const int steps = 1 + round % 4;
        for (int n = 0; n < steps; ++n)
            marquee.TimerTick();
        marquee.painted.clear();
        QDeadlineTimer patience(5000);
        while (!marquee.CurrentFrame()->painted.load() && !patience.hasExpired())
            QTest::qWait(1);
        QVERIFY(marquee.CurrentFrame()->painted.load());
        const QRect whole = marquee.rect();
        for (const QRect &area : std::as_const(marquee.painted)) {
            if (area != whole) {
                QCOMPARE(vertical ? area.height() : area.width(), steps * step);
                ++strips;
            }
        }
        const QImage screen = marquee.screen()->grabWindow(marquee.winId()).toImage();
        const QImage full = marquee.grab().toImage();
        QCOMPARE(screen.convertToFormat(QImage::Format_RGB32),
            full.convertToFormat(QImage::Format_RGB32));
    }
    QVERIFY(strips > 25);
}

void TestMarquee::x11WindowMatchesAFullRepaint_data()
{
    scrolls_data();
}

// On X11 each step draws the frame straight into the marquee's own window; what the X server
// shows must equal a whole repaint through Qt after every step and after a change of look.
// Registered as tst_controls_x11, under Xvfb.
void TestMarquee::x11WindowMatchesAFullRepaint()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("the marquee draws its own window only on X11");
    QFETCH(TMarqueeOrientation, orientation);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, step);
    QFETCH(int, items);

    TRealTimeMarquee marquee(nullptr, TRealTimeMarquee::StepDriver::Manual);
    // Round blocks: their corners show the background through.
    fillWithBlocks(marquee, orientation, direction, step, items, BlockShape::Round);
    marquee.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marquee));
    QVERIFY(marquee.drawsItsOwnWindow()); // Qt paints none of it
    marquee.setActive(true);

    const auto compareScreen = [&marquee] {
        const QImage screen = marquee.screen()->grabWindow(marquee.winId()).toImage();
        const QImage full = marquee.grab().toImage();
        return screen.convertToFormat(QImage::Format_RGB32)
            == full.convertToFormat(QImage::Format_RGB32);
    };
    for (int round = 0; round < 40; ++round) {
        for (int n = 0; n < 1 + round % 3; ++n)
            marquee.TimerTick();
        QVERIFY2(compareScreen(), qPrintable(u"round %1"_s.arg(round)));
    }
    // A new colour lays the round blocks on it anew, without waiting for a step.
    marquee.setColor(QColor(255, 255, 160));
    QVERIFY(compareScreen());
    marquee.TimerTick();
    QVERIFY(compareScreen());
}

// A rendering wider than an X11 pixmap may be (a long ticker text) is drawn in pieces; where
// they meet nothing may be missing or moved.
void TestMarquee::x11WideItem()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("the marquee draws its own window only on X11");
    TRealTimeMarquee marquee(nullptr, TRealTimeMarquee::StepDriver::Manual);
    marquee.setColor(Qt::white);
    marquee.setOnDrawItem([](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) {
        // Every column its own colour, so a piece out of place shows.
        bitmap = QImage(40000, 20, QImage::Format_RGB32);
        for (int x = 0; x < bitmap.width(); ++x)
            for (int y = 0; y < bitmap.height(); ++y)
                bitmap.setPixel(x, y, qRgb(x % 251, (x / 251) % 256, y * 10));
    });
    marquee.resize(300, 30);
    marquee.setStep(97);
    marquee.Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);
    marquee.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marquee));
    marquee.setActive(true);
    for (int n = 0; n < 420; ++n) {
        marquee.TimerTick();
        if (n % 7 != 0)
            continue;
        const QImage screen = marquee.screen()->grabWindow(marquee.winId()).toImage();
        const QImage full = marquee.grab().toImage();
        QVERIFY2(screen.convertToFormat(QImage::Format_RGB32)
                == full.convertToFormat(QImage::Format_RGB32),
            qPrintable(u"step %1"_s.arg(n)));
    }
}

// Running on its own, a marquee draws at most once per screen refresh and lets a step leave its
// drawing to the next; stopped, it shows where its last step left it.
void TestMarquee::x11StoppedShowsItsLastStep()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("the marquee draws its own window only on X11");
    TRealTimeMarquee marquee;
    fillWithBlocks(
        marquee, TMarqueeOrientation::moHorizontal, Qt::LeftToRight, 1, 3, BlockShape::Square);
    marquee.setInterval(3);
    marquee.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marquee));
    marquee.setActive(true);
    for (int round = 0; round < 5; ++round) {
        QTest::qWait(70 + 13 * round);
        // A loaded machine (or a sanitizer build) may not have stepped yet: stop after a step.
        QTRY_VERIFY_WITH_TIMEOUT(marquee.CurrentRun().newestOffset > 0, 10000);
        marquee.setActive(false); // no step runs or starts after this
        const QImage screen = marquee.screen()->grabWindow(marquee.winId()).toImage();
        const QImage full = marquee.grab().toImage();
        QVERIFY2(screen.convertToFormat(QImage::Format_RGB32)
                == full.convertToFormat(QImage::Format_RGB32),
            qPrintable(u"round %1"_s.arg(round)));
        marquee.setActive(true);
    }
}

// A window whose native window Qt can make anew, as it does when a widget that renders through
// OpenGL joins it (the web view's page): it destroys the window and creates it again.
class RemadeWindow : public QWidget {
public:
    void remake()
    {
        destroy();
        create();
        show();
    }
};

// In a window beside other widgets, as in the main window's bottom panel. When Qt makes the
// window's native window anew, the marquee goes on drawing in the new one, and no widget of the
// window has become native on the marquee's account.
void TestMarquee::x11KeepsDrawingWhenItsWindowIsMadeAgain()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("the marquee draws its own window only on X11");
    RemadeWindow window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(u"Sayfa"_s, &window), 1);
    auto *panel = new QFrame(&window);
    auto *panelLayout = new QVBoxLayout(panel);
    auto *marquee = new TRealTimeMarquee(panel, TRealTimeMarquee::StepDriver::Manual);
    fillWithBlocks(
        *marquee, TMarqueeOrientation::moHorizontal, Qt::LeftToRight, 1, 3, BlockShape::Square);
    marquee->setFixedSize(100, 40);
    panelLayout->addWidget(marquee);
    panelLayout->addWidget(new QLabel(u"Durum"_s, panel));
    layout->addWidget(panel);
    window.resize(300, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    marquee->setActive(true);

    const auto screenShowsIt = [&] {
        const QPoint at = marquee->mapTo(&window, QPoint(0, 0));
        const QImage screen
            = window.screen()
                  ->grabWindow(window.winId(), at.x(), at.y(), marquee->width(), marquee->height())
                  .toImage();
        return screen.convertToFormat(QImage::Format_RGB32)
            == marquee->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto stepAndLook = [&] {
        for (int n = 0; n < 12; ++n) {
            marquee->TimerTick();
            QTRY_VERIFY2(screenShowsIt(), qPrintable(u"step %1"_s.arg(n)));
        }
    };
    stepAndLook();

    const WId before = window.internalWinId();
    window.remake();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.internalWinId() != before);
    QTRY_VERIFY(marquee->drawsItsOwnWindow());
    stepAndLook();
    // Moved within the window, its X11 window follows.
    panelLayout->insertWidget(0, new QLabel(u"Üstte"_s, panel));
    QTRY_VERIFY(marquee->drawsItsOwnWindow() && screenShowsIt());
    stepAndLook();

    for (const QWidget *widget : window.findChildren<QWidget *>())
        QVERIFY2(!widget->internalWinId(), widget->metaObject()->className());
}

void TestMarquee::loopsEndAndWrapsAreCounted()
{
    Fixture f(QSize(100, 40));
    f.marquee->setSpacing(10);
    f.marquee->setLoopSpacing(20);
    f.marquee->setNumLoops(2);
    for (int tag = 0; tag < 3; ++tag)
        f.addBlock(tag);
    QSignalSpy wraps(f.marquee.get(), &TRealTimeMarquee::OnWrap);
    f.marquee->setActive(true);

    QList<int> entered;
    int newest = -1;
    for (int n = 1; f.marquee->Active(); ++n) {
        QVERIFY(n < 2000);
        f.step();
        const Run run = f.marquee->CurrentRun();
        if (run.visibleCount > 0 && (entered.isEmpty() || run.newestIndex != newest)) {
            newest = run.newestIndex;
            entered.append(newest);
        }
        if (f.marquee->Active()) {
            const QList<int> expected = expectedLine(100, n, { 0, 1, 2, 0, 1, 2 }, 10, 20, 3);
            QVERIFY2(actualLine(f.picture(), TMarqueeOrientation::moHorizontal, Qt::LeftToRight)
                    == expected,
                qPrintable(u"after %1 steps"_s.arg(n)));
        }
    }
    QCOMPARE(entered, QList<int>({ 0, 1, 2, 0, 1, 2 }));
    QCOMPARE(f.marquee->LoopCount(), 0u);
    QCOMPARE(f.marquee->VisibleCount(), 0u);
    QCOMPARE(f.marquee->CurrentRun().loopsStarted, 0u);
    QCoreApplication::sendPostedEvents(f.marquee.get(), QEvent::MetaCall);
    QCOMPARE(wraps.count(), 2);

    // Stopped: further steps change nothing; restarting begins again with the first item.
    const Run stopped = f.marquee->CurrentRun();
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->CurrentRun(), stopped);
    f.marquee->setActive(true);
    f.step();
    QCOMPARE(f.marquee->CurrentRun().newestIndex, 0);
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 1);
}

void TestMarquee::wrapsSurviveMergedRepaints()
{
    Fixture f(QSize(50, 30));
    f.addBlock(0);
    QSignalSpy wraps(f.marquee.get(), &TRealTimeMarquee::OnWrap);
    f.marquee->setActive(true);
    // The item first leaves after 50 + 10 pixels of travel, then every 10 + 50 (its loop gap), so
    // 600 steps end 10 loops; the UI thread sees them only afterwards, in one delivery.
    for (int n = 0; n < 600; ++n)
        f.marquee->TimerTick();
    const unsigned ended = f.marquee->LoopCount();
    QCOMPARE(ended, 10u);
    QCOMPARE(wraps.count(), 0);
    QCoreApplication::sendPostedEvents(f.marquee.get(), QEvent::MetaCall);
    QCOMPARE(wraps.count(), int(ended));
}

void TestMarquee::stepSettings()
{
    Fixture f(QSize(100, 20));
    f.marquee->setStep(0);
    QCOMPARE(f.marquee->Step(), 1);
    f.marquee->setStep(300);
    QCOMPARE(f.marquee->Step(), 255);
    f.marquee->setInterval(0);
    QCOMPARE(f.marquee->Interval(), TRealTimeMarquee::minInterval);
    f.marquee->setInterval(5000000);
    QCOMPARE(f.marquee->Interval(), TRealTimeMarquee::maxInterval);
    f.marquee->setInterval(25);
    QCOMPARE(f.marquee->Interval(), 25u);
}

void TestMarquee::addingFirstItemStartsAndRemovingLastStops()
{
    Fixture f(QSize(100, 30));
    f.marquee->setActive(true);
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->VisibleCount(), 0u);
    const QImage empty = f.picture();
    QCOMPARE(boundingBoxOf(empty, [](QRgb p) { return blockAt(p) >= 0; }), QRect());
    QCOMPARE(empty.pixel(50, 15), QColor(Qt::white).rgb());

    f.addBlock(0);
    f.step();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 1);
    f.marquee->Items()->Delete(0);
    QCOMPARE(f.marquee->VisibleCount(), 0u);
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->VisibleCount(), 0u);

    // Loading an empty list stops as well; loading lines starts again from the entering edge.
    f.marquee->Items()->LoadFromStrings({ u"bir"_s }, TMarqueeStyle::msText);
    f.step();
    f.step();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 2);
    f.marquee->Items()->LoadFromStrings({}, TMarqueeStyle::msText);
    QCOMPARE(f.marquee->Items()->Count(), 0);
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->VisibleCount(), 0u);
}

void TestMarquee::collectionRefusesBadIndexes()
{
    Fixture f(QSize(100, 30));
    TMarqueeCollection *items = f.marquee->Items();
    items->LoadFromStrings({ u"a"_s, u"b"_s }, TMarqueeStyle::msHTML);
    QCOMPARE(items->Items(1)->Style(), TMarqueeStyle::msHTML);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, items->Items(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, items->Items(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, items->Delete(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, items->Insert(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, items->Insert(-1));
    QStringList saved { u"old"_s };
    items->SaveToStrings(saved);
    QCOMPARE(saved, QStringList({ u"a"_s, u"b"_s }));

    items->Insert(2)->setText(u"c"_s);
    items->Insert(0)->setText(u"z"_s);
    items->SaveToStrings(saved);
    QCOMPARE(saved, QStringList({ u"z"_s, u"a"_s, u"b"_s, u"c"_s }));
    QCOMPARE(items->Items(3)->Index(), 3);
    QCOMPARE(items->Items(3)->GetDisplayName(), u"c"_s);

    // The lock is free again after every refusal: another thread can take it.
    bool taken = false;
    std::thread([&] {
        f.marquee->Lock();
        taken = true;
        f.marquee->Unlock();
    }).join();
    QVERIFY(taken);

    // Assigning a collection copies texts and styles.
    TMarqueeCollection source(nullptr);
    source.Add()->setText(u"x"_s);
    source.Items(0)->setStyle(TMarqueeStyle::msOwnerDraw);
    f.marquee->setItems(source);
    QCOMPARE(items->Count(), 1);
    QCOMPARE(items->Items(0)->Text(), u"x"_s);
    QCOMPARE(items->Items(0)->Style(), TMarqueeStyle::msOwnerDraw);
}

void TestMarquee::itemChangesAndRenderings()
{
    Fixture f(QSize(200, 40));
    TMarqueeItem *item = f.marquee->Items()->Add();
    item->setText(u"Kampanya"_s);
    item->setAlignment(TMarqueeAlignment::maLeftOrTop);
    item->setTag(7);
    const int width = item->GetWidth();
    QVERIFY(item->Prepared());

    item->setText(u"Kampanya"_s); // the same text: nothing to render again
    QVERIFY(item->Prepared());
    item->setAlignment(TMarqueeAlignment::maRightOrBottom); // horizontal: only moves it
    QVERIFY(item->Prepared());
    item->setText(u"Kampanya!"_s);
    QVERIFY(!item->Prepared());
    QVERIFY(item->GetWidth() > width);
    item->setStyle(TMarqueeStyle::msHTML);
    QVERIFY(!item->Prepared());
    f.marquee->setOrientation(TMarqueeOrientation::moVertical);
    item->GetWidth();
    item->setAlignment(TMarqueeAlignment::maCenter); // vertical: the lines are aligned anew
    QVERIFY(!item->Prepared());
    f.marquee->setOrientation(TMarqueeOrientation::moHorizontal);

    TMarqueeItem *copy = f.marquee->Items()->Add();
    copy->Assign(*item);
    QCOMPARE(copy->Text(), u"Kampanya!"_s);
    QCOMPARE(copy->Style(), TMarqueeStyle::msHTML);
    QCOMPARE(copy->Alignment(), TMarqueeAlignment::maCenter);
    QCOMPARE(copy->Tag(), 0);

    // Owner-drawn: rendered once, until something changes its look.
    f.drawn = 0;
    TMarqueeItem *block = f.addBlock(1);
    QCOMPARE(block->GetWidth(), 20);
    QCOMPARE(block->GetHeight(), 20);
    block->GetExtent();
    QCOMPARE(f.drawn, 1);
    f.marquee->setColor(Qt::yellow);
    QVERIFY(!block->Prepared());
    block->GetExtent();
    QCOMPARE(f.drawn, 2);

    // No handler or an empty picture: no room, no failure.
    f.marquee->setOnDrawItem({});
    block->Unprepare();
    QCOMPARE(block->GetWidth(), 0);
    QString link = u"stale"_s;
    QVERIFY(!block->LinkAt(0, 0, link));
    QVERIFY(link.isEmpty());
    QVERIFY(!item->LinkAt(1, 1, link));
}

void TestMarquee::textItems()
{
    Fixture f(QSize(300, 40));
    const QFontMetrics metrics(testFont(16));
    const int average = metrics.averageCharWidth();
    TMarqueeCollection *items = f.marquee->Items();
    items->LoadFromStrings(
        { u"Sepet"_s, u"Sepet\nSatır"_s, u"a&b"_s, u"ab"_s }, TMarqueeStyle::msText);

    const int advance = metrics.horizontalAdvance(u"Sepet"_s);
    QVERIFY(items->Items(0)->GetWidth() >= advance + average);
    QVERIFY(items->Items(0)->GetWidth() <= advance + average + 3);
    QCOMPARE(items->Items(0)->GetHeight(), metrics.height());
    // One line in a horizontal marquee, whatever line breaks the text holds.
    QCOMPARE(items->Items(1)->GetHeight(), metrics.height());
    // An ampersand is a character, not a mnemonic.
    QVERIFY(items->Items(2)->GetWidth() > items->Items(3)->GetWidth());
    const QImage text = items->Items(0)->Bitmap();
    QVERIFY(!boundingBoxOf(text, isDark).isEmpty());
    QCOMPARE(text.pixel(0, 0), QColor(Qt::white).rgb());

    // Vertical: wrapped to the client width less one average character.
    f.marquee->setOrientation(TMarqueeOrientation::moVertical);
    f.marquee->resize(120, 300);
    items->LoadFromStrings({ u"Yeni ürünler ve kampanyalar burada"_s }, TMarqueeStyle::msText);
    QVERIFY(items->Items(0)->GetWidth() <= 120);
    QVERIFY(items->Items(0)->GetHeight() >= 2 * metrics.height());
}

void TestMarquee::showing()
{
    Fixture f(QSize(100, 30));
    f.marquee->setSpacing(0);
    f.marquee->setLoopSpacing(0);
    TMarqueeItem *first = f.addBlock(0);
    TMarqueeItem *second = f.addBlock(0);
    QVERIFY(!first->Showing());
    f.marquee->setActive(true);
    f.step();
    QVERIFY(first->Showing());
    QVERIFY(!second->Showing());
    for (int n = 0; n < 60; ++n)
        f.step();
    // 10-pixel items without gaps over 100 pixels: more in the run than in the collection.
    QVERIFY(f.marquee->VisibleCount() > 2u);
    QVERIFY(first->Showing());
    QVERIFY(second->Showing());
}

void TestMarquee::resizeAndOrientation()
{
    Fixture f(QSize(120, 40));
    TMarqueeItem *item = f.marquee->Items()->Add();
    item->setText(u"Yeni ürünler ve kampanyalar"_s);
    f.marquee->setActive(true);
    for (int n = 0; n < 30; ++n)
        f.step();
    QVERIFY(item->Prepared());
    f.marquee->resize(160, 40);
    QVERIFY(item->Prepared()); // horizontal: the rendering stays, the gaps follow the width
    QCOMPARE(f.marquee->GapBetweenLoops(), 160);
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 30);

    f.marquee->setOrientation(TMarqueeOrientation::moVertical);
    QVERIFY(item->Prepared());
    QCOMPARE(f.marquee->VisibleCount(), 0u);
    QCOMPARE(f.marquee->GapBetweenLoops(), 40);
    f.step();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 1);
    const int height = item->GetHeight();
    f.marquee->resize(80, 60);
    QVERIFY(item->GetHeight() > height); // vertical: texts wrap to the new width
}

void TestMarquee::pausesWhileTheUiIsStalled()
{
    if (QGuiApplication::platformName() == u"xcb"_s)
        QSKIP("on X11 the steps draw themselves: nothing waits for the UI thread");
    Fixture f(QSize(100, 30));
    f.addBlock(0);
    f.marquee->setActive(true);
    f.marquee->TimerTick();
    f.now += std::chrono::milliseconds(50);
    f.marquee->TimerTick(); // unpainted but recent: steps
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 2);
    f.now += std::chrono::milliseconds(150);
    f.marquee->TimerTick();
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 2);
    f.picture(); // the UI thread paints
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 3);

    // A hidden marquee keeps scrolling.
    f.marquee->hide();
    f.now += std::chrono::milliseconds(500);
    f.marquee->TimerTick();
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 5);
}

void TestMarquee::failingStepStopsUntilRestarted()
{
    Fixture f(QSize(100, 30));
    bool fail = true;
    f.marquee->setOnDrawItem([&](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) {
        if (fail)
            throw std::runtime_error("banner missing");
        bitmap = QImage(10, 10, QImage::Format_RGB32);
        bitmap.fill(Qt::red);
    });
    f.addBlock(0);
    f.marquee->setActive(true);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.marquee->TimerTick());
    fail = false;
    f.marquee->TimerTick(); // stopped: no step follows by itself
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 1);
    QVERIFY(f.marquee->Active());
    f.marquee->setActive(false);
    f.marquee->setActive(true);
    f.marquee->TimerTick();
    QCOMPARE(f.marquee->CurrentRun().newestOffset, 2);
}

void TestMarquee::failingStepOnTheThreadIsLogged()
{
    auto marquee = std::make_unique<TRealTimeMarquee>();
    marquee->setInterval(1);
    std::atomic<int> calls { 0 };
    marquee->setOnDrawItem([&](TRealTimeMarquee *, TMarqueeItem *, QImage &) {
        ++calls;
        throw std::runtime_error("banner missing");
    });
    const QRegularExpression logged(u"marquee step failed.*banner missing"_s);
    QTest::ignoreMessage(QtCriticalMsg, logged);
    marquee->Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);
    marquee->setActive(true);
    QTRY_COMPARE(calls.load(), 1);
    // Only a restart tries again.
    QTest::ignoreMessage(QtCriticalMsg, logged);
    marquee->setActive(false);
    marquee->setActive(true);
    QTRY_COMPARE(calls.load(), 2);
    marquee.reset(); // joined: the second failure has been logged
    QCOMPARE(calls.load(), 2);
}

void TestMarquee::linksMoveWithTheirItems()
{
    Fixture f(QSize(300, 40));
    f.marquee->setLoopSpacing(0);
    TMarqueeItem *item = f.marquee->Items()->Add();
    item->setText(u"<a href='https://tovrane.com.tr/a'>Kampanya</a> ve "
                  u"<a href='mailto:satis@tovrane.com.tr'>posta</a>"_s);
    item->setStyle(TMarqueeStyle::msHTML);
    f.marquee->setActive(true);
    f.step();
    const TSimpleLinks links = item->Links();
    QCOMPARE(links.Count(), 2);
    const QRect first = links.Bounds(0);
    const QRect second = links.Bounds(1);
    QVERIFY(first.right() < second.left());
    const int top = (40 - item->GetHeight()) / 2;
    QString link;
    QVERIFY(item->LinkAt(first.center().x(), first.center().y(), link));
    QCOMPARE(link, u"https://tovrane.com.tr/a"_s);

    for (int n = 1; n <= 400; n += 3) {
        const Run run = f.marquee->CurrentRun();
        const auto frame = f.marquee->CurrentFrame();
        const QPoint origin(300 - run.newestOffset, top);
        for (const auto &[rect, url] : { std::pair { first, u"https://tovrane.com.tr/a"_s },
                 std::pair { second, u"mailto:satis@tovrane.com.tr"_s } }) {
            const QPoint centre = rect.center() + origin;
            if (centre.x() >= 0 && centre.x() < 300)
                QCOMPARE(frame->LinkAt(centre), url);
        }
        // Between the links and before the item: no link.
        QCOMPARE(frame->LinkAt(QPoint(first.right() + 2, first.center().y()) + origin), QString());
        QCOMPARE(frame->LinkAt(QPoint(first.left() - 2, first.center().y()) + origin), QString());
        for (int k = 0; k < 3; ++k)
            f.step();
    }
}

void TestMarquee::clickOpensOnlyWebAndMailLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << u"https://tovrane.com.tr/kampanya?a=1"_s << true;
    QTest::newRow("http") << u"http://tovrane.com.tr/"_s << true;
    QTest::newRow("upper-case scheme") << u"HTTPS://tovrane.com.tr/"_s << true;
    QTest::newRow("mailto") << u"mailto:satis@tovrane.com.tr"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("program") << u"/usr/bin/xterm"_s << false;
    QTest::newRow("relative") << u"kampanya.html"_s << false;
    QTest::newRow("ftp") << u"ftp://tovrane.com.tr/x"_s << false;
}

void TestMarquee::clickOpensOnlyWebAndMailLinks()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    seams::ScopedSeams seams;
    QList<QUrl> openedUrls;
    seams->openUrl = [&](const QUrl &url) {
        openedUrls.append(url);
        return true;
    };

    Fixture f(QSize(300, 40));
    TMarqueeItem *item = f.marquee->Items()->Add();
    item->setText(u"<a href='"_s + href + u"'>Tıklayın</a>"_s);
    item->setStyle(TMarqueeStyle::msHTML);
    f.marquee->setActive(true);
    for (int n = 0; n < 150; ++n)
        f.step();
    QSignalSpy clicks(f.marquee.get(), &TRealTimeMarquee::OnClick);
    const QRect bounds = item->Links().Bounds(0);
    const QPoint onLink = bounds.center() + QPoint(300 - 150, (40 - item->GetHeight()) / 2);

    // Where no link is: only the click.
    QTest::mouseClick(f.marquee.get(), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(openedUrls.isEmpty());

    // Hovering (sent directly: the test window is never on a screen to move over).
    QMouseEvent move(QEvent::MouseMove, onLink, f.marquee->mapToGlobal(onLink), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.marquee.get(), &move);
    QCOMPARE(f.marquee->ActiveLink(), href);
    QCOMPARE(f.marquee->cursor().shape(), Qt::PointingHandCursor);
    if (!opened)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"link not opened"_s));
    QTest::mouseClick(f.marquee.get(), Qt::LeftButton, {}, onLink);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(openedUrls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(openedUrls.front(), QUrl(href));

    // A link handler takes every link instead of the desktop.
    QString handled;
    f.marquee->setOnLink([&](TRealTimeMarquee *, const QString &link) { handled = link; });
    QTest::mouseClick(f.marquee.get(), Qt::LeftButton, {}, onLink);
    QCOMPARE(handled, href);
    QCOMPARE(openedUrls.size(), opened ? 1 : 0);
}

void TestMarquee::htmlItems()
{
    Fixture f(QSize(300, 40));
    TMarqueeItem *item = f.marquee->Items()->Add();
    item->setStyle(TMarqueeStyle::msHTML);
    item->setText(u"<b>Kampanya</b> <img src='logo.png' width=12 height=12>"_s);
    QStringList asked;
    f.marquee->setOnImage([&](TRealTimeMarquee *, const QString &uri, QImage &image) {
        asked.append(uri);
        image = QImage(12, 12, QImage::Format_RGB32);
        image.fill(Qt::red);
    });
    const QImage bitmap = item->Bitmap();
    QCOMPARE(asked, QStringList({ u"logo.png"_s }));
    QVERIFY(!boundingBoxOf(bitmap, isRed).isEmpty());
    QVERIFY(!boundingBoxOf(bitmap, isDark).isEmpty());
    const int average = QFontMetrics(testFont(16)).averageCharWidth();
    // Half an average character of margin on each side.
    QVERIFY(boundingBoxOf(bitmap, isDark).left() >= average / 2);
    QVERIFY(boundingBoxOf(bitmap, isRed).right() < bitmap.width() - average / 2);
    QString link;
    QVERIFY(!item->LinkAt(5, 5, link));
}

// The stepping thread against changes from several threads and the UI thread painting, then
// destruction while it runs. Run under ThreadSanitizer in its own build.
void TestMarquee::threadedStepsAndDestruction()
{
    auto marquee = std::make_unique<TRealTimeMarquee>();
    marquee->setFont(testFont(16));
    marquee->resize(300, 40);
    marquee->setInterval(1);
    marquee->setOnDrawItem([](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) {
        bitmap = QImage(30, 20, QImage::Format_RGB32);
        bitmap.fill(Qt::blue);
    });
    marquee->Items()->LoadFromStrings({ u"bir"_s, u"iki"_s }, TMarqueeStyle::msText);
    marquee->setActive(true);
    marquee->show();

    std::atomic<int> running { 4 };
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            TMarqueeCollection *items = marquee->Items();
            for (int n = 0; n < 400; ++n) {
                switch ((n + w) % 8) {
                case 0:
                    items->LoadFromStrings({ u"a %1"_s.arg(n), u"b"_s }, TMarqueeStyle::msText);
                    break;
                case 1:
                    items->BeginUpdate();
                    if (items->Count() > 0)
                        items->Items(0)->setText(u"metin %1"_s.arg(n));
                    items->EndUpdate();
                    break;
                case 2:
                    // An item pointer stays valid only while the lock keeps other writers out.
                    items->BeginUpdate();
                    items->Add()->setStyle(TMarqueeStyle::msOwnerDraw);
                    items->EndUpdate();
                    break;
                case 3:
                    items->BeginUpdate();
                    if (items->Count() > 1)
                        items->Delete(items->Count() - 1);
                    items->EndUpdate();
                    break;
                case 4:
                    marquee->setSpacing(n % 100);
                    marquee->setStep(1 + n % 4);
                    break;
                case 5:
                    marquee->setLoopSpacing(n % 100);
                    marquee->setNumLoops(n % 3);
                    break;
                case 6:
                    marquee->setActive(n % 16 != 6);
                    marquee->setInterval(1 + n % 3);
                    break;
                default:
                    marquee->Reset();
                    marquee->setActive(true);
                    break;
                }
                if (n % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) {
        QCoreApplication::processEvents();
        marquee->grab();
    }
    for (std::thread &writer : writers)
        writer.join();
    marquee->setActive(true);
    QTRY_VERIFY(marquee->VisibleCount() > 0 || !marquee->Active());
    marquee.reset(); // joins the stepping thread while it may be in a step
}

// Prepare is public: called on a running marquee, from a thread that does not hold the lock, it
// renders under the lock, and a rendering of another size moves the run along. Run under
// ThreadSanitizer in its own build.
void TestMarquee::prepareOnARunningMarquee()
{
    auto marquee = std::make_unique<TRealTimeMarquee>();
    marquee->resize(300, 40);
    marquee->setInterval(1);
    marquee->setSpacing(0);
    std::atomic<int> side { 10 };
    marquee->setOnDrawItem([&side](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) {
        bitmap = QImage(side.load(), side.load(), QImage::Format_RGB32);
        bitmap.fill(Qt::blue);
    });
    marquee->Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);
    marquee->Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);
    marquee->setActive(true);
    marquee->show();
    QTRY_VERIFY(marquee->VisibleCount() > 0);

    TMarqueeItem *item = marquee->Items()->Items(0);
    std::thread other([&] {
        for (int n = 0; n < 300; ++n)
            marquee->Items()->Items(1)->Prepare();
    });
    for (int n = 0; n < 300; ++n) {
        side.store(10 + n % 7);
        item->Prepare();
        if (n % 30 == 0)
            QCoreApplication::processEvents();
    }
    other.join();
    // Both items now have the last size, and the run, rebuilt from it, goes on.
    side.store(16);
    item->Prepare();
    marquee->Items()->Items(1)->Prepare();
    QCOMPARE(item->GetWidth(), 16);
    marquee->Lock();
    const Run built = marquee->CurrentRun();
    marquee->RecalcVisible();
    QCOMPARE(marquee->CurrentRun(), built);
    marquee->Unlock();
    const int offset = built.newestOffset;
    QTRY_VERIFY(marquee->CurrentRun().newestOffset != offset);
}

// Each marquee here is the only one, so its stepping thread is started and ended with it: an end
// asked for while that thread looked at its deadlines once slept through, and the program hung.
void TestMarquee::madeAndDroppedInALoop()
{
    for (int n = 0; n < 10000; ++n) {
        TRealTimeMarquee marquee;
        marquee.resize(100, 20);
        marquee.setInterval(1);
        marquee.Items()->Add()->setText(u"kayan yazı"_s);
        marquee.setActive(n % 2 == 0);
    }
}

std::unique_ptr<QObject> makeMarqueeTest()
{
    return std::make_unique<TestMarquee>();
}

#include "tst_marquee.moc"
