#pragma once

#include <QTableView>

class GridView;

// The table inside a GridView. Its keys make the grid usable without a mouse:
//   Enter           the row's action, as a double click (GridView::rowActivated)
//   Space           on a check-box cell: asks the window to change the tick
//                   (GridView::tickToggleRequested); ticks change only through the window's code
//   Menu, Shift+F10 the row menu at the current cell, through the same context-menu event a right
//                   click on that cell delivers
//   Alt+Down        the current column's filter list (Enter picks a value, Escape closes it)
//   Alt+Up          sort by the current column; again: the other way round
//   Tab, Shift+Tab  leave the grid for the next or previous control
// Being a class of its own also gives assistive technology the grid's table (gridaccessible.h):
// only the shown columns, cells that say what they show.
class GridTableView : public QTableView {
    Q_OBJECT

public:
    explicit GridTableView(GridView *grid);

    GridView *grid() const { return m_grid; }
    // Opens the row menu at the current cell (at the top left of the rows when none is current).
    void requestRowMenu();
    // Sorts by a logical column, ascending; on the column already sorted ascending, descending.
    void sortByColumn(int column);
    // The scroll bars and the rows' area as the columns' widths now need them, at once.
    void settleScrollBars();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(
        const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    GridView *m_grid;
    quint64 m_keyboardMenuTime = 0; // the platform's own keyboard context menu, see event()
    bool m_sendingMenu = false;
};
