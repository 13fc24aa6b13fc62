/*
 * A turning arc over a pale ring: every 80 ms the timer moves the angle 30 degrees and repaints,
 * so one turn takes 12 steps, 960 ms.
 */
#include "app/pages/busyindicator.h"

#include "platform/widgets/zirconstyle.h"

#include <QPainter>

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::start()
{
    show();
    m_timer.start();
}

void BusyIndicator::stop()
{
    m_timer.stop();
    hide();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 6 px smaller than the shorter side, which keeps the 3 px pen inside; the square is centred.
    const int side = std::min(width(), height()) - 6;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(ZirconStyle::tabColor().lighter(180), 3));
    p.drawEllipse(r);
    p.setPen(QPen(ZirconStyle::selectedTabColor(), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt takes arc angles in sixteenths of a degree, counted counterclockwise, so the negated
    // angle turns the 100-degree arc clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}
