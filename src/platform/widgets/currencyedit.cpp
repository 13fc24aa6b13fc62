#include "platform/widgets/currencyedit.h"

#include "platform/numberformat.h"

#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

namespace {

// Digits with "." between thousands and at most two decimals after ",", up to the edit's maximum.
class AmountValidator : public QRegularExpressionValidator {
public:
    explicit AmountValidator(const CurrencyEdit *edit)
        : QRegularExpressionValidator(QRegularExpression(u"[0-9.]{0,15}(,[0-9]{0,2})?"_s))
        , m_edit(edit)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        const State state = QRegularExpressionValidator::validate(input, pos);
        const std::optional<double> maximum = m_edit->maximum();
        if (state == Invalid || !maximum)
            return state;
        const std::optional<double> value = CurrencyEdit::parse(input);
        return value && *value > *maximum ? Invalid : state;
    }

private:
    const CurrencyEdit *m_edit;
};

} // namespace

CurrencyEdit::CurrencyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *validator = new AmountValidator(this);
    validator->setParent(this);
    setValidator(validator);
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

void CurrencyEdit::setMaximum(double maximum)
{
    m_maximum = maximum;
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
