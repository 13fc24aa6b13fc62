#pragma once

// The end of what a user waits for after a change to a widget: everything the change queued has
// run (a grid fits its columns on the next turn of the event loop) and the widget has
// been painted once after it, by the event loop as on screen.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace bench {

// Counts the paint events a widget receives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int paints() const { return m_paints; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    QWidget *m_widget;
    int m_paints = 0;
};

// Runs the queued work, the paint among it, as the event loop would before the user sees the
// change; paints `widget` itself only when the event loop did not.
inline void settle(QWidget *widget = nullptr, const PaintWatch *watch = nullptr)
{
    const int paintsBefore = watch ? watch->paints() : 0;
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (widget && watch && watch->paints() == paintsBefore)
        widget->repaint();
}

} // namespace bench
