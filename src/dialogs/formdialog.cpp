/*
 * Gives every window the shared key handling and, when asked, centres it on the screen as it is
 * shown.
 */
#include "dialogs/formdialog.h"

#include "platform/widgets/buttonkeys.h"
#include "platform/widgets/widgetseams.h"

#include <QKeyEvent>
#include <QShowEvent>

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape is swallowed; with a modifier it goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    if (pressFocusedButton(*this, *event))
        return;
    QDialog::keyPressEvent(event);
}

void FormDialog::showEvent(QShowEvent *event)
{
    // Placed before the window is mapped, with its laid-out size.
    if (m_centredOnScreen && !event->spontaneous())
        centreOnScreen(*this);
    QDialog::showEvent(event);
}
