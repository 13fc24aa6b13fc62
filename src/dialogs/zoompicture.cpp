/*
 * Draws the pixmap fitted into the area above the slider, scales it further by the slider's
 * percent, centers it and clips it to that area; moving the slider repaints. A click counts only
 * when both the press and the release of the left button fall inside that area.
 */
#include "dialogs/zoompicture.h"

#include "platform/widgets/accessiblenames.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ZoomPicture::ZoomPicture(QWidget *parent)
    : QWidget(parent)
    , m_zoom(new QSlider(Qt::Horizontal, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    exposeAsPicture(*this);
    m_zoom->setObjectName(u"zoomTrackBar"_s);
    m_zoom->setAccessibleName(u"Yakınlaştırma"_s);
    // The range runs from 10 to 300 percent, and at 100 the picture exactly fits the area.
    m_zoom->setRange(10, 300);
    m_zoom->setValue(100);
    m_zoom->setFocusPolicy(Qt::NoFocus);
    m_zoom->setCursor(Qt::ArrowCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(m_zoom);
    connect(m_zoom, &QSlider::valueChanged, this, [this] { update(); });
}

void ZoomPicture::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

int ZoomPicture::zoom() const
{
    return m_zoom->value();
}

QRect ZoomPicture::pictureArea() const
{
    // The slider's height comes off the bottom, clamped at 0 so that a widget shorter than the
    // slider gives an empty area.
    return QRect(0, 0, width(), std::max(0, height() - m_zoom->height()));
}

void ZoomPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    const QRect area = pictureArea();
    // The picture is fitted first, then zoomed: a 400×200 picture in a 300×300 area fits to
    // 300×150, and at 150 percent it draws at 450×225, centered and cut by the clip.
    QSizeF size = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    size *= m_zoom->value() / 100.0;
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(area).center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(area);
    painter.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
}

void ZoomPicture::mousePressEvent(QMouseEvent *event)
{
    m_pressed
        = event->button() == Qt::LeftButton && pictureArea().contains(event->position().toPoint());
    event->accept();
}

void ZoomPicture::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && pictureArea().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}
