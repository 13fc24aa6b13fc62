// Parses, measures and draws ticker texts on one line into a QImage with TSimpleHTML, and does the
// same with QTextDocument (layout without wrapping, drawContents) in the same rounds; prints the
// medians and spreads of both and the ratio of the medians (target: QTextDocument takes at least
// 3x as long, for the typical ticker and for a 100 KB text); then the growth of the time from 10 KB
// to 100 KB of ordinary and hostile texts, so that linear growth can be read. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include "../support/rounds.h"
#include "controls/SimpleHTML.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QFont tickerFont()
{
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(16);
    return f;
}

const QString kSegment
    = u"<font face=\"DejaVu Sans\" color=#C00000><b>KAMPANYA:</b></font> Fren "
      u"balatası setlerinde %15 indirim &bull; <a href=\"https://www.tovrane.com.tr/"
      u"kampanya?id=12&amp;k=fren\">Ayrıntılar</a> &nbsp; <font color=navy "
      u"size=+2><i>Yeni ürünler</i></font> <u>stokta</u> &mdash; <font "
      u"bgcolor=#FFFF00><sup>*</sup>Ücretsiz kargo</font> &middot; "_s;

QString filled(const QString &unit, qsizetype size)
{
    QString out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// With imageMs, the time spent making and filling the image is reported there (the rest of the
// work is the renderer's own).
void renderSimple(const QString &text, double *imageMs = nullptr)
{
    TSimpleHTML doc(text);
    SimpleCanvas measure;
    measure.setFont(tickerFont());
    const QSize size = doc.Extend(measure);
    QElapsedTimer made;
    made.start();
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (imageMs)
        *imageMs = static_cast<double>(made.nsecsElapsed()) / 1e6;
    SimpleCanvas canvas(image);
    canvas.assumeFilled(Qt::white); // as the marquee does for the image it filled
    canvas.setFont(tickerFont());
    canvas.setBrush(QBrush(Qt::white)); // solid, as the marquee leaves it: text on its colour
    doc.Draw(canvas, image.rect());
    TSimpleLinks links;
    doc.CollectLinks(canvas, image.rect(), links);
}

void renderTextDocument(const QString &text)
{
    QTextDocument doc;
    doc.setDefaultFont(tickerFont());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    doc.setDocumentMargin(0);
    doc.setHtml(text);
    const QSize size = doc.size().toSize();
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
}

// Interleaved fresh rounds, so that both see the same load; false when the ratio of the medians
// falls short of 3x.
bool compare(const char *name, const QString &text, int rounds)
{
    bench::Rounds ours, reference;
    for (int i = 0; i < rounds; ++i) {
        ours.time([&] { renderSimple(text); });
        reference.time([&] { renderTextDocument(text); });
    }
    std::printf("%s, %.1f KB\n", name, static_cast<double>(text.size()) / 1024.0);
    ours.print("  TSimpleHTML");
    reference.print("  reference: QTextDocument");
    return bench::printRatio(
        "  QTextDocument / TSimpleHTML (medians)", reference.median(), ours.median(), 3.0, false);
}

// The renderer's time for text, without making the image (whose cost follows its pixel area and
// the system's memory, not the renderer).
double rendererMs(int runs, const QString &text)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        double imageMs = 0;
        const double ms = timeMs([&] { renderSimple(text, &imageMs); }) - imageMs;
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Times a text made by make at 10 KB and at 100 KB: linear time grows about ten times.
void growth(const char *name, const std::function<QString(qsizetype)> &make)
{
    const QString small = make(10 * 1024);
    const QString large = make(100 * 1024);
    const double t10 = rendererMs(5, small);
    const double t100 = rendererMs(3, large);
    std::printf(
        "%-22s 10 KB %8.3f ms  100 KB %9.3f ms  growth %5.1fx\n", name, t10, t100, t100 / t10);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);

    const QString typical = filled(kSegment, 2 * 1024);
    const QString longText = filled(kSegment, 100 * 1024);
    renderSimple(typical); // warm the font caches for both
    renderTextDocument(typical);
    if (app.arguments().contains(u"--profile-long"_s)) {
        // For a profiler: the renderer alone on the long text, many times.
        for (int i = 0; i < 40; ++i)
            renderSimple(longText);
        return 0;
    }

    std::printf("Parse, measure and draw on one line into a QImage, medians of fresh rounds\n");
    bool met = compare("typical ticker", typical, 51);
    met = compare("long ticker", longText, 15) && met;

    std::printf(
        "\nLinear growth: the renderer's time (image making left out) for each text at 10 KB and "
        "100 KB; about 10x is linear\n");
    growth("ticker", [](qsizetype n) -> QString { return filled(kSegment, n); });
    growth("ampersands", [](qsizetype n) -> QString { return filled(u"&"_s, n) + u";"_s; });
    growth("decimal references", [](qsizetype n) -> QString { return filled(u"&#12345"_s, n); });
    growth("open comments", [](qsizetype n) -> QString { return filled(u"x<!--"_s, n); });
    const auto nested = [](const QString &open, const QString &close) {
        QString unit;
        for (int i = 0; i < SimpleHTMLLimits::MaxDepth; ++i)
            unit += open;
        unit += u"x"_s;
        for (int i = 0; i < SimpleHTMLLimits::MaxDepth; ++i)
            unit += close;
        return unit;
    };
    growth("nesting at the cap",
        [&](qsizetype n) -> QString { return filled(nested(u"<big>"_s, u"</big>"_s), n); });
    growth("links at the cap",
        [&](qsizetype n) -> QString { return filled(nested(u"<a href=u>"_s, u"</a>"_s), n); });
    growth("rtl at the cap",
        [&](qsizetype n) -> QString { return filled(nested(u"<b dir=rtl>"_s, u"</b>"_s), n); });
    growth("too deep", [](qsizetype n) -> QString { return filled(u"<b>"_s, n); });
    growth("tiny elements", [](qsizetype n) -> QString { return filled(u"<i>x</i>"_s, n); });
    growth("distinct attributes", [](qsizetype n) -> QString {
        QString text = u"<font"_s;
        for (int i = 0; text.size() < n; ++i)
            text += u" a"_s + QString::number(i) + u"='&amp;'"_s;
        return text + u">x</font>"_s;
    });
    growth("repeated attribute", [](qsizetype n) -> QString {
        return u"<font "_s + filled(u"size=+1 "_s, n) + u">x</font>"_s;
    });
    return met ? 0 : 2;
}
