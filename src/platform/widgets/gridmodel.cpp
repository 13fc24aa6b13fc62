/*
 * Wraps a DataSetModel's data set as a flat table with described columns, header filters, one sort
 * column, nested grouping with collapsible group rows and optional footers, and per-column
 * summaries. Every filter, sort, grouping or source change runs rebuild inside a model reset.
 * rebuild collects the passing data rows into m_order, and sortAndGroup reorders them and builds
 * the group tree, whose flattened lines go into m_lines. In m_lines a value of 0 or more is a data
 * row, -1-group is a group header and kFooterLine-group is a footer. When nothing filters, sorts
 * or groups, m_identity makes view rows equal data rows with no list at all. Summaries are
 * recomputed after each rebuild and on cell changes, followed by summariesChanged.
 */
#include "platform/widgets/gridmodel.h"

#include "platform/datasetmodel.h"
#include "platform/numberformat.h"

#include <QBrush>
#include <QCollator>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Lets data() return a reference while no source is set.
const DataSet &emptyDataSet()
{
    static const DataSet empty;
    return empty;
}

bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Int64 || type == FieldType::Float;
}

// Only a value that converts to the integer 1 is ticked; 0, 2, -1 and an invalid value are all
// unticked.
bool isTicked(const QVariant &value)
{
    return value.isValid() && value.toInt() == 1;
}

