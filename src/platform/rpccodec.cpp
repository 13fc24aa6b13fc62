#include "platform/rpccodec.h"

#include "platform/datasetcolumn.h"
#include "platform/rpcerrors.h"
#include "platform/rpctexts.h"

#include <QAbstractSocket>
#include <QCborStreamReader>
#include <QDateTime>
#include <QIODevice>
#include <QtEndian>

#include <QVarLengthArray>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

namespace {

// Business dates carry no zone; both sides read them as local date and time.
constexpr Qt::DateFormat kDateFormat = Qt::ISODateWithMs;

// A date-time as it reads, whatever its zone: the same text as kDateFormat gives a local one.
QString dateTimeText(const QDateTime &value)
{
    const QString date = value.isValid() ? value.date().toString(Qt::ISODate) : QString();
    if (date.isEmpty()) // invalid, or a year ISO 8601 cannot write
        return {};
    return date + u'T' + value.time().toString(u"HH:mm:ss.zzz"_s);
}

[[noreturn]] void fail(const std::string &what)
{
    throw ProtocolError("wire: " + what);
}

// ---------------------------------------------------------------------------------------------
// What a data set may cost its reader
//
// A frame's 64 MiB can stand for a data set that costs many times that decoded: 33.5 million
// rows of one null cell (`81 f6`, two bytes a row), hundreds of MB once held and shown; or cells
// that cost far more than their byte on the wire (an empty byte string is a QByteArray of 24).
// A decoded data set costs, counted from above, a fixed part for each column (its Field and its
// column store, 288 bytes) and for each row (its cells' places and null flags,
// DataSetColumn::cellBytes: 2 for a Boolean, 5 for an integer or a text, 9 for an int64, a
// float or a date, 74 for a byte string), plus at most its bytes on the wire for its names,
// texts and byte strings. The caps are a small multiple of what a genuine 64 MiB frame carries:
// - rows: our tables sent in bulk take 64 bytes a row and more on the wire (an account's
//   ledger: a date, three amounts, its texts; a stock search's row 329), so a genuine frame
//   holds at most a million rows; the cap is four times that. A customer's whole stock list is
//   20,000 rows, the largest search the decode benchmark reads 200,000 (62.7 MiB).
// - bytes: that search's rows cost 261 bytes fixed each beside their 329 on the wire, so a
//   genuine full frame costs some 115 MiB decoded; the cap is 256 MiB, more than twice that.
// The budget is weighed on the counts a columns or rows array announces, before anything is
// reserved for them (a row taking at least a byte for its array and one per cell), and again
// after each column and each row, so a data set past it is refused having cost at most the cap.

constexpr qint64 kColumnBytes = qint64(sizeof(Field) + sizeof(DataSetColumn));

qint64 rowBytes(const QList<Field> &fields)
{
    qint64 bytes = 0;
    for (const Field &f : fields)
        bytes += DataSetColumn::cellBytes(f.type);
    return bytes;
}

class DataSetBudget {
public:
    // `remaining`: the payload's bytes left where the data set begins.
    explicit DataSetBudget(qint64 remaining)
        : m_start(remaining)
    {
    }

    // `count`: the columns the columns array announces, -1 when it does not.
    void columnsAnnounced(qsizetype count, qint64 remaining) const
    {
        if (count > 0 && cost(remaining) + count * kColumnBytes > kMaxDataSetBytes)
            tooLarge();
    }

    void column(qint64 remaining)
    {
        m_fixed += kColumnBytes;
        if (cost(remaining) > kMaxDataSetBytes)
            tooLarge();
    }

    // `count`: the rows the rows array announces, -1 when it does not.
    void rowsAnnounced(const QList<Field> &fields, qsizetype count, qint64 remaining)
    {
        m_rowBytes = rowBytes(fields);
        if (count < 0)
            return;
        if (count > kMaxDataSetRows
            || cost(remaining) + count * (m_rowBytes + 1 + fields.size()) > kMaxDataSetBytes)
            tooLarge();
    }

    Q_ALWAYS_INLINE void row(qint64 remaining)
    {
        m_fixed += m_rowBytes;
        if (++m_rows > kMaxDataSetRows || cost(remaining) > kMaxDataSetBytes)
            tooLarge();
    }

private:
    qint64 cost(qint64 remaining) const { return m_fixed + (m_start - remaining); }

    [[noreturn]] static void tooLarge()
    {
        throw ProtocolError(dataSetTooLargeText(kMaxDataSetRows, kMaxDataSetBytes));
    }

    qint64 m_start;
    qint64 m_fixed = 0; // the columns' and the rows' fixed parts so far
    qint64 m_rowBytes = 0;
    qint64 m_rows = 0;
};

// ---------------------------------------------------------------------------------------------
// Encoding

// A minimal CBOR writer straight into a byte array: definite lengths only, integers in their
// shortest form, every floating-point number as a 64-bit double. QCborStreamWriter would route
// each item through a QBuffer, which dominates the cost of a small message.
class CborWriter {
public:
    explicit CborWriter(QByteArray *out)
        : m_out(*out)
    {
        m_out.reserve(256);
    }

