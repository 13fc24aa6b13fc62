// The previous orders and account statement pages with the detail windows they open, and the
// stock list's movement commands, driven offscreen against the sample server in-process over a
// session of their own: no main window, no login.

#include "app/order/session.h"
#include "app/pages/basketpage.h"
#include "app/pages/previousorderspage.h"
#include "app/pages/statementpage.h"
#include "app/pages/stocklistpage.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/bakiyesiparisleru.h"
#include "dialogs/hareket_stoku.h"
#include "dialogs/tumsiparislerU.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "sampledispatcher.h"
#include "support/messageboxanswers.h"
#include "support/pagehost.h"
#include "support/temporaryhome.h"
#include "support/testserver.h"
#include "support/userinput.h"
#include "support/whenmodal.h"
#include "support/widgetlookup.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The connection error text. loadFailureKeepsRows waits for it among the answered boxes and then
// checks that it was shown exactly once.
const QString baglantiMesaji = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

// Opens the grid's row menu on a line with a right click, as the user does, and chooses an item.
void chooseFromRowMenu(
    GridView *grid, const QPoint &at, const QString &menuName, const QString &item)
{
    rightClick(grid, at);
    // The menu is looked up by object name under the grid's top-level window, so each page's menu
    // needs a distinct name ("poponceki", "popekstre", "popstok").
    auto *menu = grid->window()->findChild<QMenu *>(menuName);
    QVERIFY(menu);
    // The popup opens from the event loop after the click, so this polls instead of checking once.
    QTRY_VERIFY(menu->isVisible());
    QAction *chosen = nullptr;
    // The whole list is scanned, so if two actions share a caption, the last one is chosen.
    for (QAction *action : menu->actions()) {
        if (action->text() == item)
            chosen = action;
    }
    // A failing check here returns only from this helper. The calling test then fails on its own
    // flag for the window it expected.
    QVERIFY(chosen);
    // The popup is closed before the action fires, so it is no longer open while the handler runs
    // and possibly shows its modal window.
    menu->close();
    chosen->trigger();
}

} // namespace

// The server is shared by the whole case. Every test gets a fresh session, page host and set of
// pages from init(), and cleanup() tears them down.
class TestAccountPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void previousOrdersList();
    void statementList();
    void emptyAccount();
    void loadFailureKeepsRows_data();
    void loadFailureKeepsRows();
    void runningBalance_data();
    void runningBalance();
    void documentKind_data();
    void documentKind();
    void filteredStatementOpensRightDetail_data();
    void filteredStatementOpensRightDetail();
    void sortedOrdersOpenRightOrder();
    void orderDetailFailure();
    void allOrdersFromMenu();
    void balancesFromMenu();
    void collectionReceiptFromStatement();
    void enterOpensDetail_data();
    void enterOpensDetail();
    void stockListMovements();

private:
    // Replaces the session's login record with the server's record for `user`. A `carino` above 0
    // then overrides the record's account, so staff can act for a customer.
    void login(const QString &user, int carino = 0);
    // Shows a page and waits until its load has come back.
    void show(DataPage *page, const QString &method);

    // Outlives every test. Faults injected into its dispatcher are cleared in cleanup() so they do
    // not reach the next test.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MessageBoxAnswers> m_boxes;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<PageHost> m_host;
    // These widgets are children of m_pages. They are destroyed with m_host and rebuilt in each
    // init().
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_araedit = nullptr;
    BasketPage *m_sepet = nullptr;
    StockListPage *m_stok = nullptr;
    PreviousOrdersPage *m_onceki = nullptr;
    StatementPage *m_ekstre = nullptr;
};

