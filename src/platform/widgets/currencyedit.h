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

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    double m_value = 0;
};
