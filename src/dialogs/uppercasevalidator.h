#pragma once

// Turns every typed letter into its upper case, as the upper-case edits must: "i" and
// "ı" both become "I" (no Turkish dotted capital), so that typed text matches the upper-case
// names the server keeps.

#include <QValidator>

class UpperCaseValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        input = input.toUpper();
        pos = std::min<int>(pos, int(input.size()));
        return Acceptable;
    }
};