void TestAccountPages::initTestCase()
{
    // A server that failed to listen fails the whole case, with its own error text.
    m_server = std::make_unique<TestServer>(400, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestAccountPages::init()
{
    m_boxes = std::make_unique<MessageBoxAnswers>();
    m_session = std::make_unique<Session>();
    // Points the session's connection at the in-process server before any page is built on the
    // session.
    useTestServer(m_session->bagc(), *m_server);
    m_host = std::make_unique<PageHost>(PageHost::SearchBar::With);
    m_araedit = m_host->araedit();
    m_pages = m_host->pages();
    m_sepet = new BasketPage(*m_session, m_pages);
    // The stock list works with the basket page and the host's search edit, search and clear
    // controls.
    m_stok = new StockListPage(
        *m_session, *m_sepet, { m_araedit, m_host->ara(), m_host->temizle() }, m_pages);
    m_onceki = new PreviousOrdersPage(*m_session, m_pages);
    m_ekstre = new StatementPage(*m_session, m_pages);
    // The stock page is the first page, and show() passes it to the shared helper with the page
    // being shown.
    m_host->addPages({ m_stok, m_sepet, m_onceki, m_ekstre });
    // The host window must really be shown, since the tests click, double-click and type into it.
    QVERIFY(m_host->showAt({ 1300, 800 }));
    // Each test starts as BAYI on the record's own account, which is account 1 as balancesFromMenu
    // checks. Tests needing another user or account log in again.
    login(u"BAYI"_s);
}

void TestAccountPages::cleanup()
{
    // Waits until both grids and the search edit are enabled again before anything is destroyed.
    for (DataPage *page : std::initializer_list<DataPage *> { m_onceki, m_ekstre })
        QTRY_VERIFY(page->grid()->isEnabled());
    QTRY_VERIFY(m_araedit->isEnabled());
    // The host, and with it the pages, goes before the session, because every page was built
    // holding a reference to *m_session.
    m_host.reset();
    m_session.reset();
    m_boxes.reset();
    m_server->dispatcher().clearFaults();
}

void TestAccountPages::login(const QString &user, int carino)
{
    // Assigned through the reference sbilgi() returns, so the pages built on this session see the
    // new record.
    m_session->sbilgi() = m_server->loginRecord(user);
    if (carino > 0)
        m_session->sbilgi().setCARINO(carino);
    // The host's layout is applied again after every change of user or account.
    m_host->applyCustomerLayout(*m_session);
}

void TestAccountPages::show(DataPage *page, const QString &method)
{
    // Passes the server, the page stack, the page, the stock page, the method whose answer ends
    // the wait, and the grid to watch.
    showAndWaitForLoad(*m_server, m_pages, page, m_stok, method, page->grid());
}

void TestAccountPages::previousOrdersList()
{
    // Checks the model's structural consistency through both loads below. A broken signal or index
    // reports as a test failure.
    QAbstractItemModelTester tester(&m_onceki->model());
    show(m_onceki, u"OncekiSiparisler"_s);
    // Asked of the service directly for account 1, as the expected content of the page.
    const DataSet expected = m_server->service().OncekiSiparisler(1);
    QVERIFY(expected.rowCount() > 0);
    GridView *grid = m_onceki->grid();
    QCOMPARE(grid->objectName(), u"cxGrid3"_s);
    QCOMPARE(grid->rowCount(), expected.rowCount());
    QCOMPARE(grid->value(0, u"IDNO"), expected.value(0, u"IDNO"));
    QVERIFY(grid->fitsToContent());
    QVERIFY(!grid->isColumnVisible(u"CARIKOD"));
    // CARIKOD starts hidden but the user may show it. KURTL cannot be customized.
    QVERIFY(grid->columns().at(grid->columnOf(u"CARIKOD")).customizable);
    QVERIFY(!grid->columns().at(grid->columnOf(u"KURTL")).customizable);
    // A successful load shows no message box.
    QCOMPARE(m_boxes->count(), 0);
    // Shown again, the page loads again.
    show(m_onceki, u"OncekiSiparisler"_s);
    QCOMPARE(grid->rowCount(), expected.rowCount());
}

void TestAccountPages::statementList()
{
    show(m_ekstre, u"CariEkstreVer"_s);
    const DataSet expected = m_server->service().CariEkstreVer(1);
    QVERIFY(expected.rowCount() > 0);
    GridView *grid = m_ekstre->grid();
    QCOMPARE(grid->objectName(), u"cxGrid5"_s);
    QCOMPARE(grid->rowCount(), expected.rowCount());
    // Totals are summed in row order in double precision. Each footer must read exactly as
    // formatAmount renders these sums.
    double borc = 0;
    double alacak = 0;
    for (int row = 0; row < expected.rowCount(); ++row) {
        borc += expected.value(row, u"BORC").toDouble();
        alacak += expected.value(row, u"ALACAK").toDouble();
    }
    QCOMPARE(grid->footerText(u"BORC"), formatAmount(borc));
    QCOMPARE(grid->footerText(u"ALACAK"), formatAmount(alacak));
    const int last = expected.rowCount() - 1;
    // The last line's running balance must equal total debit minus total credit. The comparison is
    // made after formatting, so differences below a cent do not count.
    QCOMPARE(formatAmount(grid->value(last, u"BAKIYE").toDouble()), formatAmount(borc - alacak));
    // Document numbers and notes are shown whole.
    const QFontMetrics metrics = grid->view()->fontMetrics();
    for (const QStringView field : { u"EVRAK", u"ACIKLAMA" }) {
        for (int row = 0; row < grid->rowCount(); ++row)
            QVERIFY(grid->columnWidth(field)
                > metrics.horizontalAdvance(grid->value(row, field).toString()));
    }
    // Each footer needs at least 8 pixels to spare besides its text.
    for (const QStringView field : { u"BORC", u"ALACAK" })
        QVERIFY(grid->columnWidth(field) - 8
            >= grid->fontMetrics().horizontalAdvance(grid->footerText(field)));
    // The user cannot sort: the balance runs in the server's order.
    QHeaderView *header = grid->view()->horizontalHeader();
    // The click lands 5 pixels into the BORC header section.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(grid->columnOf(u"BORC")) + 5, 10));
    // Every line still showing the data row of the same index proves that no sort took place.
    for (int line = 0; line < grid->rowCount(); ++line)
        QCOMPARE(grid->model()->dataRow(line), line);
    QCOMPARE(m_boxes->count(), 0);
}

void TestAccountPages::emptyAccount()
{
    // An account without orders and documents.
    int carino = 0;
    // Searches downward from account 400 and stops at the first account, the highest one, that has
    // neither orders nor statement lines.
    for (int candidate = 400; candidate > 0 && carino == 0; --candidate) {
        if (m_server->service().OncekiSiparisler(candidate).isEmpty()
            && m_server->service().CariEkstreVer(candidate).isEmpty())
            carino = candidate;
    }
    QVERIFY(carino > 0);
    login(u"BAYI"_s, carino);
    show(m_onceki, u"OncekiSiparisler"_s);
    QCOMPARE(m_onceki->grid()->rowCount(), 0);
    show(m_ekstre, u"CariEkstreVer"_s);
    QCOMPARE(m_ekstre->grid()->rowCount(), 0);
    // Even with no rows, the footers show a formatted zero with a decimal comma.
    QCOMPARE(m_ekstre->grid()->footerText(u"BORC"), u"0,00"_s);
    QCOMPARE(m_ekstre->grid()->footerText(u"ALACAK"), u"0,00"_s);
    // A double click on the empty list opens nothing.
    bool opened = false;
    // The watcher only sets a flag. The 150 ms wait below gives any dialog time to appear.
    whenModal<QDialog>([&](QDialog *) { opened = true; }, 20);
    doubleClick(m_ekstre->grid(), QPoint(50, 20));
    QTest::qWait(150);
    QVERIFY(!opened);
    QCOMPARE(m_boxes->count(), 0);
}

void TestAccountPages::loadFailureKeepsRows_data()
{
    QTest::addColumn<bool>("statement");
    QTest::addColumn<bool>("unreachable"); // else the server's call fails
    QTest::newRow("orders, call fails") << false << false;
    QTest::newRow("orders, unreachable") << false << true;
    QTest::newRow("statement, call fails") << true << false;
    QTest::newRow("statement, unreachable") << true << true;
}

void TestAccountPages::loadFailureKeepsRows()
{
    QFETCH(bool, statement);
    QFETCH(bool, unreachable);
    // The cast gives both arms of the conditional the common type DataPage *.
    DataPage *page = statement ? static_cast<DataPage *>(m_ekstre) : m_onceki;
    const QString method = statement ? u"CariEkstreVer"_s : u"OncekiSiparisler"_s;
    show(page, method);
    const int rows = page->grid()->rowCount();
    QVERIFY(rows > 0);
    // Clears earlier answers so that only boxes from the failing load are counted.
    m_boxes->clear();
    if (unreachable) {
        // With the connection's port set to 1, the page is shown again by switching to the stock
        // page and back.
        m_session->bagc().setPort(u"1"_s);
        m_pages->setCurrentWidget(m_stok);
        m_pages->setCurrentWidget(page);
    } else {
        // A fault with default fields makes the server fail the next call of this method.
        m_server->dispatcher().setFault(method, InjectedFault {});
        show(page, method);
    }
    // The error must appear once, the grid must be enabled again, and the rows from the earlier
    // successful load must still be there.
    QTRY_VERIFY(m_boxes->texts().contains(baglantiMesaji));
    QTRY_VERIFY(page->grid()->isEnabled());
    QCOMPARE(m_boxes->texts().count(baglantiMesaji), 1);
    QCOMPARE(page->grid()->rowCount(), rows);
}

void TestAccountPages::runningBalance_data()
{
    QTest::addColumn<QList<QVariantList>>("rows"); // BORC, ALACAK
    QTest::addColumn<QStringList>("balances"); // as shown
    QTest::addColumn<QStringList>("sides");

    // Traced: 100 gives "100,00" with side B; 100 − 150 = −50 gives "-50,00" with side A; −50 + 50
    // = 0 gives "0,00" with a blank side.
    QTest::newRow("debit, credit, zero")
        << QList<QVariantList> { { 100.0, 0.0 }, { 0.0, 150.0 }, { 50.0, 0.0 } }
        << QStringList { u"100,00"_s, u"-50,00"_s, u"0,00"_s }
        << QStringList { u"B"_s, u"A"_s, u" "_s };
    // 0.1 + 0.2 - 0.3 is not exactly 0 in floating point: still no side next to "0,00".
    QTest::newRow("floating remainder")
        << QList<QVariantList> { { 0.1, 0.0 }, { 0.2, 0.0 }, { 0.0, 0.3 } }
        << QStringList { u"0,10"_s, u"0,30"_s, u"0,00"_s }
        << QStringList { u"B"_s, u"B"_s, u" "_s };
    // A credit of 0.004 gives a balance of −0.004. It must show as "0,00", without a minus sign,
    // and with a blank side.
    QTest::newRow("below half a cent") << QList<QVariantList> { { 0.0, 0.004 } }
                                       << QStringList { u"0,00"_s } << QStringList { u" "_s };
    // Null amounts count as 0. A credit of 20 gives −20 with side A, then a debit of 30 gives 10
    // with side B.
    QTest::newRow("empty amounts count 0")
        << QList<QVariantList> { { QVariant(), 20.0 }, { 30.0, QVariant() } }
        << QStringList { u"-20,00"_s, u"10,00"_s } << QStringList { u"A"_s, u"B"_s };
    // An empty statement must pass through the computation without failing.
    QTest::newRow("no rows") << QList<QVariantList> {} << QStringList {} << QStringList {};
}

void TestAccountPages::runningBalance()
{
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QStringList, balances);
    QFETCH(QStringList, sides);
    // With the computed columns sent by the server, and without them (added locally).
    const QList<QList<Field>> shapes = {
        { { u"TURADI"_s, FieldType::Text }, { u"BORC"_s, FieldType::Float },
            { u"ALACAK"_s, FieldType::Float }, { u"BAKIYE"_s, FieldType::Float },
            { u"D"_s, FieldType::Text } },
        { { u"TURADI"_s, FieldType::Text }, { u"BORC"_s, FieldType::Float },
            { u"ALACAK"_s, FieldType::Float } },
        { { u"TURADI"_s, FieldType::Text }, { u"BORC"_s, FieldType::Float },
            { u"ALACAK"_s, FieldType::Float }, { u"BAKIYE"_s, FieldType::Integer } },
    };
    for (const QList<Field> &shape : shapes) {
        DataSet ekstre(shape);
        for (const QVariantList &row : rows) {
            // Each row has a fixed kind and the two amounts. Nulls pad it out to the shape's width
            // for BAKIYE and D where those columns exist.
            QVariantList values { u"Satış Faturası"_s, row.at(0), row.at(1) };
            while (values.size() < shape.size())
                values.append(QVariant());
            ekstre.appendRow(values);
        }
        // Static, and computes in place on the data set passed in.
        StatementPage::EkstreBakiyeHesapla(ekstre);
        QStringList shownBalances;
        QStringList shownSides;
        for (int row = 0; row < ekstre.rowCount(); ++row) {
            shownBalances.append(formatAmount(ekstre.value(row, u"BAKIYE").toDouble()));
            shownSides.append(ekstre.value(row, u"D").toString());
        }
        QCOMPARE(shownBalances, balances);
        QCOMPARE(shownSides, sides);
        // With rows, the kind column must survive the computation. With none, reading row 0 must
        // give an invalid value.
        QCOMPARE(ekstre.value(0, u"TURADI").isValid(), !rows.isEmpty());
    }
}

void TestAccountPages::documentKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    // The expected results below give 1 only for exactly "Tahsilat" or "Tediye", and the
    // comparison is case-sensitive. They give 2 whenever "Fatura" with a capital F appears
    // anywhere. Everything else, including the empty string, gives 0.
    QTest::newRow("Tahsilat") << u"Tahsilat"_s << 1;
    QTest::newRow("Tediye") << u"Tediye"_s << 1;
    QTest::newRow("begins with Tahsilat") << u"Tahsilat Makbuzu"_s << 0;
    QTest::newRow("lower case") << u"tahsilat"_s << 0;
    QTest::newRow("invoice") << u"Satış Faturası"_s << 2;
    QTest::newRow("Fatura in a longer text") << u"Tahsilat Faturası"_s << 2;
    QTest::newRow("fatura in lower case") << u"satış faturası"_s << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestAccountPages::documentKind()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QCOMPARE(StatementPage::EvrakTuruBul(kind), expected);
}

