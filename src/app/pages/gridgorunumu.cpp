#include "app/pages/gridgorunumu.h"

#include "platform/widgets/gridview.h"

#include <QPainter>
#include <QPainterPath>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

void gridGorunumunuAyarla(GridView &grid, GridSatirDuzeni duzen)
{
    grid.setWholeRowSelection(true);
    QTableView *view = grid.view();
    view->setAlternatingRowColors(true);
    const QColor base
        = duzen == GridSatirDuzeni::CiftSatirGri ? gridRenkleri::griSatir : gridRenkleri::tekSatir;
    const QColor alternate
        = duzen == GridSatirDuzeni::CiftSatirGri ? gridRenkleri::tekSatir : gridRenkleri::griSatir;
    view->setStyleSheet(u"QTableView { background: %1; alternate-background-color: %2; "
                        "selection-background-color: %3; selection-color: black; color: black; }"
                        "QHeaderView::section { background: %4; color: white; font-weight: bold; "
                        "padding: 2px; border: 0px; border-right: 1px solid #555; }"
                        "QHeaderView::section:vertical { background: %5; }"_s.arg(base.name(),
                            alternate.name(), gridRenkleri::secili.name(),
                            gridRenkleri::baslik.name(), gridRenkleri::gosterge.name()));
}

QPixmap stokResmiVar()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 90, 160), 1.5));
    p.setBrush(QColor(200, 225, 250));
    p.drawRoundedRect(QRectF(1.5, 4.5, 15, 11), 2, 2);
    p.setBrush(QColor(40, 90, 160));
    p.drawEllipse(QPointF(9, 10), 3, 3);
    p.drawRect(QRectF(5, 2.5, 4, 2));
    return pixmap;
}

QPixmap evetResmi()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 150, 60), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(3, 9.5);
    tick.lineTo(7.5, 14);
    tick.lineTo(15, 4);
    p.drawPath(tick);
    return pixmap;
}
