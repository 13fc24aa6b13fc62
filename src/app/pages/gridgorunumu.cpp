#include "app/pages/gridgorunumu.h"

#include "platform/seams.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/pictures.h"
#include "server/guarded.h"

#include <QKeyEvent>
#include <QTableView>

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

namespace {

// Enter on the grid's rows, as the keyboard's double click.
class EnterSecimi : public QObject {
public:
    // Owned by `context`: it goes with the handler's owner, and only the grid's keys reach it.
    EnterSecimi(GridView &grid, std::function<void(int)> handler, QObject *context)
        : QObject(context)
        , m_grid(grid)
        , m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        const int row = m_grid.currentDataRow();
        if (row >= 0)
            guarded([&] { m_handler(row); });
        return true;
    }

private:
    GridView &m_grid;
    std::function<void(int)> m_handler;
};

} // namespace

void satirSecilince(GridView &grid, QObject *context, std::function<void(int dataRow)> handler)
{
    auto *enter = new EnterSecimi(grid, handler, context);
    grid.view()->installEventFilter(enter);
    QObject::connect(&grid, &GridView::rowDoubleClicked, context,
        [handler = std::move(handler)](int dataRow) { guarded([&] { handler(dataRow); }); });
}