void TestAccountPages::filteredStatementOpensRightDetail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("invoice") << u"Satış Faturası"_s;
    QTest::newRow("collection") << u"Tahsilat"_s;
}

void TestAccountPages::filteredStatementOpensRightDetail()
{
    QFETCH(QString, kind);
    show(m_ekstre, u"CariEkstreVer"_s);
    GridView *grid = m_ekstre->grid();
    // The kind's last document, first after the filter: its line and data row differ.
    const DataSet &rows = m_ekstre->rows();
    // Keeps the last data row of the wanted kind.
    int dataRow = -1;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.value(row, u"TURADI").toString() == kind)
            dataRow = row;
    }
    // Above 0, the single line left by the filter maps to a data row other than 0. A detail opened
    // from the line index instead of the data row would therefore show the wrong document.
    QVERIFY(dataRow > 0);
    grid->setFilter(u"TURADI", kind);
    // Kind and document number together leave exactly that one line.
    grid->setFilter(u"EVRAK", rows.value(dataRow, u"EVRAK").toString());
    QCOMPARE(grid->rowCount(), 1);
    const qint32 idno = rows.value(dataRow, u"IDNO").toInt();

    bool shown = false;
    // A collection is fetched by its number alone, an invoice with account 1 and its number.
    const DataSet expected = kind == u"Tahsilat" ? m_server->service().Tahsilat(idno)
                                                 : m_server->service().FaturaGetir(1, idno);
    // The receipt button is expected only when the document has a virtual POS sequence number
    // above 0.
    const bool receipt = m_server->service().SanalposSiranoVer(idno) > 0;
    if (kind == u"Tahsilat") {
        whenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat *window) {
            shown = true;
            QCOMPARE(window->TAH().dataSet(), expected);
            QCOMPARE(window->belgeyaz()->isVisible(), receipt);
            // The detail window uses the session's own connection object.
            QCOMPARE(window->con, &m_session->bagc());
        });
    } else {
        whenModal<Tayrinti_fatura>([&](Tayrinti_fatura *window) {
            shown = true;
            QCOMPARE(window->fatura().dataSet(), expected);
            QCOMPARE(label(*window, "_evrakno"), rows.value(dataRow, u"EVRAK").toString());
            QCOMPARE(window->alt().dataSet(), m_server->service().FaturaAltGetir(idno));
        });
    }
    doubleClick(grid, lineCell(grid, 0, u"TURADI"));
    // The watcher's checks run while the modal window is open. By the time the double click
    // returns, they have run.
    QVERIFY(shown);
    // Every detail call leaves the session's connection closed afterwards.
    QVERIFY(!m_session->bagc().isOpen());
    QCOMPARE(m_boxes->count(), 0);
}