// Builds -1, 0 or 1 from operator< alone, so it also orders bools: false before true.
template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QCollator &textCollator()
{
    // Turkish order (C < Ç < D, I < İ), case-insensitive, as the users read their lists.
    static QCollator collator = [] {
        QCollator c { QLocale(QLocale::Turkish, QLocale::Turkey) };
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// An empty list switches to automatic columns, one per field, rebuilt on each source reset.
// Filters, groups and the sort are keyed by column index, so they are dropped here, since the same
// index may now name another column.
void GridModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    m_autoColumns = columns.isEmpty();
    m_columns = std::move(columns);
    m_filters.clear();
    m_groupColumns.clear();
    m_sortColumn = -1;
    resolveFields();
    rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

// An exact match is searched for before a case-insensitive one, so an exactly matching column wins
// over an earlier column that matches only in a different case.
int GridModel::columnOf(QStringView field) const
{
    if (field.isEmpty())
        return -1; // unbound columns have no name to find them by
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field == field)
            return i;
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const DataSet &GridModel::data() const
{
    return m_source ? m_source->dataSet() : emptyDataSet();
}

// The old source's connections are cut first, so its resets can no longer reach this model;
// sourceReset then loads the new source's data, or the empty set.
void GridModel::setSource(DataSetModel *source)
{
    for (const auto &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_source = source;
    if (source) {
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::modelReset, this, &GridModel::sourceReset),
            connect(source, &QAbstractItemModel::dataChanged, this, &GridModel::sourceDataChanged),
            // A page that goes away before its grid leaves the grid empty, not dangling.
            connect(source, &QObject::destroyed, this, &GridModel::sourceReset),
        };
    }
    sourceReset();
}

// The increment of m_generation marks each reload. With automatic columns, only a change in the
// number of fields clears the filters, groups and sort; the same count keeps them by index across
// the reload.
void GridModel::sourceReset()
{
    beginResetModel();
    ++m_generation;
    if (m_autoColumns) {
        QList<GridColumn> columns;
        for (const Field &field : data().fields())
            columns.append(GridColumn(field.name));
        // A data set of other fields makes the old filters and groups meaningless.
        if (columns.size() != m_columns.size()) {
            m_filters.clear();
            m_groupColumns.clear();
            m_sortColumn = -1;
        }
        m_columns = std::move(columns);
    }
    resolveFields();
    rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

// Nothing is rebuilt: a changed value keeps its position even where it no longer matches a filter
// or the sort order. Only the summaries are recounted, over the current order, and the whole table
// is reported changed.
void GridModel::sourceDataChanged(const QModelIndex &, const QModelIndex &)
{
    // A changed cell (the basket's tick) keeps its place; the summaries follow it.
    m_summaries = summariesOver(0, passingCount());
    for (Group &group : m_groups)
        group.summaries = summariesOver(group.begin, group.end);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT summariesChanged();
}

// Fills one entry per column in both lists: the field index, which is -1 for an unbound column or
// a field the data set lacks, and whether its dates show times.
void GridModel::resolveFields()
{
    m_fieldIndex.clear();
    m_withTime.clear();
    for (const GridColumn &column : std::as_const(m_columns)) {
        const int field = column.field.isEmpty() ? -1 : data().columnIndex(column.field);
        m_fieldIndex.append(field);
        // A date column shows its times on every row as soon as one row has a time of day, so
        // that its values never mix two forms.
        bool withTime = false;
        if (field >= 0 && data().fields().at(field).type == FieldType::DateTime) {
            // Stops at the first row with a time of day. A column of midnight-only values shows
            // "dd.MM.yyyy"; a single 14:30 makes every row show "dd.MM.yyyy HH:mm:ss".
            for (int row = 0; row < data().rowCount() && !withTime; ++row) {
                const QDateTime value = data().value(row, field).toDateTime();
                withTime = value.isValid() && value.time() != QTime(0, 0);
            }
        }
        m_withTime.append(withTime);
    }
}

bool GridModel::showsTime(int column) const
{
    return m_withTime.value(column, false);
}

QString GridModel::dateText(int column, const QDateTime &value) const
{
    if (!value.isValid())
        return {};
    return value.toString(showsTime(column) ? u"dd.MM.yyyy HH:mm:ss"_s : u"dd.MM.yyyy"_s);
}

// Gives an invalid variant for a column out of range or without a field.
QVariant GridModel::value(int dataRow, int column) const
{
    if (column < 0 || column >= m_fieldIndex.size() || m_fieldIndex.at(column) < 0)
        return {};
    return data().value(dataRow, m_fieldIndex.at(column));
}

// Stands in for an empty cell text in filters and filter lists, so "no value" can be chosen as a
// filter like any other text.
QString GridModel::blanksText()
{
    return u"(Boşlar)"_s;
}

// The text a cell is filtered, grouped and shown by. A column's own format wins over the
// type-based text. Status shows its description, a tick shows one of two fixed words, and a
// picture column has no text, so it filters only as blank.
QString GridModel::filterText(int dataRow, int column) const
{
    if (column < 0 || column >= m_columns.size() || m_fieldIndex.at(column) < 0)
        return {};
    const GridColumn &col = m_columns.at(column);
    const QVariant v = data().value(dataRow, m_fieldIndex.at(column));
    switch (col.kind) {
    case ColumnKind::Text: {
        if (col.format)
            return col.format(v);
        const FieldType type = data().fields().at(m_fieldIndex.at(column)).type;
        if (type == FieldType::DateTime)
            return v.isValid() ? dateText(column, v.toDateTime()) : QString();
        return DataSetModel::displayText(type, v);
    }
    case ColumnKind::Status:
        return statusDescription(v);
    case ColumnKind::CheckBox:
        return isTicked(v) ? u"İşaretli"_s : u"İşaretsiz"_s;
    case ColumnKind::ImageCombo:
        if (!v.isValid())
            return {};
        for (const ImageComboItem &item : col.items) {
            // Comparing text forms lets the integer 1 match an item listed as "1".
            if (item.value.toString() == v.toString())
                return item.description;
        }
        return {};
    case ColumnKind::Picture:
        return {};
    }
    return {};
}

// Numbers, booleans and dates are exported as typed values, so a spreadsheet can keep calculating
// with them. Byte fields and pictures export nothing, a tick exports a bool, and status and
// image-combo cells export their descriptions.
QVariant GridModel::exportValue(int dataRow, int column) const
{
    const QVariant v = value(dataRow, column);
    if (!v.isValid())
        return {};
    const GridColumn &col = m_columns.at(column);
    switch (col.kind) {
    case ColumnKind::Text: {
        const FieldType type = data().fields().at(m_fieldIndex.at(column)).type;
        if (isNumeric(type) || type == FieldType::Boolean || type == FieldType::DateTime)
            return v;
        if (type == FieldType::Bytes)
            return {};
        return col.format ? col.format(v) : v.toString();
    }
    case ColumnKind::CheckBox:
        return isTicked(v);
    case ColumnKind::Status:
    case ColumnKind::ImageCombo: {
        const QString text = filterText(dataRow, column);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case ColumnKind::Picture:
        return {};
    }
    return {};
}

// Sets or, with nullopt, removes an equality filter on the column's filterText; an index out of
// range is ignored without a reset.
void GridModel::setFilter(int column, const std::optional<QString> &text)
{
    if (column < 0 || column >= m_columns.size())
        return;
    beginResetModel();
    if (text)
        m_filters.insert(column, *text);
    else
        m_filters.remove(column);
    rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

std::optional<QString> GridModel::filter(int column) const
{
    const auto it = m_filters.constFind(column);
    if (it == m_filters.cend())
        return std::nullopt;
    return *it;
}

void GridModel::clearFilter()
{
    if (m_filters.isEmpty())
        return;
    beginResetModel();
    m_filters.clear();
    rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

// A row passes only when every filter equals its cell's filterText exactly, with an empty text
// compared as blanksText. Leaving out skipColumn lets filterValues offer values that the column's
// own filter would otherwise hide.
bool GridModel::passes(int dataRow, int skipColumn) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        if (it.key() == skipColumn)
            continue;
        QString text = filterText(dataRow, it.key());
        if (text.isEmpty())
            text = blanksText();
        if (text != it.value())
            return false;
    }
    return true;
}

// The values of one column over some rows (by position in that list), taken once so that sorting
// compares plain numbers and collation keys instead of cells.
struct GridModel::SortKeys {
    enum class Kind { None, Whole, Real, Text } kind = Kind::None;
    std::vector<char> isNull;
    std::vector<qint64> whole;
    std::vector<double> real;
    std::vector<QCollatorSortKey> text;

    // The arguments are positions in the row list the keys were built from, not data rows.
    int compare(int a, int b) const
    {
        if (kind == Kind::None)
            return 0;
        // A null sorts before any value and two nulls compare equal: threeWay(false, true) gives
        // -1.
        if (isNull[a] || isNull[b])
            return threeWay(!isNull[a], !isNull[b]); // nulls first
        switch (kind) {
        case Kind::Whole:
            return threeWay(whole[a], whole[b]);
        case Kind::Real:
            return threeWay(real[a], real[b]);
        case Kind::Text:
            return text[a].compare(text[b]);
        case Kind::None:
            break;
        }
        return 0;
    }
};

// Gives the distinct texts of the rows that pass every other filter, ordered by the column's
// stored values rather than by their texts, so 9 comes before 10 and dates come in calendar order.
// Ties, such as two values that format alike, are settled by the text.
QStringList GridModel::filterValues(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    QHash<QString, int> firstRow; // text -> a data row that shows it
    const int rowCount = data().rowCount();
    for (int r = 0; r < rowCount; ++r) {
        if (!passes(r, column))
            continue;
        QString text = filterText(r, column);
        if (text.isEmpty())
            text = blanksText();
        // The first row showing each text stands for that text when the sort keys are built.
        if (!firstRow.contains(text))
            firstRow.insert(text, r);
    }
    QStringList texts;
    std::vector<int> rows;
    for (auto it = firstRow.cbegin(); it != firstRow.cend(); ++it) {
        texts.append(it.key());
        rows.push_back(it.value());
    }
    const SortKeys keys = sortKeys(column, rows);
    std::vector<int> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = keys.compare(a, b);
        return c != 0 ? c < 0 : texts.at(a) < texts.at(b);
    });
    QStringList values;
    for (int p : positions)
        values.append(texts.at(p));
    return values;
}

// An index out of range, such as -1, removes the sort.
void GridModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = column >= 0 && column < m_columns.size() ? column : -1;
    m_sortOrder = order;
    rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

// Drops indexes out of range and repeats, keeping the first occurrence, so [2, 5, 2] groups by 2
// and then 5.
void GridModel::setGroupColumns(const QList<int> &columns)
{
    beginResetModel();
    m_groupColumns.clear();
    for (int column : columns) {
        if (column >= 0 && column < m_columns.size() && !m_groupColumns.contains(column))
            m_groupColumns.append(column);
    }
    rebuild();
    endResetModel();
    Q_EMIT summariesChanged();
}

void GridModel::rebuild()
{
    // Without filter, sort or grouping, no list is built; rowOrder and rowCount then read data
    // rows directly.
    m_identity = m_filters.isEmpty() && m_sortColumn < 0 && m_groupColumns.isEmpty();
    m_order.clear();
    m_groups.clear();
    m_topGroups.clear();
    m_lines.clear();
    if (!m_identity) {
        const int rows = data().rowCount();
        m_order.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            // passes(r, -1) checks every filter, since no column has index -1.
            if (m_filters.isEmpty() || passes(r, -1))
                m_order.push_back(r);
        }
        if (m_sortColumn >= 0 || !m_groupColumns.isEmpty())
            sortAndGroup();
    }
    // Summaries cover every passing row in passing order, whether or not its group is collapsed.
    m_summaries = summariesOver(0, passingCount());
}

