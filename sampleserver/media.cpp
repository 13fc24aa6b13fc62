/*
 * Builds seed files either byte by byte or through QImage: a painted JPEG of a part, a GIF and a
 * 24-bit bitmap of coloured bands, a one-page PDF, and hex text of any bytes. The GIF and bitmap
 * writers put every multi-byte header field in little-endian order through appendLe16 and
 * appendLe32. The GIF's pixel indices go through CodeWriter, which packs each one as a 9-bit code.
 * No function keeps state between calls.
 */
#include "media.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace media {

QByteArray partPicture(int variant, QColor base, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(base.lighter(170));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(base.darker(180), 4));
        painter.setBrush(base);
        const QRectF box(width * 0.2, height * 0.2, width * 0.6, height * 0.6);
        // A negative variant leaves a negative remainder, so it falls to the default arm drawing.
        switch (variant % 4) {
        case 0: // disc with a hub: brake disc, pulley
            painter.drawEllipse(box);
            painter.setBrush(base.lighter(150));
            // Shrinking by 35% on each side leaves a hub 30% of the disc's width.
            painter.drawEllipse(box.adjusted(box.width() * 0.35, box.height() * 0.35,
                -box.width() * 0.35, -box.height() * 0.35));
            break;
        case 1: // cylinder: filter, shock absorber
            painter.drawRoundedRect(
                box.adjusted(box.width() * 0.2, 0, -box.width() * 0.2, 0), 12, 12);
            for (int i = 1; i < 6; ++i) {
                const double y = box.top() + box.height() * i / 6.0;
                painter.drawLine(QPointF(box.left() + box.width() * 0.2, y),
                    QPointF(box.right() - box.width() * 0.2, y));
            }
            break;
        case 2: { // lamp housing
            QPainterPath path;
            path.moveTo(box.bottomLeft());
            path.lineTo(box.left() + box.width() * 0.15, box.top());
            path.lineTo(box.topRight());
            path.lineTo(box.right() - box.width() * 0.1, box.bottom());
            path.closeSubpath();
            painter.drawPath(path);
            painter.setBrush(Qt::white);
            painter.drawEllipse(box.center(), box.width() * 0.15, box.height() * 0.2);
            break;
        }
        default: // arm or rod
            painter.setPen(QPen(base.darker(150), 18, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.setBrush(base.darker(130));
            painter.drawEllipse(box.topLeft(), 20, 20);
            painter.drawEllipse(box.bottomRight(), 20, 20);
            break;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

namespace {

void appendLe16(QByteArray &out, int value)
{
    // 320, for example, is written as 0x40 then 0x01.
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void appendLe32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Packs 9-bit codes least significant bit first, as GIF requires.
class CodeWriter {
public:
    void write(int code)
    {
        // Fewer than 8 bits are left pending after each write, so at most 16 bits are held here; a
        // first code of 256 emits the byte 0x00 and keeps its top bit pending.
        m_bits |= static_cast<quint32>(code) << m_count;
        m_count += 9;
        while (m_count >= 8) {
            m_bytes.append(static_cast<char>(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish()
    {
        // The last partial byte goes out with zero bits above the pending ones.
        if (m_count > 0)
            m_bytes.append(static_cast<char>(m_bits & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

} // namespace

QByteArray bannerGif(int width, int height, const QList<QColor> &bands)
{
    // 256-entry palette: the band colours and a lighter shade of each for the pattern.
    QList<QColor> palette;
    for (const QColor &c : bands) {
        palette.append(c);
        palette.append(c.lighter(130));
    }
    // Band i owns entries 2i (base) and 2i+1 (lighter); the remaining entries are black, and
    // resize also cuts a longer list down to 256.
    palette.resize(256, Qt::black);

    QByteArray out = "GIF89a";
    appendLe16(out, width);
    appendLe16(out, height);
    out.append(static_cast<char>(0xF7)); // global colour table of 256 entries
    // Background colour index and pixel aspect ratio, both zero.
    out.append('\0');
    out.append('\0');
    for (const QColor &c : palette) {
        out.append(static_cast<char>(c.red()));
        out.append(static_cast<char>(c.green()));
        out.append(static_cast<char>(c.blue()));
    }
    // Image descriptor at the origin, full size, with no local colour table and no interlacing.
    out.append(',');
    appendLe16(out, 0);
    appendLe16(out, 0);
    appendLe16(out, width);
    appendLe16(out, height);
    out.append('\0');
    out.append(static_cast<char>(8)); // LZW minimum code size

    constexpr int clearCode = 256;
    constexpr int endCode = 257;
    // After a clear the decoder's table grows by one entry per code; a clear every 250 codes keeps
    // it below 512 entries, so every code stays 9 bits wide.
    constexpr int codesPerClear = 250;
    CodeWriter codes;
    const int bandCount = static_cast<int>(std::max<qsizetype>(1, bands.size()));
    // Starting at codesPerClear makes the stream open with a clear code before the first pixel.
    int sinceClear = codesPerClear;
    for (int y = 0; y < height; ++y) {
        // Rows split evenly among the bands: with height 60 and three bands, rows 0–19 take band
        // 0, rows 20–39 band 1 and rows 40–59 band 2.
        const int band = y * bandCount / std::max(1, height);
        for (int x = 0; x < width; ++x) {
            if (sinceClear == codesPerClear) {
                codes.write(clearCode);
                sinceClear = 0;
            }
            // Diagonal stripes 12 pixels wide alternate between the lighter shade (odd index) and
            // the base colour.
            const bool pattern = ((x + y) / 12) % 2 == 0;
            codes.write(band * 2 + (pattern ? 1 : 0));
            ++sinceClear;
        }
    }
    codes.write(endCode);
    const QByteArray data = codes.finish();
    // The code stream is cut into sub-blocks of at most 255 bytes, each led by its length; a
    // zero-length block then ends the image, and ';' ends the file.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(static_cast<char>(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(';');
    return out;
}

QByteArray bannerBitmap(int width, int height, const QList<QColor> &blocks)
{
    // Each row is padded to a multiple of four bytes: width 10 needs 30 bytes and takes 32.
    const int rowBytes = (width * 3 + 3) & ~3;
    const quint32 pixelBytes = static_cast<quint32>(rowBytes * height);
    QByteArray out = "BM";
    appendLe32(out, 54 + pixelBytes);
    appendLe32(out, 0);
    // Pixels start at byte 54, after the 14-byte file header and the 40-byte information header
    // written here.
    appendLe32(out, 54);
    appendLe32(out, 40);
    appendLe32(out, static_cast<quint32>(width));
    // A positive height stores rows bottom-up, which is why the loop below starts at the last row.
    appendLe32(out, static_cast<quint32>(height));
    appendLe16(out, 1);
    appendLe16(out, 24);
    appendLe32(out, 0);
    appendLe32(out, pixelBytes);
    appendLe32(out, 2835);
    appendLe32(out, 2835);
    appendLe32(out, 0);
    appendLe32(out, 0);
    const int blockWidth
        = std::max(1, width / static_cast<int>(std::max<qsizetype>(1, blocks.size())));
    for (int y = height - 1; y >= 0; --y) { // bottom-up rows
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            QColor c = blocks.isEmpty()
                ? QColor(Qt::gray)
                : blocks.at(std::min<qsizetype>(x / blockWidth, blocks.size() - 1));
            // The four rows at each edge are darkened into a border.
            if (y < 4 || y >= height - 4)
                c = c.darker(160);
            // Bitmap pixels are stored blue, green, red.
            row.append(static_cast<char>(c.blue()));
            row.append(static_cast<char>(c.green()));
            row.append(static_cast<char>(c.red()));
        }
        row.resize(rowBytes, '\0');
        out.append(row);
    }
    return out;
}

namespace {

QByteArray pdfText(const QString &text)
{
    // from and to are parallel, so each Turkish letter becomes the ASCII letter at the same index;
    // any other non-ASCII character becomes '?'.
    static const QString from = u"çÇğĞıİöÖşŞüÜâÂ"_s;
    static const QString to = u"cCgGiIoOsSuUaA"_s;
    QByteArray out;
    for (const QChar ch : text) {
        QChar c = ch;
        const qsizetype i = from.indexOf(ch);
        if (i >= 0)
            c = to.at(i);
        if (c.unicode() >= 128)
            c = u'?';
        // A parenthesis or backslash would end or escape the PDF string literal, so each gets a
        // backslash: Fiyat (TL) becomes Fiyat \(TL\).
        if (c == u'(' || c == u')' || c == u'\\')
            out.append('\\');
        out.append(static_cast<char>(c.unicode()));
    }
    return out;
}

} // namespace

QByteArray simplePdf(const QString &title, const QStringList &lines)
{
    QByteArray content = "BT /F1 18 Tf 50 790 Td (" + pdfText(title) + ") Tj ET\n";
    // Lines start 30 points under the title and step down 16 points each. The line at 40 is the
    // last one written, so at most 46 lines appear and the rest are dropped.
    int y = 760;
    for (const QString &line : lines) {
        content
            += "BT /F1 11 Tf 50 " + QByteArray::number(y) + " Td (" + pdfText(line) + ") Tj ET\n";
        y -= 16;
        if (y < 40)
            break;
    }
    // Objects are numbered from 1 in list order, and the references 1 0 R, 2 0 R, 4 0 R and 5 0 R
    // rely on that order. Length counts content bytes, one per character, since pdfText emits only
    // ASCII.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Each object's byte offset is taken before the object is appended, for the
        // cross-reference table.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 heads the free list; every entry line is 20 bytes, with offsets padded to ten
    // digits.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte offset of the xref keyword, so a reader can find the table from the
    // end of the file.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QString toHexText(const QByteArray &bytes)
{
    // The bytes 0x0A 0xFF, for example, give "0AFF".
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace media
