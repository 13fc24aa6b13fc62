#include "platform/dataset.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TypeName {
    FieldType type;
    QStringView name;
};

constexpr TypeName kTypeNames[] = {
    { FieldType::Integer, u"integer" },
    { FieldType::Int64, u"int64" },
    { FieldType::Float, u"float" },
    { FieldType::Boolean, u"boolean" },
    { FieldType::Text, u"text" },
    { FieldType::DateTime, u"datetime" },
    { FieldType::Bytes, u"bytes" },
};

[[noreturn]] void fail(const char *what)
{
    throw std::invalid_argument(what);
}

bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> toInt64(const QVariant &v)
{
    if (isIntegral(v)) {
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
            const auto u = v.toULongLong();
            if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(u);
        }
        return v.toLongLong();
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Exactly representable whole numbers only; 2^63 itself is out of range.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0
            || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    return std::nullopt;
}

} // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto &t : kTypeNames) {
        if (t.type == type)
            return t.name.toString();
    }
    return {};
}

std::optional<FieldType> fieldTypeFromName(QStringView name)
{
    for (const auto &t : kTypeNames) {
        if (t.name == name)
            return t.type;
    }
    return std::nullopt;
}

QVariant coerceToField(FieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Integer: {
        const auto n = toInt64(value);
        if (!n || *n < std::numeric_limits<qint32>::min()
            || *n > std::numeric_limits<qint32>::max())
            fail("value does not fit an integer column");
        return QVariant(static_cast<int>(*n));
    }
    case FieldType::Int64: {
        const auto n = toInt64(value);
        if (!n)
            fail("value does not fit an int64 column");
        return QVariant(static_cast<qlonglong>(*n));
    }
    case FieldType::Float:
        if (value.typeId() == QMetaType::Double)
            return value;
        if (value.typeId() == QMetaType::Float || isIntegral(value))
            return QVariant(value.toDouble());
        fail("value does not fit a float column");
    case FieldType::Boolean:
        if (value.typeId() != QMetaType::Bool)
            fail("value does not fit a boolean column");
        return value;
    case FieldType::Text:
        if (value.typeId() != QMetaType::QString)
            fail("value does not fit a text column");
        return value;
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        fail("value does not fit a date-time column");
    case FieldType::Bytes:
        if (value.typeId() != QMetaType::QByteArray)
            fail("value does not fit a bytes column");
        return value;
    }
    fail("unknown column type");
}

namespace {

constexpr int kStoredType[] = { QMetaType::Int, QMetaType::LongLong, QMetaType::Double,
    QMetaType::Bool, QMetaType::QString, QMetaType::QDateTime, QMetaType::QByteArray };

} // namespace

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

class DataSet::Data : public QSharedData {
public:
    QList<Field> fields;
    DataSetKind kind = DataSetKind::Table;
    qsizetype rows = 0;
    // Shared on its own, so that a change of the kind alone copies no cells.
    QList<DataSetColumn> columns;

    void setFields(QList<Field> f)
    {
        fields = std::move(f);
        columns.clear();
        columns.reserve(fields.size());
        for (const Field &field : std::as_const(fields))
            columns.append(DataSetColumn(field.type));
    }
};

DataSet::DataSet()
    : d(new Data)
{
}

DataSet::DataSet(QList<Field> fields, DataSetKind kind)
    : d(new Data)
{
    d->setFields(std::move(fields));
    d->kind = kind;
}

DataSet::DataSet(const DataSet &) = default;
DataSet::DataSet(DataSet &&) noexcept = default;
DataSet &DataSet::operator=(const DataSet &) = default;
DataSet &DataSet::operator=(DataSet &&) noexcept = default;
DataSet::~DataSet() = default;

DataSetKind DataSet::kind() const
{
    return d->kind;
}

void DataSet::setKind(DataSetKind kind)
{
    if (d->kind != kind)
        d->kind = kind;
}

const QList<Field> &DataSet::fields() const
{
    return d->fields;
}

int DataSet::columnCount() const
{
    return static_cast<int>(d->fields.size());
}

int DataSet::rowCount() const
{
    return static_cast<int>(d->rows);
}

int DataSet::columnIndex(QStringView name) const
{
    const auto &fields = d->fields;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return static_cast<int>(i);
    }
    // ASCII-only case folding: Unicode folding would equate Turkish dotted and dotless letters.
    auto asciiEqual = [](QStringView a, QStringView b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            char16_t x = a[i].unicode(), y = b[i].unicode();
            if (x >= u'a' && x <= u'z')
                x = static_cast<char16_t>(x - 32);
            if (y >= u'a' && y <= u'z')
                y = static_cast<char16_t>(y - 32);
            if (x != y)
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (asciiEqual(fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount())
        return {};
    return d->columns.at(column).value(row);
}

QVariant DataSet::value(int row, QStringView columnName) const
{
    return value(row, columnIndex(columnName));
}

double DataSet::number(int row, QStringView columnName) const
{
    bool ok = false;
    const double result = value(row, columnName).toDouble(&ok);
    return ok && std::isfinite(result) ? result : 0.0;
}

bool DataSet::isNull(int row, int column) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount())
        return true;
    return d->columns.at(column).isNull(row);
}