// Reads each value once into the typed vector for the field type; a column without a field, or a
// Bytes field, gets Kind::None, and then every pair compares equal.
GridModel::SortKeys GridModel::sortKeys(int column, const std::vector<int> &rows) const
{
    SortKeys keys;
    const int field = m_fieldIndex.at(column);
    if (field < 0)
        return keys;
    const FieldType type = data().fields().at(field).type;
    const size_t count = rows.size();
    keys.isNull.resize(count);
    switch (type) {
    case FieldType::Integer:
    case FieldType::Int64:
    case FieldType::Boolean:
    case FieldType::DateTime:
        keys.kind = SortKeys::Kind::Whole;
        keys.whole.resize(count);
        break;
    case FieldType::Float:
        keys.kind = SortKeys::Kind::Real;
        keys.real.resize(count);
        break;
    case FieldType::Text:
        keys.kind = SortKeys::Kind::Text;
        keys.text.reserve(count);
        break;
    case FieldType::Bytes:
        keys.kind = SortKeys::Kind::None;
        return keys;
    }
    for (size_t p = 0; p < count; ++p) {
        const QVariant v = data().value(rows[p], field);
        keys.isNull[p] = !v.isValid();
        switch (type) {
        case FieldType::Integer:
        case FieldType::Int64:
        case FieldType::Boolean:
            keys.whole[p] = v.toLongLong();
            break;
        case FieldType::DateTime:
            // Dates compare as milliseconds since the epoch.
            keys.whole[p] = v.toDateTime().toMSecsSinceEpoch();
            break;
        case FieldType::Float:
            keys.real[p] = v.toDouble();
            break;
        case FieldType::Text:
            // push_back matches position p, because every row appends exactly one key.
            keys.text.push_back(textCollator().sortKey(v.toString()));
            break;
        case FieldType::Bytes:
            break;
        }
    }
    return keys;
}

