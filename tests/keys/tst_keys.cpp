// The windows without a mouse: keys on grids, pages and buttons, and what assistive technology
// reads of them (names and roles through QAccessible, as Qt's AT-SPI bridge reads them).

#include "app/Unit1.h"
#include "app/apptestenv.h"
#include "app/girisformu.h"
#include "app/order/ONAYSIPU.h"
#include "app/order/stokayarintiU.h"
#include "app/pagecontrol.h"
#include "app/pages/basketpage.h"
#include "dialogs/formdialog.h"
#include "dialogs/seccariu.h"
#include "platform/datasetmodel.h"
#include "platform/rpcconnection.h"
#include "platform/widgets/buttonkeys.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/zirconstyle.h"
#include "sampleserver.h"
#include "sampleservice.h"
#include "server/baglantiu.h"
#include "support/accessibilitytree.h"
#include "support/messageboxanswers.h"
#include "support/testlogin.h"
#include "support/testserver.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace accessibilitytree;

namespace {

// Returns the interface Qt's accessibility layer builds for the object, the same one an assistive
// bridge reads; callers use the result directly, so only the places that QVERIFY it first tolerate
// a null.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Three basket-like lines: a tick, a status, texts, an internal number and a quantity.
DataSet basketRows()
{
    // The field names here are the ones GridWindow's columns and the tests refer to, and appendRow
    // fills them in this order, so a renamed or moved field breaks both.
    DataSet ds({ { u"SEC"_s, FieldType::Integer }, { u"SIRANO"_s, FieldType::Integer },
        { u"DURUM"_s, FieldType::Integer }, { u"BARKOD"_s, FieldType::Text },
        { u"STOKADI"_s, FieldType::Text }, { u"MIKTAR"_s, FieldType::Float } });
    // Worked values the tests expect: SEC is 1, 0, 1 (ticked, unticked, ticked); DURUM 1, 3 and 0
    // read "Var", "Yolda" and "Yok"; MIKTAR sums to 2 + 5 + 1 = 8, shown by the footer as "8,00".
    ds.appendRow({ 1, 101, 1, u"B1"_s, u"ÇAMURLUK"_s, 2.0 });
    ds.appendRow({ 0, 102, 3, u"B2"_s, u"CIVATA"_s, 5.0 });
    ds.appendRow({ 1, 103, 0, u"B3"_s, u"DİŞLİ"_s, 1.0 });
    return ds;
}

// A window with an edit before the grid and a button after it, as a page has.
struct GridWindow {
    // Members are built in declaration order, before, grid, after, which is also Qt's default Tab
    // chain among siblings; the layout repeats that order on screen, and gridTabLeaves relies on
    // both.
    GridWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        before->setObjectName(u"before"_s);
        after->setObjectName(u"after"_s);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        // SIRANO is hidden, so the view shows five columns: shown index 0 SEC, 1 DURUM, 2 BARKOD,
        // 3 STOKADI, 4 MIKTAR. Model column indices still count SIRANO, so model column 3 is
        // BARKOD while shown column 3 is STOKADI.
        grid->setColumns({
            GridColumn(u"SEC"_s, u"Seç"_s).as(ColumnKind::CheckBox).notOffered(),
            GridColumn(u"SIRANO"_s).hide().notOffered(),
            GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status),
            { u"BARKOD"_s, u"Barkod"_s },
            GridColumn(u"STOKADI"_s, u"Stok Açıklama"_s).total(SummaryKind::Count),
            GridColumn(u"MIKTAR"_s, u"Miktar"_s).total(SummaryKind::Sum),
        });
        // Without the footer the "gridFooter" child that gridFooterReadable looks up would not
        // take part.
        grid->setFooterVisible(true);
        grid->setAccessibleName(u"Sepet Listesi"_s);
        // The data set goes into the model before the model is handed to the grid, so the grid's
        // first layout already sees three rows.
        model.setDataSet(basketRows());
        grid->setDataSetModel(&model);
        window.resize(800, 400);
        window.show();
        activate(&window);
    }

    QTableView *view() const { return grid->view(); }
    // Takes model coordinates, counting the hidden SIRANO column, unlike
    // QAccessibleTableInterface::cellAt, which counts shown columns only; focusCell(0, 3) lands on
    // BARKOD "B1" while cellAt(0, 3) reads "ÇAMURLUK". Focus is set first so the key clicks that
    // follow reach the view.
    void focusCell(int row, int column)
    {
        view()->setFocus();
        view()->setCurrentIndex(grid->model()->index(row, column));
    }

    // Declared before window, so it is destroyed after the window and the grid that points to it.
    DataSetModel model;
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    GridView *grid = new GridView(&window);
    QPushButton *after = new QPushButton(u"Gönder"_s, &window);
    // Checks the grid's model for consistent signals and indices on every change during the test;
    // declared last, so grid already exists when it is built and it is destroyed before the
    // window.
    QAbstractItemModelTester tester { grid->model() };
};

// Four pages, the third one's tab hidden, with a search box outside them.
struct PagesWindow {
    // Each caption may start with a count and '='; pageTabsAccessible expects "3=Sepet" to read
    // "Sepet (3)", "0=Stok Listesi" to read just "Stok Listesi", and "Duyurular" to read
    // unchanged.
    PagesWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        search->setObjectName(u"araedit"_s);
        layout->addWidget(search);
        layout->addWidget(pages);
        const QString captions[]
            = { u"0=Stok Listesi"_s, u"3=Sepet"_s, u"5=Yeni Stoklar"_s, u"Duyurular"_s };
        for (const QString &caption : captions) {
            auto *page = new QWidget;
            page->setWindowTitle(caption);
            auto *edit = new QLineEdit(page);
            edit->setObjectName(u"edit "_s + caption);
            // Constructing the layout with the page as parent installs it, so page->layout() on
            // the next line returns it.
            new QHBoxLayout(page);
            page->layout()->addWidget(edit);
            pages->addWidget(page);
        }
        // Hides the tab of page 2 ("5=Yeni Stoklar"); the page stays in the control, so page
        // indices remain 0 to 3 while the tab bar and its accessible children count three.
        pages->setTabVisible(2, false);
        window.resize(900, 500);
        window.show();
        activate(&window);
    }

    QWidget *tabBar() const
    {
        // The tab bar is found by the name the style gives it, so this returns null if the tabs
        // are built without that name.
        return pages->findChild<QWidget *>(QLatin1StringView(zirconPageTabsName));
    }
    // Each page holds exactly one line edit, so the first QLineEdit child is the page's edit;
    // `page` must be a valid index, since widget() of a bad index is dereferenced.
    QLineEdit *edit(int page) const { return pages->widget(page)->findChild<QLineEdit *>(); }

    QWidget window;
    QLineEdit *search = new QLineEdit(&window);
    PageControl *pages = new PageControl(&window);
};

