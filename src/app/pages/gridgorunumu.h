#pragma once

// The look the pages' lists share: row colours, the dark header, the selection, and the
// small pictures of their flag columns.

#include <QColor>
#include <QPixmap>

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
