/*
 * Holds the shared helpers of the controls tests and the executable's entry point. testFont
 * registers the font file once per process and aborts when it cannot. boundingBoxOf scans every
 * pixel, and with isRed or isDark it locates drawn content. main builds every test object, can
 * narrow the run to one class named by the first argument, and sums the failures.
 */
#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QFont testFont(int pixelSize)
{
    // The static lambda runs only on the first call; a negative id from addApplicationFont means
    // the file failed to load.
    static const bool loaded = [] {
        return QFontDatabase::addApplicationFont(
                   u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s)
            >= 0;
    }();
    if (!loaded)
        qFatal("DejaVu Sans is missing (fonts-dejavu-core)");
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(pixelSize);
    // Without antialiasing, glyph pixels are plain text colour rather than blended shades.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QRect boundingBoxOf(const QImage &image, const std::function<bool(QRgb)> &matches)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (matches(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool isDark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// "tst_controls [TestClass] [Qt Test options and functions]": with a class name first, only that
// class runs (the ThreadSanitizer build runs the marquee alone).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> tests;
    tests.push_back(makeColorTabsTest());
    tests.push_back(makeMarqueeTest());
    const char *only = argc > 1 ? argv[1] : nullptr;
    const bool selected = only && std::any_of(tests.begin(), tests.end(), [only](const auto &test) {
        return qstrcmp(test->metaObject()->className(), only) == 0;
    });
    std::vector<char *> arguments(argv, argv + argc);
    // The class name is removed so Qt Test does not read it as a test function; an unmatched name
    // stays and every class receives it.
    if (selected)
        arguments.erase(arguments.begin() + 1);
    int failures = 0;
    for (const auto &test : tests) {
        if (selected && qstrcmp(test->metaObject()->className(), only) != 0)
            continue;
        failures += QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    // Failure counts add up, so the exit code is zero only when every test passes.
    return failures;
}
