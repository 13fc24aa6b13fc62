/*
 * Draws the lists' two 18 by 18 flag pictures, with antialiasing on transparent ground, and builds
 * a grid's right-click row menu. gridMenusuKur adds the items in the order given, each action
 * carrying its object name so handlers can find it with findChild, and opens the menu where the
 * rows were clicked.
 */
#include "app/gridgorunumu.h"

#include "platform/widgets/gridview.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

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

void gridMenusuKur(GridView &grid, QMenu &menu, std::initializer_list<MenuOgesi> items)
{
    // A separator goes before every item but the first: three items give two separators.
    bool first = true;
    for (const MenuOgesi &item : items) {
        if (!first)
            menu.addSeparator();
        first = false;
        menu.addAction(QString::fromUtf16(item.caption))
            ->setObjectName(QString::fromUtf16(item.name));
    }
    QWidget *rows = grid.view()->viewport();
    rows->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so the connection goes when the menu is destroyed; the
    // click point is mapped from the rows' coordinates to the screen.
    QObject::connect(rows, &QWidget::customContextMenuRequested, &menu,
        [rows, menu = &menu](const QPoint &pos) { menu->popup(rows->mapToGlobal(pos)); });
}
