#include "platform/widgets/gridtableview.h"

#include "platform/widgets/gridaccessible.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

GridTableView::GridTableView(GridView *grid)
    : QTableView(grid)
    , m_grid(grid)
{
    // Tab belongs to the window's focus chain; the arrows move between cells.
    setTabKeyNavigation(false);
    installGridAccessibility();
}

bool GridTableView::event(QEvent *event)
{
    // The platform turns the Menu key into a keyboard context menu for the focused widget, which
    // is the table rather than the rows: send it on to the rows at the current cell, where a right
    // click arrives. The key press that may follow with the same time stamp is the same request.
    if (event->type() == QEvent::ContextMenu && !m_sendingMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        m_keyboardMenuTime = static_cast<QContextMenuEvent *>(event)->timestamp();
        requestRowMenu();
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void GridTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    GridModel *model = m_grid->model();
    const int dataRow = current.isValid() ? model->dataRow(current.row()) : -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier || !current.isValid())
            break;
        if (dataRow >= 0) {
            Q_EMIT m_grid->rowActivated(dataRow, current.column());
        } else if (model->isGroupRow(current.row())) {
            model->setExpanded(current.row(), !model->isExpanded(current.row()));
            setCurrentIndex(model->index(current.row(), current.column()));
        }
        event->accept();
        return;
    case Qt::Key_Space:
        if (modifiers == Qt::NoModifier && dataRow >= 0
            && model->column(current.column()).kind == ColumnKind::CheckBox) {
            Q_EMIT m_grid->tickToggleRequested(dataRow, current.column());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Menu:
        if (event->timestamp() == 0 || event->timestamp() != m_keyboardMenuTime)
            requestRowMenu();
        event->accept();
        return;
    case Qt::Key_F10:
        if (modifiers == Qt::ShiftModifier) {
            requestRowMenu();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (modifiers == Qt::AltModifier) {
            if (current.isValid())
                m_grid->showFilterList(current.column());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        if (modifiers == Qt::AltModifier) {
            if (current.isValid())
                sortByColumn(current.column());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void GridTableView::sortByColumn(int column)
{
    if (!isSortingEnabled() || column < 0)
        return;
    QHeaderView *header = horizontalHeader();
    const bool again = header->sortIndicatorSection() == column
        && header->sortIndicatorOrder() == Qt::AscendingOrder;
    header->setSortIndicator(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void GridTableView::requestRowMenu()
{
    const QModelIndex cell = currentIndex();
    QPoint pos(4, 4);
    if (cell.isValid()) {
        scrollTo(cell);
        const QRect area = visualRect(cell).intersected(viewport()->rect());
        if (!area.isEmpty())
            pos = area.center();
    }
    // Exactly what a right click on the cell delivers to the rows (a keyboard reason would be
    // handed on to the table and miss a menu that hangs on the rows).
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, viewport()->mapToGlobal(pos),
        QGuiApplication::keyboardModifiers());
    const QScopedValueRollback sending(m_sendingMenu, true);
    QGuiApplication::sendEvent(viewport(), &request);
}

// QTableView numbers the cells for assistive technology over every column, hidden ones
// included; the grid's table counts the shown columns only, so these events carry its numbers.
void GridTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (!QAccessible::isActive() || !current.isValid() || !hasFocus())
        return;
    const int child = gridAccessibleChildIndex(*this, current);
    if (child < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
}

void GridTableView::selectionChanged(
    const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    const auto notify = [this](const QModelIndexList &indexes, QAccessible::Event type) {
        for (const QModelIndex &index : indexes) {
            const int child = gridAccessibleChildIndex(*this, index);
            if (child < 0)
                continue;
            QAccessibleEvent event(this, type);
            event.setChild(child);
            QAccessible::updateAccessibility(&event);
        }
    };
    notify(deselected.indexes(), QAccessible::SelectionRemove);
    notify(selected.indexes(), QAccessible::SelectionAdd);
}

void GridTableView::settleScrollBars()
{
    // The scroll area shows or hides its bars on a queued call after their ranges change; its
    // layout request does the same at once.
    updateGeometries();
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layout);
}
