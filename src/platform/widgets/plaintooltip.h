#pragma once

// A tooltip that shows a text as the letters it holds. Qt reads a tooltip that looks like markup
// as rich text, and the texts shown in tooltips (names, cells, captions, filter values) come from
// the server.

#include <QString>
#include <QTextDocument>

inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}