    void startMap(quint64 pairs) { head(5, pairs); }
    void startArray(quint64 items) { head(4, items); }
    void endMap() { }
    void endArray() { }
    void append(quint64 v) { head(0, v); }
    void append(qint64 v)
    {
        if (v >= 0)
            head(0, quint64(v));
        else
            head(1, quint64(-1 - v));
    }
    void append(double v)
    {
        char bytes[9];
        bytes[0] = char(0xfb);
        qToBigEndian(v, bytes + 1);
        m_out.append(bytes, sizeof bytes);
    }
    void append(bool v) { m_out.append(char(v ? 0xf5 : 0xf4)); }
    void append(std::nullptr_t) { m_out.append(char(0xf6)); }
    void append(const QByteArray &bytes)
    {
        head(2, quint64(bytes.size()));
        m_out.append(bytes);
    }
    void append(QLatin1StringView text)
    {
        // Every Latin-1 text we write (keys, kind and type names) is ASCII, hence UTF-8 as is.
        head(3, quint64(text.size()));
        m_out.append(text.data(), text.size());
    }
    void append(QStringView text) { appendUtf8(text.toUtf8()); }
    void appendUtf8(const QByteArray &utf8)
    {
        head(3, quint64(utf8.size()));
        m_out.append(utf8);
    }

private:
    void head(int major, quint64 n)
    {
        char bytes[9];
        const char type = char(major << 5);
        if (n < 24) {
            m_out.append(char(type | char(n)));
            return;
        }
        qsizetype size = 0;
        if (n <= 0xff) {
            bytes[0] = char(type | 24);
            bytes[1] = char(n);
            size = 2;
        } else if (n <= 0xffff) {
            bytes[0] = char(type | 25);
            qToBigEndian(quint16(n), bytes + 1);
            size = 3;
        } else if (n <= 0xffffffffu) {
            bytes[0] = char(type | 26);
            qToBigEndian(quint32(n), bytes + 1);
            size = 5;
        } else {
            bytes[0] = char(type | 27);
            qToBigEndian(n, bytes + 1);
            size = 9;
        }
        m_out.append(bytes, size);
    }

    QByteArray &m_out;
};

void writeText(CborWriter &w, QStringView text)
{
    w.append(text);
}

void writeDataSet(CborWriter &w, const DataSet &rows)
{
    const QList<Field> &fields = rows.fields();
    w.startMap(2);
    w.append("columns"_L1);
    w.startArray(static_cast<quint64>(fields.size()));
    for (const Field &f : fields) {
        w.startArray(3);
        writeText(w, f.name);
        writeText(w, fieldTypeName(f.type));
        w.append(static_cast<qint64>(f.size));
        w.endArray();
    }
    w.endArray();
    w.append("rows"_L1);
    const int rowCount = rows.rowCount();
    const int columnCount = rows.columnCount();
    w.startArray(static_cast<quint64>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        w.startArray(static_cast<quint64>(columnCount));
        for (int c = 0; c < columnCount; ++c) {
            const QVariant cell = rows.value(r, c);
            if (!cell.isValid()) {
                w.append(nullptr);
                continue;
            }
            switch (fields[c].type) {
            case FieldType::Integer:
            case FieldType::Int64:
                w.append(static_cast<qint64>(cell.toLongLong()));
                break;
            case FieldType::Float:
                w.append(cell.toDouble());
                break;
            case FieldType::Boolean:
                w.append(cell.toBool());
                break;
            case FieldType::Text:
                writeText(w, cell.toString());
                break;
            case FieldType::DateTime:
                writeText(w, dateTimeText(cell.toDateTime()));
                break;
            case FieldType::Bytes:
                w.append(cell.toByteArray());
                break;
            }
        }
        w.endArray();
    }
    w.endArray();
    w.endMap();
}

void writeValue(CborWriter &w, const RpcValue &v)
{
    w.startArray(2);
    w.append(rpcKindName(v.kind()));
    switch (v.kind()) {
    case RpcKind::None:
        w.append(nullptr);
        break;
    case RpcKind::Text:
        writeText(w, v.toText());
        break;
    case RpcKind::Integer:
        w.append(static_cast<qint64>(v.toInteger()));
        break;
    case RpcKind::Int64:
        w.append(v.toInt64());
        break;
    case RpcKind::Double:
        w.append(v.toDouble());
        break;
    case RpcKind::Boolean:
        w.append(v.toBoolean());
        break;
    case RpcKind::Record:
        if (const auto json = v.toRecord())
            w.appendUtf8(*json);
        else
            w.append(nullptr);
        break;
    case RpcKind::Callback:
        writeText(w, v.toCallback());
        break;
    case RpcKind::Table:
    case RpcKind::DataPacket:
        writeDataSet(w, v.toDataSet());
        break;
    case RpcKind::Stream:
        w.append(v.toStream());
        break;
    case RpcKind::JsonArray:
        w.appendUtf8(v.toJsonArray());
        break;
    case RpcKind::Out:
        w.append(rpcKindName(v.outKind()));
        break;
    }
    w.endArray();
}

// ---------------------------------------------------------------------------------------------
// Decoding: a streaming reader straight into values, so a large table is read once.

// The general reader: Qt's stream reader, which takes every form the protocol allows (indefinite
// lengths, chunked strings, tags to be refused). Requests go through it, and replies in a form
// the direct reader below leaves to it.
class StreamDecoder {
public:
    explicit StreamDecoder(QByteArrayView payload)
        : m_reader(payload.data(), payload.size())
        , m_size(payload.size())
    {
    }

    void check()
    {
        if (m_reader.lastError() != QCborError::NoError)
            fail("not valid CBOR (" + m_reader.lastError().toString().toStdString() + ")");
    }

