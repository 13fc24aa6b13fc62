#pragma once

// The sample server's files, made from code at seed time so that the repository carries no
// binaries: pictures (JPEG, GIF, bitmap) and PDF documents. All output is deterministic.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace media {

// A JPEG picture of a part: a background in `base`, a shape chosen by `variant`.
QByteArray partPicture(int variant, QColor base, int width = 320, int height = 240);

// A GIF of horizontal colour bands with a diagonal pattern, written without compression gains
// (LZW with a clear code often enough that codes stay 9 bits wide), valid for every decoder.
QByteArray bannerGif(int width, int height, const QList<QColor> &bands);

// A Windows bitmap (24-bit BMP) of a strip of coloured blocks.
QByteArray bannerBitmap(int width, int height, const QList<QColor> &blocks);

// A one-page PDF with a title and text lines (Helvetica; Turkish letters are written in their
// nearest ASCII form, as the standard fonts carry no such glyphs).
QByteArray simplePdf(const QString &title, const QStringList &lines);

// Bytes as hexadecimal text, two upper-case digits a byte.
QString toHexText(const QByteArray &bytes);

} // namespace media
