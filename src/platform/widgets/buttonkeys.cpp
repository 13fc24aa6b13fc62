#include "platform/widgets/buttonkeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key presses a focused child ignored travel up to the window and pass here.
        if (event->type() == QEvent::KeyPress && watched == parent())
            return pressFocusedButton(
                *static_cast<QWidget *>(watched), *static_cast<QKeyEvent *>(event));
        return false;
    }
};

} // namespace

bool pressFocusedButton(QWidget &window, QKeyEvent &event)
{
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget *focus = window.focusWidget();
    if (!focus || !focus->isEnabled() || !focus->isVisible())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(focus);
    if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
        return false;
    event.accept();
    button->click();
    return true;
}

void enterPressesFocusedButton(QWidget &window)
{
    window.installEventFilter(new EnterFilter(&window));
}
