// The stock list search and the basket page of the main window, driven offscreen against the
// sample server in-process; and the page loader's rule that stale results are dropped.

#include "app/order/sepettoplam.h"
#include "app/order/session.h"
#include "app/order/stokayarintiU.h"
#include "app/pages/basketpage.h"
#include "app/pages/pageloader.h"
#include "app/pages/stocklistpage.h"
#include "platform/numberformat.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/serverwait.h"
#include "platform/widgets/widgetseams.h"
#include "support/gridcheck.h"
#include "support/messageboxanswers.h"
#include "support/pagehost.h"
#include "support/testserver.h"
#include "support/userinput.h"
#include "support/whenmodal.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exact text the stock search shows in its box when the server call fails;
// searchFailureEmptiesList compares the recorded box texts against it character for character.
const QString baglantiMesaji = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

// Amount in whole cents, so that sums of server amounts compare exactly.
qint64 kurus(double amount)
{
    // Rounds to the nearest cent, so for example 100.5 gives 10050, and 18.09, which is stored
    // just off its decimal, still gives 1809; the basket test adds the ticked lines in cents and
    // divides by 100 only when it formats the expected labels.
    return std::llround(amount * 100.0);
}

} // namespace

// Widget tests for the two pages. One server serves the whole run, while each test gets a new
// session, page host and pair of pages from init(); cleanup() waits for running loads and tears
// them down in the reverse order.
class TestPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchShowsServerRows_data();
    void searchShowsServerRows();
    void searchFailureEmptiesList();
    void clearEmptiesListAndBox();
    void typedLettersFold();
    void priceLayoutByWindowWidth_data();
    void priceLayoutByWindowWidth();
    void resizeDuringSearchLaysOutAfterIt();

    void basketShowLoadsCountAndTotals();
    void doubleClickOnSecTogglesTickOnServer();
    void failedTickIsPutBack();
    void untickAllStopsAtFirstFailedLine();
    void deleteLine_data();
    void deleteLine();
    void deleteAll();
    void addAndChangeLine();
    void changeOfALineGoneFromTheBasket();
    void addWithNumbersOutOfRangeSendsNothing_data();
    void addWithNumbersOutOfRangeSendsNothing();
    void exportWritesWorkbook();
    void totals_data();
    void totals();

    void sendToAStalledServerKeepsPainting();
    void loadingPageShowsItsOwnEmptyGrid();
    void filteredListCountsItsRowsOnTheTab();
    void stockRowMenuOpensOnRightClick();
    void basketFitsTheWindow_data();
    void basketFitsTheWindow();
    void basketAmountsFitWithoutAResize();

    void accountChangeDropsRunningBasketLoad();
    void loaderDropsStaleResults();

private:
    // Valid only between init() and cleanup(), which resets the host.
    QWidget &host() { return *m_host; }
    // Finds a page by object name and returns its window title; the pages put their row count
    // there as "N=Name", for example "3=Sepet".
    QString caption(const char *page)
    {
        return m_host->findChild<QWidget *>(QLatin1StringView(page))->windowTitle();
    }
    // The stock list's grid; cxGrid2 below is the basket's, the one showBasket waits on.
    GridView *cxGrid1() { return m_host->findChild<GridView *>(u"cxGrid1"_s); }
    GridView *cxGrid2() { return m_host->findChild<GridView *>(u"cxGrid2"_s); }
    QLineEdit *araedit() { return m_host->findChild<QLineEdit *>(u"araedit"_s); }
    // Text of a named label; the basket tests read their total labels through it.
    QString label(const char *name)
    {
        return m_host->findChild<QLabel *>(QLatin1StringView(name))->text();
    }
    void login(const QString &user);
    void search(const QString &text);
    void showBasket();
    // A basket of three fresh lines for the logged-in account, all ticked on the server.
    QList<int> threeLineBasket();
    QRect cellRect(GridView *grid, int dataRow, const QString &field);

    // Created once in initTestCase; each cleanup clears the faults a test injected so they do not
    // reach the next test.
    std::unique_ptr<TestServer> m_server;
    // Records every message box a page shows and hands out queued answers; it is rebuilt in each
    // init, so texts() starts empty in every test.
    std::unique_ptr<MessageBoxAnswers> m_boxes;
    // The two pages over one session, in a stack of their own with the search bar the stock
    // list takes: no main window, no login.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<PageHost> m_host;
    // Raw pointers into the host's widget tree; they are only used between init() and cleanup(),
    // which resets the host that owns them.
    QStackedWidget *m_pages = nullptr;
    StockListPage *m_stok = nullptr;
    BasketPage *m_sepet = nullptr;
};

