#pragma once

// A whole-number edit with spin buttons and limits. Unlike a plain spin box it lets the user type
// a number outside the limits, so that the window can refuse it with a message instead of the
// edit quietly changing it. Leaving the edit or stepping brings a typed number within the limits,
// visibly (1500 becomes 1000, 0 becomes 1); an empty box stays empty when left, so that no number
// the user never saw is made up for it. UI thread.

#include <QSpinBox>

#include <optional>

class AdetEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit AdetEdit(QWidget *parent = nullptr);

    // The typed text as a whole number, as typed (not within the limits); nothing when the box is
    // empty or holds no whole number.
    std::optional<int> yazilanDeger() const;

    // The typed number brought within the limits and shown; an empty box stays empty.
    void sinirlaraGetir();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;
};
