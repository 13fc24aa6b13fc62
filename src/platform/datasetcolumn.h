#pragma once

// The storage of one data set column, for the data set and its builder's users (the wire
// decoder) only: its appends are inline so that filling a large table costs no call per cell.

#include "platform/dataset.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>

#include <limits>
#include <stdexcept>
#include <vector>

// One column's cells. Only the array of the column's type is used; a null cell keeps a zero (or
// empty) place there so that every array is indexed by row.
class DataSetColumn {
public:
    explicit DataSetColumn(FieldType type)
        : m_type(type)
    {
    }

    qsizetype size() const { return qsizetype(m_null.size()); }

    void reserve(qsizetype rows, qsizetype textBytes)
    {
        m_null.reserve(size_t(rows));
        switch (m_type) {
        case FieldType::Integer:
            m_int.reserve(size_t(rows));
            break;
        case FieldType::Int64:
            m_int64.reserve(size_t(rows));
            break;
        case FieldType::Float:
            m_float.reserve(size_t(rows));
            break;
        case FieldType::Boolean:
            m_bool.reserve(size_t(rows));
            break;
        case FieldType::Text:
            m_text.reserve(size_t(rows));
            m_pool.reserve(size_t(textBytes));
            break;
        case FieldType::DateTime:
            m_dateTime.reserve(size_t(rows));
            break;
        case FieldType::Bytes:
            m_bytes.reserve(size_t(rows));
            break;
        }
    }

    void appendNull()
    {
        m_null.push_back(1);
        switch (m_type) {
        case FieldType::Integer:
            m_int.push_back(0);
            break;
        case FieldType::Int64:
            m_int64.push_back(0);
            break;
        case FieldType::Float:
            m_float.push_back(0);
            break;
        case FieldType::Boolean:
            m_bool.push_back(0);
            break;
        case FieldType::Text:
            m_text.push_back({});
            break;
        case FieldType::DateTime:
            m_dateTime.emplace_back();
            break;
        case FieldType::Bytes:
            m_bytes.emplace_back();
            break;
        }
    }
    void appendInteger(qint32 v)
    {
        m_null.push_back(0);
        m_int.push_back(v);
    }
    void appendInt64(qint64 v)
    {
        m_null.push_back(0);
        m_int64.push_back(v);
    }
    void appendFloat(double v)
    {
        m_null.push_back(0);
        m_float.push_back(v);
    }
    void appendBoolean(bool v)
    {
        m_null.push_back(0);
        m_bool.push_back(v ? 1 : 0);
    }
    void appendText(QByteArrayView utf8)
    {
        m_null.push_back(0);
        m_text.push_back(store(utf8));
    }
    void appendDateTime(const QDateTime &v)
    {
        m_null.push_back(0);
        m_dateTime.push_back(v);
    }
    void appendBytes(const QByteArray &v)
    {
        m_null.push_back(0);
        m_bytes.push_back(v);
    }

    // Appends a value that is null or of the type the column stores (see kStoredType).
    void append(const QVariant &v)
    {
        if (!v.isValid()) {
            appendNull();
            return;
        }
        switch (m_type) {
        case FieldType::Integer:
            appendInteger(get<int>(v));
            break;
        case FieldType::Int64:
            appendInt64(get<qlonglong>(v));
            break;
        case FieldType::Float:
            appendFloat(get<double>(v));
            break;
        case FieldType::Boolean:
            appendBoolean(get<bool>(v));
            break;
        case FieldType::Text:
            appendText(get<QString>(v).toUtf8());
            break;
        case FieldType::DateTime:
            appendDateTime(get<QDateTime>(v));
            break;
        case FieldType::Bytes:
            appendBytes(get<QByteArray>(v));
            break;
        }
    }

    // Replaces a cell with a value that is null or of the stored type.
    void set(qsizetype row, const QVariant &v)
    {
        const auto r = size_t(row);
        const bool null = !v.isValid();
        switch (m_type) {
        case FieldType::Integer:
            m_int[r] = null ? 0 : get<int>(v);
            break;
        case FieldType::Int64:
            m_int64[r] = null ? 0 : get<qlonglong>(v);
            break;
        case FieldType::Float:
            m_float[r] = null ? 0 : get<double>(v);
            break;
        case FieldType::Boolean:
            m_bool[r] = null ? 0 : get<bool>(v);
            break;
        case FieldType::Text: {
            // The old bytes stay in the pool as garbage until it is compacted.
            const QByteArray utf8 = null ? QByteArray() : get<QString>(v).toUtf8();
            m_text[r] = {};
            if (m_pool.size() + size_t(utf8.size()) > kPoolLimit)
                compact();
            m_text[r] = store(utf8);
            break;
        }
        case FieldType::DateTime:
            m_dateTime[r] = null ? QDateTime() : get<QDateTime>(v);
            break;
        case FieldType::Bytes:
            m_bytes[r] = null ? QByteArray() : get<QByteArray>(v);
            break;
        }
        m_null[r] = null ? 1 : 0;
    }

