#pragma once

// What the list windows (order, invoice and collection details, order and stock movements,
// balance orders) and the list pages share: the grid's options and the two buttons of the bottom
// panel.

#include "platform/widgets/gridcolumn.h"

#include <QList>

#include <span>

class GridView;
class QDialog;
class QPushButton;
class QWidget;

// One column of a window's table: the field and its caption (empty: the header shows the field
// name).
struct SutunTanimi {
    const char16_t *alan;
    const char16_t *baslik = u"";
};

// A grid's columns in order: those shown, those hidden but offered to the user, and those hidden
// and not offered.
QList<GridColumn> sutunListesi(std::span<const SutunTanimi> gorunen,
    std::span<const SutunTanimi> sunulan, std::span<const SutunTanimi> gizli);
// Puts a footer summary under the column of `alan`.
void ozetKoy(QList<GridColumn> &sutunlar, QStringView alan, SummaryKind ozet);

// Rows as high as a line, the header 40 high, filter buttons in the header, the offered columns
// shown and hidden from the header's menu, no grouping, the footer shown; then the columns.
void listeGridiniKur(GridView &grid, QList<GridColumn> columns);

// "Kapat" closes the window (result 2), "Excel Kaydet" exports the grid to a file the user names.
void listeDugmeleriniBagla(
    QDialog &pencere, QPushButton *kapat, QPushButton *excel, GridView &grid);

// Fits the columns to their cells, captions and footer sums, now and after every load, expansion
// and resize (GridView::fitColumnsToContent); the description column, where the grid has one,
// gives way first and takes what is left over.
void icerigeGoreSigdir(GridView &grid);

// Shrinks a window designed larger than the screen's available area to that area, so that its
// buttons stay within reach; a window that fits keeps its size.
void ekranaSigdir(QWidget &pencere);

// Sizes the window to the screen's available width less `enFark` and height less `boyFark`; the
// window is centred on its owner when shown.
void ekranaGoreBoyutla(QWidget &pencere, int enFark, int boyFark);
