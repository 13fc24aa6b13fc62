/*
 * Draws the application's pictures with QPainter at run time in ZirconStyle's tab and accent
 * colours. Each starts from a transparent pixmap, except the banner, which a gradient fills. Icons
 * are fixed-size pixmaps wrapped in QIcon. The logo and the banner take the size asked for and
 * scale their fonts from it.
 */
#include "app/resimler.h"

#include "platform/widgets/zirconstyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

QPixmap blank(QSize size)
{
    QPixmap pixmap(size);
    // A new QPixmap's contents are undefined, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap logoResmi(QSize size)
{
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 4 px at the sides and 8 px at top and bottom: a 200x80 pixmap gives a 192x64 rounded
    // box.
    const QRectF r = QRectF(pixmap.rect()).adjusted(4, 8, -4, -8);
    p.setPen(Qt::NoPen);
    p.setBrush(ZirconStyle::tabColor());
    p.drawRoundedRect(r, 10, 10);
    p.setBrush(ZirconStyle::accentColor());
    // The accent bar is 5 px high, 16 px above the box's bottom and inset 14 px at each side.
    p.drawRect(QRectF(r.left() + 14, r.bottom() - 16, r.width() - 28, 5));
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    // The font is 42 per cent of the box height: a 64 px box gives int(26.88) = 26 px.
    font.setPixelSize(int(r.height() * 0.42));
    font.setLetterSpacing(QFont::PercentageSpacing, 110);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text area loses its bottom 14 px so the word stays clear of the accent bar.
    p.drawText(r.adjusted(0, 0, 0, -14), Qt::AlignCenter, u"TOVRANE"_s);
    return pixmap;
}

QPixmap varsayilanAfis(QSize size)
{
    // No transparent fill here: the gradient covers every pixel.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, ZirconStyle::selectedTabColor());
    gradient.setColorAt(1, ZirconStyle::tabColor());
    p.fillRect(pixmap.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    // A 120 px tall banner gets 30 px text.
    font.setPixelSize(size.height() / 4);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, u"Tovrane B2B"_s);
    return pixmap;
}

QIcon menuSimgesi()
{
    QPixmap pixmap = blank(QSize(48, 48));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ZirconStyle::tabColor());
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(6, 10 + i * 12, 36, 6), 3, 3);
    return QIcon(pixmap);
}

// A 24-pixel icon drawn with a 2.5-pixel pen of the given colour.
template <typename Draw> QIcon lineIcon(const QColor &color, Draw draw)
{
    QPixmap pixmap = blank(QSize(24, 24));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.5));
    draw(p);
    return QIcon(pixmap);
}

QIcon aramaSimgesi()
{
    return lineIcon(ZirconStyle::tabColor(), [](QPainter &p) {
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(13.5, 13.5), QPointF(21, 21));
    });
}

QIcon temizleSimgesi()
{
    return lineIcon(ZirconStyle::accentColor(), [](QPainter &p) {
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
    });
}
