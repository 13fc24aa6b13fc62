#pragma once

// What the layout tests ask of a grid, measured from outside: is any text a user reads whole or
// not at all cut, and how many rows are in view. Header only: the grid lives in a layer the
// support library does not link.

#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>

// Amounts, prices, whole numbers, dates, barcodes and custom-drawn columns that declare the
// width their cells need.
inline bool readWhole(const GridView &grid, int column)
{
    const GridColumn &col = grid.columns().at(column);
    if (col.contentWidth > 0)
        return true;
    if (col.kind != ColumnKind::Text || col.painter)
        return false;
    if (col.field.contains(QStringLiteral("BARKOD"), Qt::CaseInsensitive))
        return true;
    const int field = grid.data().columnIndex(col.field);
    if (field < 0)
        return false;
    const FieldType type = grid.data().fields().at(field).type;
    return type == FieldType::Integer || type == FieldType::Int64 || type == FieldType::Float
        || type == FieldType::DateTime;
}

// The visible columns' texts of that kind, and their captions, that do not fit their column:
// one line each ("Barkod: 8690000000135 needs 104, has 90"); empty when nothing is cut. A
// caption may use two lines, broken at a blank, where the header is tall enough for them.
// `onScreen` also counts a column that lies past the right edge of the rows as cut.
inline QStringList cutTexts(const GridView &grid, bool onScreen = false)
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
    for (int column = 0; column < grid.columns().size(); ++column) {
        if (header->isSectionHidden(column) || !readWhole(grid, column))
            continue;
        const GridColumn &col = grid.columns().at(column);
        const int width = header->sectionSize(column);
        const QString name = col.headerText();
        if (col.contentWidth > width)
            report(name, col.contentWidth, width);
        for (int row = 0; row < grid.data().rowCount() && col.contentWidth == 0; ++row) {
            const QString text = grid.model()->filterText(row, column);
            const int need = cells.horizontalAdvance(text) + 8; // the cell's margins
            if (need > width) {
                report(name + QStringLiteral(": ") + text, need, width);
                break;
            }
        }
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

// Waits until nothing of `grid` read whole is cut (see cutTexts), naming what is when it fails.
#define QTRY_NOTHING_CUT(grid, onScreen)                                                           \
    QTRY_VERIFY2(cutTexts((grid), (onScreen)).isEmpty(),                                           \
        qPrintable(cutTexts((grid), (onScreen)).join(QStringLiteral("; "))))
