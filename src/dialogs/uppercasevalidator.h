#pragma once

// Turns every typed letter into its upper case, by one of two rules:
// - Turkish: "i" becomes "İ" and "ı" becomes "I", as users write words; right for search boxes,
//   where the server folds the dotted and dotless letters alike anyway.
// - Plain: each letter's own upper case, no language's rules: "i" and "ı" both become "I". Right
//   where the text must equal a stored one letter for letter, as the login's name and password
//   must equal the server's record ("BAYI", "TEMSILCI"), which a Turkish "BAYİ" never does.

#include <QLocale>
#include <QValidator>

class UpperCaseValidator : public QValidator {
    Q_OBJECT

public:
    enum class Rules { Turkish, Plain };

    UpperCaseValidator(Rules rules, QObject *parent)
        : QValidator(parent)
        , m_rules(rules)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        input = m_rules == Rules::Turkish ? turkish.toUpper(input) : input.toUpper();
        pos = std::min<int>(pos, int(input.size()));
        return Acceptable;
    }

private:
    const Rules m_rules;
};