void TestPages::initTestCase()
{
    // The server is started once for all tests, and the run stops before the first test if it is
    // not listening, reporting the server's own error string.
    m_server = std::make_unique<TestServer>(400, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestPages::init()
{
    // Each test gets fresh box answers and a fresh session whose connection points at the shared
    // server before any page is built over it.
    m_boxes = std::make_unique<MessageBoxAnswers>();
    m_session = std::make_unique<Session>();
    useTestServer(m_session->bagc(), *m_server);
    m_host = std::make_unique<PageHost>(PageHost::SearchBar::With);
    m_pages = m_host->pages();
    // The basket page is built first because the stock list takes it by reference, together with
    // the host's search box and its two buttons.
    m_sepet = new BasketPage(*m_session, m_pages);
    m_stok = new StockListPage(
        *m_session, *m_sepet, { m_host->araedit(), m_host->ara(), m_host->temizle() }, m_pages);
    m_host->addPages({ m_stok, m_sepet });
    // Every test starts at 1300 by 800, the width that basketFitsTheWindow treats as its wide
    // case.
    QVERIFY(m_host->showAt({ 1300, 800 }));
}

// A search disables the search box and a basket load disables the basket grid until they end, so
// waiting for both keeps a late result from reaching pages that are already gone. The host goes
// before the session because the pages hold a reference to the session.
void TestPages::cleanup()
{
    // Let background loads come back before the window goes.
    QTRY_VERIFY(araedit()->isEnabled());
    QTRY_VERIFY(cxGrid2()->isEnabled());
    m_host.reset();
    m_session.reset();
    m_boxes.reset();
    m_server->dispatcher().clearFaults();
}

void TestPages::login(const QString &user)
{
    // No login dialog: the session takes the server's record for that user directly, and the host
    // then applies that user's layout. The tests log in as BAYI, MUSTERI, TEMSILCI or YONETICI to
    // get different column sets and rights.
    m_session->sbilgi() = m_server->loginRecord(user);
    m_host->applyCustomerLayout(*m_session);
}

void TestPages::search(const QString &text)
{
    // Return in the box starts the search. The box stays disabled while the search runs, so
    // waiting for it to be enabled again is waiting for the result.
    araedit()->setText(text);
    QTest::keyClick(araedit(), Qt::Key_Return);
    QTRY_VERIFY(araedit()->isEnabled());
}

void TestPages::showBasket()
{
    // Switches from the stock page to the basket page and waits, through the shared helper, for
    // the SepetVer2 load to fill the basket grid.
    showAndWaitForLoad(*m_server, m_pages, m_sepet, m_stok, u"SepetVer2"_s, cxGrid2());
}

// Works on the service directly, not through the pages. Each line is added with the same numbers,
// and the per-line total the tests expect, 201.0 − 20.1 + 36.18 = 217.08, matches 2 × 100.5, less
// 10 of every 100, plus 20 of every 100 on the remaining 180.9. It returns the server's line
// numbers (SIRANO) in the server's row order.
QList<int> TestPages::threeLineBasket()
{
    SampleService &service = m_server->service();
    const TSonucBilgisi &bilgi = m_session->sbilgi();
    service.SepetHepsiniSil(bilgi);
    for (int stokno : { 1, 2, 3 })
        service.SepetEkle2(
            bilgi, bilgi.CARINO(), stokno, {}, {}, 2, 20, 100.5, 10, bilgi.Sirano(), 0, 0, 0, 0);
    QList<int> lines;
    const DataSet rows = service.SepetVer2(bilgi.CARINO());
    for (int row = 0; row < rows.rowCount(); ++row)
        lines.append(rows.value(row, u"SIRANO").toInt());
    return lines;
}

// Makes the data row current so that the view's current index points at it, moves to the field's
// column, and scrolls that cell into view so the rectangle is on screen. The rectangle is in
// viewport coordinates. Calling it changes the current row, which deleteLine resets before its
// right click.
QRect TestPages::cellRect(GridView *grid, int dataRow, const QString &field)
{
    grid->setCurrentDataRow(dataRow);
    const QModelIndex current = grid->view()->currentIndex();
    const QModelIndex cell = current.siblingAtColumn(grid->columnOf(field));
    grid->view()->scrollTo(cell);
    return grid->view()->visualRect(cell);
}

// ---- Stock list -------------------------------------------------------------------------------

void TestPages::searchShowsServerRows_data()
{
    // A word with a dotted capital İ, an empty box, blanks at both ends that must reach the server
    // unchanged, and a word that matches nothing.
    QTest::addColumn<QString>("text");
    QTest::newRow("word") << u"FİLTRE"_s;
    QTest::newRow("empty box") << QString();
    QTest::newRow("blanks kept") << u"  FREN "_s;
    QTest::newRow("nothing found") << u"YOKBOYLEBIRSEY"_s;
}

void TestPages::searchShowsServerRows()
{
    QFETCH(QString, text);
    login(u"BAYI"_s);
    // Checks the grid's model for consistency while the search replaces its rows.
    QAbstractItemModelTester tester(cxGrid1()->model());
    search(text);

    // The expected rows come from the same service call with the same text and login record, so
    // the test needs no fixed stock data.
    const DataSet expected = m_server->service().StokAraGetir(text, m_session->sbilgi());
    // The argument sent is the box text exactly as typed, blanks included.
    QCOMPARE(m_server->dispatcher().lastArguments(u"StokAraGetir"_s).value(0).toText(), text);
    QCOMPARE(m_stok->stok().rowCount(), expected.rowCount());
    QCOMPARE(cxGrid1()->rowCount(), expected.rowCount());
    QCOMPARE(caption("sstoklistesi"), QString::number(expected.rowCount()) + u"=Stok Listesi"_s);
    QVERIFY(m_boxes->texts().isEmpty());
    // The busy animation shown during the search is hidden again once the search ends.
    QVERIFY(!host().findChild<QWidget *>(u"gifstokara"_s)->isVisible());
    // After the search, focus goes back to the search box.
    QCOMPARE(QApplication::focusWidget(), araedit());
    if (expected.rowCount() > 0) {
        QCOMPARE(m_stok->stok().value(0, u"STOK_STOKNO"), expected.value(0, u"STOK_STOKNO"));
        QCOMPARE(m_stok->stok().value(0, u"KDVDAHIL"), expected.value(0, u"KDVDAHIL"));
    }
}

void TestPages::searchFailureEmptiesList()
{
    login(u"BAYI"_s);
    search(u"FREN"_s);
    QVERIFY(m_stok->stok().rowCount() > 0);
    // A default fault makes every later StokAraGetir call fail until cleanup clears the faults.
    m_server->dispatcher().setFault(u"StokAraGetir"_s, {});
    search(u"FREN"_s);
    // The failed search shows exactly one box. It also empties the list rather than keeping the
    // first search's rows, and the caption loses its count.
    QCOMPARE(m_boxes->texts(), QStringList { baglantiMesaji });
    QCOMPARE(m_stok->stok().rowCount(), 0);
    QCOMPARE(cxGrid1()->rowCount(), 0);
    QCOMPARE(caption("sstoklistesi"), u"Stok Listesi"_s);
}

void TestPages::clearEmptiesListAndBox()
{
    login(u"BAYI"_s);
    search(u"FREN"_s);
    QVERIFY(m_stok->stok().rowCount() > 0);
    // This button clears both the list and the box text.
    host().findChild<QToolButton *>(u"SpeedButton1"_s)->click();
    QCOMPARE(m_stok->stok().rowCount(), 0);
    QCOMPARE(araedit()->text(), QString());
    QCOMPARE(caption("sstoklistesi"), u"Stok Listesi"_s);
}

void TestPages::typedLettersFold()
{
    araedit()->setFocus();
    // QTest cannot type these letters: their key events are sent as they arrive from a keyboard.
    for (const QString &letter :
        { u"ğ"_s, u"ü"_s, u"ş"_s, u"ö"_s, u"ç"_s, u"ı"_s, u"İ"_s, u"i"_s, u"a"_s }) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
        QApplication::sendEvent(araedit(), &press);
    }
    // Each letter is folded to plain upper case: ğ→G, ü→U, ş→S, ö→O, ç→C, and ı, İ and i all
    // become I, giving "GUSOCIIIA".
    QCOMPARE(araedit()->text(), u"GUSOCIIIA"_s);
}

void TestPages::priceLayoutByWindowWidth_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("campaignPrice");
    // 1152 and 1153 are the two sides of the width rule: up to 1152 the prices share one composed
    // column, and above it they get columns of their own. The MUSTERI login gets the wide layout
    // without a campaign column.
    QTest::newRow("1152 composed") << u"BAYI"_s << 1152 << false << false;
    QTest::newRow("1153 separate") << u"BAYI"_s << 1153 << true << true;
    QTest::newRow("type 4 wide, no campaign") << u"MUSTERI"_s << 1400 << true << false;
}

