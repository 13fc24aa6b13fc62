// Feeds arbitrary UTF-16 (lone surrogates included) to the HTML subset parser and the reference
// and colour readers. Beyond not crashing: a valid text written back with InnerHTML parses again
// to the same text, and a faulty one still yields a tree that writes out. Each text is also
// measured and drawn on a small image, and the links found while drawing must be those a walk
// of a tree never drawn finds.

#include "controls/SimpleHTML.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<QString, QRect>> linkList(const TSimpleLinks &links)
{
    std::vector<std::pair<QString, QRect>> out;
    for (int i = 0; i < links.Count(); ++i)
        out.emplace_back(links.Links(i), links.Bounds(i));
    return out;
}

// No waits and no files: a DUR is cut at once, pictures stay empty.
void tame(TSimpleHTML &doc)
{
    static std::stop_source stopped = [] {
        std::stop_source s;
        s.request_stop();
        return s;
    }();
    doc.setStopToken(stopped.get_token());
    doc.setOnGetImage([](TSimpleHTML &, const QString &, QImage &) {});
}

void render(const QString &text)
{
    static int argc = 1;
    static char name[] = "fuzz_simplehtml";
    static char *argv[] = { name, nullptr };
    static const std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    QFont font;
    font.setPixelSize(16);

    TSimpleHTML doc(text);
    tame(doc);
    SimpleCanvas measure;
    measure.setFont(font);
    (void)doc.Extend(measure);
    QImage image(200, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    SimpleCanvas canvas(image);
    canvas.setFont(font);
    canvas.setBrush(QBrush(Qt::white));
    const QRect band(-50, 0, 400, 24);
    doc.Draw(canvas, band);
    TSimpleLinks drawn;
    doc.CollectLinks(canvas, band, drawn);

    TSimpleHTML fresh(text);
    tame(fresh);
    SimpleCanvas walker;
    walker.setFont(font);
    TSimpleLinks walked;
    fresh.CollectLinks(walker, band, walked);
    if (linkList(drawn) != linkList(walked))
        std::abort();
}

} // namespace

// Fontconfig keeps the fallback fonts it sorts the first time a script needs one, out of the
// leak checker's sight; those are the font system's, not the renderer's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const QString text = QString::fromStdU16String(units);

    const TSimpleHTML doc(text);
    const QString written = doc.InnerHTML();
    (void)doc.InnerText();
    if (doc.IsValid()) {
        const TSimpleHTML again(written);
        if (!again.IsValid() || again.InnerHTML() != written)
            std::abort();
    }
    const QString decoded = DecodeEntities(text);
    if (DecodeEntities(EncodeEntities(decoded)) != decoded)
        std::abort();
    (void)HTMLToColor(text, QColor(1, 2, 3));
    render(text);
    return 0;
}