    // Enters a container whose element count is known and bounded by the bytes left (every element
    // takes at least one byte, so a larger count is a lie). Returns the count.
    qsizetype enter(bool map, const char *what, int depth)
    {
        check();
        if (depth > kMaxDepth)
            fail("nested too deeply");
        if (map ? !m_reader.isMap() : !m_reader.isArray())
            fail(std::string(what) + (map ? " is not a map" : " is not an array"));
        qsizetype count = -1;
        if (m_reader.isLengthKnown()) {
            const quint64 length = m_reader.length();
            const auto left = static_cast<quint64>(remaining());
            if (length > left || length > static_cast<quint64>(std::numeric_limits<int>::max()))
                fail(std::string(what) + " claims more elements than the frame holds");
            count = static_cast<qsizetype>(length);
        }
        if (!m_reader.enterContainer())
            fail(std::string("cannot enter ") + what);
        check();
        return count;
    }

    bool hasNext()
    {
        check();
        return m_reader.hasNext();
    }

    // At the top level the reader meets the end of the data after leaving, which is no error.
    void leave(bool top = false)
    {
        check();
        if (m_reader.hasNext())
            fail("a container has more elements than expected");
        if (!m_reader.leaveContainer())
            fail("cannot leave a container");
        if (!top)
            check();
    }

    void skip()
    {
        check();
        if (!m_reader.next(kMaxDepth))
            fail("cannot skip a value");
        check();
    }

    bool isNull()
    {
        check();
        return m_reader.isNull();
    }

    void readNull()
    {
        if (!isNull())
            fail("expected null");
        m_reader.next();
    }

    // Reads a text's UTF-8 bytes, checked, into a buffer of the decoder (a fixed one for short
    // texts); the view is valid until the next read. Keys and names are compared in this form
    // without allocating, and a text cell is converted once, where QCborStreamReader::readString
    // reallocates while it decodes.
    QByteArrayView utf8(const char *what)
    {
        check();
        if (!m_reader.isString())
            fail(std::string(what) + " is not a text");
        qsizetype used = 0;
        bool spilled = false;
        for (;;) {
            const qsizetype size = std::max<qsizetype>(m_reader.currentStringChunkSize(), 0);
            if (size > remaining())
                fail(std::string(what) + " claims more bytes than the frame holds");
            // Once the text outgrows the fixed buffer it goes on in the spill buffer; no pointer
            // into the fixed one is formed beyond its end.
            if (!spilled && size > qsizetype(sizeof m_local) - used) {
                m_utf8.resize(used);
                std::memcpy(m_utf8.data(), m_local, size_t(used));
                spilled = true;
            }
            char *into = nullptr;
            if (spilled) {
                m_utf8.resize(used + size);
                into = m_utf8.data() + used;
            } else {
                into = m_local + used;
            }
            const auto chunk = m_reader.readStringChunk(into, size);
            if (chunk.status == QCborStreamReader::Error)
                fail(std::string("bad text in ") + what);
            used += std::max<qsizetype>(chunk.data, 0);
            if (chunk.status == QCborStreamReader::EndOfString)
                break;
        }
        check();
        const QByteArrayView view(spilled ? m_utf8.constData() : m_local, used);
        if (!view.isValidUtf8())
            fail(std::string(what) + " is not valid UTF-8");
        return view;
    }

    QString text(const char *what) { return QString::fromUtf8(utf8(what)); }

    QByteArray bytes(const char *what)
    {
        check();
        if (!m_reader.isByteArray())
            fail(std::string(what) + " is not a byte string");
        QByteArray out;
        auto chunk = m_reader.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            if (out.isEmpty())
                out = std::move(chunk.data);
            else
                out += chunk.data;
            chunk = m_reader.readByteArray();
        }
        if (chunk.status == QCborStreamReader::Error)
            fail(std::string("bad byte string in ") + what);
        return out;
    }

    qint64 integer(const char *what, qint64 min, qint64 max)
    {
        check();
        qint64 value = 0;
        if (m_reader.isUnsignedInteger()) {
            const quint64 u = m_reader.toUnsignedInteger();
            if (u > static_cast<quint64>(max))
                fail(std::string(what) + " is out of range");
            value = static_cast<qint64>(u);
        } else if (m_reader.isNegativeInteger()) {
            // -1 - n; anything below the 64-bit minimum is out of range for every kind we have.
            const quint64 n = quint64(m_reader.toNegativeInteger());
            if (n == 0 || n - 1 > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                fail(std::string(what) + " is out of range");
            value = -static_cast<qint64>(n - 1) - 1;
        } else {
            fail(std::string(what) + " is not an integer");
        }
        if (value < min || value > max)
            fail(std::string(what) + " is out of range");
        m_reader.next();
        return value;
    }

    quint64 unsignedInteger(const char *what)
    {
        check();
        if (!m_reader.isUnsignedInteger())
            fail(std::string(what) + " is not an unsigned integer");
        const quint64 u = m_reader.toUnsignedInteger();
        m_reader.next();
        return u;
    }

    double real(const char *what)
    {
        check();
        double value = 0;
        if (m_reader.isDouble())
            value = m_reader.toDouble();
        else if (m_reader.isFloat())
            value = double(m_reader.toFloat());
        else if (m_reader.isFloat16())
            value = double(m_reader.toFloat16());
        else
            fail(std::string(what) + " is not a floating-point number");
        m_reader.next();
        return value;
    }

    bool boolean(const char *what)
    {
        check();
        if (!m_reader.isBool())
            fail(std::string(what) + " is not a Boolean");
        const bool value = m_reader.toBool();
        m_reader.next();
        return value;
    }

    void finish()
    {
        if (m_reader.currentOffset() != m_size)
            fail("trailing bytes after the message");
    }

    qint64 remaining() const { return m_size - m_reader.currentOffset(); }

    QCborStreamReader m_reader;
    qint64 m_size = 0;
    char m_local[256];
    QByteArray m_utf8;
};

// The direct reader: a bounds-checked walk over the payload's bytes for the form our writers
// produce (definite lengths, no tags), without Qt's per-item bookkeeping. Data sets go straight
// into their columns. Anything else the protocol allows is handed back to the stream reader by
// throwing NeedsStreamReader before a value is returned, so both readers accept the same messages.
class DirectDecoder {
public:
    struct NeedsStreamReader { };