void TestPages::priceLayoutByWindowWidth()
{
    QFETCH(QString, user);
    QFETCH(int, width);
    QFETCH(bool, wide);
    QFETCH(bool, campaignPrice);
    login(user);
    search(u"FREN"_s);
    host().resize(width, 800);
    // The resize is asked for and then awaited, since the host takes its new width asynchronously.
    QTRY_COMPARE(host().width(), width);
    GridView *grid = cxGrid1();
    // Waited for, because the grid rearranges its columns after the resize event rather than
    // inside it.
    QTRY_COMPARE(grid->isColumnVisible(u"FiyatBilgisi"), !wide);
    for (const char16_t *field : { u"KDVDAHIL", u"NETFIYAT", u"LISTEFIYAT1" })
        QCOMPARE(grid->isColumnVisible(QString::fromUtf16(field)), wide);
    QCOMPARE(grid->isColumnVisible(u"KAMPFIYAT"), campaignPrice);
    // A row as tall as what it holds: a line of text, or the price lines of the composed cell
    // (three, four where some row has a campaign price).
    const QFontMetrics lines(grid->view()->font());
    // For example, with a line spacing of 16, a composed cell with a campaign price needs 4 × 16 =
    // 64, so the row must be 64 to 72 pixels high. A wide row gives max(28, 16) = 28 for both
    // bounds, so it must be exactly 28.
    int priceLines = wide ? 1 : 3;
    for (int row = 0; row < m_stok->stok().rowCount() && !wide; ++row) {
        if (m_stok->stok().number(row, u"KAMPFIYAT") > 0)
            priceLines = 4;
    }
    QVERIFY(grid->rowHeight() >= std::max(28, priceLines * lines.lineSpacing()));
    QVERIFY(grid->rowHeight() <= std::max(28, priceLines * lines.lineSpacing() + 8));
    // Waits until the shared helper finds no stock-list cell whose text is cut.
    QTRY_NOTHING_CUT(*grid, readWhole::stockList(), true);
    if (!wide) {
        // 150 pixels, or wider where a price line would not fit.
        const int cellWidth = grid->columnWidth(u"FiyatBilgisi");
        QVERIFY(cellWidth >= 150);
        const QFontMetrics metrics(grid->view()->font());
        const DataSet &rows = m_stok->stok();
        for (int row = 0; row < rows.rowCount(); ++row) {
            for (const char16_t *field : { u"LISTEFIYAT1", u"NETFIYAT", u"KDVDAHIL" }) {
                // The longest label the composed cell uses is measured for each of the three
                // prices, and it must fit with 20 pixels to spare.
                const QString line = u"KDV li Fiyat: "_s + formatAmount(rows.number(row, field));
                QVERIFY2(metrics.horizontalAdvance(line) + 20 <= cellWidth, qPrintable(line));
            }
        }
    }
}

void TestPages::resizeDuringSearchLaysOutAfterIt()
{
    login(u"BAYI"_s);
    search(u"FREN"_s);
    GridView *grid = cxGrid1();
    QVERIFY(grid->isColumnVisible(u"KDVDAHIL"));
    // The second search is held back 300 ms on the server, so the resize below lands while the
    // search is still running.
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(300);
    m_server->dispatcher().setFault(u"StokAraGetir"_s, slow);
    araedit()->setText(u"FREN"_s);
    QTest::keyClick(araedit(), Qt::Key_Return);
    // The box is disabled synchronously by the Return key, so the search is known to be running
    // before the resize.
    QVERIFY(!araedit()->isEnabled());
    host().resize(1000, 800);
    QTRY_COMPARE(host().width(), 1000);
    QVERIFY(grid->isColumnVisible(u"KDVDAHIL")); // frozen while the search runs
    QTRY_VERIFY(araedit()->isEnabled());
    // Once the search ends, the layout deferred during it is applied for 1000 pixels, which is
    // below 1153, so the prices return to the composed column.
    QVERIFY(!grid->isColumnVisible(u"KDVDAHIL"));
    QVERIFY(grid->isColumnVisible(u"FiyatBilgisi"));
}

// ---- Basket -----------------------------------------------------------------------------------

void TestPages::basketShowLoadsCountAndTotals()
{
    login(u"BAYI"_s);
    // Checks the basket model's consistency while the load fills it.
    QAbstractItemModelTester tester(cxGrid2()->model());
    showBasket();
    const DataSet server = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
    QVERIFY(server.rowCount() > 0);
    QCOMPARE(m_sepet->sepet().rowCount(), server.rowCount());
    QCOMPARE(caption("ssepet"), QString::number(server.rowCount()) + u"=Sepet"_s);
    qint64 toplam = 0, indirim = 0, vergi = 0;
    // Only lines with SEC exactly 1 count toward the totals, summed in cents; the middle label is
    // compared with the ticked TUTAR sum, and the general total with toplam − indirim + vergi.
    for (int row = 0; row < server.rowCount(); ++row) {
        if (server.value(row, u"SEC").toInt() != 1)
            continue;
        toplam += kurus(server.value(row, u"TUTAR").toDouble());
        indirim += kurus(server.value(row, u"INDIRIMTUTAR").toDouble());
        vergi += kurus(server.value(row, u"VERGITUTARI").toDouble());
    }
    QCOMPARE(label("aratoplaml"), formatAmount(toplam / 100.0));
    QCOMPARE(label("geneltoplaml"), formatAmount((toplam - indirim + vergi) / 100.0));
    QVERIFY(!host().findChild<QWidget *>(u"gifsepet"_s)->isVisible());
    QVERIFY(m_boxes->texts().isEmpty());
}

