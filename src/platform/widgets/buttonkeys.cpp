/*
 * Adds keyboard behaviour to windows and tool buttons through event filters parented to the
 * watched widget, so each filter is deleted with it. EnterFilter hands a window's Return and Enter
 * presses to pressFocusedButton, which clicks the focused push or tool button. MenuKeyFilter opens
 * a tool button's menu on Alt+Down. menuOpensByKeys also opens the menu after every click.
 */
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

class MenuKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only presses delivered to the button itself count, not those to other watched objects.
        if (event->type() != QEvent::KeyPress || watched != parent())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out, so Alt with the keypad's Down also counts. Any other
        // modifier rejects the key.
        if (key->key() != Qt::Key_Down
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            return false;
        static_cast<QToolButton *>(watched)->showMenu();
        // Returning true consumes the press so the button never sees it.
        return true;
    }
};

} // namespace

bool pressFocusedButton(QWidget &window, QKeyEvent &event)
{
    // Keypad Enter carries KeypadModifier and is accepted once masked; Shift+Return or Ctrl+Enter
    // are rejected.
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget *focus = window.focusWidget();
    // A disabled or hidden focus widget leaves the event untouched for other handlers.
    if (!focus || !focus->isEnabled() || !focus->isVisible())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(focus);
    // Other buttons, such as check boxes and radio buttons, are not clicked.
    if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
        return false;
    // Accepting the event before the click marks it handled, and the filter's true return stops it
    // going further.
    event.accept();
    button->click();
    return true;
}

void enterPressesFocusedButton(QWidget &window)
{
    // The filter's parent is the window, so the window owns it and destroys it.
    window.installEventFilter(new EnterFilter(&window));
}

void menuOpensByKeys(QToolButton &button)
{
    // showMenu runs the menu's own loop; queued, so that the click that asked for it has ended.
    QObject::connect(
        &button, &QToolButton::clicked, &button, &QToolButton::showMenu, Qt::QueuedConnection);
    // Parenting the filter to the button ties its lifetime to the button.
    button.installEventFilter(new MenuKeyFilter(&button));
}
