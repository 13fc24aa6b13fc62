/*
 * Gives the flag columns their 18×18 pictures and routes a double click and Enter on a row to one
 * guarded handler.
 */
#include "app/pages/gridgorunumu.h"

#include "platform/widgets/gridview.h"
#include "platform/widgets/pictures.h"
#include "server/guarded.h"

using namespace Qt::Literals::StringLiterals;

QPixmap stokResmiVar()
{
    return svgPicture(u"var"_s, QSize(18, 18));
}

QPixmap evetResmi()
{
    return svgPicture(u"evet"_s, QSize(18, 18));
}

QPixmap hayirResmi()
{
    return svgPicture(u"hayir"_s, QSize(18, 18));
}

void satirSecilince(GridView &grid, QObject *context, std::function<void(int dataRow)> handler)
{
    // Enter on a row is the keyboard's double click.
    auto secildi = [handler = std::move(handler)](int dataRow) {
        // A negative row means no data row was chosen, so the handler never sees one.
        if (dataRow >= 0)
            guarded([&] { handler(dataRow); });
    };
    QObject::connect(&grid, &GridView::rowDoubleClicked, context, secildi);
    // Enter's second argument is dropped.
    QObject::connect(
        &grid, &GridView::rowActivated, context, [secildi](int dataRow, int) { secildi(dataRow); });
}
