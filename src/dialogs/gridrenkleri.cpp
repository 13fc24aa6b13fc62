/*
 * Applies the shared list look to a grid through one style sheet on its table view, plus the
 * grid's own header colours.
 */
#include "dialogs/gridrenkleri.h"

#include "platform/widgets/gridview.h"

#include <QTableView>

using namespace Qt::Literals::StringLiterals;

void gridGorunumunuAyarla(GridView &grid, GridSatirDuzeni duzen)
{
    grid.setWholeRowSelection(true);
    QTableView *view = grid.view();
    view->setAlternatingRowColors(true);
    // Qt paints the first row, and every second row after it, in the base colour. With
    // CiftSatirGri grey is the base, so rows 0, 2 and 4 are grey.
    const QColor base
        = duzen == GridSatirDuzeni::CiftSatirGri ? gridRenkleri::griSatir : gridRenkleri::tekSatir;
    const QColor alternate
        = duzen == GridSatirDuzeni::CiftSatirGri ? gridRenkleri::tekSatir : gridRenkleri::griSatir;
    // This replaces any style sheet the view had. A caller adding rules must append them
    // afterwards, as the stock movements window does.
    view->setStyleSheet(u"QTableView { background: %1; alternate-background-color: %2; "
                        "selection-background-color: %3; selection-color: black; color: black; }"
                        "QHeaderView::section { background: %4; color: white; font-weight: bold; "
                        "padding: 2px; border: 0px; border-right: 1px solid #555; }"
                        "QHeaderView::section:vertical { background: %5; }"_s.arg(base.name(),
                            alternate.name(), gridRenkleri::secili.name(),
                            gridRenkleri::baslik.name(), gridRenkleri::gosterge.name()));
    grid.setHeaderColours(gridRenkleri::baslik, Qt::white);
}