void DataSet::appendRow(const QVariantList &values)
{
    const int columns = columnCount();
    if (values.size() != columns)
        fail("row has another number of values than the data set has columns");
    if (columns == 0)
        return;
    QVariantList converted;
    converted.reserve(columns);
    for (int c = 0; c < columns; ++c)
        converted.append(coerceToField(d->fields[c].type, values[c]));
    for (int c = 0; c < columns; ++c)
        d->columns[c].append(converted[c]);
    ++d->rows;
}

void DataSet::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount())
        fail("no such cell");
    const QVariant converted = coerceToField(d->fields[column].type, value);
    d->columns[column].set(row, converted);
}

void DataSet::appendRows(QList<QVariant> &&cells)
{
    const int columns = columnCount();
    if (columns == 0 ? !cells.isEmpty() : cells.size() % columns != 0)
        fail("cells do not make whole rows");
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QVariant &cell = cells.at(i);
        if (cell.isValid() && cell.typeId() != kStoredType[int(d->fields[i % columns].type)])
            fail("a cell does not hold its column's type");
    }
    if (cells.isEmpty())
        return;
    for (qsizetype i = 0; i < cells.size(); ++i)
        d->columns[i % columns].append(cells.at(i));
    d->rows += cells.size() / columns;
}

void DataSet::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        fail("no such row");
    for (DataSetColumn &column : d->columns)
        column.remove(row);
    --d->rows;
}

void DataSet::clearRows()
{
    for (DataSetColumn &column : d->columns)
        column.clear();
    d->rows = 0;
}

void DataSet::reserveRows(int rows)
{
    if (rows <= 0)
        return;
    for (DataSetColumn &column : d->columns)
        column.reserve(rows, 0);
}

bool DataSet::sharesRowsWith(const DataSet &other) const
{
    return d.constData() == other.d.constData()
        || (!d->columns.isEmpty() && d->columns.constData() == other.d->columns.constData());
}

bool operator==(const DataSet &a, const DataSet &b)
{
    if (a.d->kind != b.d->kind || a.d->fields != b.d->fields || a.d->rows != b.d->rows)
        return false;
    for (qsizetype c = 0; c < a.d->columns.size(); ++c) {
        const DataSetColumn &x = a.d->columns.at(c);
        const DataSetColumn &y = b.d->columns.at(c);
        for (qsizetype r = 0; r < a.d->rows; ++r) {
            if (!x.sameCell(r, y, r))
                return false;
        }
    }
    return true;
}

DataSetBuilder::DataSetBuilder(QList<Field> fields, DataSetKind kind)
    : m_set(std::move(fields), kind)
    , m_columns(m_set.d->columns.data())
{
}

void DataSetBuilder::reserve(qsizetype rows, qsizetype textBytes)
{
    for (DataSetColumn &column : m_set.d->columns)
        column.reserve(rows, textBytes);
}

void DataSetBuilder::reserveTexts(qsizetype rowsSoFar, qsizetype totalRows, qsizetype maxBytes)
{
    for (DataSetColumn &column : m_set.d->columns)
        column.reserveTexts(rowsSoFar, totalRows, maxBytes);
}

void DataSetBuilder::appendNull(int column)
{
    m_columns[column].appendNull();
}

void DataSetBuilder::appendInteger(int column, qint32 value)
{
    m_columns[column].appendInteger(value);
}

void DataSetBuilder::appendInt64(int column, qint64 value)
{
    m_columns[column].appendInt64(value);
}

void DataSetBuilder::appendFloat(int column, double value)
{
    m_columns[column].appendFloat(value);
}

void DataSetBuilder::appendBoolean(int column, bool value)
{
    m_columns[column].appendBoolean(value);
}

void DataSetBuilder::appendText(int column, QByteArrayView utf8)
{
    m_columns[column].appendText(utf8);
}

void DataSetBuilder::appendDateTime(int column, const QDateTime &value)
{
    m_columns[column].appendDateTime(value);
}

void DataSetBuilder::appendBytes(int column, const QByteArray &value)
{
    m_columns[column].appendBytes(value);
}

DataSet DataSetBuilder::result()
{
    auto &columns = m_set.d->columns;
    const qsizetype rows = columns.isEmpty() ? 0 : columns.constFirst().size();
    for (DataSetColumn &column : columns) {
        if (column.size() != rows)
            fail("columns of unequal length");
        column.trim();
    }
    m_set.d->rows = rows;
    return std::move(m_set);
}
