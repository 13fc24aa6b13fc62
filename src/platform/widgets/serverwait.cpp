/*
 * Holds off spontaneous user input while server waits are open and, after a delay, shows a turning
 * sign. serverWaitChanged forwards to a single WaitGuard parented to qApp. Each begin pushes the
 * modal widget in front at that moment; the first begin also installs an application-wide event
 * filter and starts the delay timer. Each end pops, and the last one removes the filter, stops the
 * timer and deletes the sign. When the timer fires, a WaitSign is made as a child of the window in
 * front.
 */
#include "platform/widgets/serverwait.h"

#include "platform/widgets/widgetseams.h"
#include "platform/widgets/zirconstyle.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A quick answer shows no sign, so that short calls do not flicker.
constexpr auto kSignDelay = std::chrono::milliseconds(300);

class WaitSign : public QWidget {
public:
    // The sign is a 72x72 child centred on the window as it is sized at creation, and it lets
    // mouse events through to the window.
    explicit WaitSign(QWidget *window)
        : QWidget(window)
    {
        setObjectName(u"sunucuBekleniyor"_s);
        setAccessibleName(u"Sunucu bekleniyor"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(72, 72);
        move((window->width() - width()) / 2, (window->height() - height()) / 2);
        // Every 80 ms the arc moves 30 degrees, so it makes a full turn in 12 ticks, or 960 ms.
        m_turn.setInterval(80);
        QObject::connect(&m_turn, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        m_turn.start();
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawRoundedRect(rect(), 10, 10);
        // A 16-pixel inset leaves a 40x40 ring inside the 72x72 sign.
        const QRectF ring = QRectF(rect()).adjusted(16, 16, -16, -16);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ZirconStyle::tabColor().lighter(180), 4));
        p.drawEllipse(ring);
        p.setPen(QPen(ZirconStyle::selectedTabColor(), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt measures angles in sixteenths of a degree and counts positive angles anticlockwise,
        // so the negated start moves the 100-degree arc clockwise as m_angle grows.
        p.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_turn;
    int m_angle = 0;
};

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        // Only events that come from the window system count; events the program posts or sends
        // itself still pass. Close is in the list so the window's close button is held off.
        return event->spontaneous();
    default:
        return false;
    }
}

class WaitGuard : public QObject {
public:
    explicit WaitGuard(QObject *parent)
        : QObject(parent)
    {
        m_delay.setSingleShot(true);
        m_delay.setInterval(kSignDelay);
        connect(&m_delay, &QTimer::timeout, this, &WaitGuard::showSign);
    }

    void begin()
    {
        // The modal window in front when the wait began: one in front of it opened later.
        m_modals.push_back(QApplication::activeModalWidget());
        // Only the outermost begin installs the filter and starts the timer; nested begins only
        // push.
        if (m_modals.size() == 1) {
            qApp->installEventFilter(this);
            m_delay.start();
        }
    }

    void end()
    {
        // An end without a matching begin is ignored.
        if (m_modals.empty())
            return;
        m_modals.pop_back();
        if (!m_modals.empty())
            return;
        qApp->removeEventFilter(this);
        m_delay.stop();
        // The pointer is null if the sign never showed, or if its window was deleted and took the
        // sign with it; deleting null does nothing.
        delete m_sign.data();
    }

    QWidget *sign() const { return m_sign.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isUserInput(event))
            return false;
        QWidget *modal = QApplication::activeModalWidget();
        // The comparison is with the innermost open wait's modal. A modal opened since then
        // receives its own input, and input to every other window is swallowed. If the recorded
        // modal has been destroyed, its pointer is null, so any modal counts as new.
        if (modal != nullptr && modal != m_modals.back()) {
            // The application filter sees input at both the QWindow and the QWidget level, so both
            // kinds are matched against the modal.
            if (auto *window = qobject_cast<QWindow *>(watched))
                return window != modal->windowHandle();
            if (auto *widget = qobject_cast<QWidget *>(watched))
                return widget->window() != modal;
        }
        // No newer modal, or a target that is neither a window nor a widget: the input is
        // swallowed.
        return true;
    }

private:
    void showSign()
    {
        // The sign goes on the active modal first, then the active window, then the main window;
        // if none is visible, no sign is shown.
        QWidget *front = QApplication::activeModalWidget();
        if (front == nullptr)
            front = QApplication::activeWindow();
        if (front == nullptr)
            front = mainWindow();
        if (front == nullptr || !front->isVisible())
            return;
        m_sign = new WaitSign(front);
    }

    std::vector<QPointer<QWidget>> m_modals;
    QTimer m_delay;
    QPointer<QWidget> m_sign;
};

WaitGuard *guard()
{
    // A QPointer goes null if the guard is deleted with qApp, so a later application gets a new
    // guard. Before any application exists, the result is nullptr.
    static QPointer<WaitGuard> instance;
    if (instance.isNull() && qApp != nullptr)
        instance = new WaitGuard(qApp);
    return instance.data();
}

} // namespace

void serverWaitChanged(bool waiting)
{
    WaitGuard *g = guard();
    // Without an application, a wait changes nothing.
    if (g == nullptr)
        return;
    if (waiting)
        g->begin();
    else
        g->end();
}

QWidget *serverWaitSign()
{
    WaitGuard *g = guard();
    return g != nullptr ? g->sign() : nullptr;
}
