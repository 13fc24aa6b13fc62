#include "platform/widgets/gridcolumn.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<int> statusValue(const QVariant &status)
{
    if (!status.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = status.toDouble(&ok);
    if (!ok || number != std::floor(number) || number < 0 || number > 5)
        return std::nullopt;
    return int(number);
}

// Six pictures of our own: a coloured disc with a white sign, readable at 16 to 32 pixels.
QPixmap drawStatus(int status, int size)
{
    static const QColor colours[] = { QColor(208, 48, 48), QColor(46, 160, 67),
        QColor(230, 140, 20), QColor(40, 110, 210), QColor(140, 70, 180), QColor(0, 140, 150) };
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[status]);
    const double s = size;
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    QPen pen(Qt::white, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (status) {
    case 0: // Yok: a cross
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
        break;
    case 1: // Var: a tick
        p.drawPolyline(QPolygonF({ QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68),
            QPointF(s * 0.72, s * 0.34) }));
        break;
    case 2: { // Telefon Açınız: a handset
        QPen thick = pen;
        thick.setWidthF(std::max(2.0, s / 6));
        p.setPen(thick);
        p.drawArc(QRectF(s * 0.27, s * 0.27, s * 0.46, s * 0.46), 200 * 16, 140 * 16);
        break;
    }
    case 3: // Yolda: an arrow on its way
        p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.72, s * 0.5));
        p.drawPolyline(QPolygonF({ QPointF(s * 0.54, s * 0.32), QPointF(s * 0.72, s * 0.5),
            QPointF(s * 0.54, s * 0.68) }));
        break;
    case 4: { // Özel Sipariş: a star
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 ? 0.14 : 0.3) * s;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(s / 2 + radius * std::cos(angle), s / 2 + radius * std::sin(angle));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(star);
        break;
    }
    case 5: // Tedarik Sürecinde: a clock
        p.drawEllipse(QRectF(s * 0.24, s * 0.24, s * 0.52, s * 0.52));
        p.drawPolyline(QPolygonF({ QPointF(s * 0.5, s * 0.34), QPointF(s * 0.5, s * 0.5),
            QPointF(s * 0.62, s * 0.58) }));
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QString statusDescription(const QVariant &status)
{
    static const QString texts[] = { u"Yok"_s, u"Var"_s, u"Telefon Açınız"_s, u"Yolda"_s,
        u"Özel Sipariş"_s, u"Tedarik Sürecinde"_s };
    const std::optional<int> value = statusValue(status);
    return value ? texts[*value] : QString();
}

QPixmap statusPicture(const QVariant &status, int size)
{
    const std::optional<int> value = statusValue(status);
    if (!value || size <= 0)
        return {};
    // Qt's cache, so that no pixmap outlives the application object.
    const QString key = u"tovrane-status-%1-%2"_s.arg(*value).arg(size);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawStatus(*value, size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

std::optional<QList<int>> columnWidthsByWeight(const QList<int> &weights, int gridWidth)
{
    qint64 sum = 0;
    for (int weight : weights)
        sum += std::max(0, weight);
    if (sum == 0)
        return std::nullopt;
    const int unit = std::max(0, int(std::trunc(double(gridWidth - 30) / double(sum))));
    QList<int> widths;
    widths.reserve(weights.size());
    for (int weight : weights)
        widths.append(std::max(0, weight) * unit);
    return widths;
}
