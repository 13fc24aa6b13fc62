/*
 * Both bosAlanUyarisi overloads pass the field's text to the uyar template. It returns false for
 * any text with content; otherwise it selects the text, focuses the field and shows the warning.
 */
#include "dialogs/bosalan.h"

#include "server/utils.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

template <class Edit> bool uyar(Edit *edit, const QString &text, const QString &uyari)
{
    if (!trimControls(text).isEmpty())
        return false;
    edit->selectAll();
    edit->setFocus();
    MesajGoster(uyari, mtWarning, { mbOK }, mbOK);
    return true;
}

} // namespace

bool bosAlanUyarisi(QLineEdit *edit, const QString &uyari)
{
    return uyar(edit, edit->text(), uyari);
}

bool bosAlanUyarisi(QPlainTextEdit *edit, const QString &uyari)
{
    return uyar(edit, edit->toPlainText(), uyari);
}
