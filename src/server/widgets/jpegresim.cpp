#include "server/widgets/jpegresim.h"

#include "server/hexstream.h"

#include <QBuffer>
#include <QImageReader>

QImage hexJpegResmi(QStringView hex)
{
    QByteArray bytes;
    try {
        bytes = HexToStream(hex);
    } catch (const HexHatasi &) {
        return {};
    }
    // Every JPEG starts with the start-of-image marker; a PNG or a GIF is refused even though Qt
    // could read it, and the reader is never asked to guess.
    if (!bytes.startsWith("\xFF\xD8"))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    QImage picture;
    if (!reader.read(&picture))
        return {};
    return picture;
}
