#include "dialogs/adetedit.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

AdetEdit::AdetEdit(QWidget *parent)
    : QSpinBox(parent)
{
    setKeyboardTracking(false);
}

int AdetEdit::yazilanDeger() const
{
    bool ok = false;
    const int value = cleanText().toInt(&ok);
    return ok ? value : minimum();
}

QValidator::State AdetEdit::validate(QString &input, int &) const
{
    static const QRegularExpression whole(u"^-?[0-9]{1,9}$"_s);
    if (whole.match(input).hasMatch())
        return QValidator::Acceptable;
    if (input.isEmpty() || input == u"-"_s)
        return QValidator::Intermediate;
    return QValidator::Invalid;
}
