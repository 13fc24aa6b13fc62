#pragma once

#include "platform/dataset.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridcolumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <vector>

// The rows of a grid: its own columns (addressed by field name) over the data set of a
// DataSetModel, with the header filters, the sort order, grouping and the summaries.
//
// Without a filter, a sort or a grouping, view row i is data row i and installing a data set does
// no work per row; otherwise the model keeps the order of the passing rows and, when grouped, the
// lines the view shows (group rows and data rows). The data set is read from the source model,
// never copied. A column whose field the data set lacks shows empty. UI thread only.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        DataRowRole = Qt::UserRole + 1, // the data set row of a view row; -1 on a group row
        GroupLevelRole, // 0-based level of a group row or group footer; -1 on a data row
        ExportRole, // the typed value an export writes (number, text, date, bool or null)
    };

    explicit GridModel(QObject *parent = nullptr);

    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int column) const { return m_columns.at(column); }
    GridColumn &columnRef(int column) { return m_columns[column]; }
    int columnOf(QStringView field) const; // -1 when the grid has no such column
    // No columns declared: the grid shows one column per field of each data set it gets.
    bool autoColumns() const { return m_autoColumns; }

    // The data source; nullptr detaches (the grid shows nothing and ignores the source's changes).
    void setSource(DataSetModel *source);
    DataSetModel *source() const { return m_source; }
    const DataSet &data() const;
    // Changes whenever the rows are replaced (a new data set, attach, detach), not when they are
    // only filtered, sorted, grouped or collapsed: the view keeps its current row across those.
    int dataGeneration() const { return m_generation; }

    // Filter by the text a column shows (see filterText); std::nullopt clears that column's filter.
    void setFilter(int column, const std::optional<QString> &text);
    std::optional<QString> filter(int column) const;
    void clearFilter();
    bool isFiltered() const { return !m_filters.isEmpty(); }
    // The data rows that pass the filter (all rows when there is none).
    int passingRowCount() const { return passingCount(); }
    // The distinct texts of a column over the rows that pass the other columns' filters, in the
    // column's sort order; an empty cell is listed as "(Boşlar)".
    QStringList filterValues(int column) const;
    static QString blanksText();

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Groups by these columns, outermost first; groups sorted ascending by their value.
    void setGroupColumns(const QList<int> &columns);
    const QList<int> &groupColumns() const { return m_groupColumns; }
    bool isGroupRow(int row) const;
    // Group footers: one line after each group with its summaries, shown also while the group is
    // collapsed; the group row then shows only its caption. Off unless set.
    void setGroupFooters(bool on);
    bool groupFooters() const { return m_groupFooters; }
    bool isGroupFooterRow(int row) const;
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);
    void setAllExpanded(bool expanded);

    int dataRow(int row) const; // -1 for a group row or a bad row
    int rowOfDataRow(int dataRow) const; // -1 when filtered out or collapsed

    // For a column that shows amounts (a floating-point field in the default amount form): the
    // text of its widest amount over all rows, so the column can be made wide enough never to cut
    // one. Empty for any other column.
    QString widestAmountText(int column) const;

    // A date column shows (and exports) the time of day on every row when any row has one, and on
    // none otherwise.
    bool showsTime(int column) const;
    QString dateText(int column, const QDateTime &value) const;

    // Footer summaries over the rows that pass the filter: the value and its text.
    QVariant summary(int column) const;
    QString summaryText(int column) const;

    // The lines of an export: every group expanded. Each entry is a data row (>= 0) or a group
    // (-1 - group number); groupText/groupLevel/groupSummaryText read the groups.
    std::vector<int> exportLines() const;
    QString groupText(int group) const;
    int groupLevel(int group) const;
    QVariant groupSummary(int group, int column) const;

    // The text a cell shows or filters by: status and image-combo cells give their description,
    // check boxes "İşaretli"/"İşaretsiz", pictures nothing.
    QString filterText(int dataRow, int column) const;
    // The value the export writes for a data cell.
    QVariant exportValue(int dataRow, int column) const;
    QVariant value(int dataRow, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // Summaries or rows changed: the footer and anything showing counts refresh.
    void summariesChanged();

private:
    struct Group {
        Group(int groupLevel, int first, int last)
            : level(groupLevel)
            , begin(first)
            , end(last)
        {
        }
        int level = 0;
        int begin = 0; // range in m_order
        int end = 0;
        bool expanded = true;
        std::vector<int> children; // sub-groups; empty at the innermost level
        QHash<int, QVariant> summaries; // by column
    };

    void sourceReset();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void resolveFields();
    void rebuild(); // filter, sort, group, lines, summaries; inside a model reset
    bool passes(int dataRow, int skipColumn) const;
    struct SortKeys;
    SortKeys sortKeys(int column, const std::vector<int> &rows) const;
    void sortAndGroup();
    void buildGroups(int level, int begin, int end, std::vector<int> &siblings,
        const std::vector<SortKeys> &keys, const std::vector<int> &positions);
    void emitLines(int group, bool honourCollapse, std::vector<int> &out) const;
    std::vector<int> lines(bool honourCollapse) const;
    QHash<int, QVariant> summariesOver(int begin, int end) const;
    int rowOrder(int position) const; // data row at a position of the filtered order
    int passingCount() const;
    QVariant cellDisplay(int dataRow, int column, int role) const;
    // A group's row (its caption), or with `footer` its footer line (its summaries).
    QVariant groupDisplay(int group, bool footer, int column, int role) const;
    int firstVisibleColumn() const;

    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex; // data set column of each grid column, -1 when missing
    QList<bool> m_withTime; // per grid column: a date column whose rows show their times
    bool m_autoColumns = true;
    QPointer<DataSetModel> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    QHash<int, QString> m_filters;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<int> m_groupColumns;

    bool m_identity = true; // no filter, sort or grouping: view row == data row
    std::vector<int> m_order; // passing data rows in order (when not identity)
    std::vector<Group> m_groups;
    std::vector<int> m_topGroups;
    // Shown lines when grouped: a data row (>= 0), a group (-1 - group) or, at kFooterLine - group
    // and below, a group's footer.
    std::vector<int> m_lines;
    static constexpr int kFooterLine = -(1 << 30);
    bool m_groupFooters = false;
    QHash<int, QVariant> m_summaries;
    int m_generation = 0;
};
