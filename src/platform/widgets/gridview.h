#pragma once

#include "platform/datasetmodel.h"
#include "platform/widgets/gridcolumn.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <memory>

class GridModel;
class GridTableView;
class QAction;
class QListWidget;
class QMenu;
class QTableView;

// A data grid over a DataSetModel: the grid of every list window.
//
// The window declares its columns (GridColumn) and options once, then attaches the page's
// DataSetModel. The grid is read-only; the user filters by the header's filter buttons, sorts by
// clicking a header, searches by typing, shows and hides the offered columns from the header's
// context menu and, where allowed, groups by a column there. Ticks, double clicks and the focused
// row are the window's business: it reads them through currentDataRow and the signals. The keys
// that stand in for the mouse are listed at GridTableView.
// UI thread only.
class GridView : public QWidget {
    Q_OBJECT

public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    // Columns. No columns: one column per field of whatever data set is attached.
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn> &columns() const;
    int columnOf(QStringView field) const; // -1 when the grid has no such column

    // The data source. detach() leaves the grid empty and deaf to the source while a page loads
    // into it; attach() shows it again. begin/endUpdate nest and repaint once at the end.
    void setDataSetModel(DataSetModel *model);
    DataSetModel *dataSetModel() const { return m_dataSource; }
    void detach();
    void attach();
    bool isAttached() const;
    void beginUpdate();
    void endUpdate();

    // View options.
    void setRowHeight(int height);
    int rowHeight() const;
    void setHeaderHeight(int height);
    void setIndicatorWidth(int width); // 0: no row indicator
    void setWholeRowSelection(bool on);
    // The footer is shown while some visible column has a summary.
    void setFooterVisible(bool on);
    bool isFooterVisible() const;
    void setFilterButtons(bool on);
    void setColumnCustomisation(bool on);
    void setGroupingAllowed(bool on);
    // The box above the grid that shows the grouping and lets the user change it (a header dragged
    // onto it, or its menu); hidden unless set. Grouping must be allowed for it to change anything.
    void setGroupByBoxVisible(bool on);
    bool isGroupByBoxVisible() const;
    // One summary line after each group, shown also while it is collapsed (see GridModel).
    void setGroupFooters(bool on);
    void setSortingAllowed(bool on);
    // The header's background and text; the sort arrow and the filter buttons take the text's
    // colour, so that they show on a dark header.
    void setHeaderColours(const QColor &background, const QColor &text);

    // Columns by field name; a name the grid lacks is ignored.
    void setColumnVisible(QStringView field, bool visible);
    bool isColumnVisible(QStringView field) const;
    void setColumnCustomizable(QStringView field, bool offered);
    void setColumnWidth(QStringView field, int width);
    int columnWidth(QStringView field) const;
    // See GridColumn::contentWidth.
    void setColumnContentWidth(QStringView field, int width);
    // A column of amounts narrower than its widest amount (or its footer total) is widened to it,
    // so that no amount is ever cut; the grid then scrolls sideways. A grid that does not fit its
    // columns to their content does it by itself whenever its rows change, so that columns sized
    // before the rows arrived, or by hand, still show the amounts whole. The other columns keep
    // the widths they were given.
    void widenAmountColumns();
    // Columns fitted to what they show (see fitColumnsToContent), again after every load,
    // grouping, expansion of a group, change of the visible columns and resize, once the event
    // loop turns: what the list windows use.
    void setFitToContent(bool on);
    bool fitsToContent() const { return m_fitToContent; }
    // Every visible column as wide as its cells and its caption (a caption may take two lines
    // where the header is tall enough). Columns that keep their text whole (keepsWhole) are never
    // narrower than their widest text. A grid narrower than the columns takes the room in the
    // order of what users read least (see ColumnRole): the captions of flags down to their
    // pictures or digits; the captions of extras down to their cells; the other texts down to the
    // narrower of their cells and their caption; the captions of columns kept whole onto two
    // lines; the elastic column and the names down to a description's first words; then the
    // texts down to a few letters, the names last, and when nothing else is left to their "…".
    // Only then does it scroll sideways. A cut text or caption shows whole in its tooltip. A
    // wider grid gives what is left over to the elastic column.
    void fitColumnsToContent();
    // The column that takes the rest (the description) and gives way last, with the names;
    // unset, or hidden: the last visible text column that is not kept whole.
    void setElasticColumn(QStringView field);
    // Amounts, prices, whole numbers, dates, barcodes and codes: a user reads them whole or not
    // at all. Also a column with a content width. (A caption that is its raw field name is kept
    // whole, but for a flag's or an extra's: two such captions cut short would read the same.)
    bool keepsWhole(int column) const;
    // What the header needs to show a column's caption whole, its buttons included.
    int captionWidth(int column) const;
    // A row as tall as `lines` lines of the cells' font, and never lower than a status picture.
    int contentRowHeight(int lines = 1) const;

