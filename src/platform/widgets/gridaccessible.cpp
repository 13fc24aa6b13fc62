/*
 * Gives GridTableView an accessibility tree: a table whose children are one header row and then
 * the model's rows, each across the header's shown columns in on-screen order. A child's index is
 * (view row + 1) × shown columns + position, so indexes 0 to n-1 are header cells. Cell interfaces
 * are made on demand, registered with QAccessible and cached by (view row, logical column) until
 * the model changes or the table interface goes away. installGridAccessibility registers the
 * factory once, and gridAccessibleChildIndex gives the same index for a model index.
 */
#include "platform/widgets/gridaccessible.h"

#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridtableview.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/popupaccessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

// The logical columns the header shows, in the order it shows them.
QList<int> shownColumns(const GridTableView &view)
{
    // Walks the visual positions, not the logical ones, so a moved column is listed where it shows
    // and a hidden one is skipped: logical 0, 1, 2 with 2 dragged to the front and 1 hidden give
    // {2, 0}.
    const QHeaderView *header = view.horizontalHeader();
    QList<int> result;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            result.append(logical);
    }
    return result;
}

// One cell of the table, or (row -1) one header cell. It holds the view row and the logical
// column and reads everything else live, so it never shows stale text.
class GridCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
public:
    // m_view is used for the calls, while m_alive turns null once the view is destroyed; the
    // methods that touch the view check it first, directly or through isValid() or parent().
    GridCellAccessible(GridTableView *view, int row, int column)
        : m_view(view)
        , m_alive(view)
        , m_row(row)
        , m_column(column)
    {
    }

    bool isValid() const override
    {
        // A cell turns invalid once its row or column is gone from the model or its column is
        // hidden; a header cell (row -1) always passes the row bound.
        return m_alive && m_column < model()->columnCount() && m_row < model()->rowCount()
            && !m_view->horizontalHeader()->isSectionHidden(m_column);
    }
    // A cell has no QObject of its own; it is identified only through its parent table.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_alive ? m_view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_alive ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (m_row < 0)
            return headerText(t);
        if (t != QAccessible::Name)
            return {};
        const GridModel *m = model();
        const int dataRow = m->dataRow(m_row);
        // A negative data row marks a group row, whose text comes from the view's display data and
        // not from the data columns.
        if (dataRow < 0) {
            // A group row: its caption without the open/closed arrow, or a group sum.
            QString text = m->index(m_row, m_column).data().toString().trimmed();
            // "▾ Ankara" reads as "Ankara".
            if (text.startsWith(u'▾') || text.startsWith(u'▸'))
                text = text.mid(1).trimmed();
            return text;
        }
        const GridColumn &column = m->column(m_column);
        // A tick column is read from its check state as a word, not from its display text.
        if (column.kind == ColumnKind::CheckBox)
            return m->index(m_row, m_column).data(Qt::CheckStateRole).toInt() == Qt::Checked
                ? u"seçili"_s
                : u"seçili değil"_s;
        // A column's own accessibleText callback wins; without one the cell reads as the model's
        // filterText for it.
        if (column.accessibleText)
            return column.accessibleText(m->data(), dataRow);
        return m->filterText(dataRow, m_column);
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (m_row < 0) {
            const QHeaderView *header = m_view->horizontalHeader();
            // The section's place in the header viewport is mapped to global screen coordinates,
            // as QAccessible expects of rect().
            const QRect section(header->sectionViewportPosition(m_column), 0,
                header->sectionSize(m_column), header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        const QRect cell = m_view->visualRect(model()->index(m_row, m_column));
        return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::Role role() const override
    {
        return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const QRect shown = m_view->viewport()->rect();
        if (m_row < 0) {
            const QHeaderView *header = m_view->horizontalHeader();
            const int x = header->sectionViewportPosition(m_column);
            // A header cell is invisible when its section lies wholly left or right of the
            // viewport: with a width of 500, a section at x = -80 and 80 wide ends at 0 and is
            // invisible, and so is one starting at 500.
            st.invisible = x + header->sectionSize(m_column) <= 0 || x >= shown.width();
            return st;
        }
        const QModelIndex index = model()->index(m_row, m_column);
        st.invisible = !m_view->visualRect(index).intersects(shown);
        st.selectable = true;
        st.focusable = true;
        st.selected = m_view->selectionModel()->isSelected(index);
        st.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        // Group rows report expandable and expanded or collapsed; only data rows in a tick column
        // report checkable and checked.
        if (model()->isGroupRow(m_row)) {
            st.expandable = true;
            st.expanded = model()->isExpanded(m_row);
            st.collapsed = !st.expanded;
        } else if (model()->column(m_column).kind == ColumnKind::CheckBox) {
            st.checkable = true;
            st.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Header cells offer actions only, not the table cell interface, since they have no place
        // among the rows.
        if (t == QAccessible::TableCellInterface && m_row >= 0)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // The cell's place among the shown columns and rows.
    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel()->isSelected(model()->index(m_row, m_column));
    }
    // The header above this cell is the table's child at this cell's column position, because
    // children 0 to columnCount-1 are the header row.
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        const QAccessibleInterface *table = parent();
        QAccessibleInterface *header = table ? table->child(columnIndex()) : nullptr;
        return header ? QList<QAccessibleInterface *> { header } : QList<QAccessibleInterface *> {};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override
    {
        // -1 once the view is gone or the column is hidden.
        return m_alive ? int(shownColumns(*m_view).indexOf(m_column)) : -1;
    }
    // The view row, counted without the header row.
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // Pressing a cell does what Enter does; a tick toggles; a header cell sorts.
    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        if (m_row < 0)
            return { pressAction() };
        // A tick action is offered only on data rows of a tick column; group rows get press and
        // menu.
        if (model()->dataRow(m_row) >= 0 && model()->column(m_column).kind == ColumnKind::CheckBox)
            return { toggleAction(), pressAction(), showMenuAction() };
        return { pressAction(), showMenuAction() };
    }
    QString localizedActionDescription(const QString &name) const override
    {
        // Only pressing a header cell gets its own description, because that is what sorts.
        if (m_row < 0 && name == pressAction())
            return u"Sırala"_s;
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (m_row < 0) {
            if (name == pressAction())
                m_view->sortByColumn(m_column);
            return;
        }
        // The current index moves to the cell first, so that the grid's signals and the row menu
        // refer to it; on a group row, press and toggle do nothing beyond this move.
        m_view->setCurrentIndex(model()->index(m_row, m_column));
        const int dataRow = model()->dataRow(m_row);
        if (name == toggleAction() && dataRow >= 0)
            Q_EMIT m_view->grid()->tickToggleRequested(dataRow, m_column);
        else if (name == pressAction() && dataRow >= 0)
            Q_EMIT m_view->grid()->rowActivated(dataRow, m_column);
        else if (name == showMenuAction())
            m_view->requestRowMenu();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    GridModel *model() const { return m_view->grid()->model(); }

    QString headerText(QAccessible::Text t) const
    {
        const QHeaderView *header = m_view->horizontalHeader();
        if (t == QAccessible::Name)
            return model()->column(m_column).headerText();
        if (t != QAccessible::Description)
            return {};
        QString text;
        // With an ascending sort on this column and a filter "abc", the description reads "Artan
        // sıralı. Süzülmüş: abc. Alt+Yukarı sıralar, Alt+Aşağı süzer."
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == m_column)
            text = header->sortIndicatorOrder() == Qt::AscendingOrder ? u"Artan sıralı. "_s
                                                                      : u"Azalan sıralı. "_s;
        if (model()->filter(m_column))
            text += u"Süzülmüş: "_s + *model()->filter(m_column) + u". "_s;
        return text + u"Alt+Yukarı sıralar, Alt+Aşağı süzer."_s;
    }

    GridTableView *m_view;
    QPointer<GridTableView> m_alive; // the view may go before assistive technology lets go
    int m_row;
    int m_column;
};

class GridTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTableAccessible(GridTableView *view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }

    // The cell interfaces this table registered are deleted with it, so none stays behind in
    // QAccessible's registry.
    ~GridTableAccessible() override { forgetCells(); }

    GridTableView *view() const { return static_cast<GridTableView *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // The table is named after its grid: the windows name the GridView.
        QString text = QAccessibleWidget::text(t);
        // The view's own name or description wins; only when it is empty does the table take the
        // GridView's.
        if (text.isEmpty() && (t == QAccessible::Name || t == QAccessible::Description)) {
            const GridView *grid = view()->grid();
            text = t == QAccessible::Name ? grid->accessibleName() : grid->accessibleDescription();
        }
        return text;
    }

    // One row more for the header: 10 rows and 4 shown columns give 44 children, 0 to 3 the
    // headers and 4 to 7 view row 0.
    int childCount() const override { return (rowCount() + 1) * columnCount(); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<int> columns = shownColumns(*view());
        if (columns.isEmpty() || index < 0 || index >= childCount())
            return nullptr;
        // With 4 shown columns, index 9 gives row 9 / 4 - 1 = 1 and the column at position 9 % 4 =
        // 1.
        return cell(int(index / columns.size()) - 1, columns.at(index % columns.size()));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches the cache in a line; a cell not made by this table, or whose column is now
        // hidden, gives -1.
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) {
                const int position = int(shownColumns(*view()).indexOf(it.key().second));
                return position < 0 ? -1 : (it.key().first + 1) * columnCount() + position;
            }
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        GridTableView *v = view();
        const QHeaderView *header = v->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
        // The header lies outside the table's viewport, so a point over it is tried first and maps
        // to a header cell.
        if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            return column < 0 ? nullptr : cell(-1, column);
        }
        const QModelIndex index = v->indexAt(v->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QList<int> columns = shownColumns(*view());
        // `column` is a position among the shown columns and is turned into the logical column
        // that keys the cache.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columns.size())
            return nullptr;
        return cell(row, columns.at(column));
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> result;
        const QHeaderView *header = view()->horizontalHeader();
        // Selected indexes in hidden columns are left out, so that only cells the table can reach
        // are reported.
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
            if (!header->isSectionHidden(index.column()))
                result.append(cell(index.row(), index.column()));
        }
        return result;
    }
    QString columnDescription(int column) const override
    {
        const QList<int> columns = shownColumns(*view());
        return column >= 0 && column < columns.size()
            ? view()->grid()->model()->column(columns.at(column)).headerText()
            : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return int(shownColumns(*view()).size()); }
    int rowCount() const override { return view()->grid()->model()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        // Each row appears once, in the order its first selected index comes.
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
            if (!rows.contains(index.row()))
                rows.append(index.row());
        }
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // Moves the current index to the row, keeping the current column or else column 0, and lets
    // the view's selection behaviour decide what is selected; a row out of range gives an invalid
    // index and false.
    bool selectRow(int row) override
    {
        const QModelIndex current = view()->currentIndex();
        const QModelIndex target
            = view()->model()->index(row, current.isValid() ? current.column() : 0);
        if (!target.isValid())
            return false;
        view()->setCurrentIndex(target);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // A model change drops every cached cell; new ones are made on demand, and clients holding an
    // old id find it deleted.
    void modelChange(QAccessibleTableModelChangeEvent *) override { forgetCells(); }

private:
    QAccessibleInterface *cell(int row, int column) const
    {
        // The key uses the logical column, so a cell keeps its identity when columns are moved.
        const auto key = std::make_pair(row, column);
        if (const auto it = m_cells.constFind(key); it != m_cells.cend())
            return QAccessible::accessibleInterface(it.value());
        // registerAccessibleInterface hands the interface to QAccessible; its id is kept so that
        // forgetCells() can delete it.
        auto *iface = new GridCellAccessible(view(), row, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    void forgetCells()
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable QHash<std::pair<int, int>, QAccessible::Id> m_cells; // (view row, column) → cell
};

QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    // Only GridTableView gets this interface; nullptr lets Qt go on to its other factories and its
    // default.
    if (className == u"GridTableView"_s && object && object->isWidgetType())
        return new GridTableAccessible(static_cast<GridTableView *>(object));
    return nullptr;
}

} // namespace

void installGridAccessibility()
{
    // A function-local static runs its initializer once, so repeated calls install both factories
    // only once.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        installPopupAccessibility(); // the row menus and filter lists
        return true;
    }();
    Q_UNUSED(installed);
}

int gridAccessibleChildIndex(const GridTableView &view, const QModelIndex &index)
{
    const QList<int> columns = shownColumns(view);
    const auto position = columns.indexOf(index.column());
    // -1 for a hidden column or an invalid index; otherwise the table's child formula: view row 2
    // at shown position 1 of 4 columns gives 13.
    if (position < 0 || !index.isValid())
        return -1;
    return (index.row() + 1) * int(columns.size()) + int(position);
}