void TestAccountPages::sortedOrdersOpenRightOrder()
{
    // Staff acting for account 1: the lines with that account, the footer with account 0.
    login(u"TEMSILCI"_s, 1);
    show(m_onceki, u"OncekiSiparisler"_s);
    GridView *grid = m_onceki->grid();
    const DataSet &rows = m_onceki->rows();
    QVERIFY(rows.rowCount() > 2);
    // The server lists the newest first; sorted by number, the oldest leads.
    grid->sortBy(u"IDNO", Qt::AscendingOrder);
    // Finds the data row with the lowest IDNO.
    int oldest = 0;
    for (int row = 1; row < rows.rowCount(); ++row) {
        if (rows.value(row, u"IDNO").toInt() < rows.value(oldest, u"IDNO").toInt())
            oldest = row;
    }
    // With the oldest not at data row 0, the first sorted line maps to a different data row, so
    // opening by line index would show the wrong order.
    QVERIFY(oldest > 0);
    const qint32 idno = rows.value(oldest, u"IDNO").toInt();
    const DataSet lines = m_server->service().SiparisAyrintisi2(1, idno);
    const TSiparisDipAyrinti footer = m_server->service().SiparisAytintisiDip(0, idno);

    bool shown = false;
    whenModal<Tayrinti_siparis>([&](Tayrinti_siparis *window) {
        shown = true;
        QCOMPARE(window->sepet().dataSet(), lines);
        QCOMPARE(window->asagi, footer);
        // The status label shows the footer's Durumu text.
        QCOMPARE(label(*window, "_sipdurun"), footer.Durumu());
        QCOMPARE(window->windowTitle(), u"Sipariş Ayrıntısı"_s);
    });
    chooseFromRowMenu(grid, lineCell(grid, 0, u"TARIH"), u"poponceki"_s, u"Siparişi İncele"_s);
    QVERIFY(shown);
    // Checks the arguments actually sent, not just the contents shown.
    QCOMPARE(m_server->dispatcher().lastArguments(u"SiparisAyrintisi2"_s),
        (QList<RpcValue> { RpcValue::integer(1), RpcValue::integer(idno) }));
    QCOMPARE(m_server->dispatcher().lastArguments(u"SiparisAytintisiDip"_s),
        (QList<RpcValue> { RpcValue::integer(0), RpcValue::integer(idno) }));
    QVERIFY(!m_session->bagc().isOpen());
    QCOMPARE(m_boxes->count(), 0);
}