void TestPages::doubleClickOnSecTogglesTickOnServer()
{
    login(u"BAYI"_s);
    const QList<int> lines = threeLineBasket();
    showBasket();
    GridView *grid = cxGrid2();
    // All three lines are ticked at the start, so the general total is 3 × 217.08 = 651.24.
    QCOMPARE(label("geneltoplaml"), formatAmount(3 * (201.0 - 20.1 + 36.18)));

    // The first double-click on row 1's SEC cell unticks it and the second ticks it again. Each
    // time the server's row 1 must still be the same line, with the same tick, and the total
    // counts 2 and then 3 lines.
    for (int expected : { 0, 1 }) {
        const QRect cell = cellRect(grid, 1, u"SEC"_s);
        doubleClick(grid, cell.center());
        QTRY_COMPARE(m_sepet->sepet().value(1, u"SEC").toInt(), expected);
        const DataSet server = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
        QCOMPARE(server.value(1, u"SIRANO").toInt(), lines.at(1));
        QCOMPARE(server.value(1, u"SEC").toInt(), expected);
        QCOMPARE(label("geneltoplaml"), formatAmount((expected + 2) * (201.0 - 20.1 + 36.18)));
    }

    // Any other cell opens the change dialog, never the tick; the dialog is cancelled here.
    bool changeDialogShown = false;
    whenModal<Tstokayarinti>([&](Tstokayarinti *) { changeDialogShown = true; });
    const QRect other = cellRect(grid, 0, u"STOKADI"_s);
    doubleClick(grid, other.center());
    QVERIFY(changeDialogShown);
    QCOMPARE(m_sepet->sepet().value(0, u"SEC").toInt(), 1);
    // The two toggles sent one call each, and the count stays even because the double-click on
    // STOKADI sent none.
    QCOMPARE(m_server->dispatcher().callCount(u"SepetSecimGuncelle"_s) % 2, 0);
}

void TestPages::failedTickIsPutBack()
{
    login(u"BAYI"_s);
    threeLineBasket();
    showBasket();
    // From here on every tick update fails on the server.
    m_server->dispatcher().setFault(u"SepetSecimGuncelle"_s, {});
    GridView *grid = cxGrid2();
    const QRect cell = cellRect(grid, 0, u"SEC"_s);
    doubleClick(grid, cell.center());
    // One error box is shown, then the local tick goes back to 1, matching the server, which never
    // changed, and the total still counts all three lines.
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->requests().at(0).icon, seams::MessageIcon::Error);
    QCOMPARE(m_sepet->sepet().value(0, u"SEC").toInt(), 1);
    QCOMPARE(
        m_server->service().SepetVer2(m_session->sbilgi().CARINO()).value(0, u"SEC").toInt(), 1);
    QCOMPARE(label("geneltoplaml"), formatAmount(3 * (201.0 - 20.1 + 36.18)));
}

void TestPages::untickAllStopsAtFirstFailedLine()
{
    login(u"BAYI"_s);
    const QList<int> lines = threeLineBasket();
    showBasket();
    // The second line goes from the server behind the window's back: its untick fails.
    m_server->service().SepetSatirSil(m_session->sbilgi(), lines.at(1), {});
    // Read right after click() with no waiting: the untick calls are expected to have finished by
    // the time the click returns. They run in row order: row 0 succeeds, row 1 fails with one box
    // and is put back, and the loop stops there.
    host().findChild<QPushButton *>(u"Button5"_s)->click();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_sepet->sepet().value(0, u"SEC").toInt(), 0);
    QCOMPARE(m_sepet->sepet().value(1, u"SEC").toInt(), 1); // put back
    QCOMPARE(m_sepet->sepet().value(2, u"SEC").toInt(), 1); // never tried
    const DataSet server = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
    QCOMPARE(server.value(0, u"SEC").toInt(), 0);
    QCOMPARE(server.value(1, u"SEC").toInt(), 1);
    // Only row 0 was unticked, so two lines remain in the total: 2 × 217.08.
    QCOMPARE(label("geneltoplaml"), formatAmount(2 * (201.0 - 20.1 + 36.18)));

    host().findChild<QPushButton *>(u"Button4"_s)->click(); // "Hepsini Seç" stops the same way
    QCOMPARE(m_boxes->count(), 2);
    // The tick-all pass re-ticks row 0 before the missing line stops it again with a second box.
    QCOMPARE(m_sepet->sepet().value(0, u"SEC").toInt(), 1);
}

void TestPages::deleteLine_data()
{
    QTest::addColumn<seams::MessageButton>("answer");
    QTest::addColumn<bool>("deleted");
    // Only Yes deletes; No and a box closed without an answer both keep the line.
    QTest::newRow("Evet") << seams::MessageButton::Yes << true;
    QTest::newRow("Hayır") << seams::MessageButton::No << false;
    QTest::newRow("closed") << seams::MessageButton::None << false;
}

void TestPages::deleteLine()
{
    QFETCH(seams::MessageButton, answer);
    QFETCH(bool, deleted);
    login(u"BAYI"_s);
    const QList<int> lines = threeLineBasket();
    showBasket();
    // The row menu as the user opens it: a right click on the second line.
    GridView *grid = cxGrid2();
    QWidget *rows = grid->view()->viewport();
    const QPoint at = cellRect(grid, 1, u"STOKADI"_s).center();
    grid->setCurrentDataRow(0);
    // A right click has to move the current row from 0 to 1, which the next check proves.
    QTest::mouseClick(rows, Qt::RightButton, {}, at);
    QCOMPARE(grid->currentDataRow(), 1);
    // The context menu event is sent by hand because QTest mouse clicks do not generate one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
    QApplication::sendEvent(rows, &event);
    auto *menu = host().findChild<QMenu *>(u"PopupMenu1"_s);
    QTRY_VERIFY(menu->isVisible());
    QAction *satrSil = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == u"Satır Sil"_s)
            satrSil = action;
    }
    QVERIFY(satrSil);
    // The menu is closed before the action runs, and the answer is queued first so that the
    // confirmation box takes it.
    menu->close();
    m_boxes->enqueue(answer);
    satrSil->trigger();
    const DataSet server = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
    // A deletion leaves 2 of the 3 lines, and the page reloads so that its row count and caption
    // match the server.
    QCOMPARE(server.rowCount(), deleted ? 2 : 3);
    QCOMPARE(m_sepet->sepet().rowCount(), server.rowCount());
    QCOMPARE(caption("ssepet"), QString::number(server.rowCount()) + u"=Sepet"_s);
    QCOMPARE(m_boxes->texts().first(), u"Satırı silmek istiyor musunuz "_s);
    if (deleted) {
        QCOMPARE(m_boxes->texts().last(), u"Satır silindi !"_s);
        // The deleted line's place is taken by the line that came after it.
        QVERIFY(server.value(1, u"SIRANO").toInt() != lines.at(1));
    }
}

