/*
 * Tests a grid widget (GridView) fed by a page model (DataSetModel): how it declares columns,
 * formats cells, fits widths, shows tooltips and sort arrows, filters, totals, sorts, groups,
 * offers menus, searches and detaches, and how ExcelExport writes and saves its rows. Most tests
 * build a Fixture: the declared stock grid attached to the five stock rows, with a
 * QAbstractItemModelTester checking the grid's model against the Qt model rules throughout. The
 * export tests write a workbook and read it back through a Python openpyxl subprocess as JSON.
 * They skip when no such interpreter is found. saveThroughSeams swaps the file dialog and message
 * box for hooks that record each request and give a scripted answer.
 */
#include "platform/datasetmodel.h"
#include "platform/seams.h"
#include "platform/widgets/excelexport.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/pictures.h"
#include "support/gridcheck.h"
#include "support/temporaryhome.h"
#include "support/testpictures.h"
#include "support/userinput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace {

// Midnight on day d of one fixed month, so rows get distinct dates that sort by d and carry no
// time part.
QDateTime day(int d)
{
    return QDateTime(QDate(2026, 12, d), QTime(0, 0));
}

// Five stock lines: Turkish letters to sort, a null price, an unknown and a null status.
DataSet stockRows()
{
    // appendRow values are positional, so each row below lists its nine values in this field
    // order.
    DataSet ds({ { u"STOK_STOKNO"_s, FieldType::Integer }, { u"BARKOD"_s, FieldType::Text },
        { u"ADI"_s, FieldType::Text }, { u"MARKA"_s, FieldType::Text },
        { u"DURUM"_s, FieldType::Integer }, { u"FIYAT"_s, FieldType::Float },
        { u"MIKTAR"_s, FieldType::Float }, { u"TARIH"_s, FieldType::DateTime },
        { u"SEC"_s, FieldType::Integer } });
    // Row 1 is the only FORD line with a price above a thousand, which gives the "1.234,50" text
    // checked later.
    ds.appendRow({ 1, u"B1"_s, u"ÇAMURLUK"_s, u"FORD"_s, 1, 1234.5, 2.0, day(1), 1 });
    ds.appendRow({ 2, u"B2"_s, u"CIVATA"_s, u"OPEL"_s, 0, 10.0, 5.0, day(2), 0 });
    ds.appendRow({ 3, u"B3"_s, u"DİŞLİ"_s, u"FORD"_s, 3, 99.99, 1.0, day(3), 1 });
    // Row 4 has a null status and a null price; it is the only blank in FIYAT, so it drives the
    // "(Boşlar)" filter and the average that skips nulls.
    ds.appendRow(
        { 4, u"B4"_s, u"YAĞ FİLTRESİ"_s, u"FIAT"_s, QVariant(), QVariant(), 3.0, day(4), 0 });
    // Row 5 has status 7, which no status description covers, and a null date.
    ds.appendRow({ 5, u"B5"_s, u"AMORTİSÖR"_s, u"OPEL"_s, 7, 500.0, 4.0, QVariant(), 1 });
    return ds;
}

// What a user reads whole in that grid.
const ReadWholeList stockGridWhole
    = { { u"BARKOD"_s }, { u"FIYAT"_s }, { u"MIKTAR"_s }, { u"TARIH"_s } };

// A grid as a list window declares it: a few lines of columns and options.
void declareStockGrid(GridView &grid)
{
    // The declared order is the grid's column order; hidden columns still have a model column, so
    // columnOf finds them.
    grid.setColumns({
        GridColumn(u"SEC"_s, u"Seç"_s).as(ColumnKind::CheckBox).notOffered(),
        GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status), { u"BARKOD"_s, u"Barkod"_s },
        GridColumn(u"ADI"_s, u"Açıklama"_s).total(SummaryKind::Count),
        GridColumn(u"MARKA"_s, u"Marka"_s).as(ColumnRole::Name),
        GridColumn(u"FIYAT"_s, u"Fiyat"_s).total(SummaryKind::Average),
        GridColumn(u"MIKTAR"_s, u"Miktar"_s).total(SummaryKind::Sum),
        GridColumn(u"STOK_STOKNO"_s).hide().notOffered(), GridColumn(u"TARIH"_s, u"Tarih"_s).hide(),
        GridColumn(u"OEM1"_s, u"Oem1"_s).hide(), // the data set lacks it
    });
    // Row and header heights of 40 are read back by declaredInFewLines.
    grid.setRowHeight(40);
    grid.setHeaderHeight(40);
    grid.setWholeRowSelection(true);
    grid.setFooterVisible(true);
}

// Members are built in declaration order, so source and grid exist before the tester takes
// grid.model(); the tester is destroyed first.
struct Fixture {
    DataSetModel source;
    GridView grid;
    // Model contract failures found by the tester are reported as QtTest failures of the running
    // test.
    QAbstractItemModelTester tester { grid.model(),
        QAbstractItemModelTester::FailureReportingMode::QtTest };

    // Columns are declared before any data arrives, then the rows are set and the model attached,
    // matching how a list window builds its grid.
    Fixture()
    {
        declareStockGrid(grid);
        source.setDataSet(stockRows());
        grid.setDataSetModel(&source);
        grid.resize(1000, 400);
    }