void TestAccountPages::orderDetailFailure()
{
    show(m_onceki, u"OncekiSiparisler"_s);
    GridView *grid = m_onceki->grid();
    // The fault carries a message, and that message must reach the error box.
    InjectedFault fault;
    fault.message = u"sipariş bulunamadı"_s;
    m_server->dispatcher().setFault(u"SiparisAytintisiDip"_s, fault);
    bool shown = false;
    // The flag must stay false, because the window must not open when its footer call fails.
    whenModal<Tayrinti_siparis>([&](Tayrinti_siparis *) { shown = true; }, 20);
    doubleClick(grid, lineCell(grid, 0, u"TARIH"));
    QTest::qWait(150);
    QVERIFY(!shown);
    // The server's text in the error box; the main connection closed again.
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->requests().first().icon, seams::MessageIcon::Error);
    QVERIFY(m_boxes->texts().first().contains(u"sipariş bulunamadı"_s));
    QVERIFY(!m_session->bagc().isOpen());
}

void TestAccountPages::allOrdersFromMenu()
{
    show(m_onceki, u"OncekiSiparisler"_s);
    GridView *grid = m_onceki->grid();
    const DataSet all = m_server->service().TumSiparislerVer(1, 0);
    bool shown = false;
    whenModal<Ttumsiparisler>([&](Ttumsiparisler *window) {
        shown = true;
        QCOMPARE(window->bakiyesepet().dataSet(), all);
        // A customer of type 3 does not see "Durum".
        QVERIFY(!child<GridView>(*window, "cxGrid1")->isColumnVisible(u"DURUM"));
    });
    chooseFromRowMenu(grid, lineCell(grid, 0, u"TARIH"), u"poponceki"_s, u"Tüm Siparişler"_s);
    QVERIFY(shown);
    QCOMPARE(m_server->dispatcher().lastArguments(u"TumSiparislerVer"_s),
        (QList<RpcValue> { RpcValue::integer(1), RpcValue::integer(0) }));
}

