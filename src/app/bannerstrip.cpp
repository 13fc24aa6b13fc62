#include "app/bannerstrip.h"

#include <QMovie>
#include <QPainter>
#include <QStyle>

#include <algorithm>

BannerStrip::BannerStrip(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(0);
}

void BannerStrip::fitPicture(QSize pictureSize, int heightCap)
{
    m_picture = pictureSize;
    m_heightCap = heightCap;
    // The label repaints only where it would draw the picture unscaled; a frame of a scaled
    // picture may lie elsewhere.
    if (QMovie *shown = movie()) {
        connect(shown, &QMovie::frameChanged, this, qOverload<>(&QWidget::update),
            Qt::UniqueConnection);
    }
    setFixedHeight(pictureRect().height());
    update();
}

QRect BannerStrip::pictureRect() const
{
    if (!movie() || m_picture.isEmpty() || width() <= 0 || m_heightCap <= 0)
        return {};
    const double scale = std::min(
        { 1.0, double(m_heightCap) / m_picture.height(), double(width()) / m_picture.width() });
    const QSize drawn = (QSizeF(m_picture) * scale).toSize().expandedTo(QSize(1, 1));
    return QStyle::alignedRect(
        layoutDirection(), Qt::AlignCenter, drawn, QRect(0, 0, width(), drawn.height()));
}

void BannerStrip::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The height follows the width; the width does not follow the height, so this settles.
    setFixedHeight(pictureRect().height());
}

void BannerStrip::paintEvent(QPaintEvent *event)
{
    const QRect target = pictureRect();
    if (target.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, movie()->currentPixmap());
}
