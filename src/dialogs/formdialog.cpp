#include "dialogs/formdialog.h"

#include "platform/widgets/buttonkeys.h"

#include <QKeyEvent>

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    if (pressFocusedButton(*this, *event))
        return;
    QDialog::keyPressEvent(event);
}
