#pragma once

// The JPEG pictures of adverts and announcements, which the server sends as hexadecimal text.

#include <QImage>
#include <QString>

// The picture the hexadecimal text holds, decoded as JPEG (and as nothing else); a null image
// when the text is not hexadecimal or its bytes are not a whole JPEG picture, so the caller keeps
// the picture it shows. Any thread (a QImage, not a pixmap).
QImage hexJpegResmi(QStringView hex);
