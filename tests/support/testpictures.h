#pragma once

// Pictures for tests: one colour, encoded as a server or a file holds them. Header only: the
// support library does not link Qt's GUI module, the tests that use pictures do.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

inline QImage solidImage(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// `image` in `format` ("PNG", "JPG", "BMP", ...).
inline QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