// Keys are indexed by positions in the unsorted m_order. The group columns compare first, always
// ascending, and the sort column comes last. stable_sort keeps data-set order among ties, so rows
// with equal keys stay in the order the data set holds them.
void GridModel::sortAndGroup()
{
    std::vector<SortKeys> keys;
    for (int column : std::as_const(m_groupColumns))
        keys.push_back(sortKeys(column, m_order));
    if (m_sortColumn >= 0)
        keys.push_back(sortKeys(m_sortColumn, m_order));
    const size_t groupKeys = m_groupColumns.size();
    std::vector<int> positions(m_order.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        for (size_t k = 0; k < groupKeys; ++k) {
            if (const int c = keys[k].compare(a, b))
                return c < 0; // groups ascending whatever the sort order
        }
        if (m_sortColumn < 0)
            return false;
        const int c = keys.back().compare(a, b);
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // After this, m_order is sorted, and positions[i] still gives the unsorted position of sorted
    // row i, which buildGroups needs to read the keys.
    std::vector<int> sorted(m_order.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = m_order[positions[i]];
    m_order = std::move(sorted);
    if (!m_groupColumns.isEmpty()) {
        buildGroups(0, 0, int(m_order.size()), m_topGroups, keys, positions);
        m_lines = lines(true);
    }
}

// Splits the sorted span [begin, end) into runs with equal keys at this level; each run becomes a
// group and is split again at the next level. With grouping on DURUM and then KARGO, each DURUM
// run holds KARGO subgroups, and only the deepest groups hold rows directly. m_groups is indexed
// by creation order, and siblings collects the indexes of one level.
void GridModel::buildGroups(int level, int begin, int end, std::vector<int> &siblings,
    const std::vector<SortKeys> &keys, const std::vector<int> &positions)
{
    for (int i = begin; i < end;) {
        int j = i + 1;
        while (j < end && keys[level].compare(positions[i], positions[j]) == 0)
            ++j;
        const int group = int(m_groups.size());
        m_groups.emplace_back(level, i, j);
        // Here m_identity is false, so the summaries read m_order between the group's bounds.
        m_groups[group].summaries = summariesOver(i, j);
        siblings.push_back(group);
        if (level + 1 < m_groupColumns.size()) {
            std::vector<int> children;
            buildGroups(level + 1, i, j, children, keys, positions);
            m_groups[group].children = std::move(children);
        }
        i = j;
    }
}

// A group header is stored as -1-group, so group 0 becomes -1 and group 2 becomes -3. A collapsed
// group still emits its header and, with footers on, its footer.
void GridModel::emitLines(int group, bool honourCollapse, std::vector<int> &out) const
{
    const Group &g = m_groups[group];
    out.push_back(-1 - group);
    if (!honourCollapse || g.expanded) {
        if (g.children.empty())
            out.insert(out.end(), m_order.begin() + g.begin, m_order.begin() + g.end);
        for (int child : g.children)
            emitLines(child, honourCollapse, out);
    }
    // Footers are lines of the view only; an export writes the summaries on its group rows.
    if (honourCollapse && m_groupFooters)
        out.push_back(kFooterLine - group);
}

std::vector<int> GridModel::lines(bool honourCollapse) const
{
    std::vector<int> out;
    for (int group : m_topGroups)
        emitLines(group, honourCollapse, out);
    return out;
}

// Ignores collapse and footers, so an export holds every passing row under its group rows; without
// filter, sort or grouping, it is every data row in order.
std::vector<int> GridModel::exportLines() const
{
    if (!m_groupColumns.isEmpty())
        return lines(false);
    if (!m_identity)
        return m_order;
    std::vector<int> all(data().rowCount());
    for (int r = 0; r < int(all.size()); ++r)
        all[r] = r;
    return all;
}

// position is an index in passing order: the data row itself in identity mode, otherwise an entry
// of m_order.
int GridModel::rowOrder(int position) const
{
    return m_identity ? position : m_order[position];
}

// Gives a width sample for a plain Float column and empty text for anything else. A largest
// magnitude formatted as "987.65" becomes "000.00", with a leading minus when any cell is
// negative.
QString GridModel::widestAmountText(int column) const
{
    if (column < 0 || column >= m_columns.size() || m_fieldIndex.at(column) < 0)
        return {};
    const GridColumn &col = m_columns.at(column);
    const int field = m_fieldIndex.at(column);
    if (col.kind != ColumnKind::Text || col.format || col.painter
        || data().fields().at(field).type != FieldType::Float)
        return {};
    // Kept by the data set as its cells arrive: no pass over the rows when they are installed.
    const double largest = data().largestMagnitude(field);
    const bool negative = data().anyNegative(field);
    // Every digit as wide as a 0, so the text is at least as wide as any amount of the column.
    QString text = formatAmount(negative ? -largest : largest);
    for (QChar &c : text) {
        if (c.isDigit())
            c = u'0';
    }
    return text;
}

int GridModel::passingCount() const
{
    return m_identity ? data().rowCount() : int(m_order.size());
}

// Positions [begin, end) are in passing order. Count counts rows, nulls included. Sum and Average
// take only cells that convert to a number, so a Sum over no such cells is 0, and an Average is
// left out and shown blank.
QHash<int, QVariant> GridModel::summariesOver(int begin, int end) const
{
    QHash<int, QVariant> result;
    for (int column = 0; column < m_columns.size(); ++column) {
        const SummaryKind kind = m_columns.at(column).summary;
        if (kind == SummaryKind::None)
            continue;
        if (kind == SummaryKind::Count) {
            result.insert(column, qlonglong(end - begin));
            continue;
        }
        const int field = m_fieldIndex.at(column);
        if (field < 0)
            continue; // a missing column sums to nothing, shown blank
        double sum = 0;
        qlonglong count = 0;
        for (int p = begin; p < end; ++p) {
            const QVariant v = data().value(rowOrder(p), field);
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (v.isValid() && ok) {
                sum += d;
                ++count;
            }
        }
        if (kind == SummaryKind::Sum)
            result.insert(column, sum);
        else if (count > 0)
            result.insert(column, sum / double(count));
    }
    return result;
}

QVariant GridModel::summary(int column) const
{
    return m_summaries.value(column);
}

namespace {

QString summaryToText(SummaryKind kind, const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (kind == SummaryKind::Count)
        return QString::number(value.toLongLong());
    return formatAmount(value.toDouble());
}

} // namespace

QString GridModel::summaryText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    return summaryToText(m_columns.at(column).summary, summary(column));
}

// The caption takes its text from the group's first row, since all of its rows share the group
// column's stored value; this gives "DURUM : Yolda".
QString GridModel::groupText(int group) const
{
    const Group &g = m_groups.at(group);
    const int column = m_groupColumns.at(g.level);
    return m_columns.at(column).headerText() + u" : "_s + filterText(m_order[g.begin], column);
}

int GridModel::groupLevel(int group) const
{
    return m_groups.at(group).level;
}

QVariant GridModel::groupSummary(int group, int column) const
{
    return m_groups.at(group).summaries.value(column);
}

bool GridModel::isGroupRow(int row) const
{
    // Header lines lie between kFooterLine and -1; data rows are 0 or more.
    return !m_groupColumns.isEmpty() && row >= 0 && row < int(m_lines.size()) && m_lines[row] < 0
        && m_lines[row] > kFooterLine;
}

bool GridModel::isGroupFooterRow(int row) const
{
    return !m_groupColumns.isEmpty() && row >= 0 && row < int(m_lines.size())
        && m_lines[row] <= kFooterLine;
}

// Footers change neither the order nor any sum, so only the lines are rebuilt.
void GridModel::setGroupFooters(bool on)
{
    if (m_groupFooters == on)
        return;
    beginResetModel();
    m_groupFooters = on;
    if (!m_groupColumns.isEmpty())
        m_lines = lines(true);
    endResetModel();
}

bool GridModel::isExpanded(int row) const
{
    // -1 - line recovers the group index: line -3 is group 2.
    return isGroupRow(row) && m_groups[-1 - m_lines[row]].expanded;
}

void GridModel::setExpanded(int row, bool expanded)
{
    // A non-group row, or a group already in the requested state, causes no reset.
    if (!isGroupRow(row) || isExpanded(row) == expanded)
        return;
    beginResetModel();
    m_groups[-1 - m_lines[row]].expanded = expanded;
    m_lines = lines(true);
    endResetModel();
}

void GridModel::setAllExpanded(bool expanded)
{
    if (m_groups.empty())
        return;
    beginResetModel();
    for (Group &group : m_groups)
        group.expanded = expanded;
    m_lines = lines(true);
    endResetModel();
}

int GridModel::dataRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    if (m_identity)
        return row;
    // Group header and footer lines are negative, so max gives -1 for them.
    return m_groupColumns.isEmpty() ? m_order[row] : std::max(-1, m_lines[row]);
}

