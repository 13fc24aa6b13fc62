#pragma once

// The look the lists share, in the main window and in the list windows: row colours, the dark
// header with bold white text, and the light blue selection with black text.

#include <QColor>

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