    explicit DirectDecoder(QByteArrayView payload)
        : m_begin(reinterpret_cast<const uchar *>(payload.data()))
        , m_p(m_begin)
        , m_end(m_begin + payload.size())
    {
    }

    qsizetype enter(bool map, const char *what, int depth)
    {
        if (depth > kMaxDepth)
            fail("nested too deeply");
        const Head h = head();
        if (h.major != (map ? 5 : 4))
            fail(std::string(what) + (map ? " is not a map" : " is not an array"));
        if (h.arg > quint64(remaining()) || h.arg > quint64(std::numeric_limits<int>::max()))
            fail(std::string(what) + " claims more elements than the frame holds");
        take(h);
        push(map ? h.arg * 2 : h.arg);
        return qsizetype(h.arg);
    }

    bool hasNext() const { return m_left[m_depth] > 0; }

    void leave(bool /*top*/ = false)
    {
        if (hasNext())
            fail("a container has more elements than expected");
        --m_depth;
    }

    void skip() { skipItem(kMaxDepth); }

    Q_ALWAYS_INLINE bool isNull() { return peekByte() == 0xf6; }

    void readNull()
    {
        if (!isNull())
            fail("expected null");
        take(head());
    }

    Q_ALWAYS_INLINE QByteArrayView utf8(const char *what)
    {
        const Head h = head();
        if (h.major != 3)
            fail(std::string(what) + " is not a text");
        return string(h, what, true);
    }

    QString text(const char *what) { return QString::fromUtf8(utf8(what)); }

    QByteArray bytes(const char *what)
    {
        const Head h = head();
        if (h.major != 2)
            fail(std::string(what) + " is not a byte string");
        return string(h, what, false).toByteArray();
    }

