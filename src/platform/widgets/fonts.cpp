/*
 * Builds fonts sized in pixels rather than points, optionally bold; tahomaFont fixes the family.
 */
#include "platform/widgets/fonts.h"

using namespace Qt::Literals::StringLiterals;

QFont pixelFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont tahomaFont(int pixelSize, bool bold)
{
    return pixelFont(u"Tahoma"_s, pixelSize, bold);
}
