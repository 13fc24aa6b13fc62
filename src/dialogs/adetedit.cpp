#include "dialogs/adetedit.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

AdetEdit::AdetEdit(QWidget *parent)
    : QSpinBox(parent)
{
    setKeyboardTracking(false);
}

std::optional<int> AdetEdit::yazilanDeger() const
{
    bool ok = false;
    const int value = cleanText().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void AdetEdit::sinirlaraGetir()
{
    if (const std::optional<int> typed = yazilanDeger())
        setValue(std::clamp(*typed, minimum(), maximum())); // shows the value, changed or not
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

// The spin box reads the text through this when the edit is left or stepped: a number beyond the
// limits counts as the nearer limit, not as the last value.
int AdetEdit::valueFromText(const QString &text) const
{
    bool ok = false;
    const int typed = text.trimmed().toInt(&ok);
    return ok ? std::clamp(typed, minimum(), maximum()) : value();
}

// Stepping starts from the typed number, not from the value last read: 1500 steps to 1000.
QAbstractSpinBox::StepEnabled AdetEdit::stepEnabled() const
{
    const std::optional<int> typed = yazilanDeger();
    if (!typed || isReadOnly())
        return QSpinBox::stepEnabled();
    StepEnabled enabled = StepNone;
    if (*typed != maximum())
        enabled |= StepUpEnabled;
    if (*typed != minimum())
        enabled |= StepDownEnabled;
    return enabled;
}

void AdetEdit::focusOutEvent(QFocusEvent *event)
{
    const QString typed = lineEdit()->text();
    const bool number = yazilanDeger().has_value();
    QSpinBox::focusOutEvent(event);
    if (number)
        sinirlaraGetir();
    else
        lineEdit()->setText(typed); // the spin box would put the last value back
}
