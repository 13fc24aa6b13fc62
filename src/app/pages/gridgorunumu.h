#pragma once

// The look the pages' lists share: row colours, the dark header, the selection, and the
// small pictures of their flag columns.

#include <QColor>
#include <QPixmap>

#include <functional>

class GridView;
class QObject;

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

// "Var": the item has a picture or is in the depot. "Evet": a yes flag, "Hayır" a no flag.
QPixmap stokResmiVar();
QPixmap evetResmi();
QPixmap hayirResmi();

// The lists that fit their columns to the screen: on a screen wider than 1152 pixels every
// visible column gets its weight's share of the grid's width, on a narrower one its contents'.
void kolonlariEkranaGoreSigdir(GridView &grid);

// A row chosen by a double click or by Enter on the focused row: `handler` gets the row of the
// data set (the clicked one through the view's sort and filter), runs guarded and lives as long
// as `context`.
void satirSecilince(GridView &grid, QObject *context, std::function<void(int dataRow)> handler);