void TestAccountPages::balancesFromMenu()
{
    show(m_onceki, u"OncekiSiparisler"_s);
    GridView *grid = m_onceki->grid();
    bool shown = false;
    whenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler *window) {
        shown = true;
        // The balances window gets the session's customer record.
        QCOMPARE(window->bilgi.CARINO(), 1);
    });
    chooseFromRowMenu(
        grid, lineCell(grid, 0, u"TARIH"), u"poponceki"_s, u"Sipariş Bakiyeleriniz"_s);
    QVERIFY(shown);
    QCOMPARE(m_boxes->count(), 0);
}

void TestAccountPages::collectionReceiptFromStatement()
{
    // The account and document of the sample's one card payment.
    int carino = 0;
    qint32 idno = 0;
    // Scans accounts from 1 upward. Within an account, the last matching collection wins. The scan
    // stops after the first account that has one.
    for (int candidate = 1; candidate <= 400 && carino == 0; ++candidate) {
        const DataSet statement = m_server->service().CariEkstreVer(candidate);
        for (int row = 0; row < statement.rowCount(); ++row) {
            const qint32 document = statement.value(row, u"IDNO").toInt();
            if (statement.value(row, u"TURADI").toString() == u"Tahsilat"
                && m_server->service().SanalposSiranoVer(document) > 0) {
                carino = candidate;
                idno = document;
            }
        }
    }
    QVERIFY(carino > 0);
    // The same lookup, repeated for the chosen document.
    const qint32 sirano = m_server->service().SanalposSiranoVer(idno);
    login(u"BAYI"_s, carino);
    // The PDF is expected under this temporary home's Documents folder.
    TemporaryHome home;
    QList<QUrl> opened;
    // Opening a URL is replaced by recording it and reporting success.
    seams::current().openUrl = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };

    show(m_ekstre, u"CariEkstreVer"_s);
    GridView *grid = m_ekstre->grid();
    // Makes the chosen document's line the current one, through its data row.
    for (int row = 0; row < m_ekstre->rows().rowCount(); ++row) {
        if (m_ekstre->rows().value(row, u"IDNO").toInt() == idno)
            grid->setCurrentDataRow(row);
    }
    // Inside the window, the receipt button must be visible and the sequence number must match.
    // The test then clicks the receipt button and closes the window.
    whenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat *window) {
        QVERIFY(window->belgeyaz()->isVisible());
        QCOMPARE(window->sirano, sirano);
        QTest::mouseClick(window->belgeyaz(), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*window, "Kapat"), Qt::LeftButton);
    });
    // The menu key on the focused line.
    grid->view()->setFocus();
    const QRect focused = grid->view()->visualRect(grid->view()->currentIndex());
    // A keyboard-triggered context menu event at the centre of the current line, with the matching
    // global position, as the menu key sends.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, focused.center(),
        grid->view()->viewport()->mapToGlobal(focused.center()));
    QApplication::sendEvent(grid->view()->viewport(), &menuKey);
    auto *menu = m_host->findChild<QMenu *>(u"popekstre"_s);
    QTRY_VERIFY(menu->isVisible());
    // "Hareket İncele" must be the menu's first item. Triggering it opens the detail of the
    // current line.
    QAction *h1 = menu->actions().first();
    QCOMPARE(h1->text(), u"Hareket İncele"_s);
    menu->close();
    h1->trigger();
    // The PDF is named after the sequence number, for example sanalposodeme7.pdf for sequence
    // number 7.
    const QString path = home.dir.path() + u"/Documents/sanalposodeme%1.pdf"_s.arg(sirano);
    // Exactly one URL is opened, and it is the written file.
    QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(path) });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's bytes must equal the PDF the server returns for that sequence number.
    QCOMPARE(file.readAll(), m_server->service().SAnalPosPdfVer(sirano));
    QVERIFY(!m_session->bagc().isOpen());
}

