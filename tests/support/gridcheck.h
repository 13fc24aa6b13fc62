#pragma once

// What the layout tests ask of a grid, measured from outside: is any text a user reads whole or
// not at all cut, and how many rows are in view. What a user reads whole is the tests' own
// judgement of each window, never the grid's rule, so that a mistake in that rule shows. Header
// only: the grid lives in a layer the support library does not link.

#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>

// A column a user reads whole or not at all: a price, an amount, a date, a barcode, a number or
// a name the window is chosen by. `caption`: its caption is read whole too; the staff's extra
// columns let theirs give way for the prices.
struct ReadWhole {
    QString field;
    bool caption = true;
};
using ReadWholeList = QList<ReadWhole>;

// The windows' columns read whole, where the columns of the window's grid have these fields; a
// column the window does not show, or whose field its rows lack, is passed over.
namespace readWhole {

// The stock, what is on order and what has been ordered: the staff's extra columns.
inline ReadWholeList staffExtras()
{
    return { { QStringLiteral("KALAN"), false }, { QStringLiteral("ALINANSIPARIS"), false },
        { QStringLiteral("VERILENSIPARIS"), false } };
}

// The stock list: the barcode and the prices, apart or in the composed price column.
inline ReadWholeList stockList()
{
    return ReadWholeList { { QStringLiteral("BARKOD") }, { QStringLiteral("FiyatBilgisi") },
        { QStringLiteral("LISTEFIYAT1") }, { QStringLiteral("KAMPFIYAT") },
        { QStringLiteral("FIYAT") }, { QStringLiteral("NETFIYAT") },
        { QStringLiteral("KDVDAHIL") } }
    + staffExtras();
}

inline ReadWholeList newItems()
{
    return stockList();
}

inline ReadWholeList campaignItems()
{
    return ReadWholeList { { QStringLiteral("BARKOD") }, { QStringLiteral("ESKIFIYAT") },
        { QStringLiteral("FIYAT") }, { QStringLiteral("NETFIYAT") },
        { QStringLiteral("KDVDAHIL") } }
    + staffExtras();
}

// An order's lines, as the basket, the order detail and the open balances show them.
inline ReadWholeList orderLines()
{
    return { { QStringLiteral("VERILISTARIHI") }, { QStringLiteral("TARIH") },
        { QStringLiteral("BARKOD") }, { QStringLiteral("MIKTAR") },
        { QStringLiteral("BIRIMFIYAT") }, { QStringLiteral("ILKFIYAT") },
        { QStringLiteral("TUTAR") }, { QStringLiteral("NETBIRIMFIYAT") }, { QStringLiteral("KDV") },
        { QStringLiteral("VERGITUTARI") }, { QStringLiteral("NETTUTAR") },
        { QStringLiteral("TESLIMEDILEN") } };
}

// An order's lines with what is left of each, as the order detail shows them.
inline ReadWholeList orderDetail()
{
    return orderLines() + ReadWholeList { { QStringLiteral("KALAN") } };
}

// The basket: what is left of an item in stock is one of the staff's extras there.
inline ReadWholeList basket()
{
    return orderLines() + ReadWholeList { { QStringLiteral("KALAN"), false } };
}

// The open balances, with the staff's stock and orders of each line's item.
inline ReadWholeList balanceOrders()
{
    return orderDetail()
        + ReadWholeList { { QStringLiteral("ELDEKI"), false },
              { QStringLiteral("ALINANSIPARIS"), false },
              { QStringLiteral("VERILENSIPARIS"), false } };
}

inline ReadWholeList previousOrders()
{
    return { { QStringLiteral("IDNO") }, { QStringLiteral("TARIH") }, { QStringLiteral("VERGI") },
        { QStringLiteral("NETTUTAR") }, { QStringLiteral("TUTAR") } };
}

inline ReadWholeList statement()
{
    return { { QStringLiteral("TARIH") }, { QStringLiteral("BORC") }, { QStringLiteral("ALACAK") },
        { QStringLiteral("BAKIYE") } };
}

} // namespace readWhole

// The listed columns' texts and captions that do not fit their column: one line each ("Barkod:
// 8690000000135 needs 104, has 90"); empty when nothing is cut. A caption may use two lines,
// broken at a blank, where the header is tall enough for them. A column drawn by the window is
// read by what it says to a screen reader, a line for each part. `onScreen` also counts a column
// that lies past the right edge of the rows as cut.
inline QStringList cutTexts(const GridView &grid, const ReadWholeList &whole, bool onScreen = false)
{
    QStringList cut;
    const QTableView *view = grid.view();
    const QHeaderView *header = view->horizontalHeader();
    const QFontMetrics cells(view->font());
    const QFontMetrics captions(header->font());
    const bool twoLines = header->height() >= 2 * captions.lineSpacing() + 6;
    const auto report = [&](const QString &what, int need, int has) {
        cut.append(QStringLiteral("%1 needs %2, has %3").arg(what).arg(need).arg(has));
    };
    for (const ReadWhole &entry : whole) {
        const int column = grid.columnOf(entry.field);
        if (column < 0 || header->isSectionHidden(column))
            continue;
        const GridColumn &col = grid.columns().at(column);
        // A column whose field the rows lack shows nothing to read.
        if (!col.accessibleText && grid.data().columnIndex(col.field) < 0)
            continue;
        const int width = header->sectionSize(column);
        const QString name = col.headerText();
        for (int row = 0; row < grid.data().rowCount(); ++row) {
            // A drawn column's parts, each on a line of its own between margins of 10.
            const QStringList parts = col.accessibleText
                ? col.accessibleText(grid.data(), row).split(QStringLiteral(", "))
                : QStringList { grid.model()->filterText(row, column) };
            const int margins = col.accessibleText ? 20 : 8;
            int need = 0;
            for (const QString &part : parts)
                need = std::max(need, cells.horizontalAdvance(part) + margins);
            if (need > width) {
                report(name + QStringLiteral(": ") + parts.join(u' '), need, width);
                break;
            }
        }
        if (entry.caption) {
            // A raw field name has no blank: it may break anywhere.
            const bool fieldName = col.caption.isEmpty() && name.size() > 6;
            int caption = captions.horizontalAdvance(name);
            for (qsizetype at = 1; twoLines && at < name.size(); ++at) {
                if (fieldName || name.at(at) == u' ')
                    caption = std::min(caption,
                        std::max(captions.horizontalAdvance(name.left(at)),
                            captions.horizontalAdvance(name.mid(fieldName ? at : at + 1))));
            }
            const bool button = !col.field.isEmpty() && col.kind != ColumnKind::Picture;
            caption += 8 + (button ? 18 : 0); // the caption's margins and the filter button
            if (caption > width)
                report(QStringLiteral("caption ") + name, caption, width);
        }
        const int right = header->sectionPosition(column) + width;
        if (onScreen && right > view->viewport()->width())
            report(name + QStringLiteral(" on screen"), right, view->viewport()->width());
    }
    return cut;
}

// The data lines wholly in view.
inline int rowsInView(const GridView &grid)
{
    const QTableView *view = grid.view();
    const int height = view->verticalHeader()->defaultSectionSize();
    return std::min(grid.rowCount(), height > 0 ? view->viewport()->height() / height : 0);
}

// Waits until nothing `whole` lists of `grid` is cut (see cutTexts), naming what is when it fails.
#define QTRY_NOTHING_CUT(grid, whole, onScreen)                                                    \
    QTRY_VERIFY2(cutTexts((grid), (whole), (onScreen)).isEmpty(),                                  \
        qPrintable(cutTexts((grid), (whole), (onScreen)).join(QStringLiteral("; "))))
