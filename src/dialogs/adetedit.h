#pragma once

// A whole-number edit with spin buttons and limits. Unlike a plain spin box it lets the user type
// a number outside the limits, so that the window can refuse it with a message instead of the
// edit quietly changing it; leaving the edit or stepping brings the value within the limits.

#include <QSpinBox>

class AdetEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit AdetEdit(QWidget *parent = nullptr);

    // The typed text as a whole number; the lower limit when the text is not one.
    int yazilanDeger() const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
};