void TestAccountPages::stockListMovements()
{
    // An item the account has movements of, found by the search.
    const DataSet lines = m_server->service().TumSiparislerVer(1, 0);
    QString barkod;
    qint32 stokno = 0;
    // Stops at the first order line whose item has movements for account 1. stokno keeps that
    // line's item.
    for (int row = 0; row < lines.rowCount() && barkod.isEmpty(); ++row) {
        stokno = lines.value(row, u"STOK_STOKNO").toInt();
        if (!m_server->service().StokHareketVer(1, stokno).isEmpty())
            barkod = lines.value(row, u"BARKOD").toString();
    }
    QVERIFY(!barkod.isEmpty());
    m_pages->setCurrentWidget(m_stok);
    m_araedit->setText(barkod);
    // Return in the search edit starts the search. The edit is enabled again once the results are
    // in.
    QTest::keyClick(m_araedit, Qt::Key_Return);
    QTRY_VERIFY(m_araedit->isEnabled());
    GridView *grid = m_stok->grid();
    QVERIFY(grid->rowCount() > 0);
    const QPoint first = lineCell(grid, 0, u"BARKOD");
    // The first line's item is read through its data row.
    QCOMPARE(grid->value(grid->model()->dataRow(0), u"STOK_STOKNO").toInt(), stokno);

    bool orders = false;
    whenModal<Ttumsiparisler>([&](Ttumsiparisler *window) {
        orders = true;
        // The orders window is limited to the item: account 1 with the item's number.
        QCOMPARE(window->bakiyesepet().dataSet(), m_server->service().TumSiparislerVer(1, stokno));
    });
    chooseFromRowMenu(grid, first, u"popstok"_s, u"Siparişleri Göster"_s);
    QVERIFY(orders);

    bool movements = false;
    whenModal<Thareket_stok>([&](Thareket_stok *window) {
        movements = true;
        QCOMPARE(window->har().dataSet(), m_server->service().StokHareketVer(1, stokno));
    });
    chooseFromRowMenu(grid, first, u"popstok"_s, u"Stok Hareketleri"_s);
    QVERIFY(movements);

    // The same balances window as the previous orders' item of this caption.
    bool balances = false;
    whenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler *window) {
        balances = true;
        QCOMPARE(window->bilgi.CARINO(), 1);
        // Only the number of rows is compared with the server's balances for account 1.
        QCOMPARE(window->bakiyesepet().rowCount(), m_server->service().BakiyelerVer2(1).rowCount());
    });
    chooseFromRowMenu(grid, first, u"popstok"_s, u"Sipariş Bakiyeleriniz"_s);
    QVERIFY(balances);
    QVERIFY(!m_session->bagc().isOpen());
    QCOMPARE(m_boxes->count(), 0);
}

