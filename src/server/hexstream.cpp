#include "server/hexstream.h"

#include <string>

namespace {

// 0..15, or -1 for anything but a hexadecimal digit.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QByteArray HexToStream(QStringView text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = digitValue(text[i]);
        const int low = i + 1 < text.size() ? digitValue(text[i + 1]) : 0;
        if (high < 0 || low < 0)
            throw HexHatasi("not hexadecimal text: bad pair at character " + std::to_string(i + 1));
        // A single last digit is a byte of its own value, not the high half of one.
        bytes.append(static_cast<char>(i + 1 < text.size() ? high * 16 + low : high));
    }
    return bytes;
}
