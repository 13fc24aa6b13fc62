#include "platform/widgets/currencyedit.h"

#include "platform/numberformat.h"

#include <QRegularExpression>
#include <QValidator>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kEnCokBasamak = 15; // digits before the decimals that a double holds exactly
constexpr int kEnCokKusurat = 2;

// "1", "12", "1.234", "12.345.678": every "." separates a group of three digits.
bool binlikGruplari(QStringView text)
{
    const QList<QStringView> groups = text.split(u'.');
    if (groups.size() == 1)
        return true;
    if (groups.first().isEmpty() || groups.first().size() > 3)
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups.at(i).size() != 3)
            return false;
    return true;
}

struct Parcalar {
    QString tam;
    QString kusurat;
};

// The text split into its whole part (without thousands separators) and its decimals; nothing
// when a "." stands where it can separate neither.
std::optional<Parcalar> parcala(const QString &text)
{
    static const QRegularExpression shape(u"^[0-9.]*(,[0-9]*)?$"_s);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QString tam = text;
    QString kusurat;
    const qsizetype comma = text.indexOf(u',');
    const qsizetype dot = text.lastIndexOf(u'.');
    if (comma >= 0) {
        tam = text.left(comma);
        kusurat = text.mid(comma + 1);
    } else if (dot >= 0 && !binlikGruplari(text)) {
        tam = text.left(dot);
        kusurat = text.mid(dot + 1);
    }
    if (!binlikGruplari(tam))
        return std::nullopt;
    tam.remove(u'.');
    return Parcalar { tam, kusurat };
}

// Accepts only text that reads as an amount within the edit's limits, so that a key which would
// make it something else is not taken.
class AmountValidator : public QValidator {
public:
    explicit AmountValidator(const CurrencyEdit *edit)
        : m_edit(edit)
    {
    }

    State validate(QString &input, int &) const override
    {
        const std::optional<Parcalar> parts = parcala(input.trimmed());
        if (!parts || parts->tam.size() > kEnCokBasamak || parts->kusurat.size() > kEnCokKusurat)
            return Invalid;
        const std::optional<double> maximum = m_edit->maximum();
        const std::optional<double> value = CurrencyEdit::parse(input);
        if (!value || (maximum && *value > *maximum))
            return Invalid;
        return Acceptable;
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
    const std::optional<Parcalar> parts = parcala(text.trimmed());
    if (!parts)
        return std::nullopt;
    const QString number = (parts->tam.isEmpty() ? u"0"_s : parts->tam)
        + (parts->kusurat.isEmpty() ? QString() : u'.' + parts->kusurat);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void CurrencyEdit::setMaximum(double maximum)
{
    m_maximum = maximum;
}

void CurrencyEdit::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    if (!hasFocus() || isReadOnly())
        setText(shown());
}

void CurrencyEdit::setValue(double value)
{
    m_value = value;
    setText(hasFocus() && !isReadOnly() ? formatAmount(value) : shown());
}

QString CurrencyEdit::shown() const
{
    return formatAmount(m_value) + m_suffix;
}

void CurrencyEdit::focusInEvent(QFocusEvent *event)
{
    // The number alone while it is typed in: the suffix is not part of what the user edits.
    if (!isReadOnly() && !m_suffix.isEmpty())
        setText(formatAmount(m_value));
    QLineEdit::focusInEvent(event);
}

void CurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    if (!isReadOnly())
        setText(shown());
    QLineEdit::focusOutEvent(event);
}
