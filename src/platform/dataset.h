#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

#include <optional>

// Column types of a data set; the wire and the sample server use the same set.
enum class FieldType : quint8 { Integer, Int64, Float, Boolean, Text, DateTime, Bytes };

QString fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(QStringView name);

struct Field {
    QString name; // may hold non-ASCII letters and blanks
    FieldType type = FieldType::Text;
    int size = 0; // declared width of text columns; informational only

    friend bool operator==(const Field &, const Field &) = default;
};

// Where a data set came from: a table reader or a data packet. Both hold the same rows.
enum class DataSetKind : quint8 { Table, DataPacket };

// An in-memory table of typed columns, the client's only form of server rows.
//
// A value type with implicit sharing: copies are cheap and share the rows until one side changes
// them. A cell holds a value of its column's type (int, qlonglong, double, bool, QString,
// QDateTime, QByteArray) or is null (an invalid QVariant). Lookups of rows, columns or names that
// do not exist answer null rather than failing, because server rows may lack a column a window
// names.
//
// Storage is column-wise: numbers and Booleans in plain arrays, texts as UTF-8 in one byte pool per
// column, a null flag per cell. A QVariant is made only when a cell is read, so a search of tens of
// thousands of rows costs a few large blocks instead of a heap object per cell, and freeing it is
// cheap wherever it happens.
class DataSet {
public:
    DataSet();
    explicit DataSet(QList<Field> fields, DataSetKind kind = DataSetKind::Table);
    DataSet(const DataSet &);
    DataSet(DataSet &&) noexcept;
    DataSet &operator=(const DataSet &);
    DataSet &operator=(DataSet &&) noexcept;
    ~DataSet();

    DataSetKind kind() const;
    void setKind(DataSetKind kind);

    const QList<Field> &fields() const;
    int columnCount() const;
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }

    // Column of the given name: an exact match first, then one that differs only in ASCII case
    // (the server's field names come in either case). -1 when there is none.
    int columnIndex(QStringView name) const;
    bool hasColumn(QStringView name) const { return columnIndex(name) >= 0; }

    QVariant value(int row, int column) const;
    QVariant value(int row, QStringView columnName) const;
    // A cell read as a number: 0 for a null, missing, non-numeric or non-finite cell, which
    // would otherwise become a price or a rate nobody typed.
    double number(int row, QStringView columnName) const;
    bool isNull(int row, int column) const;
    // A floating-point column's largest magnitude and whether any of its cells is negative, known
    // as soon as the cells are (a grid sizes its amount columns from these without reading a
    // cell). Zero and false for other columns and for no column.
    double largestMagnitude(int column) const;
    bool anyNegative(int column) const;
    // The row whose cell has the longest text form of its column: of a text column the text with
    // the most characters, of a whole-number column the number with the most digits (and its
    // sign), of a date column the first date (every date reads as long as any other). Found from
    // the stored cells without making a text of each, so a grid sizes a column to its widest
    // cell with one text made. -1 for a column of another type or without such a cell.
    int longestCell(int column) const;

    // Appends one row; `values` must have one entry per column, each null or convertible to its
    // column's type without loss (see setValue). Throws std::invalid_argument otherwise, leaving
    // the data set unchanged.
    void appendRow(const QVariantList &values);
    // Stores a value converted to the column's type: numbers between numeric types when the value
    // fits, QDate into date-time. Throws std::invalid_argument (and changes nothing) for a value of
    // another kind or a bad row or column.
    void setValue(int row, int column, const QVariant &value);
    // Appends whole rows given as cells in row-major order, each null or already of the type its
    // column stores (int, qlonglong, double, bool, QString, QDateTime, QByteArray); nothing is
    // converted. For decoders of large tables. Throws std::invalid_argument, changing nothing,
    // when the count is not a whole number of rows or a cell has another type.
    void appendRows(QList<QVariant> &&cells);
    void removeRow(int row);
    void clearRows();
    void reserveRows(int rows);

    // True when both share one row store (no copy was made between them).
    bool sharesRowsWith(const DataSet &other) const;

    friend bool operator==(const DataSet &, const DataSet &);

private:
    friend class DataSetBuilder;
    friend class DataSetColumn;
    class Data;
    QSharedDataPointer<Data> d;
};

class DataSetColumn;

// Fills a data set cell by cell in row-major order, each value already of its column's type and
// each text already checked as UTF-8, without a QVariant per cell: the path of the wire decoder.
// The caller appends exactly one value to every column for each row; result() checks that.
class DataSetBuilder {
public:
    DataSetBuilder(QList<Field> fields, DataSetKind kind);
    // Sizes the columns for `rows` rows; a hint, never a limit.
    void reserve(qsizetype rows, qsizetype textBytes);
    // Sizes each text column's pool for `totalRows` rows from what its first `rowsSoFar` hold,
    // all of them together within `maxBytes`.
    void reserveTexts(qsizetype rowsSoFar, qsizetype totalRows, qsizetype maxBytes);

    // The column to append the next row's cell to (platform/datasetcolumn.h has its appends).
    inline DataSetColumn &column(int column);

    // The data set; throws std::invalid_argument when the columns received unequal numbers of
    // cells.
    DataSet result();

private:
    DataSet m_set;
    DataSetColumn *m_columns; // the set's own columns, detached once at construction
};

// Converts a value to the representation a column of `type` stores. Null stays null. Throws
// std::invalid_argument when the value does not fit the type.
QVariant coerceToField(FieldType type, const QVariant &value);