    // Filter, sort, grouping.
    void setFilter(QStringView field, const std::optional<QString> &text);
    void clearFilter();
    void sortBy(QStringView field, Qt::SortOrder order = Qt::AscendingOrder);
    void setGroupFields(const QStringList &fields);
    QStringList groupFields() const;
    void collapseAll();
    void expandAll();

    // The header's popups, shown without blocking (the header opens them on a click).
    QListWidget *showFilterList(int column);
    QMenu *showColumnMenu(int column, const QPoint &globalPos);

    // Rows: the data set row of the focused line (-1 on none or on a group row).
    int currentDataRow() const;
    void setCurrentDataRow(int dataRow);
    int rowCount() const; // lines shown, group rows included
    QVariant value(int dataRow, QStringView field) const;
    const DataSet &data() const;
    QString footerText(QStringView field) const;

    // The row menu: `menu` gets the items (object name, caption), each after a separator
    // unless it says otherwise, and opens on a right click (or the menu key) on the rows.
    // Returns the items' actions in order. The menu stays the caller's.
    struct RowMenuItem {
        const char16_t *name;
        const char16_t *caption;
        bool separated = true; // a separator between this item and the one before
    };
    QList<QAction *> setRowMenu(QMenu &menu, std::initializer_list<RowMenuItem> items);

    QTableView *view() const;
    GridModel *model() const;

Q_SIGNALS:
    // The focused line changed, also through new rows (after which it is -1): once per change.
    void currentDataRowChanged(int dataRow);
    void rowDoubleClicked(int dataRow, int column);
    // Enter on a line: the keyboard's double click; windows connect it where they connect
    // rowDoubleClicked.
    void rowActivated(int dataRow, int column);
    // Space on a check-box cell: the window changes the tick (the grid never does).
    void tickToggleRequested(int dataRow, int column);
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Header;
    class Footer;
    class Delegate;
    class GroupByBox;

    void applyColumnState();
    void describeFooter();
    void showFooterWhenUseful();
    void applyGroupSpans();
    void headerContextMenu(const QPoint &pos);
    // What a column's cells need to show whole (a long text: its first 400 pixels).
    int cellsWidth(int column) const;
    // The view's size hint of a column that is no plain text (see fitColumnsToContent()).
    int viewHint(int column) const;
    int wholeTextWidth(int column) const; // the widest text of a column kept whole
    // The longest text a column shows, every digit made a 0; kept for the rows of one generation.
    QString widestText(int column) const;
    // A column's role, Auto told from its kind and cells.
    ColumnRole fitRole(int column) const;
    int textWidth(int column) const; // what a text column's cells need, from a sample of rows
    int captionWidth(int column, bool narrowest) const; // narrowest: a field name on two lines
    int elasticColumn() const; // -1: none visible
    // Fits the columns (fitColumnsToContent, else widenAmountColumns) once the event loop turns,
    // however often it is asked for meanwhile.
    void queueFitting();
    void layOutNewRows();
    int amountWidth(int column) const; // what the column's amounts need, 0 for other columns
    // What a column needs to show its widest text and its footer whole; 0 without a text.
    int widthShowing(int column, const QString &widest) const;
    void groupBy(int column);
    void ungroup(int column); // -1: every grouping

    std::unique_ptr<GridModel> m_model;
    GridTableView *m_view = nullptr; // child
    Header *m_header = nullptr; // owned by the view
    Footer *m_footer = nullptr; // child
    Delegate *m_delegate = nullptr; // child
    GroupByBox *m_groupByBox = nullptr; // child
    QPointer<DataSetModel> m_dataSource;
    bool m_attached = false;
    int m_updateDepth = 0;
    bool m_columnCustomisation = true;
    bool m_groupingAllowed = false;
    bool m_fittingQueued = false;
    bool m_fitToContent = false;
    // The longest text of each column kept whole, for the rows of one data generation.
    mutable QHash<QString, QString> m_longestTexts; // by field (an unbound column by place)
    mutable int m_longestTextsGeneration = -1;
    bool m_footerWanted = false;
    QString m_elasticField;
    QList<int> m_groupedBy; // what the group-by box shows
    // The focused line across a filter, sort or collapse (not across new rows).
    int m_savedGeneration = -1;
    int m_savedDataRow = -1;
    int m_savedColumn = 0;
    bool m_restoringCurrent = false;
};
