/*
 * Draws the caption centred and word-wrapped in the layout rectangle shrunk by 5 px at top and
 * bottom, restoring the painter's pen afterwards.
 */
#include "app/tabcaption.h"

#include <QPainter>

void drawTabCaption(
    QPainter &painter, const QRect &layout, const QString &caption, const QColor &textColor)
{
    painter.save();
    painter.setPen(textColor);
    painter.drawText(layout.adjusted(0, 5, 0, -5),
        Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, caption);
    painter.restore();
}