// Searches the shown lines one by one; a row that is filtered out or inside a collapsed group
// gives -1.
int GridModel::rowOfDataRow(int dataRow) const
{
    if (dataRow < 0)
        return -1;
    if (m_identity)
        return dataRow < rowCount() ? dataRow : -1;
    const std::vector<int> &shown = m_groupColumns.isEmpty() ? m_order : m_lines;
    const auto it = std::find(shown.begin(), shown.end(), dataRow);
    return it == shown.end() ? -1 : int(it - shown.begin());
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_identity)
        return data().rowCount();
    return int(m_groupColumns.isEmpty() ? m_order.size() : m_lines.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int GridModel::firstVisibleColumn() const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).visible)
            return i;
    }
    // With no visible column, 0 carries the group caption.
    return 0;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid or out-of-range indexes and any index with a parent, since the table is
    // flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (isGroupRow(row))
        return groupDisplay(-1 - m_lines[row], false, index.column(), role);
    if (isGroupFooterRow(row))
        return groupDisplay(kFooterLine - m_lines[row], true, index.column(), role);
    return cellDisplay(dataRow(row), index.column(), role);
}

// Status and CheckBox cells have no display text, only their picture or their check state;
// EditRole gives the stored value unformatted.
QVariant GridModel::cellDisplay(int dataRow, int column, int role) const
{
    const GridColumn &col = m_columns.at(column);
    switch (role) {
    case Qt::DisplayRole:
        if (col.kind == ColumnKind::Text
            || (col.kind == ColumnKind::ImageCombo && col.showDescription))
            return filterText(dataRow, column);
        return {};
    case Qt::EditRole:
        return value(dataRow, column);
    case Qt::DecorationRole: {
        if (col.kind == ColumnKind::Status) {
            const QPixmap picture = statusPicture(value(dataRow, column));
            return picture.isNull() ? QVariant() : QVariant(picture);
        }
        if (col.kind == ColumnKind::ImageCombo) {
            const QVariant v = value(dataRow, column);
            for (const ImageComboItem &item : col.items) {
                if (v.isValid() && item.value.toString() == v.toString() && !item.picture.isNull())
                    return item.picture;
            }
        }
        return {};
    }
    case Qt::CheckStateRole:
        if (col.kind == ColumnKind::CheckBox)
            return isTicked(value(dataRow, column)) ? Qt::Checked : Qt::Unchecked;
        return {};
    // An explicit alignment wins. Otherwise numeric text is right-aligned, other text and image
    // combos with descriptions are left-aligned, and everything else is centred.
    case Qt::TextAlignmentRole: {
        if (col.alignment)
            return QVariant::fromValue(*col.alignment);
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        const int field = m_fieldIndex.at(column);
        if (col.kind == ColumnKind::Text && field >= 0 && isNumeric(data().fields().at(field).type))
            alignment = Qt::AlignRight | Qt::AlignVCenter;
        else if (col.kind != ColumnKind::Text
            && !(col.kind == ColumnKind::ImageCombo && col.showDescription))
            alignment = Qt::AlignCenter;
        return QVariant::fromValue(alignment);
    }
    // A data cell's level is -1, which tells it apart from group rows at level 0 and deeper.
    case DataRowRole:
        return dataRow;
    case GroupLevelRole:
        return -1;
    case ExportRole:
        return exportValue(dataRow, column);
    default:
        return {};
    }
}

QVariant GridModel::groupDisplay(int group, bool footer, int column, int role) const
{
    const Group &g = m_groups.at(group);
    // Only the header's first visible column carries the caption; its other columns, and every
    // column of a footer, carry summaries.
    const bool caption = !footer && column == firstVisibleColumn();
    switch (role) {
    case Qt::DisplayRole:
        if (caption) {
            // Indents by four spaces per level, so a level-2 caption starts with eight spaces and
            // the arrow for its state.
            return QString(
                QString(g.level * 4, u' ') + (g.expanded ? u"▾ "_s : u"▸ "_s) + groupText(group));
        }
        // With footers the summaries stand in the footer only.
        if (!footer && m_groupFooters)
            return {};
        return summaryToText(m_columns.at(column).summary, g.summaries.value(column));
    case Qt::FontRole: {
        if (footer)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::BackgroundRole:
        return QBrush(footer ? QColor(240, 242, 246) : QColor(226, 230, 236));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(caption ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                           : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case DataRowRole:
        return -1;
    case GroupLevelRole:
        return g.level;
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers show empty text, so no row numbers appear.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).headerText();
    return {};
}

// Without the editable and user-checkable flags, the view can change neither a value nor a tick.
Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
