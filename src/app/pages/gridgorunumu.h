#pragma once

// The pages' lists: the small pictures of their flag columns; the colours come from the look every
// list shares.

#include "dialogs/gridrenkleri.h"

#include <QPixmap>

#include <functional>

class GridView;
class QObject;

// "Var": the item has a picture or is in the depot. "Evet": a yes flag, "Hayır" a no flag.
QPixmap stokResmiVar();
QPixmap evetResmi();
QPixmap hayirResmi();

// A row chosen by a double click or by Enter on the focused row: `handler` gets the row of the
// data set (the clicked one through the view's sort and filter), runs guarded and lives as long
// as `context`.
void satirSecilince(GridView &grid, QObject *context, std::function<void(int dataRow)> handler);