void TestPages::deleteAll()
{
    login(u"BAYI"_s);
    threeLineBasket();
    showBasket();
    m_boxes->enqueue(seams::MessageButton::Yes);
    host().findChild<QAction *>(u"HepsiniSil1"_s)->trigger();
    QCOMPARE(m_boxes->texts(),
        (QStringList { u"Tüm Sepeti Silmek İstiyor musunuz "_s, u"Sepet Silindi !"_s }));
    QCOMPARE(m_server->service().SepetVer2(m_session->sbilgi().CARINO()).rowCount(), 0);
    QCOMPARE(m_sepet->sepet().rowCount(), 0);
    QCOMPARE(caption("ssepet"), u"0=Sepet"_s);
    // Amounts are shown with a decimal comma.
    QCOMPARE(label("geneltoplaml"), u"0,00"_s);

    // An empty basket asks nothing.
    host().findChild<QAction *>(u"HepsiniSil1"_s)->trigger();
    // With the basket empty, the action shows no question, so the box count stays at 2.
    QCOMPARE(m_boxes->count(), 2);
}

void TestPages::addAndChangeLine()
{
    // Only staff set prices: a representative acting for BAYI's account 1.
    login(u"TEMSILCI"_s);
    m_session->sbilgi().setCARINO(1);
    m_server->service().SepetHepsiniSil(m_session->sbilgi());
    search(u"FREN"_s);
    const DataSet &stok = m_stok->stok();
    QVERIFY(stok.rowCount() > 0);
    // The stock row 0 is added with quantity 3, unit price 250 and discount rate 5. The call
    // answers 1, and the basket page reloads its own rows and caption.
    QCOMPARE(m_sepet->SepeteEkle(stok, 0, 3, 250.0, 5, 0, 0, 0), SepetCevabi(1));
    QCOMPARE(m_sepet->sepet().rowCount(), 1);
    QCOMPARE(caption("ssepet"), u"1=Sepet"_s);
    const DataSet added = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
    QCOMPARE(added.value(0, u"STOKNO"), stok.value(0, u"STOK_STOKNO"));
    QCOMPARE(added.value(0, u"MIKTAR").toDouble(), 3.0);
    QCOMPARE(added.value(0, u"BIRIMFIYAT").toDouble(), 250.0);
    QCOMPARE(added.value(0, u"INDIRIMORANI1").toDouble(), 5.0);

    const int sirano = added.value(0, u"SIRANO").toInt();
    // The change carries only quantity and price; the discount rate stays as the server had it.
    QCOMPARE(m_sepet->SepetSatiriGuncelle(sirano, 7, 240.0), SepetCevabi(1));
    const DataSet changed = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
    QCOMPARE(changed.value(0, u"MIKTAR").toDouble(), 7.0);
    QCOMPARE(changed.value(0, u"BIRIMFIYAT").toDouble(), 240.0);
    QCOMPARE(changed.value(0, u"INDIRIMORANI1").toDouble(), 5.0); // the line's own rate kept
    QCOMPARE(m_sepet->sepet().value(0, u"MIKTAR").toDouble(), 7.0);
    QVERIFY(m_boxes->texts().isEmpty());
    // No such line: nothing sent, no server answer quoted, the basket reloaded.
    const int sends = m_server->dispatcher().callCount(u"SepetGuncelle2"_s);
    const int loads = m_server->dispatcher().callCount(u"SepetVer2"_s);
    // An unknown line number is caught before sending: the call answers an empty SepetCevabi, no
    // SepetGuncelle2 is sent, one SepetVer2 reload is made, and one box is shown.
    QCOMPARE(m_sepet->SepetSatiriGuncelle(-5, 1, 1.0), SepetCevabi());
    QCOMPARE(m_server->dispatcher().callCount(u"SepetGuncelle2"_s), sends);
    QCOMPARE(m_server->dispatcher().callCount(u"SepetVer2"_s), loads + 1);
    QCOMPARE(m_boxes->texts(),
        QStringList { u"Bu satır artık sepette yok, sepet yeniden yüklendi !"_s });
}

void TestPages::changeOfALineGoneFromTheBasket()
{
    login(u"BAYI"_s);
    threeLineBasket();
    showBasket();
    SampleDispatcher &log = m_server->dispatcher();
    const int sends = log.callCount(u"SepetGuncelle2"_s);
    bool openAfterRefusal = false;
    whenModal<Tstokayarinti>([&](Tstokayarinti *dialog) {
        // Emptied elsewhere while the dialog is open: the server refuses the change.
        m_server->service().SepetHepsiniSil(m_session->sbilgi());
        QTest::keyClick(dialog->adet(), Qt::Key_Return);
        openAfterRefusal = dialog->isVisible();
        // Pressed again: the line is gone from the reloaded basket, nothing is sent.
        QTest::keyClick(dialog->adet(), Qt::Key_Return);
    });
    // A double-click on a non-SEC cell opens the change dialog, and the modal handler runs inside
    // it; the checks below rely on the handler having run by the time doubleClick returns.
    doubleClick(cxGrid2(), cellRect(cxGrid2(), 0, u"STOKADI"_s).center());
    QVERIFY(openAfterRefusal);
    // Only the first Return reached the server, so the count rises by exactly one.
    QCOMPARE(log.callCount(u"SepetGuncelle2"_s), sends + 1);
    QCOMPARE(m_boxes->texts(),
        QStringList({ u"Sepet satırı değiştirilemedi ! (sunucunun cevabı: 0)"_s,
            u"Bu satır artık sepette yok, sepet yeniden yüklendi !"_s }));
    QCOMPARE(m_sepet->sepet().rowCount(), 0);
    QCOMPARE(caption("ssepet"), u"0=Sepet"_s);
}

void TestPages::addWithNumbersOutOfRangeSendsNothing_data()
{
    QTest::addColumn<QVariant>("stokno");
    QTest::addColumn<QVariant>("kampanya");

    // A stock number of 2^40 does not fit in 32 bits, 7.5 has a fraction, and the campaign flag is
    // 1e12 or NaN.
    QTest::newRow("stock number beyond 32 bits") << QVariant(qlonglong(1) << 40) << QVariant(0.0);
    QTest::newRow("stock number with a fraction") << QVariant(7.5) << QVariant(0.0);
    QTest::newRow("campaign flag 1e12") << QVariant(qlonglong(7)) << QVariant(1e12);
    QTest::newRow("campaign flag not a number") << QVariant(qlonglong(7)) << QVariant(std::nan(""));
}

