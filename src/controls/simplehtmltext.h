#pragma once

// Character helpers shared by the parser and the renderer of SimpleHTML (not a public header).

#include <QChar>
#include <QStringView>

namespace simplehtml {

inline QChar asciiUpper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - u'a' + u'A') : c;
}

// Compares ignoring ASCII case only: a Turkish locale must not make "size" differ from "SIZE",
// nor "dır" equal "DIR".
inline bool equalsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

} // namespace simplehtml
