#include "platform/widgets/currencyedit.h"

#include "platform/numberformat.h"

#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

CurrencyEdit::CurrencyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits with "." between thousands and at most two decimals after ",".
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9.]{0,15}(,[0-9]{0,2})?"_s), this));
    setValue(0);
    connect(this, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_value = parse(text).value_or(m_value); });
}

std::optional<double> CurrencyEdit::parse(const QString &text)
{
    QString plain = text.trimmed();
    plain.remove(u'.');
    plain.replace(u',', u'.');
    if (plain.isEmpty())
        return 0.0;
    bool ok = false;
    const double number = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void CurrencyEdit::setValue(double value)
{
    m_value = value;
    setText(formatAmount(value));
}

void CurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    if (!isReadOnly())
        setText(formatAmount(m_value));
    QLineEdit::focusOutEvent(event);
}
