#pragma once

// Pictures that the server sends as hexadecimal text (adverts and announcements), two digits a
// byte. Any thread.

#include <QByteArray>
#include <QString>

#include <stdexcept>

// The text is not hexadecimal: a pair (or the single last digit) holds a character other than
// 0-9, a-f, A-F.
class HexHatasi : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The bytes of the text, read two digits at a time from the first; a text of odd length ends with
// a single digit, which gives one byte of that digit's value (0 to 15). Nothing but hexadecimal
// digits is accepted (no blanks, signs or prefixes): anything else throws HexHatasi and returns no
// bytes. An empty text gives no bytes.
QByteArray HexToStream(QStringView text);