    // Reads the display text at a view row, which follows sorting, filtering and grouping, not the
    // source order; a field columnOf does not know gives an invalid index and so an empty string.
    QString cell(int row, QStringView field) const
    {
        const GridModel *m = grid.model();
        return m->index(row, grid.columnOf(field)).data().toString();
    }
    // rowCount counts the rows the view shows, group rows included, so a grouped grid yields empty
    // texts for the group rows of most fields.
    QStringList column(QStringView field) const
    {
        QStringList texts;
        for (int row = 0; row < grid.rowCount(); ++row)
            texts.append(cell(row, field));
        return texts;
    }
    // A QVERIFY failure here returns only from this helper; the failure is still recorded for the
    // calling test.
    void show()
    {
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
};

// Tries the system python3 first, then the one on PATH, and keeps the first that imports openpyxl
// and exits normally with code 0. Each call probes again, waiting up to 20 seconds per candidate.
// An empty string means neither works.
QString python()
{
    for (const QString &candidate : { u"/usr/bin/python3"_s, u"python3"_s }) {
        QProcess probe;
        probe.start(candidate, { u"-c"_s, u"import openpyxl"_s });
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

// Reads an .xlsx back: per row, per cell [type name, value, number format].
QJsonArray readBack(const QString &file)
{
    // Without an interpreter the result is an empty array, so callers check python() first and
    // skip.
    const QString interpreter = python();
    if (interpreter.isEmpty())
        return {};
    // The script loads the active sheet and prints one JSON array per row. Date-times become ISO
    // text because JSON has no date type. Type names such as NoneType, bool, float and datetime
    // are what the export tests compare.
    const QString script = uR"(
import datetime, json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = []
for row in sheet.iter_rows():
    cells = []
    for c in row:
        v = c.value.isoformat() if isinstance(c.value, datetime.datetime) else c.value
        cells.append([type(c.value).__name__, v, c.number_format])
    rows.append(cells)
print(json.dumps(rows))
)"_s;
    QProcess process;
    // The script goes in through -c and the workbook path becomes sys.argv[1].
    process.start(interpreter, { u"-c"_s, script, file });
    // A timeout after 30 seconds or a nonzero exit prints the script's error output and yields an
    // empty array, so the row-count checks fail plainly.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

} // namespace

// QtTest runs these slots in declaration order; each slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amountsAreNeverCut_data();
    void amountsAreNeverCut();
    void fittingToContent_data();
    void fittingToContent();
    void cutTextShowsWholeInItsTooltip();
    void sortArrowShowsOnADarkHeader();
    void declaredInFewLines();
    void statusColumn_data();
    void statusColumn();
    void missingFieldShowsEmpty();
    void headerFilter();
    void footerSummaries_data();
    void footerSummaries();
    void sortByHeader();
    void grouping();
    void columnCustomisation();
    void pictures_data();
    void pictures();
    void rowMenu_data();
    void rowMenu();
    void incrementalSearch();
    void detachAndUpdate();
    void tickFollowsSource();
    void picturesAndCustomCells();
    void pictureColumnFitsItsWidestPicture();
    void exportReadBack();
    void oneDateFormPerColumnAndExactTotals();
    void exportFailures_data();
    void exportFailures();
    void saveThroughSeams();
};

// Two paths times three amounts times two widths give twelve rows.
void TestGrid::amountsAreNeverCut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<double>("largest");
    const std::pair<const char *, double> amounts[] = {
        { "a small amount", 1234.5 },
        { "a large amount", 15045789.12 },
        { "a large negative amount", -38588123.45 },
    };
    for (const char *path : { "widths set after the rows", "widths set before the rows" }) {
        for (const auto &[name, largest] : amounts) {
            QTest::addRow("%s, %s, narrow", path, name)
                << QString::fromLatin1(path) << 400 << largest;
            QTest::addRow("%s, %s, wide", path, name)
                << QString::fromLatin1(path) << 1000 << largest;
        }
    }
}

// In a grid that does not fit its columns to their content, an amount column sized narrower than
// its widest amount or its footer total, before or after the rows came, is widened to it.
void TestGrid::amountsAreNeverCut()
{
    QFETCH(QString, path);
    QFETCH(int, gridWidth);
    QFETCH(double, largest);
    Fixture f;
    // The Fixture's 1000-pixel width is replaced by the row's width before any widths are set.
    f.grid.resize(gridWidth, 400);
    DataSet rows = stockRows();
    // The sixth line puts the largest amount in both FIYAT and MIKTAR. The MIKTAR footer sum
    // becomes 15 plus it, and the FIYAT average moves with it, so the footers can be wider than
    // any cell.
    rows.appendRow({ 6, u"B6"_s, u"KAPUT"_s, u"FORD"_s, 1, largest, largest, day(6), 0 });
    const bool before = path.endsWith(u"before the rows"_s);
    // On the before path the grid first gets an empty data set with the same fields, so the widths
    // are set while no rows exist, and the rows arrive afterwards.
    if (before)
        f.source.setDataSet(DataSet(rows.fields()));
    else
        f.source.setDataSet(rows);
    // Every declared column, hidden and missing ones included, is squeezed to 30 pixels.
    for (const GridColumn &column : f.grid.columns())
        f.grid.setColumnWidth(column.field, 30);
    if (before)
        f.source.setDataSet(rows);

    const QFontMetrics cells(f.grid.view()->font());
    // True when every cell text of the field and its footer text fit the column with 8 pixels to
    // spare, measured in the view's font.
    const auto whole = [&](QStringView field) {
        const int width = f.grid.columnWidth(field);
        QStringList texts = f.column(field);
        texts.append(f.grid.footerText(field));
        for (const QString &text : std::as_const(texts)) {
            if (cells.horizontalAdvance(text) + 8 > width)
                return false;
        }
        return true;
    };
    // QTRY_VERIFY2 polls, so widening done later in the event loop still passes; the message
    // reports both widths on failure.
    QTRY_VERIFY2(whole(u"FIYAT") && whole(u"MIKTAR"),
        qPrintable(u"%1 and %2 wide"_s.arg(f.grid.columnWidth(u"FIYAT"))
                       .arg(f.grid.columnWidth(u"MIKTAR"))));
    // The other columns keep the widths they were given.
    QCOMPARE(f.grid.columnWidth(u"ADI"), 30);
}

// Ascending puts the arrow up, in the captions' colour, beside the filter button.
void TestGrid::fittingToContent_data()
{
    // The three widths cover spare room, a squeeze the description absorbs, and a grid too narrow
    // even for the columns read whole.
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("wider than the columns: the description takes the rest") << 1200 << false;
    QTest::newRow("narrower: the description gives way") << 560 << false;
    QTest::newRow("too narrow: the grid scrolls, nothing read whole cut") << 260 << true;
}

void TestGrid::fittingToContent()
{
    QFETCH(int, gridWidth);
    QFETCH(bool, scrolls);
    Fixture f;
    // A thirteen-digit barcode and a very long description make the content widths matter.
    DataSet rows = stockRows();
    rows.appendRow({ 6, u"8690000012345"_s, u"ÖN FREN BALATASI TAKIMI RENAULT MEGANE III 1.5 DCI"_s,
        u"FORD"_s, 1, 98765.43, 12.0, day(6), 0 });
    f.source.setDataSet(rows);
    // ADI is the elastic column: it takes any spare width and gives width up first when the grid
    // is narrow.
    f.grid.setElasticColumn(u"ADI");
    f.grid.setFitToContent(true);
    f.grid.resize(gridWidth, 400);
    f.show();
    const QHeaderView *header = f.grid.view()->horizontalHeader();
    const int viewport = f.grid.view()->viewport()->width();
    // stockGridWhole names the fields a user reads whole; the check is asked to hold whether or
    // not the grid scrolls.
    QTRY_NOTHING_CUT(f.grid, stockGridWhole, !scrolls);
    // The header outgrows the viewport only in the scrolling case; otherwise the columns fill the
    // viewport exactly, neither short nor over.
    QTRY_COMPARE(header->length() > viewport, scrolls);
    if (!scrolls)
        QCOMPARE(header->length(), viewport);
    // The brand keeps its few letters while the description can give.
    const int marka = f.grid.columnOf(u"MARKA");
    // The brand caption check applies to the two wider grids only; at 260 pixels the grid scrolls
    // instead.
    if (gridWidth >= 560)
        QVERIFY(header->sectionSize(marka) >= f.grid.captionWidth(marka));
    // New rows are measured again: a wider price widens its column.
    const int price = f.grid.columnWidth(u"FIYAT");
    rows.appendRow({ 7, u"B7"_s, u"KAPUT"_s, u"FORD"_s, 1, 123456789.0, 1.0, day(7), 0 });
    f.source.setDataSet(rows);
    QTRY_VERIFY(f.grid.columnWidth(u"FIYAT") > price);
    QTRY_NOTHING_CUT(f.grid, stockGridWhole, !scrolls);
    // So is an edited cell: a longer barcode widens its column.
    const int barcode = f.grid.columnWidth(u"BARKOD");
    // setValue edits one source cell in place; the grid must re-measure on that change alone.
    f.source.setValue(0, rows.columnIndex(u"BARKOD"), u"86900000123456789012345"_s);
    QTRY_VERIFY(f.grid.columnWidth(u"BARKOD") > barcode);
    QTRY_NOTHING_CUT(f.grid, stockGridWhole, !scrolls);
}

