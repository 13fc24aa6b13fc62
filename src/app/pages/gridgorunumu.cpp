#include "app/pages/gridgorunumu.h"

#include "platform/seams.h"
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

void kolonlariEkranaGoreSigdir(GridView &grid)
{
    constexpr int genisEkran = 1152;
    // A window narrower than the screen decides by its own width: a grid fitted for a wide
    // screen in a small window would cut every amount.
    const int ekran = seams::current().screenWidth ? seams::current().screenWidth() : 0;
    if (std::min(ekran, grid.window()->width()) > genisEkran)
        grid.fitColumnsByWeight(grid.width());
    else
        grid.bestFit();
}

void satirSecilince(GridView &grid, QObject *context, std::function<void(int dataRow)> handler)
{
    // Enter on a row is the keyboard's double click.
    auto secildi = [handler = std::move(handler)](int dataRow) {
        if (dataRow >= 0)
            guarded([&] { handler(dataRow); });
    };
    QObject::connect(&grid, &GridView::rowDoubleClicked, context, secildi);
    QObject::connect(
        &grid, &GridView::rowActivated, context, [secildi](int dataRow, int) { secildi(dataRow); });
}