    qint64 integer(const char *what, qint64 min, qint64 max)
    {
        const Head h = head();
        qint64 value = 0;
        if (h.major == 0) {
            if (h.arg > static_cast<quint64>(max))
                fail(std::string(what) + " is out of range");
            value = static_cast<qint64>(h.arg);
        } else if (h.major == 1) {
            if (h.arg > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                fail(std::string(what) + " is out of range");
            value = -static_cast<qint64>(h.arg) - 1;
        } else {
            fail(std::string(what) + " is not an integer");
        }
        if (value < min || value > max)
            fail(std::string(what) + " is out of range");
        take(h);
        return value;
    }

    quint64 unsignedInteger(const char *what)
    {
        const Head h = head();
        if (h.major != 0)
            fail(std::string(what) + " is not an unsigned integer");
        take(h);
        return h.arg;
    }

    double real(const char *what)
    {
        const Head h = head();
        double value = 0;
        if (h.major == 7 && h.info == 27)
            value = std::bit_cast<double>(h.arg);
        else if (h.major == 7 && h.info == 26)
            value = double(std::bit_cast<float>(quint32(h.arg)));
        else if (h.major == 7 && h.info == 25)
            value = float16(quint16(h.arg));
        else
            fail(std::string(what) + " is not a floating-point number");
        take(h);
        return value;
    }

    bool boolean(const char *what)
    {
        const Head h = head();
        if (h.major != 7 || (h.info != 20 && h.info != 21))
            fail(std::string(what) + " is not a Boolean");
        take(h);
        return h.info == 21;
    }

    void finish()
    {
        if (m_p != m_end)
            fail("trailing bytes after the message");
    }

    qint64 remaining() const { return m_end - m_p; }

    // The rows of a data set, each an array of one cell per column, into `out`.
    void readRows(const QList<Field> &fields, DataSetBuilder &out, DataSetBudget &budget, int depth)
    {
        const int columns = static_cast<int>(fields.size());
        const qsizetype rowCount = enter(false, "the rows", depth);
        budget.rowsAnnounced(fields, rowCount, remaining());
        QVarLengthArray<FieldType, 64> types;
        qsizetype texts = 0;
        for (const Field &f : fields) {
            types.append(f.type);
            texts += f.type == FieldType::Text ? 1 : 0;
        }
        // A row takes at least a byte for itself and one per cell, which bounds what a lying
        // count can make us reserve. The text pools are sized once a sample of rows shows how
        // long their texts run, and never beyond the bytes left.
        const qsizetype plausibleRows = std::min<qint64>(rowCount, remaining() / (columns + 1));
        out.reserve(plausibleRows, 0);
        constexpr qsizetype kSample = 64;
        for (qsizetype r = 0; r < rowCount; ++r) {
            if (r == kSample && texts > 0)
                out.reserveTexts(kSample, plausibleRows, remaining());
            if (enter(false, "a row", depth + 1) != columns)
                fail("a row has another number of cells than the data set has columns");
            for (int c = 0; c < columns; ++c)
                readCell(types[c], out, c);
            leave();
            budget.row(remaining());
        }
        leave();
    }

private:
    struct Head {
        int major = 0;
        int info = 0;
        quint64 arg = 0;
        int size = 0; // bytes of the head itself
    };

    // IEEE 754 half precision, as RFC 8949 decodes it.
    static double float16(quint16 bits)
    {
        const int exponent = (bits >> 10) & 0x1f;
        const int mantissa = bits & 0x3ff;
        double value = 0;
        if (exponent == 0)
            value = std::ldexp(mantissa, -24);
        else if (exponent != 31)
            value = std::ldexp(mantissa + 1024, exponent - 25);
        else
            value = mantissa == 0 ? std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::quiet_NaN();
        return (bits & 0x8000) ? -value : value;
    }

    Q_ALWAYS_INLINE uchar peekByte()
    {
        if (m_p >= m_end)
            fail("not valid CBOR (unexpected end of data)");
        return *m_p;
    }

    // The head of the next item, checked against the bytes left and the element count of the
    // container it is in; nothing is consumed.
    Q_ALWAYS_INLINE Head head()
    {
        if (m_left[m_depth] == 0)
            fail("a container has fewer elements than it announced");
        const uchar first = peekByte();
        Head h;
        h.major = first >> 5;
        h.info = first & 0x1f;
        if (h.major == 6)
            throw NeedsStreamReader(); // tags: the stream reader refuses them with its own words
        if (h.info < 24) {
            h.arg = quint64(h.info);
            h.size = 1;
            return h;
        }
        const qint64 left = remaining();
        switch (h.info) {
        case 24:
            if (left < 2)
                break;
            h.arg = m_p[1];
            h.size = 2;
            if (h.major == 7 && h.arg < 32)
                fail("not valid CBOR (illegal simple value)");
            return h;
        case 25:
            if (left < 3)
                break;
            h.arg = qFromBigEndian<quint16>(m_p + 1);
            h.size = 3;
            return h;
        case 26:
            if (left < 5)
                break;
            h.arg = qFromBigEndian<quint32>(m_p + 1);
            h.size = 5;
            return h;
        case 27:
            if (left < 9)
                break;
            h.arg = qFromBigEndian<quint64>(m_p + 1);
            h.size = 9;
            return h;
        case 31:
            if (h.major == 2 || h.major == 3 || h.major == 4 || h.major == 5)
                throw NeedsStreamReader(); // indefinite length
            fail("not valid CBOR (unexpected break or reserved value)");
        default:
            fail("not valid CBOR (reserved additional information)");
        }
        fail("not valid CBOR (unexpected end of data)");
    }

    Q_ALWAYS_INLINE void take(const Head &h)
    {
        m_p += h.size;
        --m_left[m_depth];
    }

    void push(quint64 count)
    {
        if (m_depth + 1 >= kStack)
            fail("nested too deeply");
        m_left[++m_depth] = count;
    }

    Q_ALWAYS_INLINE QByteArrayView string(const Head &h, const char *what, bool utf8)
    {
        if (h.arg > quint64(remaining() - h.size))
            fail(std::string(what) + " claims more bytes than the frame holds");
        const QByteArrayView view(reinterpret_cast<const char *>(m_p + h.size), qsizetype(h.arg));
        if (utf8 && !isValidUtf8(view))
            fail(std::string(what) + " is not valid UTF-8");
        take(h);
        m_p += h.arg;
        return view;
    }

    // Most texts are ASCII: eight bytes at a time, then Qt's full check from the first other byte.
    Q_ALWAYS_INLINE static bool isValidUtf8(QByteArrayView view)
    {
        const char *p = view.data();
        const char *end = p + view.size();
        for (; end - p >= 8; p += 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
        }
        for (; p < end; ++p) {
            if (uchar(*p) >= 0x80)
                return QByteArrayView(p, end - p).isValidUtf8();
        }
        return true;
    }

    Q_ALWAYS_INLINE void readCell(FieldType type, DataSetBuilder &out, int c)
    {
        // The forms our writer gives most cells, read in place: a null, a double, a short text, a
        // small unsigned integer. The row's cell count was checked on entering it, so these need
        // no check against their container; anything else takes the general path below.
        const uchar first = peekByte();
        if (first == 0xf6) {
            take1();
            out.column(c).appendNull();
            return;
        }
        switch (type) {
        case FieldType::Float:
            if (first == 0xfb && remaining() >= 9) {
                const double value = std::bit_cast<double>(qFromBigEndian<quint64>(m_p + 1));
                m_p += 9;
                --m_left[m_depth];
                out.column(c).appendFloat(value);
                return;
            }
            break;
        case FieldType::Text:
            if ((first & 0xe0) == 0x60 && (first & 0x1f) < 24 && (first & 0x1f) < remaining()) {
                const QByteArrayView view(
                    reinterpret_cast<const char *>(m_p + 1), qsizetype(first & 0x1f));
                if (isValidUtf8(view)) {
                    m_p += 1 + view.size();
                    --m_left[m_depth];
                    out.column(c).appendText(view);
                    return;
                }
            }
            break;
        case FieldType::Integer:
            if (first < 24) {
                take1();
                out.column(c).appendInteger(qint32(first));
                return;
            }
            break;
        default:
            break;
        }
        readGeneralCell(type, out, c);
    }

    Q_ALWAYS_INLINE void take1()
    {
        ++m_p;
        --m_left[m_depth];
    }

    void readGeneralCell(FieldType type, DataSetBuilder &out, int c)
    {
        switch (type) {
        case FieldType::Integer:
            out.column(c).appendInteger(static_cast<qint32>(integer("an integer cell",
                std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
            return;
        case FieldType::Int64:
            out.column(c).appendInt64(integer("an int64 cell", std::numeric_limits<qint64>::min(),
                std::numeric_limits<qint64>::max()));
            return;
        case FieldType::Float:
            out.column(c).appendFloat(real("a float cell"));
            return;
        case FieldType::Boolean:
            out.column(c).appendBoolean(boolean("a boolean cell"));
            return;
        case FieldType::Text:
            out.column(c).appendText(utf8("a text cell"));
            return;
        case FieldType::DateTime: {
            const QDateTime value = QDateTime::fromString(text("a date-time cell"), kDateFormat);
            if (!value.isValid())
                fail("a date-time cell is not an ISO 8601 date and time");
            out.column(c).appendDateTime(value);
            return;
        }
        case FieldType::Bytes:
            out.column(c).appendBytes(bytes("a bytes cell"));
            return;
        }
        fail("unknown column type");
    }

    // Steps over one item of any kind; as the stream reader does, texts are checked and nesting
    // is limited relative to where the skip starts.
    void skipItem(int maxRecursion)
    {
        if (maxRecursion < 0)
            fail("not valid CBOR (nesting too deep)");
        const Head h = head();
        switch (h.major) {
        case 2:
        case 3:
            string(h, "a skipped value", h.major == 3);
            return;
        case 4:
        case 5: {
            if (h.arg > quint64(remaining()))
                fail("a skipped container claims more elements than the frame holds");
            take(h);
            push(h.major == 5 ? h.arg * 2 : h.arg);
            while (hasNext())
                skipItem(maxRecursion - 1);
            --m_depth;
            return;
        }
        default:
            take(h);
        }
    }

    // Containers open at once: the message's own nesting limit plus what a skip may add below it.
    static constexpr int kStack = 2 * kMaxDepth + 4;

    const uchar *m_begin;
    const uchar *m_p;
    const uchar *m_end;
    // Items still to come in each open container; level 0 holds the one top-level item.
    std::array<quint64, kStack> m_left { 1 };
    int m_depth = 0;
};

// A data set's map up to its rows: the columns, then the key of the rows.
template <class D> QList<Field> readColumns(D &d, DataSetBudget &budget, int depth)
{
    d.enter(true, "a data set", depth);
    if (!d.hasNext() || d.utf8("a data set key") != "columns")
        fail("a data set does not start with its columns");
    QList<Field> fields;
    budget.columnsAnnounced(d.enter(false, "the columns", depth + 1), d.remaining());
    while (d.hasNext()) {
        d.enter(false, "a column", depth + 2);
        Field f;
        if (!d.hasNext())
            fail("a column has no name");
        f.name = d.text("a column name");
        if (!d.hasNext())
            fail("a column has no type");
        const QString typeName = d.text("a column type");
        const auto type = fieldTypeFromName(typeName);
        if (!type)
            fail("unknown column type \"" + typeName.toStdString() + "\"");
        f.type = *type;
        if (!d.hasNext())
            fail("a column has no size");
        f.size = static_cast<int>(d.integer("a column size", 0, std::numeric_limits<int>::max()));
        d.leave();
        fields.append(std::move(f));
        budget.column(d.remaining());
    }
    d.leave();
    if (!d.hasNext() || d.utf8("a data set key") != "rows")
        fail("a data set has no rows after its columns");
    return fields;
}

DataSet readDataSet(DirectDecoder &d, DataSetKind kind, int depth)
{
    DataSetBudget budget(d.remaining());
    const QList<Field> fields = readColumns(d, budget, depth);
    DataSetBuilder rows(fields, kind);
    d.readRows(fields, rows, budget, depth + 1);
    d.leave();
    try {
        return rows.result();
    } catch (const std::invalid_argument &e) {
        fail(e.what());
    }
}

template <class D> RpcKind readKind(D &d)
{
    const QByteArrayView name = d.utf8("a value's kind");
    for (int k = 0; k <= int(RpcKind::Out); ++k) {
        if (rpcKindName(RpcKind(k)) == QLatin1StringView(name))
            return RpcKind(k);
    }
    fail("unknown kind \"" + name.toByteArray().toStdString() + "\"");
}

QVariant readCell(StreamDecoder &d, FieldType type)
{
    if (d.isNull()) {
        d.readNull();
        return {};
    }
    switch (type) {
    case FieldType::Integer:
        return QVariant(static_cast<int>(d.integer("an integer cell",
            std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
    case FieldType::Int64:
        return QVariant(static_cast<qlonglong>(d.integer("an int64 cell",
            std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())));
    case FieldType::Float:
        return QVariant(d.real("a float cell"));
    case FieldType::Boolean:
        return QVariant(d.boolean("a boolean cell"));
    case FieldType::Text:
        return QVariant(d.text("a text cell"));
    case FieldType::DateTime: {
        const QString text = d.text("a date-time cell");
        QDateTime value = QDateTime::fromString(text, kDateFormat);
        if (!value.isValid())
            fail("a date-time cell is not an ISO 8601 date and time");
        return QVariant(std::move(value));
    }
    case FieldType::Bytes:
        return QVariant(d.bytes("a bytes cell"));
    }
    fail("unknown column type");
}

DataSet readDataSet(StreamDecoder &d, DataSetKind kind, int depth)
{
    DataSetBudget budget(d.remaining());
    const QList<Field> fields = readColumns(d, budget, depth);

    // Straight into the columns, as the direct reader does: a cell costs what it costs there,
    // never a QVariant of 32 bytes kept until the end.
    DataSetBuilder rows(fields, kind);
    const int columns = static_cast<int>(fields.size());
    const qsizetype rowCount = d.enter(false, "the rows", depth + 1);
    budget.rowsAnnounced(fields, rowCount, d.remaining());
    // A row takes at least a byte for itself and one per cell, which bounds what a lying count
    // can make us reserve.
    if (rowCount > 0)
        rows.reserve(std::min<qint64>(rowCount, d.remaining() / (columns + 1)), 0);
    while (d.hasNext()) {
        const qsizetype cellCount = d.enter(false, "a row", depth + 2);
        if (cellCount >= 0 && cellCount != columns)
            fail("a row has another number of cells than the data set has columns");
        for (int c = 0; c < columns; ++c) {
            if (!d.hasNext())
                fail("a row has fewer cells than the data set has columns");
            rows.column(c).append(readCell(d, fields[c].type));
        }
        d.leave();
        budget.row(d.remaining());
    }
    d.leave();
    d.leave();
    try {
        return rows.result();
    } catch (const std::invalid_argument &e) {
        fail(e.what());
    }
}

template <class D> RpcValue readValue(D &d, const char *what, int depth, bool allowOut)
{
    d.enter(false, what, depth);
    if (!d.hasNext())
        fail(std::string(what) + " has no kind");
    const RpcKind kind = readKind(d);
    if (!d.hasNext())
        fail(std::string(what) + " has no value");
    RpcValue value;
    switch (kind) {
    case RpcKind::None:
        d.readNull();
        break;
    case RpcKind::Text:
        value = RpcValue::text(d.text(what));
        break;
    case RpcKind::Integer:
        value = RpcValue::integer(static_cast<qint32>(d.integer(
            what, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
        break;
    case RpcKind::Int64:
        value = RpcValue::int64(d.integer(
            what, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
        break;
    case RpcKind::Double:
        value = RpcValue::real(d.real(what));
        break;
    case RpcKind::Boolean:
        value = RpcValue::boolean(d.boolean(what));
        break;
    case RpcKind::Record:
        if (d.isNull()) {
            d.readNull();
            value = RpcValue::record(std::nullopt);
        } else {
            value = RpcValue::record(d.text(what).toUtf8());
        }
        break;
    case RpcKind::Callback:
        value = RpcValue::callback(d.text(what));
        break;
    case RpcKind::Table:
        value = RpcValue::table(readDataSet(d, DataSetKind::Table, depth + 1));
        break;
    case RpcKind::DataPacket:
        value = RpcValue::dataPacket(readDataSet(d, DataSetKind::DataPacket, depth + 1));
        break;
    case RpcKind::Stream:
        value = RpcValue::stream(d.bytes(what));
        break;
    case RpcKind::JsonArray:
        value = RpcValue::jsonArray(d.text(what).toUtf8());
        break;
    case RpcKind::Out: {
        if (!allowOut)
            fail(std::string(what) + " is an out placeholder");
        const RpcKind of = readKind(d);
        if (of == RpcKind::None || of == RpcKind::Out)
            fail("an out placeholder of kind " + rpcKindName(of).toString().toStdString());
        value = RpcValue::out(of);
        break;
    }
    }
    d.leave();
    return value;
}

// Walks the top-level map, handing each known key to `onKey`; unknown keys are skipped so that a
// newer peer may add members. A known key given twice is refused.
template <class D, class OnKey> void readTopMap(D &d, OnKey &&onKey)
{
    d.enter(true, "the message", 0);
    quint32 seen = 0;
    while (d.hasNext()) {
        const int key = onKey.index(d.utf8("a message key"));
        if (key >= 0) {
            if (seen & (1u << key))
                fail("the message repeats a key");
            seen |= 1u << key;
        }
        if (!d.hasNext())
            fail("a message key has no value");
        if (key < 0)
            d.skip();
        else
            onKey(key);
    }
    d.leave(true);
    d.finish();
}

// The known keys of a message and what to do with each, by its index in the list.
template <class Handle> class Keys {
public:
    Keys(std::array<const char *, 4> names, Handle handle)
        : m_names(names)
        , m_handle(std::move(handle))
    {
    }
    int index(QByteArrayView key) const
    {
        int i = 0;
        for (const char *name : m_names) {
            if (name && key == name)
                return i;
            ++i;
        }
        return -1;
    }
    void operator()(int key) { m_handle(key); }

private:
    std::array<const char *, 4> m_names; // unused places are null
    Handle m_handle;
};

void checkPayload(QByteArrayView payload)
{
    if (payload.isEmpty())
        fail("empty message");
    if (payload.size() > kFrameCap)
        fail("message over the frame cap");
}

template <class D> Reply readReply(D &d)
{
    Reply reply;
    bool hasId = false, hasResult = false, hasOuts = false;
    readTopMap(d, Keys({ "id", "error", "outs", "result" }, [&](int key) {
        switch (key) {
        case 0:
            reply.id = d.unsignedInteger("the reply id");
            hasId = true;
            break;
        case 1:
            reply.error = d.text("the error");
            break;
        case 2:
            d.enter(true, "the out values", 1);
            while (d.hasNext()) {
                const auto ordinal = static_cast<int>(d.integer("an out ordinal", 0, 65535));
                if (reply.outs.contains(ordinal))
                    fail("an out value is given twice");
                if (!d.hasNext())
                    fail("an out ordinal has no value");
                reply.outs.insert(ordinal, readValue(d, "an out value", 2, false));
            }
            d.leave();
            hasOuts = true;
            break;
        default:
            reply.result = readValue(d, "the result", 1, false);
            hasResult = true;
        }
    }));
    if (!hasId)
        fail("a reply lacks its id");
    if (reply.error ? (hasResult || hasOuts) : !(hasResult && hasOuts))
        fail("a reply must hold either an error or its out values and result");
    return reply;
}

} // namespace

QByteArray encodeRequest(const Request &request)
{
    QByteArray out;
    CborWriter w(&out);
    w.startMap(3);
    w.append("id"_L1);
    w.append(request.id);
    w.append("command"_L1);
    writeText(w, request.command);
    w.append("params"_L1);
    w.startArray(static_cast<quint64>(request.params.size()));
    for (const RpcValue &p : request.params)
        writeValue(w, p);
    w.endArray();
    w.endMap();
    return out;
}

Request decodeRequest(QByteArrayView payload)
{
    checkPayload(payload);
    StreamDecoder d(payload);
    Request request;
    bool hasId = false, hasCommand = false, hasParams = false;
    readTopMap(d, Keys({ "id", "command", "params" }, [&](int key) {
        switch (key) {
        case 0:
            request.id = d.unsignedInteger("the request id");
            hasId = true;
            break;
        case 1:
            request.command = d.text("the command");
            hasCommand = true;
            break;
        default:
            d.enter(false, "the parameters", 1);
            while (d.hasNext())
                request.params.append(readValue(d, "a parameter", 2, true));
            d.leave();
            hasParams = true;
        }
    }));
    if (!hasId || !hasCommand || !hasParams)
        fail("a request lacks its id, command or parameters");
    for (const RpcValue &p : request.params) {
        if (p.kind() == RpcKind::None || p.kind() == RpcKind::Table
            || p.kind() == RpcKind::DataPacket || p.kind() == RpcKind::Stream
            || p.kind() == RpcKind::JsonArray)
            fail("a parameter of kind " + rpcKindName(p.kind()).toString().toStdString());
    }
    return request;
}

QByteArray encodeReply(const Reply &reply)
{
    QByteArray out;
    CborWriter w(&out);
    if (reply.error) {
        w.startMap(2);
        w.append("id"_L1);
        w.append(reply.id);
        w.append("error"_L1);
        writeText(w, *reply.error);
        w.endMap();
        return out;
    }
    w.startMap(3);
    w.append("id"_L1);
    w.append(reply.id);
    w.append("outs"_L1);
    w.startMap(static_cast<quint64>(reply.outs.size()));
    for (auto it = reply.outs.cbegin(); it != reply.outs.cend(); ++it) {
        w.append(static_cast<qint64>(it.key()));
        writeValue(w, it.value());
    }
    w.endMap();
    w.append("result"_L1);
    writeValue(w, reply.result);
    w.endMap();
    return out;
}

Reply decodeReply(QByteArrayView payload)
{
    checkPayload(payload);
    try {
        DirectDecoder d(payload);
        return readReply(d);
    } catch (const DirectDecoder::NeedsStreamReader &) {
        return decodeReplyWithStreamReader(payload);
    }
}

Reply decodeReplyWithStreamReader(QByteArrayView payload)
{
    checkPayload(payload);
    StreamDecoder d(payload);
    return readReply(d);
}

qint64 dataSetCost(const QList<Field> &fields, qint64 rows, qint64 bytes)
{
    return fields.size() * kColumnBytes + rows * rowBytes(fields) + bytes;
}

qint64 frameLength(const char *header)
{
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length == 0)
        throw ProtocolError("wire: empty frame");
    if (length > kFrameCap)
        throw ProtocolError("wire: frame of " + std::to_string(length) + " bytes over the cap");
    return length;
}

QByteArray frame(QByteArray payload)
{
    if (payload.size() > kFrameCap)
        throw ProtocolError("wire: message over the frame cap");
    char length[kFrameHeaderSize];
    qToBigEndian(static_cast<quint32>(payload.size()), length);
    payload.prepend(length, kFrameHeaderSize);
    return payload;
}

namespace {

// Reads exactly `size` bytes, waiting at most `timeout` whenever nothing is buffered. `inFrame`
// says whether part of the frame was read already, which only changes the error's words.
void readExactly(
    QIODevice &device, char *into, qint64 size, std::chrono::milliseconds timeout, bool inFrame)
{
    qint64 done = 0;
    while (done < size) {
        if (device.bytesAvailable() <= 0 && !device.waitForReadyRead(int(timeout.count()))
            && device.bytesAvailable() <= 0) {
            const auto *socket = qobject_cast<const QAbstractSocket *>(&device);
            const bool stillConnected
                = socket && socket->state() == QAbstractSocket::ConnectedState;
            if (stillConnected) {
                throw ConnectionError(noAnswerText(timeout));
            }
            throw ConnectionError(closedText(inFrame || done > 0));
        }
        const qint64 got = device.read(into + done, size - done);
        if (got < 0)
            throw ConnectionError(readFailedText());
        done += got;
    }
}

} // namespace

QByteArray readFrame(QIODevice &device, std::chrono::milliseconds timeout)
{
    char header[kFrameHeaderSize];
    readExactly(device, header, kFrameHeaderSize, timeout, false);
    const qint64 length = frameLength(header);
    // Grows with the data that actually arrives, so a header alone cannot make us allocate much.
    QByteArray payload;
    constexpr qint64 kChunk = 1024 * 1024;
    while (payload.size() < length) {
        const qint64 piece = std::min<qint64>(kChunk, length - payload.size());
        const qsizetype at = payload.size();
        payload.resize(at + piece);
        readExactly(device, payload.data() + at, piece, timeout, true);
    }
    return payload;
}

void writeFrame(QIODevice &device, const QByteArray &framed, std::chrono::milliseconds timeout)
{
    qint64 done = 0;
    while (done < framed.size()) {
        const qint64 wrote = device.write(framed.constData() + done, framed.size() - done);
        if (wrote < 0)
            throw ConnectionError(writeFailedText());
        done += wrote;
    }
    while (device.bytesToWrite() > 0) {
        if (!device.waitForBytesWritten(int(timeout.count())))
            throw ConnectionError(notSentText(timeout));
    }
}

} // namespace rpc
