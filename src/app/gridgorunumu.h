#pragma once

// The look the main window's lists share: row colours, the dark header, the selection, and the
// small pictures of their flag columns.

#include <QColor>
#include <QPixmap>

#include <initializer_list>

class GridView;

namespace gridRenkleri {
inline const QColor griSatir(239, 239, 239);
inline const QColor tekSatir(255, 255, 255);
inline const QColor secili(210, 240, 249);
inline const QColor baslik(61, 65, 74);
inline const QColor gosterge(66, 66, 66);
} // namespace gridRenkleri

// Which rows are grey: the stock list greys its even rows, the basket its odd ones.
enum class GridSatirDuzeni { CiftSatirGri, TekSatirGri };

void gridGorunumunuAyarla(GridView &grid, GridSatirDuzeni duzen);

// "Var": the item has a picture or is in the depot. "Evet": a yes flag.
QPixmap stokResmiVar();
QPixmap evetResmi();

class QMenu;

// A grid's row menu: the items (object name, caption) with separators between them, opened by
// a right click on the grid's rows.
struct MenuOgesi {
    const char16_t *name;
    const char16_t *caption;
};
void gridMenusuKur(GridView &grid, QMenu &menu, std::initializer_list<MenuOgesi> items);