    void remove(qsizetype row)
    {
        const auto at = [row](auto &list) { list.erase(list.begin() + row); };
        at(m_null);
        switch (m_type) {
        case FieldType::Integer:
            at(m_int);
            break;
        case FieldType::Int64:
            at(m_int64);
            break;
        case FieldType::Float:
            at(m_float);
            break;
        case FieldType::Boolean:
            at(m_bool);
            break;
        case FieldType::Text:
            at(m_text);
            break;
        case FieldType::DateTime:
            at(m_dateTime);
            break;
        case FieldType::Bytes:
            at(m_bytes);
            break;
        }
    }

    void clear() { *this = DataSetColumn(m_type); }

    void reserveTexts(qsizetype rowsSoFar, qsizetype totalRows, qsizetype maxBytes)
    {
        if (m_type != FieldType::Text || rowsSoFar <= 0)
            return;
        const double perRow = double(m_pool.size()) / double(rowsSoFar);
        const double wanted = perRow * double(totalRows) * 1.125 + 64;
        m_pool.reserve(size_t(std::min(wanted, double(std::max<qsizetype>(maxBytes, 0)))));
    }

    // Gives back what a generous reserve left unused in the text pool.
    void trim()
    {
        if (m_pool.capacity() > m_pool.size() + m_pool.size() / 4 + 4096)
            m_pool.shrink_to_fit();
    }

    bool isNull(qsizetype row) const { return m_null[size_t(row)] != 0; }

    QVariant value(qsizetype row) const
    {
        const auto r = size_t(row);
        if (m_null[r])
            return {};
        switch (m_type) {
        case FieldType::Integer:
            return QVariant(int(m_int[r]));
        case FieldType::Int64:
            return QVariant(qlonglong(m_int64[r]));
        case FieldType::Float:
            return QVariant(m_float[r]);
        case FieldType::Boolean:
            return QVariant(m_bool[r] != 0);
        case FieldType::Text:
            return QVariant(QString::fromUtf8(text(r)));
        case FieldType::DateTime:
            return QVariant(m_dateTime[r]);
        case FieldType::Bytes:
            return QVariant(m_bytes[r]);
        }
        return {};
    }

    bool sameCell(qsizetype row, const DataSetColumn &other, qsizetype otherRow) const
    {
        const auto a = size_t(row), b = size_t(otherRow);
        if (m_null[a] != other.m_null[b])
            return false;
        if (m_null[a])
            return true;
        switch (m_type) {
        case FieldType::Integer:
            return m_int[a] == other.m_int[b];
        case FieldType::Int64:
            return m_int64[a] == other.m_int64[b];
        case FieldType::Float:
            return m_float[a] == other.m_float[b];
        case FieldType::Boolean:
            return m_bool[a] == other.m_bool[b];
        case FieldType::Text:
            // Valid UTF-8 has one form per text, so equal bytes are equal texts.
            return text(a) == other.text(b);
        case FieldType::DateTime:
            return m_dateTime[a] == other.m_dateTime[b];
        case FieldType::Bytes:
            return m_bytes[a] == other.m_bytes[b];
        }
        return false;
    }

private:
    // Where one text cell's UTF-8 bytes lie in the pool.
    struct TextSpan {
        quint32 start = 0;
        quint32 size = 0;
    };

    // Pool offsets are 32-bit; a frame is capped far below this, so only repeated changes of
    // texts can bring a pool near it, and compaction then drops their old bytes.
    static constexpr size_t kPoolLimit = std::numeric_limits<quint32>::max();

    template <class T> static T get(const QVariant &v)
    {
        return *static_cast<const T *>(v.constData());
    }

    QByteArrayView text(size_t row) const
    {
        const TextSpan span = m_text[row];
        return QByteArrayView(m_pool.data() + span.start, qsizetype(span.size));
    }

    TextSpan store(QByteArrayView utf8)
    {
        if (m_pool.size() + size_t(utf8.size()) > kPoolLimit)
            throw std::length_error("text column over 4 GiB");
        const TextSpan span { quint32(m_pool.size()), quint32(utf8.size()) };
        m_pool.insert(m_pool.end(), utf8.begin(), utf8.end());
        return span;
    }

    void compact()
    {
        std::vector<char> pool;
        for (TextSpan &span : m_text) {
            const auto *from = m_pool.data() + span.start;
            span.start = quint32(pool.size());
            pool.insert(pool.end(), from, from + span.size);
        }
        m_pool = std::move(pool);
    }

    FieldType m_type;
    std::vector<quint8> m_null;
    std::vector<qint32> m_int;
    std::vector<qint64> m_int64;
    std::vector<double> m_float;
    std::vector<quint8> m_bool;
    std::vector<TextSpan> m_text;
    std::vector<char> m_pool;
    std::vector<QDateTime> m_dateTime;
    std::vector<QByteArray> m_bytes;
};

inline DataSetColumn &DataSetBuilder::column(int column)
{
    return m_columns[column];
}
