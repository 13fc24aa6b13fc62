#pragma once

// The main window's lists: the small pictures of their flag columns and the rows' menu; the
// colours come from the look every list shares.

#include "dialogs/gridrenkleri.h"

#include <QPixmap>

#include <initializer_list>

class GridView;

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
