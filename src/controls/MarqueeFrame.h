#pragma once

// What a marquee shows at one moment: made under the marquee's lock after each step or change,
// never changed afterwards, so the UI thread and the X11 surface read it without the lock.

#include "controls/SimpleHTML.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <vector>

class QPainter;

struct TMarqueeFrame {
    struct Placed {
        QImage image;
        QPoint topLeft;
        TSimpleLinks links; // in item coordinates
    };
    QSize size;
    QColor color;
    std::vector<Placed> items; // the visible run, newest first
    std::chrono::steady_clock::time_point published;
    mutable std::atomic<bool> painted { false };
    // Two frames of one layout differ only by `travel`: the later one is the earlier moved by the
    // difference in pixels along `direction` (the unit step of the items' movement).
    quint64 layout = 0;
    qint64 travel = 0;
    QPoint direction;

    // Paints the part of the frame inside `area`.
    void PaintTo(QPainter &painter, const QRect &area) const;
    // The link at a point in client coordinates, newest item first; empty when none.
    QString LinkAt(QPoint point) const;
};