void TestGrid::cutTextShowsWholeInItsTooltip()
{
    Fixture f;
    DataSet rows = stockRows();
    // Server text that looks like markup shows as the letters it holds.
    const QString name = u"ÖN FREN BALATASI <b>TAKIMI</b> RENAULT MEGANE III 1.5 DCI"_s;
    rows.appendRow({ 6, u"B6"_s, name, u"FORD"_s, 1, 1.0, 1.0, day(6), 0 });
    f.source.setDataSet(rows);
    f.grid.setElasticColumn(u"ADI");
    f.grid.setFitToContent(true);
    f.grid.resize(480, 400);
    f.show();
    // Waits until the description column is narrower than the full name, so the cell is really
    // cut.
    QTRY_VERIFY(f.grid.columnWidth(u"ADI") < f.grid.view()->fontMetrics().horizontalAdvance(name));
    QTableView *view = f.grid.view();
    // View row 5 is the added sixth line, since the grid is neither sorted nor filtered.
    const QRect cell = view->visualRect(f.grid.model()->index(5, f.grid.columnOf(u"ADI")));
    // A tooltip help event at the cell centre, sent to the viewport as Qt sends one on hover.
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY(!QToolTip::text().isEmpty());
    QTextDocument shown;
    // The tooltip is parsed as HTML; its plain text, with non-breaking spaces turned back to
    // spaces, must equal the name, tags and all.
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText().replace(QChar::Nbsp, u' '), name);
    // A text shown whole has none.
    QToolTip::hideText();
    // The short brand of the same line fits its column, so asking there must leave no tooltip.
    const QRect brand = view->visualRect(f.grid.model()->index(5, f.grid.columnOf(u"MARKA")));
    QHelpEvent whole(
        QEvent::ToolTip, brand.center(), view->viewport()->mapToGlobal(brand.center()));
    QApplication::sendEvent(view->viewport(), &whole);
    QTRY_VERIFY(QToolTip::text().isEmpty());
}

void TestGrid::sortArrowShowsOnADarkHeader()
{
    Fixture f;
    // A dark header with white captions, so a light arrow stands out against the background.
    f.grid.setHeaderColours(QColor(61, 65, 74), Qt::white);
    // Fixed 100-pixel sections make the arrow's place at the section's right edge predictable.
    for (const GridColumn &column : f.grid.columns())
        f.grid.setColumnWidth(column.field, 100);
    f.show();
    QHeaderView *header = f.grid.view()->horizontalHeader();
    const int column = f.grid.columnOf(u"MARKA");
    // Grabs the header and scans 11 pixel rows around its vertical middle, in an 11-pixel strip
    // from 30 to 20 pixels left of the MARKA section's right edge. Per row it counts pixels
    // lighter than grey 180 and keeps only rows that have any. An upward triangle therefore yields
    // counts growing from first to last.
    const auto arrowRows = [&] {
        const QImage image = header->grab().toImage();
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
        // Per row of the arrow's box, how many light pixels it has.
        QList<int> counts;
        for (int y = header->height() / 2 - 5; y <= header->height() / 2 + 5; ++y) {
            int light = 0;
            for (int x = right - 14 - 4 - 2 - 10; x < right - 14 - 4 - 1; ++x)
                light += qGray(image.pixel(x, y)) > 180 ? 1 : 0;
            if (light > 0)
                counts.append(light);
        }
        return counts;
    };
    // Before any sort the strip has no light pixels, so nothing there is mistaken for an arrow.
    QVERIFY(arrowRows().isEmpty());
    f.grid.sortBy(u"MARKA", Qt::AscendingOrder);
    QList<int> up = arrowRows();
    QVERIFY(up.size() >= 3);
    QVERIFY2(up.first() < up.last(), "the ascending arrow points up");
    f.grid.sortBy(u"MARKA", Qt::DescendingOrder);
    const QList<int> down = arrowRows();
    QVERIFY(down.size() >= 3);
    QVERIFY2(down.first() > down.last(), "the descending arrow points down");
}

void TestGrid::declaredInFewLines()
{
    Fixture f;
    const GridView &grid = f.grid;
    const QHeaderView *header = grid.view()->horizontalHeader();
    QCOMPARE(grid.model()->headerData(grid.columnOf(u"STOK_STOKNO"), Qt::Horizontal).toString(),
        u"STOK_STOKNO"_s); // no caption: the field name
    QCOMPARE(
        grid.model()->headerData(grid.columnOf(u"ADI"), Qt::Horizontal).toString(), u"Açıklama"_s);
    QVERIFY(header->isSectionHidden(grid.columnOf(u"TARIH")));
    QVERIFY(!header->isSectionHidden(grid.columnOf(u"DURUM")));
    QCOMPARE(grid.rowHeight(), 40);
    QCOMPARE(header->height(), 40);
    QCOMPARE(grid.view()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));
    // Floats show with a dot for thousands, a comma for decimals and two decimals.
    QCOMPARE(f.cell(0, u"FIYAT"), u"1.234,50"_s);
    QCOMPARE(f.cell(0, u"DURUM"), QString()); // a picture, no text
    // The integer 1 in SEC reads as Checked and 0 as Unchecked through the check-state role.
    QCOMPARE(grid.model()->index(0, grid.columnOf(u"SEC")).data(Qt::CheckStateRole).toInt(),
        int(Qt::Checked));
    QCOMPARE(grid.model()->index(1, grid.columnOf(u"SEC")).data(Qt::CheckStateRole).toInt(),
        int(Qt::Unchecked));
}

// Codes 0 to 5 map to the six descriptions in order. A float holding a whole code counts as that
// code. Null, 6, -1, 2.5 and text have no description.
void TestGrid::statusColumn_data()
{
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QString>("description");

    const QStringList texts { u"Yok"_s, u"Var"_s, u"Telefon Açınız"_s, u"Yolda"_s,
        u"Özel Sipariş"_s, u"Tedarik Sürecinde"_s };
    for (int i = 0; i < texts.size(); ++i)
        QTest::addRow("%d", i) << QVariant(i) << texts.at(i);
    QTest::newRow("as float") << QVariant(3.0) << texts.at(3);
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("unknown 6") << QVariant(6) << QString();
    QTest::newRow("negative") << QVariant(-1) << QString();
    QTest::newRow("fraction") << QVariant(2.5) << QString();
    QTest::newRow("text") << QVariant(u"abc"_s) << QString();
}

