#include "packer.h"

#include "platform/replymemory.h"
#include "platform/rpcserver.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace packer {

// A growing byte buffer written through raw pointers: appending a few bytes at a time through
// QByteArray's general insertion costs more than the rows' whole query. Each growth of its block
// is reserved from the reply's memory first (see reserveReply()), which throws when the server
// cannot spare it.
class Buffer {
public:
    // `room`: bytes kept free in front of the contents, for a head written once they are whole.
    // `memory`: an empty array whose allocation is used first.
    Buffer(qsizetype capacity, qsizetype room = 0, QByteArray memory = {})
        : m_bytes(std::move(memory))
        , m_room(room)
        , m_used(room)
    {
        grow(std::max(capacity, room));
    }
    char *take(qsizetype n)
    {
        if (m_used + n > m_bytes.size())
            grow(std::max(2 * m_bytes.size(), m_used + n));
        char *at = m_bytes.data() + m_used;
        m_used += n;
        return at;
    }
    void append(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            std::memcpy(take(bytes.size()), bytes.data(), size_t(bytes.size()));
    }
    QByteArrayView view() const
    {
        return QByteArrayView(m_bytes.constData() + m_room, m_used - m_room);
    }

    // The contents with `head` in front, handed over without copying them when the head fits
    // the room. What is left of the room stays free in front of the result, where the reply's
    // own head and the frame's length then go without a copy either (QByteArray::prepend uses
    // free space at the front). The buffer is empty afterwards.
    QByteArray release(QByteArrayView head)
    {
        if (head.size() > m_room) {
            QByteArray value;
            value.reserve(head.size() + m_used - m_room);
            value.append(head);
            value.append(view());
            return value;
        }
        const qsizetype start = m_room - head.size();
        std::memcpy(m_bytes.data() + start, head.data(), size_t(head.size()));
        m_bytes.truncate(m_used);
        m_bytes.remove(0, start); // moves the start only
        m_used = m_room = 0;
        return std::exchange(m_bytes, QByteArray());
    }

private:
    void grow(qsizetype size)
    {
        const qsizetype before = m_bytes.capacity();
        reserveReply(size - before);
        m_bytes.resize(size);
        // The allocator may round the block up.
        reserveReply(m_bytes.capacity() - std::max(size, before));
    }

    QByteArray m_bytes;
    qsizetype m_room = 0;
    qsizetype m_used = 0;
};

namespace {

enum Major : quint8 {
    Unsigned = 0,
    Negative = 1 << 5,
    Bytes = 2 << 5,
    Text = 3 << 5,
    Array = 4 << 5,
    Map = 5 << 5
};

void head(Buffer &out, quint8 major, quint64 n)
{
    if (n < 24) {
        *out.take(1) = char(major | n);
    } else if (n <= 0xff) {
        char *at = out.take(2);
        at[0] = char(major | 24);
        at[1] = char(n);
    } else if (n <= 0xffff) {
        char *at = out.take(3);
        at[0] = char(major | 25);
        qToBigEndian(quint16(n), at + 1);
    } else if (n <= 0xffffffffu) {
        char *at = out.take(5);
        at[0] = char(major | 26);
        qToBigEndian(quint32(n), at + 1);
    } else {
        char *at = out.take(9);
        at[0] = char(major | 27);
        qToBigEndian(n, at + 1);
    }
}

void integer(Buffer &out, qint64 value)
{
    if (value >= 0)
        head(out, Unsigned, quint64(value));
    else
        head(out, Negative, quint64(-1 - value));
}

void real(Buffer &out, double value)
{
    char *at = out.take(9);
    at[0] = char(0xfb);
    qToBigEndian(value, at + 1);
}

void text(Buffer &out, QByteArrayView utf8)
{
    head(out, Text, quint64(utf8.size()));
    out.append(utf8);
}

} // namespace

Rows::Rows(const QList<Field> &fields, DataSetKind kind)
    : m_fields(fields)
    , m_kind(kind)
    // Small at first: most answers are a few rows, and a block of megabytes would be mapped and
    // unmapped for each (the server maps large blocks on their own). Doubling from here costs a
    // large list little, the larger steps being remapped rather than copied. The room in front
    // takes the columns' head and, after it, the reply's and the frame's.
    , m_rows(std::make_unique<Buffer>(
          64 * 1024, 64 * fields.size() + 320, RpcServer::takeSpareReply()))
{
}

Rows::~Rows() = default;

void Rows::startRow()
{
    ++m_count;
    head(*m_rows, Array, quint64(m_fields.size()));
}

void Rows::null()
{
    *m_rows->take(1) = char(0xf6);
}

void Rows::integer(qint64 value)
{
    packer::integer(*m_rows, value);
}

void Rows::real(double value)
{
    packer::real(*m_rows, value);
}

void Rows::boolean(bool value)
{
    *m_rows->take(1) = char(value ? 0xf5 : 0xf4);
}

void Rows::text(QByteArrayView utf8)
{
    packer::text(*m_rows, utf8);
}

void Rows::bytes(QByteArrayView data)
{
    head(*m_rows, Bytes, quint64(data.size()));
    m_rows->append(data);
}

void Rows::append(const Rows &other)
{
    m_rows->append(other.m_rows->view());
    m_count += other.m_count;
}

QByteArray Rows::finish()
{
    Buffer out(64 * m_fields.size() + 64);
    head(out, Array, 2);
    packer::text(out, m_kind == DataSetKind::Table ? "table" : "datapacket");
    head(out, Map, 2);
    packer::text(out, "columns");
    head(out, Array, quint64(m_fields.size()));
    for (const Field &f : m_fields) {
        head(out, Array, 3);
        packer::text(out, f.name.toUtf8());
        packer::text(out, fieldTypeName(f.type).toUtf8());
        packer::integer(out, f.size);
    }
    packer::text(out, "rows");
    head(out, Array, m_count);
    return m_rows->release(out.view());
}

} // namespace packer