void TestAccountPages::enterOpensDetail_data()
{
    QTest::addColumn<bool>("statement");
    QTest::addColumn<QString>("window");
    QTest::newRow("previous order") << false << u"Tayrinti_siparis"_s;
    QTest::newRow("invoice") << true << u"Tayrinti_fatura"_s;
}

// Enter on a line opens its detail, as a double click does.
void TestAccountPages::enterOpensDetail()
{
    QFETCH(bool, statement);
    QFETCH(QString, window);
    DataPage *page = statement ? static_cast<DataPage *>(m_ekstre) : m_onceki;
    show(page, statement ? u"CariEkstreVer"_s : u"OncekiSiparisler"_s);
    int row = 0;
    // For the statement, advances to the first row whose kind contains "Fatura". For previous
    // orders, row 0 is used.
    while (statement && !page->rows().value(row, u"TURADI").toString().contains(u"Fatura"))
        ++row;
    QVERIFY(row < page->rows().rowCount());
    page->grid()->setCurrentDataRow(row);
    QString opened;
    // Records the class name of the first modal dialog that appears, whatever its type.
    whenModal<QDialog>(
        [&](QDialog *dialog) { opened = QString::fromLatin1(dialog->metaObject()->className()); });
    QTest::keyClick(page->grid()->view(), Qt::Key_Return);
    QTRY_VERIFY(!opened.isEmpty());
    // The class name shows which detail window Return opened.
    QCOMPARE(opened, window);
    QCOMPARE(m_boxes->count(), 0);
}

QTEST_MAIN(TestAccountPages)
#include "tst_accountpages.moc"