void TestGrid::statusColumn()
{
    QFETCH(QVariant, status);
    QFETCH(QString, description);
    QCOMPARE(statusDescription(status), description);
    // A status has a picture exactly when it has a description.
    QCOMPARE(statusPicture(status).isNull(), description.isEmpty());
    if (!description.isEmpty()) {
        // Six different pictures, the same for the legend and every grid.
        QCOMPARE(statusPicture(status).toImage(), statusPicture(status).toImage());
        // The next code wraps within the six, e.g. status 5 compares with 0 and the float 3.0 with
        // 4, proving the pictures differ.
        const int other = (int(status.toDouble()) + 1) % 6;
        QVERIFY(statusPicture(status).toImage() != statusPicture(other).toImage());
    }
}

// OEM1 is declared but absent from the data set; showing, summing, sorting and filtering on it
// must keep all rows and show blanks.
void TestGrid::missingFieldShowsEmpty()
{
    Fixture f;
    GridView &grid = f.grid;
    grid.setColumnVisible(u"OEM1", true);
    // columnRef gives a writable column description, so a summary is set on it directly.
    grid.model()->columnRef(grid.columnOf(u"OEM1")).summary = SummaryKind::Sum;
    grid.sortBy(u"OEM1");
    // Each line is blank in the missing field, so filtering to blanks keeps all five.
    grid.setFilter(u"OEM1", GridModel::blanksText());
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(f.cell(0, u"OEM1"), QString());
    QCOMPARE(grid.footerText(u"OEM1"), QString());
    QCOMPARE(grid.value(0, u"OEM1"), QVariant());
    f.show();
    QVERIFY(!grid.grab().isNull()); // paints without touching a missing field
}

void TestGrid::headerFilter()
{
    Fixture f;
    f.show();
    GridView &grid = f.grid;
    QHeaderView *header = grid.view()->horizontalHeader();
    const int marka = grid.columnOf(u"MARKA");

    // Clicks at the filter button point of the MARKA section as filterButton gives it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, filterButton(header, marka));
    auto *list = grid.findChild<QListWidget *>(u"filterList"_s);
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    QStringList values;
    for (int i = 0; i < list->count(); ++i)
        values.append(list->item(i)->text());
    // The list starts with "(Tümü)" and then gives each distinct brand once, in order.
    QCOMPARE(values, (QStringList { u"(Tümü)"_s, u"FIAT"_s, u"FORD"_s, u"OPEL"_s }));
    QCOMPARE(grid.model()->sortColumn(), -1); // the button does not sort

    // Item 2 is FORD, after "(Tümü)" and FIAT.
    const QRect ford = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ford.center());
    // Choosing a value closes the list; it is then no longer found as a child of the grid.
    QTRY_VERIFY(!grid.findChild<QListWidget *>(u"filterList"_s));
    QCOMPARE(f.column(u"BARKOD"), (QStringList { u"B1"_s, u"B3"_s }));
    // The count footer follows the filter: two FORD lines.
    QCOMPARE(grid.footerText(u"ADI"), u"2"_s);

    // The value list of another column offers only what passes the MARKA filter.
    grid.view()->setFocus();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {}, filterButton(header, grid.columnOf(u"DURUM")));
    list = grid.findChild<QListWidget *>(u"filterList"_s);
    QVERIFY(list);
    // The FORD lines have statuses 1 and 3, listed by description.
    QCOMPARE(list->count(), 3); // (Tümü), Var, Yolda
    QCOMPARE(list->item(1)->text(), u"Var"_s);
    list->close();
    QTRY_VERIFY(!grid.findChild<QListWidget *>(u"filterList"_s));

    // A blank cell is listed as "(Boşlar)" and can be chosen.
    grid.clearFilter();
    // Row 4's null price makes the blanks entry one of FIYAT's filter values.
    QVERIFY(grid.model()->filterValues(grid.columnOf(u"FIYAT")).contains(GridModel::blanksText()));
    grid.setFilter(u"FIYAT", GridModel::blanksText());
    QCOMPARE(f.column(u"BARKOD"), QStringList { u"B4"_s });

    // "(Tümü)" lifts the filter.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {}, filterButton(header, grid.columnOf(u"FIYAT")));
    list = grid.findChild<QListWidget *>(u"filterList"_s);
    QVERIFY(list);
    // Reopening the list marks the active filter value as current.
    QCOMPARE(list->currentItem()->text(), GridModel::blanksText());
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // Choosing item 0 brings back all five lines.
    QTRY_COMPARE(grid.rowCount(), 5);
}

// OPEL prices 10 and 500 average 255 and quantities 5 and 4 sum to 9. FIAT has only a null price,
// so its average is blank, and its quantity is 3. YOK matches nothing: count 0, sum 0,00, average
// blank. The full sum is 2+5+1+3+4 = 15.
void TestGrid::footerSummaries_data()
{
    QTest::addColumn<QString>("marka"); // filter, empty for none
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("average");
    QTest::addColumn<QString>("sum");

    // Averages skip the null price: (1234.5 + 10 + 99.99 + 500) / 4.
    QTest::newRow("all rows") << QString() << u"5"_s << u"461,12"_s << u"15,00"_s;
    QTest::newRow("filtered") << u"OPEL"_s << u"2"_s << u"255,00"_s << u"9,00"_s;
    QTest::newRow("only a null price") << u"FIAT"_s << u"1"_s << QString() << u"3,00"_s;
    QTest::newRow("no rows: average blank") << u"YOK"_s << u"0"_s << QString() << u"0,00"_s;
}

void TestGrid::footerSummaries()
{
    QFETCH(QString, marka);
    QFETCH(QString, count);
    QFETCH(QString, average);
    QFETCH(QString, sum);
    Fixture f;
    // An empty brand means no filter.
    if (!marka.isEmpty())
        f.grid.setFilter(u"MARKA", marka);
    QCOMPARE(f.grid.footerText(u"ADI"), count);
    QCOMPARE(f.grid.footerText(u"FIYAT"), average);
    QCOMPARE(f.grid.footerText(u"MIKTAR"), sum);
    // BARKOD declares no total, so its footer is empty.
    QCOMPARE(f.grid.footerText(u"BARKOD"), QString()); // no summary
}

