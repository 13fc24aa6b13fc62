#pragma once

// An edit for an amount: shows its value in the Turkish amount form ("1.234,50") and, when
// writable, takes what the user types. Read-only at creation; an opener makes it writable.
// Whatever the user typed, the text shown after leaving the edit is the amount value() gives.
// UI thread.

#include <QLineEdit>

#include <optional>

class CurrencyEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CurrencyEdit(QWidget *parent = nullptr);

    // The amount: the one last set, unrounded, or what the user typed (0 for an empty text).
    double value() const { return m_value; }
    // Keeps the amount as given and shows it formatted ("#,###,##0.00" and the suffix).
    void setValue(double value);

    // Typed text as an amount. "," separates the decimals (at most two) and "." the thousands; a
    // "." that cannot separate thousands (not followed by a group of three digits) is the decimal
    // separator, as the keypad's decimal key gives it: "12.5" is 12,5, "1.234" is 1234. Nothing
    // for text that is not an amount; 0 for an empty one.
    static std::optional<double> parse(const QString &text);

    // The largest amount the user may type (a rate in percent stops at 100): a key that would go
    // beyond it is not taken. Values set by code are not limited.
    void setMaximum(double maximum);
    std::optional<double> maximum() const { return m_maximum; }

    // Shown after the number while the edit is not being typed in, " TL" for a price.
    void setSuffix(const QString &suffix);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString shown() const;

    double m_value = 0;
    std::optional<double> m_maximum;
    QString m_suffix;
};
