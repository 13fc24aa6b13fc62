#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QFont testFont(int pixelSize)
{
    static const bool loaded = [] {
        return QFontDatabase::addApplicationFont(
                   u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s)
            >= 0;
    }();
    if (!loaded)
        qFatal("DejaVu Sans is missing (fonts-dejavu-core)");
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(pixelSize);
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto &make : { makeColorTabsTest, makeMarqueeTest }) {
        const std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