void TestGrid::sortByHeader()
{
    Fixture f;
    f.show();
    GridView &grid = f.grid;
    QHeaderView *header = grid.view()->horizontalHeader();
    const int adi = grid.columnOf(u"ADI");
    // Data rows are source indexes: 2 is the third appended line.
    grid.setCurrentDataRow(2); // DİŞLİ
    QSignalSpy focus(&grid, &GridView::currentDataRowChanged);
    // 20 pixels into the ADI section at mid height is on the caption, away from the filter button,
    // so the click sorts.
    const QPoint caption(header->sectionViewportPosition(adi) + 20, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    // Turkish order: C < Ç < D, and case does not matter.
    QCOMPARE(f.column(u"ADI"),
        (QStringList {
            u"AMORTİSÖR"_s, u"CIVATA"_s, u"ÇAMURLUK"_s, u"DİŞLİ"_s, u"YAĞ FİLTRESİ"_s }));
    QCOMPARE(grid.currentDataRow(), 2); // the focus stays on its line
    QCOMPARE(focus.size(), 0); // and the window is not told of a change
    // A second click on the same caption reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    QCOMPARE(f.cell(0, u"ADI"), u"YAĞ FİLTRESİ"_s);

    // Numbers sort as numbers, nulls first.
    grid.sortBy(u"FIYAT");
    QCOMPARE(f.column(u"BARKOD"), (QStringList { u"B4"_s, u"B2"_s, u"B3"_s, u"B5"_s, u"B1"_s }));

    // A view that keeps the server's order ignores header clicks.
    grid.setSortingAllowed(false);
    QCOMPARE(f.column(u"BARKOD"), (QStringList { u"B1"_s, u"B2"_s, u"B3"_s, u"B4"_s, u"B5"_s }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    QCOMPARE(f.cell(0, u"BARKOD"), u"B1"_s);
    QCOMPARE(focus.size(), 0);

    // Filtering the focused line out is a change; new rows are one too, even with none focused.
    grid.setFilter(u"MARKA", u"OPEL"_s);
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.takeFirst().at(0).toInt(), -1);
    // Clearing the filter emits nothing: the current row stays -1.
    grid.clearFilter();
    QCOMPARE(focus.size(), 0);
    // A new data set emits once even though no line was focused.
    f.source.setDataSet(stockRows());
    QCOMPARE(focus.size(), 1);
}

void TestGrid::grouping()
{
    Fixture f;
    f.show();
    GridView &grid = f.grid;
    GridModel *model = grid.model();
    grid.setGroupFields({ u"MARKA"_s });
    // FIAT(1), FORD(2), OPEL(2): three group rows and five lines.
    QCOMPARE(grid.rowCount(), 8);
    QVERIFY(model->isGroupRow(0));
    // View rows are FIAT group, its line, FORD group, two lines, OPEL group, two lines; group
    // captions go in the first visible column, SEC.
    QCOMPARE(f.cell(0, u"SEC"), u"▾ Marka : FIAT"_s); // first visible column
    QCOMPARE(f.cell(2, u"SEC"), u"▾ Marka : FORD"_s);
    // The FORD group row shows its quantities 2+1 and its line count; view row 5 is the OPEL group
    // row with the average of 10 and 500.
    QCOMPARE(f.cell(2, u"MIKTAR"), u"3,00"_s); // group summaries on the group row
    QCOMPARE(f.cell(2, u"ADI"), u"2"_s);
    QCOMPARE(f.cell(5, u"FIYAT"), u"255,00"_s);
    // The footer counts lines, not group rows.
    QCOMPARE(grid.footerText(u"ADI"), u"5"_s);

    // Collapsing leaves only the three group rows, each with the closed arrow.
    grid.collapseAll();
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(f.cell(1, u"SEC"), u"▸ Marka : FORD"_s);
    // A click on a group row opens it.
    const QRect second = grid.view()->visualRect(model->index(1, grid.columnOf(u"BARKOD")));
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(f.cell(2, u"BARKOD"), u"B1"_s);
    // The view's current row is the group row just clicked, which has no data row behind it.
    QCOMPARE(grid.view()->currentIndex().row(), 1);
    QCOMPARE(grid.currentDataRow(), -1); // a group row is no data row

    // Two levels, sorted inside the groups; a filter applies before grouping.
    grid.sortBy(u"FIYAT", Qt::DescendingOrder);
    grid.setGroupFields({ u"MARKA"_s, u"SEC"_s });
    grid.setFilter(u"MARKA", u"OPEL"_s);
    QCOMPARE(
        f.column(u"BARKOD"), (QStringList { QString(), QString(), u"B2"_s, QString(), u"B5"_s }));
    // The nested caption is compared with surrounding whitespace ignored; view row 1 is the
    // level-1 subgroup.
    QCOMPARE(f.cell(1, u"SEC").trimmed(), u"▾ Seç : İşaretsiz"_s);
    QCOMPARE(model->index(1, 0).data(GridModel::GroupLevelRole).toInt(), 1);
    // Without group fields only the two OPEL lines remain; the filter stays.
    grid.setGroupFields({});
    QCOMPARE(grid.rowCount(), 2);
}

void TestGrid::pictures_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "logo", "afis", "menu", "ara", "temizle", "var", "evet", "hayir",
             "durum0", "durum5", "sekme_stoklistesi", "sekme_sepet", "sekme_iletisim" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every picture comes from the resources and is drawn at the size and scale asked for, not
// scaled up from a small bitmap.
void TestGrid::pictures()
{
    QFETCH(QString, name);
    // The same name is drawn at 1x and at 2x for the same 16x16 logical size.
    const QPixmap small = svgPicture(name, QSize(16, 16), 1.0);
    QVERIFY(!small.isNull());
    const QPixmap sharp = svgPicture(name, QSize(16, 16), 2.0);
    // At scale 2 the pixmap holds 32x32 pixels but reports 16x16 logical size.
    QCOMPARE(sharp.size(), QSize(32, 32));
    QCOMPARE(sharp.deviceIndependentSize(), QSizeF(16, 16));
    // The 2x drawing shrunk to 16x16 differs from the 1x drawing, so the 2x one is not the 1x one
    // enlarged pixel for pixel.
    QVERIFY(small.toImage() != sharp.toImage().scaled(16, 16));
    const QIcon icon = svgIcon(name);
    // The icon renders fresh for the asked size and scale: 40 at scale 2 is 80 pixels.
    QCOMPARE(icon.pixmap(QSize(40, 40), 2.0).size(), QSize(80, 80));
    // An unknown name gives a null pixmap.
    QVERIFY(svgPicture(u"yok-boyle-resim"_s, QSize(16, 16)).isNull());
}

void TestGrid::rowMenu_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("mouse") << int(QContextMenuEvent::Mouse);
    QTest::newRow("keyboard") << int(QContextMenuEvent::Keyboard);
}

// A right click (or the menu key) on the rows opens the row menu where the event happened; the
// items come in order, with their separators.
void TestGrid::rowMenu()
{
    QFETCH(int, reason);
    Fixture f;
    f.show();
    GridView &grid = f.grid;
    QMenu menu;
    // Each entry gives an object name and a text, with an optional third flag. The returned
    // actions keep entry order and carry the names as object names.
    const QList<QAction *> actions = grid.setRowMenu(
        menu, { { u"A1", u"Birinci" }, { u"A2", u"İkinci" }, { u"A3", u"Üçüncü", false } });
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(2)->objectName(), u"A3"_s);
    QStringList items;
    for (QAction *action : menu.actions())
        items.append(action->isSeparator() ? u"-"_s : action->text());
    // The menu shows a separator after the first item.
    QCOMPARE(items, (QStringList { u"Birinci"_s, u"-"_s, u"İkinci"_s, u"Üçüncü"_s }));

    QWidget *rows = grid.view()->viewport();
    // Any cell of the rows will do; row 1, column 2 sits inside the viewport.
    const QPoint at = grid.view()->visualRect(grid.view()->model()->index(1, 2)).center();
    QContextMenuEvent event(QContextMenuEvent::Reason(reason), at, rows->mapToGlobal(at));
    QApplication::sendEvent(rows, &event);
    QTRY_VERIFY(menu.isVisible());
    // The menu opens at the event's global position for both the mouse and the keyboard reason.
    QCOMPARE(menu.pos(), rows->mapToGlobal(at));
    menu.close();
}