// Records the context-menu events a widget receives.
class ContextMenuRecorder : public QObject {
public:
    // Positions in the receiving widget's coordinates, here the viewport's, the same space
    // visualRect uses, so the two compare directly.
    QList<QPoint> positions;
    QList<QContextMenuEvent::Reason> reasons;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            positions.append(static_cast<QContextMenuEvent *>(event)->pos());
            reasons.append(static_cast<QContextMenuEvent *>(event)->reason());
        }
        return false;
    }
};

// The main window of a logged-in customer over the test server, shown and active.
struct MainWindow {
    // Logs in as "BAYI" before showing, so the window appears with a customer already set.
    explicit MainWindow(TestServer &server)
    {
        logInOnTestServer(form, server, u"BAYI"_s);
        form.resize(1300, 800);
        form.show();
        activate(&form);
    }

    // Declared before form, so it exists for the whole of the form's life, from the login in the
    // constructor to the form's destruction.
    MessageBoxAnswers boxes;
    TForm1 form;
};

PageControl *pages(TForm1 &form)
{
    return form.sPageControl1();
}

// One name per accessible child, in child order; for a table that is the header row first and then
// the cells row by row, which lets the tests take the first five as the headers. Every child index
// must yield an interface.
QStringList childNames(QAccessibleInterface *iface)
{
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names.append(iface->child(i)->text(QAccessible::Name));
    return names;
}

// Presses Tab until `target` has the focus, at most `limit` times; returns the names passed.
QStringList tabTo(const QString &target, int limit = 20)
{
    QStringList passed;
    for (int i = 0; i < limit && focusName() != target; ++i) {
        passed.append(focusName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return passed;
}

// Each character is sent as its Latin-1 key code, so the text should stay within Latin-1.
void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(widget, c.toLatin1());
}

// Does nothing unless TOVRANE_SHOTS names a folder; then "1-giris" is saved as that folder plus
// "/1-giris.png", overwriting a file of that name.
void shot(QWidget *window, const char *name)
{
    const QByteArray folder = qgetenv("TOVRANE_SHOTS");
    if (!folder.isEmpty())
        window->grab().save(
            QString::fromLocal8Bit(folder) + u'/' + QLatin1StringView(name) + u".png"_s);
}

} // namespace

// QtTest runs the private slots in declaration order; each slot with a _data companion runs once
// per row that the companion adds.
class TestKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void gridTableShowsOnlyShownColumns();
    void gridCellNames_data();
    void gridCellNames();
    void gridFooterReadable();
    void gridGroupRowsReadable();
    void gridEnterActivatesRow_data();
    void gridEnterActivatesRow();
    void gridSpaceAsksForTick_data();
    void gridSpaceAsksForTick();
    void gridMenuKeys_data();
    void gridMenuKeys();
    void gridTabLeaves();
    void gridHeaderSortAndFilterByKeys();

    void pageKeys_data();
    void pageKeys();
    void pageKeysMoveFocusIntoNewPage();
    void pageTabBarTakesFocusAndArrows();
    void pageTabsAccessible();

    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();

    void loginNamesAndOrder();
    void customerSelectionNames();

    void mainWindowNames();
    void stockListMenuByKeys();
    void mainMenuByKeys_data();
    void mainMenuByKeys();
    void wholeOrderByKeyboard();

private:
    // Started once in initTestCase and shared by every test that logs in or opens a connection; it
    // lives as long as the TestKeys object.
    std::unique_ptr<TestServer> m_server;
};

void TestKeys::initTestCase()
{
    // Test mode points QStandardPaths at separate test locations, so anything the windows store
    // stays out of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    m_server = std::make_unique<TestServer>(40);
    // A failure in initTestCase stops the run before any test slot, so no test meets a server that
    // is not listening.
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestKeys::gridTableShowsOnlyShownColumns()
{
    GridWindow w;
    QAccessibleInterface *table = accessible(w.view());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), u"Sepet Listesi"_s);
    QAccessibleTableInterface *cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->columnCount(), 5); // SIRANO is internal
    QCOMPARE(cells->rowCount(), 3);
    // One header row plus three data rows, each of five shown columns: (1 + 3) × 5 = 20 children.
    QCOMPARE(table->childCount(), 4 * 5);
    const QStringList headers = childNames(table).mid(0, 5);
    QCOMPARE(headers,
        QStringList({ u"Seç"_s, u"Durum"_s, u"Barkod"_s, u"Stok Açıklama"_s, u"Miktar"_s }));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(table->child(i)->role(), QAccessible::ColumnHeader);
    // No cell reads the internal line number.
    QVERIFY(!childNames(table).contains(u"102"_s));

    // A column the user shows joins the table; cells keep their places through the header.
    w.grid->setColumnVisible(u"SIRANO", true);
    // The accessible table follows the header at once: SIRANO shows as column 1, and cellAt(1, 1)
    // reads its "102".
    QCOMPARE(cells->columnCount(), 6);
    QCOMPARE(cells->cellAt(1, 1)->text(QAccessible::Name), u"102"_s);
    QAccessibleInterface *cell = cells->cellAt(2, 4);
    QCOMPARE(cell->text(QAccessible::Name), u"DİŞLİ"_s);
    // Index of cell (2, 4) with six columns: the header row and rows 0 and 1 come first, so (2 +
    // 1) × 6 + 4 = 22.
    QCOMPARE(table->indexOfChild(cell), 3 * 6 + 4);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 4);
    QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
        u"Stok Açıklama"_s);
}

