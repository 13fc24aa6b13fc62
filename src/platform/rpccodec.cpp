#include "platform/rpccodec.h"

#include "platform/rpcerrors.h"
#include "platform/rpctexts.h"

#include <QAbstractSocket>
#include <QCborStreamReader>
#include <QDateTime>
#include <QIODevice>
#include <QtEndian>

#include <array>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

namespace {

// Business dates carry no zone; both sides read them as local date and time.
constexpr Qt::DateFormat kDateFormat = Qt::ISODateWithMs;

[[noreturn]] void fail(const std::string &what)
{
    throw ProtocolError("wire: " + what);
}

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
                writeText(w, cell.toDateTime().toString(kDateFormat));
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

class Decoder {
public:
    explicit Decoder(QByteArrayView payload)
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
            char *into = m_local + used;
            if (spilled || used + size > qsizetype(sizeof m_local)) {
                if (!spilled) {
                    m_utf8.resize(used);
                    std::memcpy(m_utf8.data(), m_local, size_t(used));
                    spilled = true;
                }
                m_utf8.resize(used + size);
                into = m_utf8.data() + used;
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

RpcKind readKind(Decoder &d)
{
    const QByteArrayView name = d.utf8("a value's kind");
    for (int k = 0; k <= int(RpcKind::Out); ++k) {
        if (rpcKindName(RpcKind(k)) == QLatin1StringView(name))
            return RpcKind(k);
    }
    fail("unknown kind \"" + name.toByteArray().toStdString() + "\"");
}

QVariant readCell(Decoder &d, FieldType type)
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

DataSet readDataSet(Decoder &d, DataSetKind kind, int depth)
{
    d.enter(true, "a data set", depth);
    if (!d.hasNext() || d.utf8("a data set key") != "columns")
        fail("a data set does not start with its columns");
    QList<Field> fields;
    d.enter(false, "the columns", depth + 1);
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
    }
    d.leave();
    if (!d.hasNext() || d.utf8("a data set key") != "rows")
        fail("a data set has no rows after its columns");

    DataSet rows(fields, kind);
    const int columns = static_cast<int>(fields.size());
    const qsizetype rowCount = d.enter(false, "the rows", depth + 1);
    QList<QVariant> cells;
    // Every cell takes at least one byte, which bounds what a lying count can make us reserve.
    if (rowCount > 0 && columns > 0)
        cells.reserve(std::min<qint64>(qint64(rowCount) * columns, d.remaining()));
    while (d.hasNext()) {
        const qsizetype cellCount = d.enter(false, "a row", depth + 2);
        if (cellCount >= 0 && cellCount != columns)
            fail("a row has another number of cells than the data set has columns");
        for (int c = 0; c < columns; ++c) {
            if (!d.hasNext())
                fail("a row has fewer cells than the data set has columns");
            cells.emplaceBack(readCell(d, fields[c].type));
        }
        d.leave();
    }
    try {
        rows.appendRows(std::move(cells));
    } catch (const std::invalid_argument &e) {
        fail(e.what());
    }
    d.leave();
    d.leave();
    return rows;
}

RpcValue readValue(Decoder &d, const char *what, int depth, bool allowOut)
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
template <class OnKey> void readTopMap(Decoder &d, OnKey &&onKey)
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

Decoder makeDecoder(QByteArrayView payload)
{
    if (payload.isEmpty())
        fail("empty message");
    if (payload.size() > kFrameCap)
        fail("message over the frame cap");
    return Decoder(payload);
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
    Decoder d = makeDecoder(payload);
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
    Decoder d = makeDecoder(payload);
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

QByteArray frame(const QByteArray &payload)
{
    if (payload.size() > kFrameCap)
        throw ProtocolError("wire: message over the frame cap");
    QByteArray out(kFrameHeaderSize, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(payload.size()), out.data());
    out += payload;
    return out;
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
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length == 0)
        throw ProtocolError("wire: empty frame");
    if (length > kFrameCap)
        throw ProtocolError("wire: frame of " + std::to_string(length) + " bytes over the cap");
    // Grows with the data that actually arrives, so a header alone cannot make us allocate much.
    QByteArray payload;
    constexpr qint64 kChunk = 1024 * 1024;
    while (payload.size() < qint64(length)) {
        const qint64 piece = std::min<qint64>(kChunk, qint64(length) - payload.size());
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
