/*
 * Implements a column-stored table: each field has its own DataSetColumn, held with the field
 * list, kind and row count in one shared Data. A single cell or row passes through coerceToField,
 * which converts it to the field's stored type or throws std::invalid_argument. appendRows instead
 * requires the exact stored types. DataSetBuilder fills a set's columns directly, and result()
 * checks that they all have the same length before handing the set over.
 */
#include "platform/dataset.h"

#include "platform/datasetcolumn.h"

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

// fieldTypeName and fieldTypeFromName both scan this table, so a type that is not listed has an
// empty name.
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
            // An unsigned value above qint64's maximum gives no value instead of wrapping to a
            // negative number.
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
    // Text, bools and other types never convert, even when they look numeric: a QString "5" gives
    // no value.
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
    // Invalid and null variants become an invalid QVariant before any type check, so every column
    // accepts an empty cell.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Integer: {
        const auto n = toInt64(value);
        // For example, 3000000000 fits int64 but exceeds 2147483647 and throws here.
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
        // Doubles pass through, while floats and every integral type widen to double.
        if (value.typeId() == QMetaType::Double)
            return value;
        if (value.typeId() == QMetaType::Float || isIntegral(value))
            return QVariant(value.toDouble());
        // fail never returns, so this case cannot fall into the Boolean case.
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
        // A date becomes the start of that day in local time.
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        fail("value does not fit a date-time column");
    case FieldType::Bytes:
        if (value.typeId() != QMetaType::QByteArray)
            fail("value does not fit a bytes column");
        return value;
    }
    // This is reached only for a FieldType value outside the listed cases.
    fail("unknown column type");
}

namespace {

// This table is read as kStoredType[int(type)], so its entries follow the FieldType values in this
// order, each being the QMetaType that coerceToField produces for that type.
constexpr int kStoredType[] = { QMetaType::Int, QMetaType::LongLong, QMetaType::Double,
    QMetaType::Bool, QMetaType::QString, QMetaType::QDateTime, QMetaType::QByteArray };

} // namespace

class DataSet::Data : public QSharedData {
public:
    QList<Field> fields;
    DataSetKind kind = DataSetKind::Table;
    qsizetype rows = 0;
    // Shared on its own, so that a change of the kind alone copies no cells.
    QList<DataSetColumn> columns;

    // Creates one empty column per field, of that field's type; rows is not reset here, and in
    // this file it runs only on a fresh Data.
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
    // The value is compared first, so setting the same kind makes no write access through d.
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
    // An exact match anywhere wins over an earlier case-insensitive one: with fields "kod" and
    // "KOD", asking for "KOD" gives 1.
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
            // Only a to z are raised by 32; every other code unit, including Turkish letters, must
            // match exactly.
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
    // A return of -1 makes value() give an invalid QVariant and number() give 0.0.
    return -1;
}

QVariant DataSet::value(int row, int column) const
{
    // An out-of-range cell reads as an invalid QVariant, while setValue throws for the same cell.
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
    // Unconvertible, missing, infinite and NaN values all read as 0.0.
    return ok && std::isfinite(result) ? result : 0.0;
}

bool DataSet::isNull(int row, int column) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount())
        return true;
    return d->columns.at(column).isNull(row);
}

double DataSet::largestMagnitude(int column) const
{
    // For an out-of-range column, the three column queries give 0.0, false and -1.
    return column < 0 || column >= columnCount() ? 0.0 : d->columns.at(column).largestMagnitude();
}

bool DataSet::anyNegative(int column) const
{
    return column >= 0 && column < columnCount() && d->columns.at(column).anyNegative();
}

int DataSet::longestCell(int column) const
{
    return column < 0 || column >= columnCount() ? -1 : int(d->columns.at(column).longestCell());
}

void DataSet::appendRow(const QVariantList &values)
{
    const int columns = columnCount();
    // A set with no columns accepts only an empty row, which adds no row.
    if (values.size() != columns)
        fail("row has another number of values than the data set has columns");
    if (columns == 0)
        return;
    // Every value is converted before any column is touched, so a throw from coerceToField leaves
    // all columns at the same length.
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
    // The cell count must make whole rows: with 3 columns, 7 cells throw, and with no columns only
    // an empty list passes.
    if (columns == 0 ? !cells.isEmpty() : cells.size() % columns != 0)
        fail("cells do not make whole rows");
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QVariant &cell = cells.at(i);
        // Nothing is converted here: an invalid cell counts as null, and every other cell must
        // already hold the exact stored type, so an int in a float column throws. All cells are
        // checked before any is appended.
        if (cell.isValid() && cell.typeId() != kStoredType[int(d->fields[i % columns].type)])
            fail("a cell does not hold its column's type");
    }
    if (cells.isEmpty())
        return;
    // The cells are read row by row: with 3 columns, cells 0 to 2 form the first row and cell 3
    // starts the second.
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
    // A zero or negative count reserves nothing, and no text space is reserved here.
    if (rows <= 0)
        return;
    for (DataSetColumn &column : d->columns)
        column.reserve(rows, 0);
}

bool DataSet::sharesRowsWith(const DataSet &other) const
{
    // Also true when separate Data share one column storage; an empty column list never counts as
    // shared.
    return d.constData() == other.d.constData()
        || (!d->columns.isEmpty() && d->columns.constData() == other.d->columns.constData());
}

bool operator==(const DataSet &a, const DataSet &b)
{
    // Equal field lists mean equal column counts, so indexing b's columns with a's indices stays
    // in range.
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
    // The columns' texts come out of the same bytes: all of them together get no more than those.
    double wanted = 0;
    for (const DataSetColumn &column : std::as_const(m_set.d->columns))
        wanted += column.textsWanted(rowsSoFar, totalRows);
    // A negative maxBytes counts as 0, which makes every reservation 0.
    const double most = double(std::max<qsizetype>(maxBytes, 0));
    const double share = wanted > most ? most / wanted : 1.0;
    for (DataSetColumn &column : m_set.d->columns)
        column.reserveTexts(size_t(column.textsWanted(rowsSoFar, totalRows) * share));
}

DataSet DataSetBuilder::result()
{
    auto &columns = m_set.d->columns;
    // The first column's length sets the row count, and a set with no columns has 0 rows.
    const qsizetype rows = columns.isEmpty() ? 0 : columns.constFirst().size();
    for (DataSetColumn &column : columns) {
        // A builder whose columns were filled unevenly throws here instead of handing over a
        // ragged set.
        if (column.size() != rows)
            fail("columns of unequal length");
        column.trim();
    }
    m_set.d->rows = rows;
    return std::move(m_set);
}
