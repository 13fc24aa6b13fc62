#pragma once

// Turns every typed letter into its upper case, as the upper-case edits must, by Turkish rules:
// "i" becomes "İ" and "ı" becomes "I", as the users write their names and the server keeps them.

#include <QLocale>
#include <QValidator>

class UpperCaseValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        input = turkish.toUpper(input);
        pos = std::min<int>(pos, int(input.size()));
        return Acceptable;
    }
};
