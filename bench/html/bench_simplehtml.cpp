// Parses, measures and draws ticker texts on one line into a QImage with TSimpleHTML, and does the
// same with QTextDocument (layout without wrapping, drawContents) in the same run; prints both
// times and their ratio, and the time per KB of hostile texts so that linear growth can be read.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_simplehtml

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

// Best wall time of runs in milliseconds: on a shared machine the other load only adds time.
double bestMs(int runs, const std::function<void()> &work)
{
    double best = timeMs(work);
    for (int i = 1; i < runs; ++i)
        best = std::min(best, timeMs(work));
    return best;
}

void renderSimple(const QString &text)
{
    TSimpleHTML doc(text);
    SimpleCanvas measure;
    measure.setFont(tickerFont());
    const QSize size = doc.Extend(measure);
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    SimpleCanvas canvas(image);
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

void compare(const char *name, const QString &text, int runs)
{
    // Interleaved, so that both see the same load.
    double ours = timeMs([&] { renderSimple(text); });
    double reference = timeMs([&] { renderTextDocument(text); });
    for (int i = 1; i < runs; ++i) {
        ours = std::min(ours, timeMs([&] { renderSimple(text); }));
        reference = std::min(reference, timeMs([&] { renderTextDocument(text); }));
    }
    std::printf("%-22s %8.1f KB  TSimpleHTML %9.3f ms  QTextDocument %9.3f ms  ratio %5.1fx\n",
        name, static_cast<double>(text.size()) / 1024.0, ours, reference, reference / ours);
}

void hostile(const char *name, const QString &text, double typicalPerKb)
{
    const double ms = bestMs(3, [&] { renderSimple(text); });
    const double perKb = ms / (static_cast<double>(text.size()) / 1024.0);
    std::printf("%-22s %8.1f KB  TSimpleHTML %9.3f ms  %7.4f ms/KB  (%.2f x the long text's)\n",
        name, static_cast<double>(text.size()) / 1024.0, ms, perKb, perKb / typicalPerKb);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s);

    const QString typical = filled(kSegment, 2 * 1024);
    const QString longText = filled(kSegment, 100 * 1024);
    renderSimple(typical); // warm the font caches for both
    renderTextDocument(typical);

    std::printf("Parse, measure and draw on one line into a QImage (best of several runs)\n");
    compare("typical ticker", typical, 51);
    compare("long ticker", longText, 11);

    const double longPerKb = bestMs(5, [&] { renderSimple(longText); })
        / (static_cast<double>(longText.size()) / 1024.0);
    std::printf("\nLinear growth: time per KB of hostile 100 KB texts against the long ticker's\n");
    const qsizetype n = 100 * 1024;
    hostile("long ticker", longText, longPerKb);
    hostile("ampersands", filled(u"&"_s, n) + u";"_s, longPerKb);
    hostile("decimal references", filled(u"&#12345"_s, n), longPerKb);
    hostile("open comments", filled(u"x<!--"_s, n), longPerKb);
    const auto nested = [](const QString &open, const QString &close) {
        QString unit;
        for (int i = 0; i < SimpleHTMLLimits::MaxDepth; ++i)
            unit += open;
        unit += u"x"_s;
        for (int i = 0; i < SimpleHTMLLimits::MaxDepth; ++i)
            unit += close;
        return unit;
    };
    hostile("nesting at the cap", filled(nested(u"<big>"_s, u"</big>"_s), n), longPerKb);
    hostile("links at the cap", filled(nested(u"<a href=u>"_s, u"</a>"_s), n), longPerKb);
    hostile("rtl at the cap", filled(nested(u"<b dir=rtl>"_s, u"</b>"_s), n), longPerKb);
    hostile("tiny elements", filled(u"<i>x</i>"_s, n), longPerKb);
    QString distinct = u"<font"_s;
    for (int i = 0; distinct.size() < n; ++i)
        distinct += u" a"_s + QString::number(i) + u"='&amp;'"_s;
    hostile("distinct attributes", distinct + u">x</font>"_s, longPerKb);
    hostile(
        "repeated attribute", u"<font "_s + filled(u"size=+1 "_s, n) + u">x</font>"_s, longPerKb);
    return 0;
}
