#pragma once

// An edit for an amount: shows its value in the Turkish amount form ("1.234,50") and, when
// writable, takes what the user types in the same form. Read-only at creation; an opener makes it
// writable. UI thread.

#include <QLineEdit>

#include <optional>

class CurrencyEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CurrencyEdit(QWidget *parent = nullptr);

    // The amount: the one last set, unrounded, or what the user typed ("." separates thousands,
    // "," the decimals; 0 for an empty text).
    double value() const { return m_value; }
    // Keeps the amount as given and shows it formatted ("#,###,##0.00").
    void setValue(double value);

    // The text as a number, as value() reads it; no value for text that is not a number.
    static std::optional<double> parse(const QString &text);

    // The largest amount the user may type (a rate in percent stops at 100): a key that would go
    // beyond it is not taken. Values set by code are not limited.
    void setMaximum(double maximum);
    std::optional<double> maximum() const { return m_maximum; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    double m_value = 0;
    std::optional<double> m_maximum;
};
