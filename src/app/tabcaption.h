#pragma once

// Paints one page tab's caption ("count=title" or a plain title) into the tab's layout rectangle.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

void drawTabCaption(
    QPainter &painter, const QRect &layout, const QString &caption, const QColor &textColor);
