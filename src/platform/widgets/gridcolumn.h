#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QStyleOptionViewItem;
class DataSet;

// How a column shows its value.
enum class ColumnKind {
    Text, // the value as text (floats "#,###,##0.00", see DataSetModel::displayText)
    Status, // stock status 0..5 as its picture, no text; exported as the description
    CheckBox, // 1 ticked, anything else not ticked; ticks change only through the window's code
    Picture, // the cell holds a picture's bytes, drawn scaled into the cell
    ImageCombo, // a value list: each listed value shows its picture and, if asked, its description
};

enum class SummaryKind { None, Count, Sum, Average };

// What a column is to a grid too narrow for all its columns, which gives way in this order (see
// GridView::fitColumnsToContent): the captions of flags, then of extras, then the other texts;
// the description and the names last.
enum class ColumnRole {
    Auto, // a flag when its cells are pictures
    Flag, // a yes/no, a status, a count of a digit: its caption gives way down to the cells,
          // whole in its tooltip
    Extra, // one some users get besides the list's own (the staff's): its caption gives way next
    Code, // a code users choose a row by (an account's): read whole, as an amount is
    Name, // what users read a row by (a name, a discount written out): it gives way last, with
          // the description
};

// One entry of an image-combo column's value list. Values compare by their text form, so the
// integer 1 of one server and the text "1" of another find the same entry.
struct ImageComboItem {
    QVariant value;
    QPixmap picture; // may be null: the description alone
    QString description;
};

// Draws one cell of a custom-drawn column in place of the grid. `dataRow` is the row of the data
// set (not of the view), so the hook reads any field of that row.
using CellPainter = std::function<void(
    QPainter &painter, const QStyleOptionViewItem &option, const DataSet &data, int dataRow)>;

// The description of one grid column. A window declares its grid as a list of these:
//     { u"BARKOD"_s, u"Barkod"_s },
//     GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status),
//     GridColumn(u"STOK_STOKNO"_s).hide().notOffered(),
// The chained setters work on temporaries; on a named column, set the members directly.
struct GridColumn {
    GridColumn(QString fieldName = {}, QString headerCaption = {})
        : field(std::move(fieldName))
        , caption(std::move(headerCaption))
    {
    }

    QString field; // the data set's field; empty for an unbound (custom-drawn) column
    QString caption; // empty: the header shows the field name
    bool visible = true;
    bool customizable = true; // offered in the quick column customisation
    ColumnKind kind = ColumnKind::Text;
    ColumnRole role = ColumnRole::Auto;
    std::optional<Qt::Alignment> alignment; // default: numbers right, pictures centred, else left
    std::function<QString(const QVariant &)>
        format; // display text of a stored value, if not default
    bool wrap = false; // text over several lines
    SummaryKind summary = SummaryKind::None; // footer and group rows
    QList<ImageComboItem> items; // ImageCombo only
    bool showDescription = true; // ImageCombo: the description next to the picture
    CellPainter painter; // custom drawing; the grid draws nothing else in the cell
    // What a custom-drawn column needs to show its cells whole, in pixels; 0: measured from the
    // cells' texts. A column with a content width is never narrowed below it by the fitting.
    int contentWidth = 0;
    // What a screen reader says for a cell whose text the column does not show (custom drawing).
    std::function<QString(const DataSet &data, int dataRow)> accessibleText;

    QString headerText() const { return caption.isEmpty() ? field : caption; }

    GridColumn &&hide() && { return visible = false, std::move(*this); }
    GridColumn &&notOffered() && { return customizable = false, std::move(*this); }
    GridColumn &&as(ColumnKind k) && { return kind = k, std::move(*this); }
    GridColumn &&as(ColumnRole r) && { return role = r, std::move(*this); }
    GridColumn &&align(Qt::Alignment a) && { return alignment = a, std::move(*this); }
    GridColumn &&wrapped() && { return wrap = true, std::move(*this); }
    GridColumn &&readAs(std::function<QString(const DataSet &, int)> f) &&
    {
        return accessibleText = std::move(f), std::move(*this);
    }
    GridColumn &&total(SummaryKind s) && { return summary = s, std::move(*this); }
    GridColumn &&formatted(std::function<QString(const QVariant &)> f) &&
    {
        return format = std::move(f), std::move(*this);
    }
    GridColumn &&imageCombo(QList<ImageComboItem> list, bool withDescription = true) &&
    {
        kind = ColumnKind::ImageCombo;
        items = std::move(list);
        showDescription = withDescription;
        return std::move(*this);
    }
    GridColumn &&drawnBy(CellPainter p) && { return painter = std::move(p), std::move(*this); }
};

// Stock status: the descriptions of 0..5 and pictures of our own; empty/null for anything else.
// The legend of the main window uses the same pictures.
QString statusDescription(const QVariant &status);
QPixmap statusPicture(const QVariant &status, int size = 20);

// The legend of the status pictures beside a stock list (the main window's, the balance
// orders'): one label a status, in the order the legend reads.
struct StatusLegend {
    QLabel *var = nullptr; // 1
    QLabel *telefon = nullptr; // 2
    QLabel *yolda = nullptr; // 3
    QLabel *tedarik = nullptr; // 5
    QLabel *ozel = nullptr; // 4
    QLabel *yok = nullptr; // 0
};
// Puts each status's picture, at the legend's 16 pixels, into its label.
void showStatusLegend(const StatusLegend &legend);