void TestPages::addWithNumbersOutOfRangeSendsNothing()
{
    QFETCH(QVariant, stokno);
    QFETCH(QVariant, kampanya);
    login(u"BAYI"_s);
    DataSet liste(
        { { u"STOK_STOKNO"_s,
              stokno.typeId() == QMetaType::Double ? FieldType::Float : FieldType::Int64 },
            { u"BARKOD"_s, FieldType::Text }, { u"ADI"_s, FieldType::Text },
            { u"KDV"_s, FieldType::Float }, { u"K"_s, FieldType::Float } });
    liste.appendRow({ stokno, u"B7"_s, u"YAĞ FİLTRESİ"_s, 20.0, kampanya });
    const int sends = m_server->dispatcher().callCount(u"SepetEkle2"_s);
    // The conversion error is raised before anything is sent, which the unchanged SepetEkle2 count
    // confirms.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, m_sepet->SepeteEkle(liste, 0, 1, 10.0, 0, 0, 0, 0));
    QCOMPARE(m_server->dispatcher().callCount(u"SepetEkle2"_s), sends);
}

void TestPages::exportWritesWorkbook()
{
    login(u"BAYI"_s);
    showBasket();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sepet.xlsx"_s);
    // The file dialog is replaced: it answers the temporary path only when asked with the Excel
    // filter, and an empty name otherwise.
    seams::current().saveFileName = [&](const seams::FileDialogRequest &request) {
        return request.filter == u"Excel|*.xls*" ? file : QString();
    };
    host().findChild<QPushButton *>(u"Button2"_s)->click();
    // The temporary directory, and the workbook in it, are removed when the test returns.
    QVERIFY(QFileInfo(file).size() > 0);
}

void TestPages::totals_data()
{
    // sepetToplamlari is tested on hand-built rows, without the server or the pages.
    QTest::addColumn<QList<QList<double>>>("lines"); // SEC, TUTAR, INDIRIMTUTAR, VERGITUTARI
    QTest::addColumn<QList<double>>("expected"); // toplam, indirim, ara toplam, vergi, genel
    // For the first row: toplam 100.50 + 50.25 = 150.75, vergi 18.09 + 10.05 = 28.14, ara toplam
    // 150.75 − 10.05 = 140.70, genel 140.70 + 28.14 = 168.84. The unticked third line adds
    // nothing.
    QTest::newRow("two of three ticked") << QList<QList<double>> { { 1, 100.50, 10.05, 18.09 },
        { 1, 50.25, 0, 10.05 }, { 0, 999, 99, 9 } }
                                         << QList<double> { 150.75, 10.05, 140.70, 28.14, 168.84 };
    QTest::newRow("none ticked") << QList<QList<double>> { { 0, 10, 1, 2 } }
                                 << QList<double> { 0, 0, 0, 0, 0 };
    // 1.005 lies just below its decimal: each addition rounds, so the sum is 2.00, not 2.01.
    QTest::newRow("rounded after every addition") << QList<QList<double>> { { 1, 1.005, 0.125, 0 },
        { 1, 1.005, 0.125, 0 } } << QList<double> { 2.00, 0.26, 1.74, 0, 1.74 };
    // SEC 2 is skipped like 0, so only the second line counts: 5, 0, 5, 1 and 6.
    QTest::newRow("tick other than 1 is not ticked") << QList<QList<double>> { { 2, 10, 0, 0 },
        { 1, 5, 0, 1 } } << QList<double> { 5, 0, 5, 1, 6 };
}

void TestPages::totals()
{
    QFETCH(QList<QList<double>>, lines);
    QFETCH(QList<double>, expected);
    DataSet sepet({ { u"SEC"_s, FieldType::Integer }, { u"TUTAR"_s, FieldType::Float },
        { u"INDIRIMTUTAR"_s, FieldType::Float }, { u"VERGITUTARI"_s, FieldType::Float } });
    for (const QList<double> &line : lines)
        sepet.appendRow({ int(line[0]), line[1], line[2], line[3] });
    const SepetToplamlari t = sepetToplamlari(sepet);
    QCOMPARE(t.toplam, expected[0]);
    QCOMPARE(t.indirim, expected[1]);
    QCOMPARE(t.aratoplam, expected[2]);
    QCOMPARE(t.vergi, expected[3]);
    QCOMPARE(t.geneltoplam, expected[4]);
}

// ---- Stale loads ------------------------------------------------------------------------------

// "Gönder" against a server that accepts and never answers: the window keeps painting with the
// busy sign, a second click goes nowhere, and the failure is told in Turkish once.
void TestPages::sendToAStalledServerKeepsPainting()
{
    login(u"BAYI"_s);
    threeLineBasket();
    showBasket();
    // The stalled server only listens, so the session's calls connect but never get an answer and
    // end at the one-second read timeout.
    QTcpServer stalled;
    QVERIFY(stalled.listen(QHostAddress::LocalHost));
    m_session->bagc().setPort(QString::number(stalled.serverPort()));
    m_session->bagc().setReadTimeout(std::chrono::milliseconds(1000));
    // The busy-sign seam is installed so that the sign appears over the window registered as the
    // main window; the scope guard unregisters the window however the test ends.
    seams::current().serverWait = &serverWaitChanged; // the boxes' seams put it back
    setMainWindow(m_host.get());
    const auto forget = qScopeGuard([] { setMainWindow(nullptr); });

    auto *gonder = m_sepet->findChild<QPushButton *>(u"Button1"_s);
    int paints = 0;
    QTimer ticker;
    // Repaints every 20 ms. Since the send blocks for about a second, at least 20 paints prove
    // that the event loop kept running during the wait.
    connect(&ticker, &QTimer::timeout, this, [&] {
        m_host->repaint();
        ++paints;
    });
    ticker.start(20);
    bool signShown = false;
    // Fires in the middle of the first send's wait: it records whether the busy sign is showing
    // and clicks again, and that second click must add no second failure.
    QTimer::singleShot(600, this, [&] {
        signShown = serverWaitSign() != nullptr && serverWaitSign()->isVisible();
        QTest::mouseClick(gonder, Qt::LeftButton);
    });
    QTest::mouseClick(gonder, Qt::LeftButton);
    QVERIFY(signShown);
    QVERIFY2(paints >= 20, qPrintable(QString::number(paints)));
    // One box, with the timeout message, for both clicks.
    QCOMPARE(m_boxes->texts(), QStringList { u"Sunucu 1 saniye içinde cevap vermedi"_s });
    // The sign is gone and the button is usable again once the send has failed.
    QCOMPARE(serverWaitSign(), nullptr);
    QVERIFY(gonder->isEnabled());
}