// Coordinates are accessible ones: shown column 0 is SEC, 1 DURUM, 3 STOKADI, 4 MIKTAR.
void TestKeys::gridCellNames_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column"); // among the shown columns
    QTest::addColumn<QString>("name");

    QTest::newRow("ticked") << 0 << 0 << u"seçili"_s;
    QTest::newRow("not ticked") << 1 << 0 << u"seçili değil"_s;
    QTest::newRow("status picture") << 1 << 1 << u"Yolda"_s;
    QTest::newRow("no stock") << 2 << 1 << u"Yok"_s;
    QTest::newRow("text") << 0 << 3 << u"ÇAMURLUK"_s;
    // MIKTAR 5.0 reads as the grid displays it, with a decimal comma and two places.
    QTest::newRow("number as shown") << 1 << 4 << u"5,00"_s;
}

void TestKeys::gridCellNames()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, name);
    GridWindow w;
    QAccessibleInterface *cell = accessible(w.view())->tableInterface()->cellAt(row, column);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), name);
    // Only the tick column is checkable, and only the "seçili" row is checked; the text cells
    // report neither.
    QCOMPARE(cell->state().checkable, column == 0);
    QCOMPARE(cell->state().checked, name == u"seçili"_s);
}

void TestKeys::gridFooterReadable()
{
    GridWindow w;
    auto *footer = w.grid->findChild<QWidget *>(u"gridFooter"_s);
    QVERIFY(footer);
    QAccessibleInterface *iface = accessible(footer);
    QCOMPARE(iface->text(QAccessible::Name), u"Toplamlar"_s);
    // Count of STOKADI over three rows is 3; the MIKTAR sum is 2 + 5 + 1 = 8, read as "8,00".
    QCOMPARE(iface->text(QAccessible::Description), u"Stok Açıklama: 3; Miktar: 8,00"_s);
    // It follows the rows that pass the filter.
    w.grid->setFilter(u"BARKOD", u"B2"_s);
    // With BARKOD filtered to "B2", only row 1 passes: count 1 and sum 5.
    QCOMPARE(iface->text(QAccessible::Description), u"Stok Açıklama: 1; Miktar: 5,00"_s);
}

void TestKeys::gridGroupRowsReadable()
{
    GridWindow w;
    // Grouping on DURUM puts group rows in the view: the "Yok" group (status 0) first, holding
    // only DİŞLİ, then "Var".
    w.grid->setGroupFields({ u"DURUM"_s });
    QAccessibleTableInterface *cells = accessible(w.view())->tableInterface();
    // The first group ("Yok", status 0): its caption without the arrow, its sums under their
    // columns, open; Enter on it closes it.
    QAccessibleInterface *caption = cells->cellAt(0, 0);
    QCOMPARE(caption->text(QAccessible::Name), u"Durum : Yok"_s);
    QVERIFY(caption->state().expandable);
    QVERIFY(caption->state().expanded);
    // Group sums sit under their own columns: STOKADI counts 1 row, MIKTAR sums its 1.0 to "1,00".
    QCOMPARE(cells->cellAt(0, 3)->text(QAccessible::Name), u"1"_s);
    QCOMPARE(cells->cellAt(0, 4)->text(QAccessible::Name), u"1,00"_s);
    QCOMPARE(cells->cellAt(1, 3)->text(QAccessible::Name), u"DİŞLİ"_s);
    w.focusCell(0, 0);
    QSignalSpy activated(w.grid, &GridView::rowActivated);
    // Return on a group caption folds the group instead of activating a row, so rowActivated stays
    // empty and the next group, "Var", moves up to view row 1.
    QTest::keyClick(w.view(), Qt::Key_Return);
    QCOMPARE(activated.size(), 0);
    QVERIFY(cells->cellAt(0, 0)->state().collapsed);
    QCOMPARE(cells->cellAt(1, 0)->text(QAccessible::Name), u"Durum : Var"_s);
}

void TestKeys::gridEnterActivatesRow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestKeys::gridEnterActivatesRow()
{
    QFETCH(int, key);
    GridWindow w;
    QSignalSpy activated(w.grid, &GridView::rowActivated);
    QSignalSpy clicked(w.after, &QPushButton::clicked);
    // Descending by BARKOD puts B3, data row 2, at view row 0, so the signal below carries data
    // rows, not view rows.
    w.grid->sortBy(u"BARKOD", Qt::DescendingOrder); // view row 0 is data row 2
    w.focusCell(0, 3);
    QTest::keyClick(w.view(), Qt::Key(key));
    QCOMPARE(activated.size(), 1);
    // Arguments are the data row and model column: row 2 after the sort, column 3 (BARKOD).
    QCOMPARE(activated.at(0), QVariantList({ 2, 3 }));
    // The grid takes the Enter key, so it never reaches the window's push button.
    QCOMPARE(clicked.size(), 0); // the window's buttons see nothing of it
}

void TestKeys::gridSpaceAsksForTick_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("asks");
    QTest::newRow("tick cell") << 0 << true;
    QTest::newRow("text cell") << 3 << false;
}