void TestGrid::columnCustomisation()
{
    Fixture f;
    f.show();
    GridView &grid = f.grid;
    QHeaderView *header = grid.view()->horizontalHeader();
    // 5 pixels into the BARKOD section, so the menu is the header's column menu.
    const QPoint at(header->sectionViewportPosition(grid.columnOf(u"BARKOD")) + 5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &event);
    auto *menu = grid.findChild<QMenu *>(u"columnMenu"_s);
    QVERIFY(menu);
    QStringList offered;
    for (QAction *action : menu->actions())
        offered.append(action->text());
    // "Seç" and STOK_STOKNO are kept out; hidden offered columns are listed unticked.
    QCOMPARE(offered,
        (QStringList { u"Durum"_s, u"Barkod"_s, u"Açıklama"_s, u"Marka"_s, u"Fiyat"_s, u"Miktar"_s,
            u"Tarih"_s, u"Oem1"_s }));
    // Index 6 of the offered list is Tarih, hidden by the declaration.
    QAction *tarih = menu->actions().at(6);
    QVERIFY(!tarih->isChecked());
    tarih->trigger();
    QVERIFY(grid.isColumnVisible(u"TARIH"));
    QVERIFY(!header->isSectionHidden(grid.columnOf(u"TARIH")));
    menu->close();

    // An opener offers a withheld column.
    grid.setColumnCustomizable(u"STOK_STOKNO", true);
    menu = grid.showColumnMenu(0, QPoint(0, 0));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 9);
    menu->close();

    // Grouping from the header where the window allows it.
    grid.setGroupingAllowed(true);
    menu = grid.showColumnMenu(grid.columnOf(u"MARKA"), QPoint(0, 0));
    QAction *group = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == u"Bu Sütuna Göre Grupla")
            group = action;
    }
    QVERIFY(group);
    group->trigger();
    QCOMPARE(grid.model()->groupColumns(), QList<int> { grid.columnOf(u"MARKA") });
    menu->close();
}

void TestGrid::incrementalSearch()
{
    Fixture f;
    f.show();
    GridView &grid = f.grid;
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.model()->index(0, grid.columnOf(u"ADI")));
    // "CI" typed quickly matches the first description starting with it, CIVATA at data row 1.
    QTest::keyClicks(grid.view(), u"CI"_s);
    QCOMPARE(grid.currentDataRow(), 1); // CIVATA
    // Waiting beyond the keyboard input interval ends the search, so the next keys start a new
    // one.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(grid.view(), u"am"_s); // case does not matter
    QCOMPARE(grid.currentDataRow(), 4); // AMORTİSÖR
}

void TestGrid::detachAndUpdate()
{
    Fixture f;
    GridView &grid = f.grid;
    grid.setFilter(u"MARKA", u"FORD"_s);
    // A detached grid shows no rows, even with a filter set.
    grid.detach();
    QVERIFY(!grid.isAttached());
    QCOMPARE(grid.rowCount(), 0);
    // A page load replaces the rows while the grid is detached.
    DataSet next = stockRows();
    next.removeRow(0);
    // The new page lacks B1; the detached grid still shows nothing.
    f.source.setDataSet(next);
    QCOMPARE(grid.rowCount(), 0);
    // beginUpdate nests: updates come back only after the second endUpdate, with attach done
    // inside the pair.
    grid.beginUpdate();
    grid.beginUpdate();
    grid.attach();
    grid.endUpdate();
    QVERIFY(!grid.updatesEnabled());
    grid.endUpdate();
    QVERIFY(grid.updatesEnabled());
    // Attaching applies the kept FORD filter to the new rows, leaving only B3.
    QCOMPARE(f.column(u"BARKOD"), QStringList { u"B3"_s }); // the filter stays
    grid.clearFilter();
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.footerText(u"ADI"), u"4"_s);

    // A page model that goes before its grid leaves the grid empty.
    auto gone = std::make_unique<DataSetModel>();
    gone->setDataSet(stockRows());
    grid.setDataSetModel(gone.get());
    QCOMPARE(grid.rowCount(), 5);
    gone.reset();
    QCOMPARE(grid.rowCount(), 0);
    grid.attach();
    QVERIFY(!grid.isAttached());
    QVERIFY(!grid.grab().isNull());
}

void TestGrid::tickFollowsSource()
{
    Fixture f;
    GridView &grid = f.grid;
    // Summing SEC turns the ticks into a count of ticked lines.
    grid.model()->columnRef(grid.columnOf(u"SEC")).summary = SummaryKind::Sum;
    grid.setFilter(u"MARKA", u"OPEL"_s);
    QCOMPARE(grid.footerText(u"SEC"), u"1,00"_s);
    // Under OPEL, B2 (source row 1) goes from 0 to 1, so the sum goes from 1,00 to 2,00 and B2,
    // view row 0, shows ticked.
    QVERIFY(f.source.setValue(1, f.source.dataSet().columnIndex(u"SEC"), 1));
    QCOMPARE(grid.footerText(u"SEC"), u"2,00"_s);
    QCOMPARE(grid.model()->index(0, grid.columnOf(u"SEC")).data(Qt::CheckStateRole).toInt(),
        int(Qt::Checked));
}

void TestGrid::picturesAndCustomCells()
{
    // An 8x4 solid red PNG for the picture column.
    const QByteArray png = encodedImage(solidImage(Qt::red, { 8, 4 }), "PNG");

    // Three picture cases: a valid PNG, bytes that are no image and a null.
    DataSet adverts({ { u"RESIM"_s, FieldType::Bytes }, { u"BASLIK"_s, FieldType::Text },
        { u"K"_s, FieldType::Integer } });
    adverts.appendRow({ png, u"İlk"_s, 1 });
    adverts.appendRow({ QByteArray("not a picture"), u"Bozuk"_s, 0 });
    adverts.appendRow({ QVariant(), u"Resimsiz"_s, 9 });
    DataSetModel source;
    source.setDataSet(adverts);

    QList<int> drawn;
    GridView grid;
    QPixmap flag(10, 10);
    flag.fill(Qt::green);
    // A picture column, a value-to-picture list where 1 shows the flag with text and 0 shows
    // nothing, and an unbound column painted by the lambda per row.
    grid.setColumns({
        GridColumn(u"RESIM"_s).as(ColumnKind::Picture),
        GridColumn(u"K"_s, u"Kampanyalı"_s)
            .imageCombo({ { 0, QPixmap(), QString() }, { 1, flag, u"Evet"_s } }),
        GridColumn({}, u"Fiyat Bilgisi"_s)
            .drawnBy([&drawn](QPainter &painter, const QStyleOptionViewItem &option,
                         const DataSet &data, int row) {
                drawn.append(row);
                painter.drawText(option.rect, data.value(row, u"BASLIK").toString());
            }),
    });
    grid.setRowHeight(60);
    grid.setDataSetModel(&source);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Cleared after the first exposure so only the grab's paint is counted: each row once, in
    // order.
    drawn.clear();
    const QImage shot = grid.grab().toImage();
    QVERIFY(!shot.isNull());
    QCOMPARE(drawn, (QList<int> { 0, 1, 2 }));
    // The picture is drawn inside its cell.
    const QRect cell = grid.view()->visualRect(grid.model()->index(0, 0));
    const QPoint centre = grid.view()->viewport()->mapTo(&grid, cell.center());
    // The cell centre is scaled to device pixels before reading the grabbed image; red there means
    // the PNG was drawn in its cell.
    QCOMPARE(shot.pixelColor(centre * shot.devicePixelRatio()), QColor(Qt::red));

    const GridModel *model = grid.model();
    QCOMPARE(grid.columnOf(u""), -1); // an unbound column has no name
    // K of 1 shows "Evet" with the 10x10 flag as decoration; K of 9 is not in the list, so it
    // shows neither text nor decoration.
    QCOMPARE(model->index(0, 1).data().toString(), u"Evet"_s);
    QCOMPARE(
        qvariant_cast<QPixmap>(model->index(0, 1).data(Qt::DecorationRole)).size(), QSize(10, 10));
    QCOMPARE(model->index(2, 1).data().toString(), QString()); // a value the list lacks
    QVERIFY(!model->index(2, 1).data(Qt::DecorationRole).isValid());
}