// While the basket loads, its grid is painted empty with its own headers, not left with what the
// stock list drew there.
void TestPages::loadingPageShowsItsOwnEmptyGrid()
{
    login(u"BAYI"_s);
    // The stock list is filled first, so the screen has something other than the basket's empty
    // grid that could be left showing.
    search(u"FREN"_s);
    QVERIFY(m_stok->stok().rowCount() > 0);
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(800);
    slow.times = 1;
    // Only the next basket load is held back 800 ms, long enough to look at the grid mid-load.
    m_server->dispatcher().setFault(u"SepetVer2"_s, slow);
    m_pages->setCurrentWidget(m_sepet);
    GridView *grid = m_sepet->grid();
    // Mid-load the grid has no rows attached, yet it keeps updates enabled and shows 0 rows, so it
    // paints itself empty rather than freezing.
    QVERIFY(!grid->isAttached());
    QVERIFY(grid->updatesEnabled());
    QCOMPARE(grid->rowCount(), 0);
    QTest::qWait(100);
    // The grid's rectangle in host coordinates, since grabWindow takes window coordinates.
    const QRect area(grid->mapTo(m_host.get(), QPoint(0, 0)), grid->size());
    const QImage onScreen
        = m_host->screen()
              ->grabWindow(m_host->winId(), area.x(), area.y(), area.width(), area.height())
              .toImage()
              .convertToFormat(QImage::Format_RGB32);
    const QImage own = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), own.size());
    // The rows' area, below the header and the busy sign the page shows in its corner.
    const QRect rows(0, own.height() / 4, own.width(), own.height() / 2);
    QVERIFY(onScreen.copy(rows) == own.copy(rows));
    // The delayed load still attaches its rows afterwards.
    QTRY_VERIFY(grid->isAttached());
}

void TestPages::basketFitsTheWindow_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("wide window") << 1300;
    QTest::newRow("small window") << 1100;
    QTest::newRow("smallest window") << 1024;
}

// The basket's columns follow their contents and the window's width: the description takes the
// rest of the row, no amount is cut and none lies past the right edge.
void TestPages::basketFitsTheWindow()
{
    QFETCH(int, window);
    login(u"BAYI"_s);
    threeLineBasket();
    showBasket();
    m_host->resize(window, 800);
    QTRY_COMPARE(m_host->width(), window);
    GridView *grid = m_sepet->grid();
    QTRY_NOTHING_CUT(*grid, readWhole::basket(), true);
    // Only in the widest window must the header span exactly the viewport width.
    if (window >= 1300)
        QCOMPARE(grid->view()->horizontalHeader()->length(), grid->view()->viewport()->width());
    const QFontMetrics metrics(grid->view()->font());
    const DataSet &rows = m_sepet->sepet();
    for (int row = 0; row < rows.rowCount(); ++row) {
        for (const char16_t *field : { u"NETTUTAR", u"TUTAR", u"BIRIMFIYAT", u"VERGITUTARI" }) {
            // Each shown amount, and the NETTUTAR footer total below, must fit in its column with
            // 8 pixels to spare.
            const QString text = formatAmount(rows.number(row, field));
            QVERIFY2(
                metrics.horizontalAdvance(text) + 8 <= grid->columnWidth(field), qPrintable(text));
        }
    }
    const QString total = grid->footerText(u"NETTUTAR");
    QVERIFY2(
        metrics.horizontalAdvance(total) + 8 <= grid->columnWidth(u"NETTUTAR"), qPrintable(total));
}

// The columns are fitted to the rows at hand when the window takes its size; rows that arrive
// later with wider amounts are fitted too, with no resize to set it off.
void TestPages::basketAmountsFitWithoutAResize()
{
    login(u"BAYI"_s);
    SampleService &service = m_server->service();
    const TSonucBilgisi &bilgi = m_session->sbilgi();
    service.SepetHepsiniSil(bilgi);
    // The basket is shown, and the window resized, while the basket is empty, so the columns are
    // first fitted to no rows.
    showBasket();
    m_host->resize(1300, 800);
    QTRY_COMPARE(m_host->width(), 1300);

    // A line of 9000 at 98765.43 is added on the server behind the page's back. Going to the stock
    // page and back reloads it with no resize.
    service.SepetEkle2(
        bilgi, bilgi.CARINO(), 1, {}, {}, 9000, 20, 98765.43, 0, bilgi.Sirano(), 0, 0, 0, 0);
    m_pages->setCurrentWidget(m_stok);
    showBasket();
    GridView *grid = m_sepet->grid();
    const QFontMetrics metrics(grid->view()->font());
    const DataSet &rows = m_sepet->sepet();
    QCOMPARE(rows.rowCount(), 1);
    // The grid widens its amount columns on the turn of the event loop after the rows arrive.
    for (const char16_t *field : { u"NETTUTAR", u"TUTAR", u"BIRIMFIYAT", u"VERGITUTARI" }) {
        const QString text = formatAmount(rows.number(0, field));
        // Waited for, since the widening comes after the rows arrive.
        QTRY_VERIFY2(
            metrics.horizontalAdvance(text) + 8 <= grid->columnWidth(field), qPrintable(text));
    }
}

// The tab counts what the list shows: the rows that pass the header's filter.
void TestPages::filteredListCountsItsRowsOnTheTab()
{
    login(u"BAYI"_s);
    search(u"FREN"_s);
    const DataSet &rows = m_stok->stok();
    QCOMPARE(caption("sstoklistesi"), QString::number(rows.rowCount()) + u"=Stok Listesi"_s);
    GridView *grid = m_stok->grid();
    // Opens the header's filter list for MARKA, and a click on VALEO filters the rows.
    QListWidget *list = grid->showFilterList(grid->columnOf(u"MARKA"));
    QVERIFY(list);
    QListWidgetItem *valeo = list->findItems(u"VALEO"_s, Qt::MatchExactly).value(0);
    QVERIFY(valeo);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(valeo).center());
    int passing = 0;
    for (int row = 0; row < rows.rowCount(); ++row)
        passing += rows.value(row, u"MARKA").toString() == u"VALEO"_s ? 1 : 0;
    // The filter must keep some rows but not all of them, otherwise the count check below would
    // not tell a filtered list from an unfiltered one.
    QVERIFY(passing > 0 && passing < rows.rowCount());
    QCOMPARE(grid->rowCount(), passing);
    QCOMPARE(caption("sstoklistesi"), QString::number(passing) + u"=Stok Listesi"_s);

    // Clearing the filter puts the full count back on the tab.
    grid->clearFilter();
    QCOMPARE(caption("sstoklistesi"), QString::number(rows.rowCount()) + u"=Stok Listesi"_s);
}

