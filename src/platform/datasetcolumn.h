#pragma once

// The storage of one data set column, for the data set and its builder's users (the wire
// decoder) only: its appends are inline so that filling a large table costs no call per cell.

#include "platform/dataset.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

// The UTF-8 bytes of a text column, one after the other. Grown with realloc, which moves a large
// block by remapping its pages rather than copying them, and never zero-filled: a search's texts
// are written once, straight from the reply.
class DataSetTextPool {
public:
    DataSetTextPool() = default;
    DataSetTextPool(const DataSetTextPool &other) { append(other.data(), other.size()); }
    DataSetTextPool(DataSetTextPool &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    DataSetTextPool &operator=(DataSetTextPool other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~DataSetTextPool() { std::free(m_data); }

    const char *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }

    void reserve(size_t bytes)
    {
        if (bytes > m_capacity)
            resizeBlock(bytes);
    }
    void shrinkToFit()
    {
        if (m_capacity > m_size)
            resizeBlock(m_size);
    }
    Q_ALWAYS_INLINE void append(const char *bytes, size_t count)
    {
        if (count > m_capacity - m_size)
            resizeBlock(std::max(m_size + count, m_capacity + m_capacity / 2 + 64));
        copy(m_data + m_size, bytes, count);
        m_size += count;
    }

    // Puts `count` bytes in place of the `removed` bytes at `at`, moving what follows them within
    // the block: no new block for a cell edited in a large column.
    void replace(size_t at, size_t removed, const char *bytes, size_t count)
    {
        const size_t tail = m_size - at - removed;
        if (count > removed && m_size + (count - removed) > m_capacity)
            resizeBlock(std::max(m_size + (count - removed), m_capacity + m_capacity / 2 + 64));
        if (count != removed && tail > 0)
            std::memmove(m_data + at + count, m_data + at + removed, tail);
        if (count > 0)
            std::memcpy(m_data + at, bytes, count);
        m_size = m_size - removed + count;
    }

private:
    // Most texts of a table are a few bytes long: two overlapping word moves copy them without a
    // call, never touching a byte outside either range.
    Q_ALWAYS_INLINE static void copy(char *to, const char *from, size_t count)
    {
        if (count >= 8 && count <= 16) {
            quint64 head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + count - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + count - 8, &tail, 8);
        } else if (count >= 4 && count < 8) {
            quint32 head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + count - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + count - 4, &tail, 4);
        } else if (count < 4) {
            for (size_t i = 0; i < count; ++i)
                to[i] = from[i];
        } else {
            std::memcpy(to, from, count);
        }
    }

    void resizeBlock(size_t bytes)
    {
        if (bytes == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        auto *grown = static_cast<char *>(std::realloc(m_data, bytes));
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity = bytes;
    }

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// One column's cells. Only the array of the column's type is used; a null cell keeps a zero (or
// empty) place there so that every array is indexed by row.
class DataSetColumn {
public:
    explicit DataSetColumn(FieldType type)
        : m_type(type)
    {
    }

    qsizetype size() const { return m_size; }

    // What a cell costs its column besides the bytes of its text or byte string, counted from
    // above: its place in the array of its type and its null flag; a byte string's also the block
    // Qt allocates for it (header, terminator, malloc's own word and rounding: at most 48 bytes).
    // A date-time in local time is held within its 8 bytes.
    static constexpr qsizetype cellBytes(FieldType type)
    {
        constexpr qsizetype kNullFlag = 1;
        constexpr qsizetype kByteStringBlock = 48;
        // In the order of FieldType.
        constexpr qsizetype kPlace[]
            = { sizeof(qint32), sizeof(qint64), sizeof(double), sizeof(quint8), sizeof(quint32),
                  sizeof(QDateTime), sizeof(QByteArray) + kByteStringBlock };
        return kPlace[int(type)] + kNullFlag;
    }

    void reserve(qsizetype rows, qsizetype textBytes)
    {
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
            m_textEnd.reserve(size_t(rows));
            m_pool.reserve(size_t(std::max<qsizetype>(textBytes, 0)));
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
        if (m_null.empty())
            m_null.assign(size_t(m_size), 0);
        m_null.push_back(1);
        ++m_size;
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
            m_textEnd.push_back(quint32(m_pool.size()));
            break;
        case FieldType::DateTime:
            m_dateTime.emplace_back();
            break;
        case FieldType::Bytes:
            m_bytes.emplace_back();
            break;
        }
    }
    Q_ALWAYS_INLINE void appendInteger(qint32 v)
    {
        notNull();
        m_int.push_back(v);
    }
    Q_ALWAYS_INLINE void appendInt64(qint64 v)
    {
        notNull();
        m_int64.push_back(v);
    }
    Q_ALWAYS_INLINE void appendFloat(double v)
    {
        notNull();
        m_float.push_back(v);
        extend(v);
    }
    Q_ALWAYS_INLINE void appendBoolean(bool v)
    {
        notNull();
        m_bool.push_back(v ? 1 : 0);
    }
    Q_ALWAYS_INLINE void appendText(QByteArrayView utf8)
    {
        notNull();
        m_textEnd.push_back(store(utf8));
    }
    void appendDateTime(const QDateTime &v)
    {
        notNull();
        m_dateTime.push_back(v);
    }
    void appendBytes(const QByteArray &v)
    {
        notNull();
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
        if (null && m_null.empty())
            m_null.assign(size_t(m_size), 0);
        switch (m_type) {
        case FieldType::Integer:
            m_int[r] = null ? 0 : get<int>(v);
            break;
        case FieldType::Int64:
            m_int64[r] = null ? 0 : get<qlonglong>(v);
            break;
        case FieldType::Float:
            forgetFloat(r);
            m_float[r] = null ? 0 : get<double>(v);
            if (!null)
                extend(m_float[r]);
            break;
        case FieldType::Boolean:
            m_bool[r] = null ? 0 : get<bool>(v);
            break;
        case FieldType::Text:
            replaceText(r, null ? QByteArray() : get<QString>(v).toUtf8());
            break;
        case FieldType::DateTime:
            m_dateTime[r] = null ? QDateTime() : get<QDateTime>(v);
            break;
        case FieldType::Bytes:
            m_bytes[r] = null ? QByteArray() : get<QByteArray>(v);
            break;
        }
        if (!m_null.empty())
            m_null[r] = null ? 1 : 0;
        if (m_largestGone)
            measureFloats();
    }

    void remove(qsizetype row)
    {
        const auto at = [row](auto &list) { list.erase(list.begin() + row); };
        if (!m_null.empty())
            at(m_null);
        --m_size;
        switch (m_type) {
        case FieldType::Integer:
            at(m_int);
            break;
        case FieldType::Int64:
            at(m_int64);
            break;
        case FieldType::Float:
            forgetFloat(size_t(row));
            at(m_float);
            if (m_largestGone)
                measureFloats();
            break;
        case FieldType::Boolean:
            at(m_bool);
            break;
        case FieldType::Text:
            replaceText(size_t(row), {});
            at(m_textEnd);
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

    // The text pool's size for `totalRows` rows, judged from what its first `rowsSoFar` hold; 0
    // for a column of another type.
    double textsWanted(qsizetype rowsSoFar, qsizetype totalRows) const
    {
        if (m_type != FieldType::Text || rowsSoFar <= 0)
            return 0;
        const double perRow = double(m_pool.size()) / double(rowsSoFar);
        return perRow * double(totalRows) * 1.125 + 64;
    }
    void reserveTexts(size_t bytes) { m_pool.reserve(bytes); }

    // Gives back what a generous reserve left unused in the text pool.
    void trim()
    {
        if (m_pool.capacity() > m_pool.size() + m_pool.size() / 4 + 4096)
            m_pool.shrinkToFit();
    }

    // The largest magnitude of a floating-point column's cells and whether one is negative; nulls
    // count for nothing. Zero and false for other columns.
    double largestMagnitude() const { return m_largest; }
    bool anyNegative() const { return m_negatives > 0; }

    bool isNull(qsizetype row) const { return !m_null.empty() && m_null[size_t(row)] != 0; }

    // See DataSet::longestCell.
    qsizetype longestCell() const
    {
        switch (m_type) {
        case FieldType::Integer:
            return longestNumber(m_int);
        case FieldType::Int64:
            return longestNumber(m_int64);
        case FieldType::Text:
            return longestText();
        case FieldType::DateTime:
            for (qsizetype row = 0; row < m_size; ++row) {
                if (!isNull(row) && m_dateTime[size_t(row)].isValid())
                    return row;
            }
            return -1;
        default:
            return -1;
        }
    }

    QVariant value(qsizetype row) const
    {
        const auto r = size_t(row);
        if (isNull(row))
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
        if (isNull(row) != other.isNull(otherRow))
            return false;
        if (isNull(row))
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
    // Pool offsets are 32-bit; a frame is capped far below this.
    static constexpr size_t kPoolLimit = std::numeric_limits<quint32>::max();

    template <class T> static T get(const QVariant &v)
    {
        return *static_cast<const T *>(v.constData());
    }

    size_t textStart(size_t row) const { return row == 0 ? 0 : m_textEnd[row - 1]; }

    QByteArrayView text(size_t row) const
    {
        const size_t start = textStart(row);
        return QByteArrayView(m_pool.data() + start, qsizetype(m_textEnd[row] - start));
    }

    // Appends a cell's bytes; the pool's new end.
    Q_ALWAYS_INLINE quint32 store(QByteArrayView utf8)
    {
        if (m_pool.size() + size_t(utf8.size()) > kPoolLimit)
            throw std::length_error("text column over 4 GiB");
        m_pool.append(utf8.data(), size_t(utf8.size()));
        return quint32(m_pool.size());
    }

    // Puts other bytes in a cell's place, moving the texts after it: the pool stays in row order
    // with nothing between the cells, so that a cell's end is all that is kept of it.
    void replaceText(size_t row, QByteArrayView utf8)
    {
        const size_t start = textStart(row);
        const size_t end = m_textEnd[row];
        const size_t size = m_pool.size() - (end - start) + size_t(utf8.size());
        if (size > kPoolLimit)
            throw std::length_error("text column over 4 GiB");
        m_pool.replace(start, end - start, utf8.data(), size_t(utf8.size()));
        const qint64 shift = qint64(utf8.size()) - qint64(end - start);
        if (shift != 0) {
            for (size_t r = row; r < m_textEnd.size(); ++r)
                m_textEnd[r] = quint32(qint64(m_textEnd[r]) + shift);
        }
    }

    // The decimal digits of a whole number and its sign.
    static int numberLength(qint64 v)
    {
        quint64 magnitude = v < 0 ? 0 - quint64(v) : quint64(v);
        int length = v < 0 ? 2 : 1;
        while (magnitude >= 10) {
            magnitude /= 10;
            ++length;
        }
        return length;
    }

    template <class Number> qsizetype longestNumber(const std::vector<Number> &cells) const
    {
        qsizetype longest = -1;
        int longestLength = 0;
        for (qsizetype row = 0; row < m_size; ++row) {
            if (isNull(row))
                continue;
            const int length = numberLength(cells[size_t(row)]);
            if (length > longestLength) {
                longest = row;
                longestLength = length;
            }
        }
        return longest;
    }

    // A text's length in UTF-16 units, as the string that shows it counts them.
    static qsizetype utf16Length(QByteArrayView utf8)
    {
        qsizetype length = 0;
        for (const char c : utf8) {
            const auto byte = static_cast<quint8>(c);
            length += (byte & 0xC0) != 0x80 ? 1 : 0; // a character starts here
            length += byte >= 0xF0 ? 1 : 0; // beyond the first plane: a surrogate pair
        }
        return length;
    }

    // A text never has more UTF-16 units than UTF-8 bytes: the sizes rule most rows out unread.
    qsizetype longestText() const
    {
        qsizetype longest = -1;
        size_t mostBytes = 0;
        for (size_t row = 0; row < size_t(m_size); ++row) {
            const size_t bytes = m_textEnd[row] - textStart(row);
            if (bytes > mostBytes && !isNull(qsizetype(row))) {
                longest = qsizetype(row);
                mostBytes = bytes;
            }
        }
        if (longest < 0)
            return -1;
        qsizetype longestLength = utf16Length(text(size_t(longest)));
        for (size_t row = 0; row < size_t(m_size) && size_t(longestLength) < mostBytes; ++row) {
            const size_t bytes = m_textEnd[row] - textStart(row);
            if (bytes <= size_t(longestLength))
                continue;
            const qsizetype length = utf16Length(text(row));
            if (length > longestLength) {
                longest = qsizetype(row);
                longestLength = length;
            }
        }
        return longest;
    }

    Q_ALWAYS_INLINE void extend(double v)
    {
        // A NaN leaves the largest as it was, as std::max does.
        m_largest = std::max(m_largest, std::fabs(v));
        m_negatives += v < 0 ? 1 : 0;
    }

    // A cell's value is about to go. Only when it held the largest magnitude must the column be
    // looked over again (after the change): an edit of every row in turn then stays linear.
    void forgetFloat(size_t row)
    {
        if (isNull(qsizetype(row)))
            return;
        const double v = m_float[row];
        m_negatives -= v < 0 ? 1 : 0;
        m_largestGone |= std::fabs(v) >= m_largest && m_largest > 0;
    }

    void measureFloats()
    {
        m_largest = 0;
        m_negatives = 0;
        m_largestGone = false;
        for (size_t r = 0; r < m_float.size(); ++r) {
            if (!isNull(qsizetype(r)))
                extend(m_float[r]);
        }
    }

    Q_ALWAYS_INLINE void notNull()
    {
        ++m_size;
        if (!m_null.empty())
            m_null.push_back(0);
    }

    FieldType m_type;
    qsizetype m_size = 0;
    // A flag per cell once the column has had a null; empty (every cell set) until then, which
    // spares most columns of a search a byte and a store per cell.
    std::vector<quint8> m_null;
    std::vector<qint32> m_int;
    std::vector<qint64> m_int64;
    std::vector<double> m_float;
    double m_largest = 0; // see largestMagnitude
    qsizetype m_negatives = 0; // cells below zero
    bool m_largestGone = false; // a cell with the largest magnitude changed: measure again
    std::vector<quint8> m_bool;
    std::vector<quint32> m_textEnd; // where each cell's bytes end in the pool; see replaceText
    DataSetTextPool m_pool;
    std::vector<QDateTime> m_dateTime;
    std::vector<QByteArray> m_bytes;
};

inline DataSetColumn &DataSetBuilder::column(int column)
{
    return m_columns[column];
}