// A column of pictures alone is as wide as the widest picture among its rows, also one that
// shows far below the first screenful, and never narrower than the view's own measure.
void TestGrid::pictureColumnFitsItsWidestPicture()
{
    // 600 rows alternate K between 0 and 1, except row 400, which holds the 90-pixel picture far
    // below the first screenful of a 300-pixel grid.
    DataSet rows({ { u"K"_s, FieldType::Integer }, { u"ADI"_s, FieldType::Text } });
    for (int row = 0; row < 600; ++row)
        rows.appendRow({ row == 400 ? 2 : row % 2, u"Satır"_s });
    DataSetModel source;
    source.setDataSet(rows);
    QPixmap narrow(10, 10);
    narrow.fill(Qt::green);
    QPixmap wide(90, 10);
    wide.fill(Qt::red);
    GridView grid;
    grid.setColumns({
        GridColumn(u"K"_s, u"K"_s)
            .imageCombo(
                { { 0, QPixmap(), QString() }, { 1, narrow, QString() }, { 2, wide, QString() } },
                false),
        GridColumn(u"ADI"_s, u"Ad"_s),
    });
    grid.setFitToContent(true);
    grid.setDataSetModel(&source);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, hence the cast
    // to the base.
    const auto *view = static_cast<const QAbstractItemView *>(grid.view());
    // 90 is the wide picture's width.
    QTRY_VERIFY(grid.view()->columnWidth(0) >= 90);
    QVERIFY(grid.view()->columnWidth(0) >= view->sizeHintForColumn(0));
}