// The stock list's row menu as the user reaches it: a context-menu event on the grid's rows.
void TestPages::stockRowMenuOpensOnRightClick()
{
    login(u"BAYI"_s);
    search(u"FREN"_s);
    GridView *grid = m_stok->grid();
    // Row 2 is right-clicked, so the menu's row is known; the check below requires the click to
    // have made it current.
    rightClick(grid, cellRect(grid, 2, u"ADI"_s).center());
    auto *menu = host().findChild<QMenu *>(u"popstok"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QStringList items;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items.append(action->text());
    }
    // The menu's item texts, in order, with separators left out.
    QCOMPARE(items,
        (QStringList { u"Sepete Ekle"_s, u"Sipariş Bakiyeleriniz"_s, u"Siparişleri Göster"_s,
            u"Stok Hareketleri"_s }));
    QCOMPARE(grid->currentDataRow(), 2);
    menu->close();
}

void TestPages::accountChangeDropsRunningBasketLoad()
{
    login(u"YONETICI"_s);
    // The first basket load is made for account 1 and held back 600 ms; showing the basket page
    // starts it and disables the grid at once.
    m_session->sbilgi().setCARINO(1);
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(600);
    slow.times = 1;
    m_server->dispatcher().setFault(u"SepetVer2"_s, slow);
    m_pages->setCurrentWidget(m_sepet);
    QVERIFY(!cxGrid2()->isEnabled());

    // The account change as the window makes it: the record names account 2, the session's
    // loads go stale, then each page is told.
    m_session->sbilgi().setCARINO(2);
    m_session->accountChanged();
    m_stok->accountChanged();
    m_sepet->accountChanged();
    QCOMPARE(m_sepet->sepet().rowCount(), 0);
    // Only the first load was delayed, so this load for account 2 is back before the next check
    // reads the row count.
    m_sepet->SepetAl();
    const DataSet account2 = m_server->service().SepetVer2(2);
    QCOMPARE(m_sepet->sepet().rowCount(), account2.rowCount());

    // The first load (account 1) comes back late and must not replace account 2's basket.
    QTRY_VERIFY(cxGrid2()->isEnabled());
    QCOMPARE(m_sepet->sepet().rowCount(), account2.rowCount());
    for (int row = 0; row < m_sepet->sepet().rowCount(); ++row)
        QCOMPARE(m_sepet->sepet().value(row, u"CARINO").toInt(), 2);
    QCOMPARE(caption("ssepet"), QString::number(account2.rowCount()) + u"=Sepet"_s);
    // The account change empties the stock list, and its caption shows the count 0, unlike a
    // failed search, which drops the count.
    QCOMPARE(caption("sstoklistesi"), u"0=Stok Listesi"_s);
    QCOMPARE(m_stok->stok().rowCount(), 0);
}

void TestPages::loaderDropsStaleResults()
{
    RpcConnection connection;
    TSonucBilgisi bilgi;
    // The source reads the account from this record, 7 for now, and accountChanged() below marks
    // the loads already running as stale.
    bilgi.setCARINO(7);
    PageLoadSource source(connection, bilgi);
    QObject context;
    PageLoader loader(source, {}, &context);

    // Each work waits for its release, so the test decides what happens while it runs.
    QSemaphore release;
    QList<int> installed;
    QList<PageLoadOutcome> outcomes;
    QList<int> seenAccounts;
    auto job = [&](int value) {
        PageLoader::Job<int> j;
        j.work = [&release, &seenAccounts, value](PageLoadInput &in) -> std::optional<int> {
            // Records the account the work's input carried when it ran.
            seenAccounts.append(in.carino);
            release.acquire();
            return value;
        };
        j.install = [&](int &&v) { installed.append(v); };
        j.finished = [&](PageLoadOutcome o) { outcomes.append(o); };
        return j;
    };

    // An account change while the load runs: its result is dropped.
    loader.start(job(1));
    // The record is changed before accountChanged(), and the next job's input must already carry
    // 8.
    bilgi.setCARINO(8);
    source.accountChanged();
    release.release();
    QTRY_COMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes.at(0), PageLoadOutcome::Dropped);
    QVERIFY(installed.isEmpty());

    // A second start while one runs: one load at a time, the older result dropped, the newer
    // installed; the newer load saw the account as it was when it started.
    loader.start(job(2));
    loader.start(job(3));
    QVERIFY(loader.isLoading());
    // Two releases, one for each of the two works started.
    release.release(2);
    QTRY_COMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes.at(1), PageLoadOutcome::Loaded);
    QCOMPARE(installed, QList<int> { 3 });
    // Job 1 saw 7; jobs 2 and 3 both saw 8, the account at their start.
    QCOMPARE(seenAccounts, (QList<int> { 7, 8, 8 }));
    QVERIFY(!loader.isLoading());

    // A work that throws: the page comes back first, then the error box; not for a dropped load.
    m_boxes->clear();
    auto failing = job(4);
    // Keeps the callbacks of job(4) and replaces only the work, which throws after its release.
    failing.work = [&release](PageLoadInput &) -> std::optional<int> {
        release.acquire();
        throw std::runtime_error("sunucu hatası");
    };
    loader.start(failing);
    // The throwing load is made stale before it is released, so its error must not reach a box.
    source.accountChanged();
    release.release();
    QTRY_COMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes.at(2), PageLoadOutcome::Dropped);
    loader.start(failing);
    release.release();
    QTRY_COMPARE(outcomes.size(), 4);
    // The second, current run reports Raised, and then the exception text is shown in one box.
    QCOMPARE(outcomes.at(3), PageLoadOutcome::Raised);
    QTRY_COMPARE(m_boxes->count(), 1);
    QVERIFY(m_boxes->texts().at(0).contains(u"sunucu hatası"_s));
    // The failing runs installed nothing, so only job 3's value is there.
    QCOMPARE(installed, QList<int> { 3 });
}

// Creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