// Space on the SEC column only asks by signal, with the data row and column (1, 0); on a text
// column nothing is emitted, and in both cases SEC stays 0 until whatever is connected to the
// signal changes it.
void TestKeys::gridSpaceAsksForTick()
{
    QFETCH(int, column);
    QFETCH(bool, asks);
    GridWindow w;
    QSignalSpy tick(w.grid, &GridView::tickToggleRequested);
    w.focusCell(1, column);
    QTest::keyClick(w.view(), Qt::Key_Space);
    QCOMPARE(tick.size(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(tick.at(0), QVariantList({ 1, 0 }));
    // The grid itself never changes a tick.
    QCOMPARE(w.grid->value(1, u"SEC"), QVariant(0));
}

void TestKeys::gridMenuKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // Two keyboard routes to a context menu; both must behave like a right click on the current
    // cell.
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestKeys::gridMenuKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    GridWindow w;
    // What reaches the rows is what a right click on the current cell delivers there.
    ContextMenuRecorder rows;
    // The filter goes on the viewport because that is where the view delivers context-menu events
    // for its rows.
    w.view()->viewport()->installEventFilter(&rows);
    // CustomContextMenu turns each context-menu event into customContextMenuRequested, so the test
    // sees both the raw event and the signal.
    w.view()->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menu(w.view(), &QWidget::customContextMenuRequested);
    w.focusCell(2, 3);
    QTest::keyClick(w.view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(rows.positions.size(), 1);
    const QRect cell = w.view()->visualRect(w.view()->currentIndex());
    QVERIFY(cell.contains(rows.positions.at(0)));
    // The event arrives with the Mouse reason and a point inside the current cell, as a right
    // click there would deliver it.
    QCOMPARE(rows.reasons.at(0), QContextMenuEvent::Mouse);
    QCOMPARE(menu.size(), 1);
    QVERIFY(cell.contains(menu.at(0).at(0).toPoint()));
    // Opening the menu by key leaves the current row where focusCell put it, data row 2.
    QCOMPARE(w.grid->currentDataRow(), 2);

    // The platform's own keyboard menu event for the table reaches the rows the same way.
    QContextMenuEvent platform(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(w.view(), &platform);
    QCOMPARE(rows.positions.size(), 2);
    QVERIFY(cell.contains(rows.positions.at(1)));
    QCOMPARE(menu.size(), 2);
}

void TestKeys::gridTabLeaves()
{
    GridWindow w;
    // Focus moves only within the active window, so the test waits for activation before checking
    // focusWidget().
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.focusCell(1, 1);
    // Tab leaves the grid for the next widget instead of moving between cells; Shift+Tab leaves it
    // backwards, for the edit before it.
    QTest::keyClick(w.view(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.after);
    w.focusCell(1, 1);
    QTest::keyClick(w.view(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.before);
}

void TestKeys::gridHeaderSortAndFilterByKeys()
{
    GridWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QHeaderView *header = w.view()->horizontalHeader();
    w.focusCell(0, 3);
    // Alt+Up sorts by the current column, model column 3 (BARKOD): the first press sorts
    // ascending, a second press turns it descending.
    QTest::keyClick(w.view(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::keyClick(w.view(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Descending by BARKOD, view row 0 maps to the row holding "B3".
    QCOMPARE(w.grid->value(w.grid->model()->dataRow(0), u"BARKOD"), QVariant(u"B3"_s));
    // The header cell tells how it is sorted and which keys sort and filter.
    QAccessibleInterface *headerCell = accessible(w.view())->child(2);
    QVERIFY(headerCell->text(QAccessible::Description).startsWith(u"Azalan sıralı."_s));

    // Alt+Down: the column's values; Escape leaves the filter as it was.
    QTest::keyClick(w.view(), Qt::Key_Down, Qt::AltModifier);
    auto *list = w.grid->findChild<QListWidget *>(u"filterList"_s);
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!w.grid->findChild<QListWidget *>(u"filterList"_s));
    QCOMPARE(w.grid->rowCount(), 3);

    // Again, down to a value and Enter: the filter applies.
    w.view()->setFocus();
    QTest::keyClick(w.view(), Qt::Key_Down, Qt::AltModifier);
    list = w.grid->findChild<QListWidget *>(u"filterList"_s);
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    // Row 0 is the "(Tümü)" entry; one Down reaches the first value, "B1", and Return applies it
    // as the filter of model column 3.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down); // "(Tümü)", then the first value
    QCOMPARE(list->currentItem()->text(), u"B1"_s);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(w.grid->rowCount(), 1);
    QCOMPARE(w.grid->model()->filter(3), std::optional<QString>(u"B1"_s));
}

void TestKeys::pageKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Each list gives the page after each press, starting from page 0.
    QTest::addColumn<QList<int>>("pages"); // the page after each press, from the first

    // The hidden third tab is passed over; both ways go round the end.
    const QList<int> forward = { 1, 3, 0 };
    const QList<int> back = { 3, 1, 0 };
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << forward;
    QTest::newRow("Ctrl+PgDn") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << forward;
    QTest::newRow("Ctrl+Shift+Tab")
        << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::ShiftModifier) << back;
    // Shift+Tab may arrive as either Key_Tab or Key_Backtab, so both are covered.
    QTest::newRow("Ctrl+Shift+Backtab")
        << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << back;
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << back;
}

void TestKeys::pageKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, pages);
    PagesWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // The search box lies outside the PageControl, so the keys must change pages without taking
    // its focus.
    w.search->setFocus();
    for (int expected : pages) {
        QTest::keyClick(w.search, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.pages->currentIndex(), expected);
        // From outside the pages the focus stays where it was.
        QCOMPARE(QApplication::focusWidget(), w.search);
    }
}

void TestKeys::pageKeysMoveFocusIntoNewPage()
{
    PagesWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.edit(0)->setFocus();
    // From inside a page, changing pages also moves focus to the edit of the new page, in both
    // directions.
    QTest::keyClick(w.edit(0), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.pages->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), w.edit(1));
    QTest::keyClick(w.edit(1), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.edit(0));
}

void TestKeys::pageTabBarTakesFocusAndArrows()
{
    PagesWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.search->setFocus();
    // The tab bar is the next Tab stop after the search box.
    QTest::keyClick(w.search, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.tabBar());
    QTest::keyClick(w.tabBar(), Qt::Key_Right);
    QCOMPARE(w.pages->currentIndex(), 1);
    // Right goes from page 1 straight to page 3, skipping hidden page 2; at the last page it stays
    // rather than wrapping, unlike the Ctrl keys.
    QTest::keyClick(w.tabBar(), Qt::Key_Right); // past the hidden tab
    QCOMPARE(w.pages->currentIndex(), 3);
    QTest::keyClick(w.tabBar(), Qt::Key_Right); // the last stays
    QCOMPARE(w.pages->currentIndex(), 3);
    QTest::keyClick(w.tabBar(), Qt::Key_Home);
    QCOMPARE(w.pages->currentIndex(), 0);
    QTest::keyClick(w.tabBar(), Qt::Key_End);
    QCOMPARE(w.pages->currentIndex(), 3);
    // Left from page 3 skips hidden page 2 as well, landing on 1.
    QTest::keyClick(w.tabBar(), Qt::Key_Left);
    QCOMPARE(w.pages->currentIndex(), 1);
    // Tab goes on into the page.
    QTest::keyClick(w.tabBar(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.edit(1));
}

void TestKeys::pageTabsAccessible()
{
    PagesWindow w;
    QAccessibleInterface *bar = accessible(w.tabBar());
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::PageTabList);
    // Three children for four pages: the hidden tab is absent, so child 2 is page 3, "Duyurular".
    // The count before '=' reads in parentheses, and a count of 0 is left out.
    QCOMPARE(childNames(bar), QStringList({ u"Stok Listesi"_s, u"Sepet (3)"_s, u"Duyurular"_s }));
    QCOMPARE(bar->child(1)->role(), QAccessible::PageTab);
    QVERIFY(bar->child(0)->state().selected);
    QVERIFY(!bar->child(1)->state().selected);
    QCOMPARE(bar->indexOfChild(bar->child(2)), 2);

    // A new count reaches the name; pressing a tab opens its page.
    w.pages->setTabText(1, u"7=Sepet"_s);
    QCOMPARE(bar->child(1)->text(QAccessible::Name), u"Sepet (7)"_s);
    // The press action on child 2 opens page 3, because accessible children skip the hidden tab.
    bar->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(w.pages->currentIndex(), 3);
    QVERIFY(bar->child(2)->state().selected);
    // Each tab reports the fixed size the control gives its tabs.
    QCOMPARE(bar->child(2)->rect().size(), QSize(PageControl::tabWidth, PageControl::tabHeight));
}

void TestKeys::enterPressesFocusedButton_data()
{
    // false uses a plain QWidget with the global ::enterPressesFocusedButton applied, written with
    // :: to keep it apart from this slot of the same name.
    QTest::addColumn<bool>("dialog"); // a FormDialog, else a plain window with the filter
    QTest::newRow("dialog") << true;
    QTest::newRow("main window") << false;
}

void TestKeys::enterPressesFocusedButton()
{
    QFETCH(bool, dialog);
    std::unique_ptr<QWidget> window;
    if (dialog)
        window = std::make_unique<FormDialog>();
    else {
        window = std::make_unique<QWidget>();
        ::enterPressesFocusedButton(*window);
    }
    auto *layout = new QVBoxLayout(window.get());
    auto *edit = new QLineEdit(window.get());
    auto *button = new QPushButton(u"Evet"_s, window.get());
    auto *tool = new QToolButton(window.get());
    // autoDefault is off, so any press on Return comes from the dialog or the filter, not from
    // QPushButton's own default-button handling.
    button->setAutoDefault(false);
    layout->addWidget(edit);
    layout->addWidget(button);
    layout->addWidget(tool);
    window->show();
    activate(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy pressed(button, &QPushButton::clicked);
    QSignalSpy toolPressed(tool, &QToolButton::clicked);

    // Enter in an edit presses nothing.
    edit->setFocus();
    // Return in a line edit must press nothing, not even the only push button.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(pressed.size(), 0);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(pressed.size(), 1);
    // Keypad Enter arrives with KeypadModifier and must count like Return: the second press.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(pressed.size(), 2);
    tool->setFocus();
    // Tool buttons are pressed by Enter too, not only push buttons.
    QTest::keyClick(tool, Qt::Key_Return);
    QCOMPARE(toolPressed.size(), 1);
    // A disabled button stays unpressed.
    button->setFocus();
    // A disabled button cannot keep focus, so Return then goes to the window itself; it presses
    // nothing, and the dialog must stay open.
    button->setEnabled(false);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QCOMPARE(pressed.size(), 2);
    if (dialog)
        QVERIFY(window->isVisible());
}

void TestKeys::loginNamesAndOrder()
{
    Tgirisform form;
    form.show();
    activate(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Object name to accessible name and role; "girisform" stands for the form itself rather than
    // a child, and "Giriş" is both the dialog's name and the first button's.
    const std::pair<const char *, std::pair<QString, QAccessible::Role>> table[] = {
        { "girisform", { u"Giriş"_s, QAccessible::Dialog } },
        { "benihatirla", { u"Beni hatırla"_s, QAccessible::CheckBox } },
        { "adi", { u"Kullanıcı Adı"_s, QAccessible::EditableText } },
        { "sifre", { u"Şifre"_s, QAccessible::EditableText } },
        { "Button1", { u"Giriş"_s, QAccessible::Button } },
        { "Button2", { u"Vazgeç"_s, QAccessible::Button } },
        { "RxGIFAnimator1", { u"Bağlanıyor"_s, QAccessible::Client } },
    };
    for (const auto &[name, expected] : table) {
        QObject *widget = QLatin1StringView(name) == "girisform"_L1
            ? &form
            : form.findChild<QWidget *>(QLatin1StringView(name));
        QVERIFY2(widget, name);
        QCOMPARE(accessible(widget)->text(QAccessible::Name), expected.first);
        QCOMPARE(accessible(widget)->role(), expected.second);
    }
    // The user name has the focus; Tab runs name, password, Giriş, Vazgeç, Beni hatırla.
    QStringList order;
    // Five presses starting on "adi" must visit five widgets and come back to "adi", so the Tab
    // chain holds exactly these five.
    for (int i = 0; i < 5; ++i) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(
        order, QStringList({ u"adi"_s, u"sifre"_s, u"Button1"_s, u"Button2"_s, u"benihatirla"_s }));
    QCOMPARE(QApplication::focusWidget()->objectName(), u"adi"_s);
    // An empty list means every control on the form has an accessible name.
    QCOMPARE(namelessControls(&form), QStringList());
}

void TestKeys::customerSelectionNames()
{
    // connection and bilgi are declared before window, so both outlive it; the window only holds
    // their addresses.
    const auto connection = m_server->connection();
    TSonucBilgisi bilgi = m_server->loginRecord(u"YONETICI"_s);
    Tseccari window;
    window.bag = connection.get();
    window.bilgim = &bilgi;
    window.SepetSayisiYaz();
    window.TusSonuclari();
    window.show();
    activate(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // A missing widget yields "(yok)", so the comparison fails with a readable value instead of
    // crashing.
    const auto nameOf = [&window](const char *objectName) {
        auto *widget = window.findChild<QWidget *>(QLatin1StringView(objectName));
        return widget ? accessible(widget)->text(QAccessible::Name) : u"(yok)"_s;
    };
    // Unlike nameOf, this dereferences the lookup unchecked, so every name passed must exist as a
    // QToolButton.
    const auto count = [&window](const char *objectName) {
        return window.findChild<QToolButton *>(QLatin1StringView(objectName))->text();
    };
    QCOMPARE(nameOf("sBitBtn2"), u"Tüm Carileri Listeler"_s);
    QVERIFY(!count("alinditus").isEmpty());
    // A counting button's accessible name is its description plus ": " and the count shown on it.
    QCOMPARE(nameOf("alinditus"), u"Yeni Alınan Siparişleri Listeler: "_s + count("alinditus"));
    QCOMPARE(nameOf("onaylanditus"), u"Onaylanan Siparişler: "_s + count("onaylanditus"));
    QCOMPARE(nameOf("sevktus"), u"Sevk Edilen Siparişler: "_s + count("sevktus"));
    const QString sepet = count("sepettus");
    // The basket button adds ": " and its count only when it shows one.
    QCOMPARE(nameOf("sepettus"),
        u"Sipariş sepetinde stok olan carileri listeler"_s
            + (sepet.isEmpty() ? QString() : u": "_s + sepet));
    QCOMPARE(nameOf("NEdit1"), u"Cari Arama"_s);
    QCOMPARE(nameOf("aramaResmi"), u"Cari Arama"_s);
    QCOMPARE(
        accessible(window.findChild<GridView *>(u"cxGrid1"_s)->view())->text(QAccessible::Name),
        u"Cariler"_s);
    QCOMPARE(nameOf("Button1"), u"Seç"_s);
    QCOMPARE(nameOf("Button2"), u"Vazgeç"_s);

    // After a search the card's values read with their captions; none is nameless.
    QTest::keyClick(window.findChild<QLineEdit *>(u"NEdit1"_s), Qt::Key_Return);
    auto *grid = window.findChild<GridView *>(u"cxGrid1"_s);
    QTRY_VERIFY(grid->rowCount() > 0);
    const QString cariAdi = grid->value(grid->currentDataRow(), u"CARIADI").toString();
    // The card's value reads with its caption, here the CARIADI of the current row.
    QCOMPARE(nameOf("cariadi"), u"Cari Adı: "_s + cariAdi);
    QCOMPARE(namelessControls(&window), QStringList());

    // Reading order: the list buttons left to right, the search, the list, Seç, Vazgeç.
    QStringList order;
    QWidget *start = window.findChild<QWidget *>(u"sBitBtn2"_s);
    start->setFocus();
    // Twelve presses from "sBitBtn2" record twelve stops: eight list buttons, the search, the
    // list's table and the two buttons.
    for (int i = 0; i < 12; ++i) {
        QWidget *focus = QApplication::focusWidget();
        order.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(order,
        QStringList({ u"sBitBtn2"_s, u"sepettus"_s, u"alinditus"_s, u"onaylanditus"_s,
            u"goruldutus"_s, u"parcalihazirlandi"_s, u"hazirlanditus"_s, u"sevktus"_s, u"NEdit1"_s,
            u"gridTable"_s, u"Button1"_s, u"Button2"_s }));

    // Enter on an account in the list chooses it, as a double click does.
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Down);
    const int row = grid->currentDataRow();
    QVERIFY(row >= 0);
    // Return on a row confirms the dialog, and the chosen row's CARINO is written into bilgi
    // through the pointer given to the window.
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(window.result(), int(FormDialog::Confirmed));
    QCOMPARE(bilgi.CARINO(), grid->value(row, u"CARINO").toInt());
}

void TestKeys::mainWindowNames()
{
    MainWindow window(*m_server);
    TForm1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The main window opens with focus in the search box.
    QCOMPARE(focusName(), u"araedit"_s);

    const QList<Expected> table = {
        { "Form1", u"Tovrane B2B Programı"_s, QAccessible::Window },
        { "Image1", u"Tovrane"_s, QAccessible::Graphic },
        { "kullanicilbl", u"Kullanıcı"_s, QAccessible::StaticText },
        { "cariadilbl", u"Firma"_s, QAccessible::StaticText },
        { "RxGIFAnimator1", u"Afiş"_s, QAccessible::Graphic },
        { "Button3", u"Menü"_s, QAccessible::ButtonMenu },
        { "Image2", u"Arama"_s, QAccessible::Graphic },
        { "araedit", u"Arama"_s, QAccessible::EditableText },
        { "SpeedButton2", u"Ara"_s, QAccessible::Button },
        { "SpeedButton1", u"Temizle"_s, QAccessible::Button },
        { "musteritus", u"Başka Cari Seç"_s, QAccessible::Button },
        { "sekmeler", u"Sayfalar"_s, QAccessible::PageTabList },
        { "cxGrid1", u"Stok Listesi"_s, QAccessible::Table },
        { "durumYoldaResim", u"Yolda"_s, QAccessible::Graphic },
        { "durumYokResim", u"Yok"_s, QAccessible::Graphic },
    };
    // differences returns one entry per mismatched name or role, so an empty list means the whole
    // table matched.
    QCOMPARE(differences(&form, table), QStringList());
    QCOMPARE(namelessControls(&form), QStringList());

    // Reading order from the search box: its buttons, the page tabs, the list; round to the menu.
    QCOMPARE(tabTo(u"Button3"_s),
        QStringList(
            { u"araedit"_s, u"SpeedButton2"_s, u"SpeedButton1"_s, u"sekmeler"_s, u"cxGrid1"_s }));

    // The basket page: its list and buttons named, nothing nameless.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(pages(form)->currentWidget()->objectName(), u"ssepet"_s);
    QTRY_VERIFY(form.findChild<GridView *>(u"cxGrid2"_s)->isEnabled());
    const QList<Expected> basket = {
        { "cxGrid2", u"Sepet"_s, QAccessible::Table },
        { "Button4", u"Hepsini Seç"_s, QAccessible::Button },
        { "Button5", u"Seçimleri Kaldır"_s, QAccessible::Button },
        { "Button1", u"Gönder"_s, QAccessible::Button },
        { "Button2", u"Excel Kaydet"_s, QAccessible::Button },
    };
    QCOMPARE(differences(&form, basket), QStringList());
    QCOMPARE(namelessControls(&form), QStringList());
    // Back to the stock list: the search box has the keys again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QTRY_COMPARE(focusName(), u"araedit"_s);
}

void TestKeys::stockListMenuByKeys()
{
    MainWindow window(*m_server);
    TForm1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Return in the empty search box lists every item; the results load asynchronously, and the
    // box is disabled until they are in.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // every item
    auto *grid = form.findChild<GridView *>(u"cxGrid1"_s);
    QTRY_VERIFY(grid->rowCount() > 0 && form.findChild<QLineEdit *>(u"araedit"_s)->isEnabled());
    tabTo(u"cxGrid1"_s);
    // Ctrl+Home then Down puts the current row at data row 1.
    QTest::keyClick(grid->view(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    QCOMPARE(grid->currentDataRow(), 1);
    auto *popstok = form.findChild<QMenu *>(u"popstok"_s);
    QVERIFY(popstok);
    // Shift+F10 opens "popstok" asynchronously, hence QTRY_VERIFY.
    QTest::keyClick(grid->view(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(popstok->isVisible());
    // It opens over the current row.
    const QRect row = grid->view()->visualRect(grid->view()->currentIndex());
    QVERIFY(QRect(grid->view()->viewport()->mapToGlobal(row.topLeft()), row.size())
                .contains(popstok->pos()));
    // Closed here so the popup does not outlive the test's window.
    popstok->close();
}

void TestKeys::mainMenuByKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
}

// The menu button's main part does nothing of its own: every key that presses it opens the menu,
// so that the mail form, the requests, the reports and "Çıkış" are there without a mouse.
void TestKeys::mainMenuByKeys()
{
    // Each row presses the focused menu button by a different key.
    QFETCH(int, key);
    QFETCH(int, modifiers);
    MainWindow window(*m_server);
    TForm1 &form = window.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // tabTo reaches the menu button from the initial focus in the search box.
    tabTo(u"Button3"_s);
    QCOMPARE(focusName(), u"Button3"_s);

    // The menu runs a loop of its own: a timer looks at it and closes it.
    QMenu *menu = form.Genelmenu();
    QStringList shown;
    QTimer watch;
    // If the menu runs its own loop, keyClick returns only after the timer has closed it; if it
    // opens without blocking, QTRY_VERIFY waits for the timer instead. The lambda captures by
    // reference and stops the timer after one read.
    connect(&watch, &QTimer::timeout, menu, [&] {
        if (!menu->isVisible())
            return;
        for (QAction *action : menu->actions()) {
            // Separators and hidden actions are skipped, so `shown` holds what the user can reach.
            if (!action->isSeparator() && action->isVisible())
                shown << action->text();
        }
        menu->close();
        watch.stop();
    });
    watch.start(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY2(shown.contains(u"Mail Gönder"_s), qPrintable(shown.join(u", ")));
    QVERIFY2(shown.contains(u"Çıkış"_s), qPrintable(shown.join(u", ")));
    // Confirms the menu is closed before the window is destroyed.
    QTRY_VERIFY(!menu->isVisible());
}

// A whole order with the keyboard alone: log in, search, open an item, add it, go to the basket,
// tick the line, send and confirm. Every step goes through the focused widget.
void TestKeys::wholeOrderByKeyboard()
{
    AppTestEnv env;
    env.registerAs(u"BAYI"_s);
    // Every item is fetched directly from the service to pick a search word that must find
    // something.
    const DataSet all = env.server().service().StokAraGetir(QString(), TSonucBilgisi());
    QVERIFY(all.rowCount() > 0);
    // The first word of the first item's ADI, e.g. "VIDA M8" gives "VIDA".
    const QString word = all.value(0, u"ADI").toString().section(u' ', 0, 0);
    TForm1 form;

    QStringList loginFocus;
    // The callback runs when the login form appears; GirisYap shows it and returns only after
    // login, so every key in the login is typed from inside this callback.
    whenShown<Tgirisform>([&loginFocus](Tgirisform *login) {
        activate(login);
        loginFocus.append(focusName());
        typeInto(QApplication::focusWidget(), u"BAYI"_s);
        // Return in the user name moves focus to the password rather than logging in; loginFocus
        // records both steps.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        loginFocus.append(focusName());
        typeInto(QApplication::focusWidget(), u"1234"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        shot(login, "1-giris");
    });
    // Results gathered inside the callbacks are checked only here, in the test's own scope,
    // because a failing QVERIFY inside a lambda would only return from the lambda.
    QVERIFY(form.GirisYap());
    QCOMPARE(loginFocus, QStringList({ u"adi"_s, u"sifre"_s }));
    form.resize(1300, 800);
    form.show();
    activate(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Search.
    QCOMPARE(focusName(), u"araedit"_s);
    typeInto(QApplication::focusWidget(), word);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto *araedit = form.findChild<QLineEdit *>(u"araedit"_s);
    auto *cxGrid1 = form.findChild<GridView *>(u"cxGrid1"_s);
    QTRY_VERIFY(araedit->isEnabled() && cxGrid1->rowCount() > 0);
    shot(&form, "2-arama");

    // To the list, first row, Enter: the stock item dialog; 2 pieces, Enter in the quantity.
    tabTo(u"cxGrid1"_s);
    QCOMPARE(focusName(), u"cxGrid1"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The row that Down selects, with its STOKNO, identifies the line to look for in the basket
    // later.
    const int stokSatiri = cxGrid1->currentDataRow();
    QVERIFY(stokSatiri >= 0);
    const int stokno = cxGrid1->value(stokSatiri, u"STOK_STOKNO").toInt();
    QList<Expected> dialogTable;
    QStringList dialogDiffs;
    QStringList dialogNameless;
    QString dialogFocus;
    // Registered before the Return below opens the item dialog; it records focus, names and
    // nameless controls, types 2 and presses Return.
    whenShown<Tstokayarinti>([&](Tstokayarinti *dialog) {
        activate(dialog);
        dialogFocus = focusName();
        dialogDiffs = differences(dialog,
            {
                { "Tstokayarinti", u"Sepete Ekle"_s, QAccessible::Dialog },
                { "adet", u"Adet"_s, QAccessible::SpinBox },
                { "birimfiyat", dialog->findChild<QLabel *>(u"Label2"_s)->text().chopped(1),
                    QAccessible::EditableText },
                { "kdvdahiltutar", u"KDV Dahil"_s, QAccessible::EditableText },
                { "geneltutar", u"Tutar"_s, QAccessible::EditableText },
                { "AsyncResim1", u"Resim"_s, QAccessible::Graphic },
                { "ParcaliTus1", u"Sipariş ekle"_s, QAccessible::Button },
                { "ParcaliTus2", u"Vazgeç"_s, QAccessible::Button },
            });
        dialogNameless = namelessControls(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
        shot(dialog, "3-stok");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Rejecting a dialog left open ends its modal loop, so the test goes on and reports the
        // failure below instead of hanging.
        if (dialog->isVisible()) {
            dialogFocus += u" (left open)"_s;
            dialog->reject();
        }
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The modal dialog is gone: the window is active again, the list keeps the keys.
    activate(&form);
    QTRY_COMPARE(focusName(), u"cxGrid1"_s);
    QCOMPARE(dialogFocus, u"adet"_s);
    QVERIFY2(dialogDiffs.isEmpty(), qPrintable(dialogDiffs.join(u"; "_s)));
    QVERIFY2(dialogNameless.isEmpty(), qPrintable(dialogNameless.join(u"; "_s)));

    // The basket, by Ctrl+Tab: the new line, ticked with Space on its "Seç" cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    auto *basket = form.findChild<BasketPage *>(u"ssepet"_s);
    auto *cxGrid2 = form.findChild<GridView *>(u"cxGrid2"_s);
    QCOMPARE(form.sPageControl1()->currentWidget(), basket);
    QTRY_VERIFY(cxGrid2->isEnabled());
    QCOMPARE(focusName(), u"cxGrid2"_s);
    int line = -1;
    // The basket line whose STOKNO matches the added item, the last match if more than one; its
    // MIKTAR must be the typed 2.
    for (int row = 0; row < basket->sepet().rowCount(); ++row) {
        if (basket->sepet().value(row, u"STOKNO").toInt() == stokno)
            line = row;
    }
    QVERIFY(line >= 0);
    QCOMPARE(basket->sepet().value(line, u"MIKTAR").toDouble(), 2.0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    // Down moves row by row from the top until the current row is the line, bounded by the row
    // count so a missing line cannot loop forever.
    for (int i = 0; i < basket->sepet().rowCount() && cxGrid2->currentDataRow() != line; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(cxGrid2->currentDataRow(), line);
    // Home moves to the row's first column, the "Seç" cell, where Space toggles the tick.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    // An already ticked line is unticked first, so the Space below is checked as a change from 0
    // to 1.
    if (basket->sepet().value(line, u"SEC").toInt() == 1)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // start from unticked
    QCOMPARE(basket->sepet().value(line, u"SEC").toInt(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(basket->sepet().value(line, u"SEC").toInt(), 1);
    const auto ticked = cxGrid2->view()->currentIndex();
    // The accessible cell follows the tick at once and reads "seçili".
    QCOMPARE(accessible(cxGrid2->view())
                 ->tableInterface()
                 ->cellAt(ticked.row(), 0)
                 ->text(QAccessible::Name),
        u"seçili"_s);
    shot(&form, "4-sepet");

    // Tab to "Gönder", Enter: the confirmation; a cargo type by Space, a carrier by Down, then
    // Tab to "Evet" and Enter.
    QCOMPARE(tabTo(u"Button1"_s), QStringList({ u"cxGrid2"_s, u"Button4"_s, u"Button5"_s }));
    QStringList confirmDiffs;
    QStringList confirmNameless;
    QStringList confirmOrder;
    whenShown<TONAYSIP>([&](TONAYSIP *onay) {
        activate(onay);
        // qWait(0) processes pending events so focus has settled before it is read.
        QTest::qWait(0);
        confirmOrder += focusName();
        confirmOrder += tabTo(u"boxkargo0"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        confirmOrder += tabTo(u"kargocombo"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        confirmDiffs = differences(onay,
            {
                { "TONAYSIP", u"Sipariş Onay"_s, QAccessible::Dialog },
                { "kargocombo", u"Kargo"_s, QAccessible::ComboBox },
                { "aciklamagir", u"Mesaj"_s, QAccessible::EditableText },
                { "Button1", u"Evet"_s, QAccessible::Button },
                { "Button2", u"Hayır"_s, QAccessible::Button },
            });
        confirmNameless = namelessControls(onay);
        shot(onay, "5-onay");
        confirmOrder += tabTo(u"Button1"_s);
        // Return on "Evet" sends the order; a dialog still open is marked and rejected, so the
        // test cannot hang in its loop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (onay->isVisible()) { // never left open, whatever failed
            confirmOrder += u"(left open)"_s;
            onay->reject();
        }
    });
    // This Return on "Gönder" opens the confirmation, which the callback above drives to the end.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    activate(&form);
    QVERIFY2(confirmDiffs.isEmpty(), qPrintable(confirmDiffs.join(u"; "_s)));
    QVERIFY2(confirmNameless.isEmpty(), qPrintable(confirmNameless.join(u"; "_s)));
    QVERIFY2(!confirmOrder.contains(u"(left open)"_s), qPrintable(confirmOrder.join(u", "_s)));
    // The order counts as sent once the answered message-box texts include the confirmation.
    QTRY_VERIFY(env.answers.texts().contains(u"Siparişiniz Gönderildi !"_s));
    shot(&form, "6-gonderildi");
}

// Builds the application object and runs the TestKeys slots; the moc include after it is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