void TestGrid::exportReadBack()
{
    if (python().isEmpty())
        QSKIP("python3 with openpyxl is needed to read the workbook back");
    Fixture f;
    GridView &grid = f.grid;
    // TARIH shown and BARKOD hidden; the filters are set and then cleared, so none is active at
    // export.
    grid.setColumnVisible(u"TARIH", true);
    grid.setColumnVisible(u"BARKOD", false);
    grid.setFilter(u"MARKA", u"FIAT"_s);
    grid.clearFilter();
    grid.setFilter(u"DURUM", u"Var"_s); // leaves B1 only
    grid.clearFilter();
    grid.sortBy(u"FIYAT", Qt::DescendingOrder);
    // Descending price within MARKA groups: FIAT, FORD with 1234.5 before 99.99, OPEL with 500
    // before 10.
    grid.setGroupFields({ u"MARKA"_s });
    grid.collapseAll(); // exported expanded all the same

    QTemporaryDir dir;
    const QString file = dir.filePath(u"sepet.xlsx"_s);
    // write returns an empty string on success and a message on failure.
    QCOMPARE(ExcelExport::write(grid, file), QString());
    const QJsonArray rows = readBack(file);
    // Rows: 0 captions, 1 FIAT group, 2 its line, 3 FORD group, 4 and 5 its lines, 6 OPEL group, 7
    // and 8 its lines, 9 footer.
    QCOMPARE(rows.size(), 1 + 3 + 5 + 1); // captions, groups, lines, footer

    const auto cell
        = [&rows](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    QStringList captions;
    // Each cell is [type name, value, number format], so the caption text is element 1.
    for (const QJsonValue &c : rows.at(0).toArray())
        captions.append(c.toArray().at(1).toString());
    QCOMPARE(captions,
        (QStringList { u"Seç"_s, u"Durum"_s, u"Açıklama"_s, u"Marka"_s, u"Fiyat"_s, u"Miktar"_s,
            u"Tarih"_s }));
    // Group FIAT, its line; group FORD with B1 (1234,50) before B3 (99,99).
    QCOMPARE(cell(1, 0).at(1).toString(), u"Marka : FIAT"_s);
    QCOMPARE(cell(1, 5).at(1).toDouble(), 3.0); // group sum of MIKTAR
    QCOMPARE(cell(2, 2).at(1).toString(), u"YAĞ FİLTRESİ"_s);
    QCOMPARE(cell(2, 1).at(0).toString(), u"NoneType"_s); // null status: nothing
    QCOMPARE(cell(2, 4).at(0).toString(), u"NoneType"_s); // null price
    QCOMPARE(cell(3, 0).at(1).toString(), u"Marka : FORD"_s);
    QCOMPARE(cell(4, 2).at(1).toString(), u"ÇAMURLUK"_s);
    // A tick is written as a boolean, not as 1.
    QCOMPARE(cell(4, 0).at(0).toString(), u"bool"_s);
    QCOMPARE(cell(4, 0).at(1).toBool(), true);
    QCOMPARE(cell(4, 1).at(1).toString(), u"Var"_s); // status as its description
    QCOMPARE(cell(4, 4).at(0).toString(), u"float"_s);
    QCOMPARE(cell(4, 4).at(1).toDouble(), 1234.5);
    // Prices carry a two-decimal number format with thousands grouping.
    QCOMPARE(cell(4, 4).at(2).toString(), u"#,##0.00"_s);
    QCOMPARE(cell(4, 6).at(0).toString(), u"datetime"_s);
    // The date arrives as a real date-time, shown here in the script's ISO text.
    QCOMPARE(cell(4, 6).at(1).toString(), u"2026-12-01T00:00:00"_s);
    QCOMPARE(cell(5, 2).at(1).toString(), u"DİŞLİ"_s);
    QCOMPARE(cell(5, 1).at(1).toString(), u"Yolda"_s);
    QCOMPARE(cell(7, 2).at(1).toString(), u"AMORTİSÖR"_s);
    QCOMPARE(cell(7, 1).at(0).toString(), u"NoneType"_s); // unknown status 7
    // Footer: count, average, sum as numbers.
    QCOMPARE(cell(9, 2).at(1).toDouble(), 5.0);
    // The footer holds the unrounded average 1844.49 / 4 = 461.1225, not the 461,12 on screen.
    QVERIFY(qAbs(cell(9, 4).at(1).toDouble() - 461.1225) < 1e-9);
    QCOMPARE(cell(9, 5).at(1).toDouble(), 15.0);
}

// "Sipariş Tarihi" with and without times, and a total whose binary sum carries noise.
void TestGrid::oneDateFormPerColumnAndExactTotals()
{
    // VERILISTARIHI mixes a midnight with an afternoon; GUN holds midnights only.
    DataSet rows({ { u"VERILISTARIHI"_s, FieldType::DateTime }, { u"GUN"_s, FieldType::DateTime },
        { u"NETTUTAR"_s, FieldType::Float } });
    const QDateTime midnight(QDate(2026, 12, 1), QTime(0, 0));
    const QDateTime afternoon(QDate(2026, 12, 2), QTime(14, 30, 5));
    rows.appendRow({ midnight, midnight, 0.1 });
    rows.appendRow({ afternoon, midnight, 0.2 });
    DataSetModel source;
    source.setDataSet(rows);
    GridView grid;
    grid.setColumns({ { u"VERILISTARIHI"_s, u"Sipariş Tarihi"_s }, { u"GUN"_s, u"Gün"_s },
        GridColumn(u"NETTUTAR"_s, u"Net Tutar"_s).total(SummaryKind::Sum) });
    grid.setFooterVisible(true);
    grid.setDataSetModel(&source);
    const GridModel *model = grid.model();
    // A column with any time part shows times on every cell, midnight included; an all-midnight
    // column shows dates alone.
    QCOMPARE(model->index(0, 0).data().toString(), u"01.12.2026 00:00:00"_s);
    QCOMPARE(model->index(1, 0).data().toString(), u"02.12.2026 14:30:05"_s);
    QCOMPARE(model->index(1, 1).data().toString(), u"01.12.2026"_s);

    // The on-screen checks above run even when no Python is found.
    if (python().isEmpty())
        QSKIP("python3 with openpyxl is needed to read the workbook back");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sepet.xlsx"_s);
    QCOMPARE(ExcelExport::write(grid, file), QString());
    const QJsonArray back = readBack(file);
    // Captions, two lines and the footer.
    QCOMPARE(back.size(), 1 + 2 + 1);
    const auto cell
        = [&back](int row, int column) { return back.at(row).toArray().at(column).toArray(); };
    for (int row : { 1, 2 }) {
        // The export gives each column one number format, decided the same way as on screen.
        QCOMPARE(cell(row, 0).at(2).toString(), u"dd.mm.yyyy hh:mm:ss"_s);
        QCOMPARE(cell(row, 1).at(2).toString(), u"dd.mm.yyyy"_s);
    }
    // 0.1 + 0.2 is 0.30000000000000004 in binary; the footer cell holds the amount shown.
    QCOMPARE(cell(3, 2).at(1).toDouble(), 0.3);
    // QCOMPARE on doubles is fuzzy; the exact == proves the footer was rounded to the shown
    // amount.
    QVERIFY(cell(3, 2).at(1).toDouble() == 0.3);
}

void TestGrid::exportFailures_data()
{
    // Each target is resolved inside a fresh temporary folder prepared by the test.
    QTest::addColumn<QString>("target"); // relative to a fresh folder
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << u"yok/sepet.xlsx"_s << u"Klasör bulunamadı."_s;
    QTest::newRow("folder is a file") << u"dosya/sepet.xlsx"_s << u"Klasör bulunamadı."_s;
    QTest::newRow("name of a folder") << u"klasor"_s << u"Bu adda bir klasör var."_s;
    QTest::newRow("read-only folder") << u"salt/sepet.xlsx"_s << u"Klasöre yazma izni yok."_s;
}

void TestGrid::exportFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Fixture f;
    QTemporaryDir dir;
    // A plain file named dosya, so "dosya/sepet.xlsx" has a file where its folder should be.
    QFile plain(dir.filePath(u"dosya"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder named klasor, so the target "klasor" names an existing folder.
    QVERIFY(QDir(dir.path()).mkdir(u"klasor"_s));
    QStringList expected { u"dosya"_s, u"klasor"_s };
    if (target.startsWith(u"salt/")) {
        QVERIFY(QDir(dir.path()).mkdir(u"salt"_s));
        // Owner read and execute only, no write.
        QFile::setPermissions(dir.filePath(u"salt"_s), QFile::ReadOwner | QFile::ExeOwner);
        // Some users, such as root, can still write there, so the case is skipped.
        if (QFileInfo(dir.filePath(u"salt"_s)).isWritable())
            QSKIP("the folder stays writable for this user (root)");
        expected.append(u"salt"_s);
    }
    const QString file = dir.filePath(target);
    const QString message = ExcelExport::write(f.grid, file);
    // The message names the target in native separators and gives the row's reason.
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // Only the prepared entries remain, hidden ones counted, so no temporary or partial file was
    // left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        expected); // nothing half-written
    QCOMPARE(QDir(dir.filePath(u"klasor"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList());
    // Write permission is restored so QTemporaryDir can remove the folder.
    QFile::setPermissions(
        dir.filePath(u"salt"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestGrid::saveThroughSeams()
{
    Fixture f;
    TemporaryHome home; // without a Documents folder
    QTemporaryDir dir;
    // While scoped lives, the hooks set on it answer instead of a real dialog and message box.
    seams::ScopedSeams scoped;
    QList<seams::FileDialogRequest> asked;
    // The answer has no extension; save writes rapor.xlsx.
    QString answer = dir.filePath(u"rapor"_s);
    scoped->saveFileName = [&](const seams::FileDialogRequest &request) {
        asked.append(request);
        return answer;
    };
    QList<seams::MessageRequest> shown;
    scoped->messageBox = [&](const seams::MessageRequest &request) {
        shown.append(request);
        return seams::MessageButton::Ok;
    };

    // save returns true when the workbook was written.
    QVERIFY(ExcelExport::save(f.grid));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().filter, u"Excel|*.xls*"_s);
    // The dialog opens in the user's Documents folder, made for it.
    QCOMPARE(asked.first().directory, home.dir.filePath(u"Documents"_s));
    QVERIFY(QFileInfo(asked.first().directory).isDir());
    QVERIFY(QFile::exists(dir.filePath(u"rapor.xlsx"_s)));

    // A failure is reported, naming the file as written (.xls becomes .xlsx); a cancel does
    // nothing.
    answer = dir.filePath(u"yok/rapor.xls"_s);
    QVERIFY(!ExcelExport::save(f.grid));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, seams::MessageIcon::Error);
    QVERIFY(shown.first().text.contains(u"rapor.xlsx"_s));
    // An empty answer acts as a cancel: save returns false and shows no message.
    answer.clear();
    QVERIFY(!ExcelExport::save(f.grid));
    QCOMPARE(shown.size(), 1);
}

// QTEST_MAIN builds the QApplication the widgets need and runs the slots; the moc include supplies
// Q_OBJECT code for a class defined in this file.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
