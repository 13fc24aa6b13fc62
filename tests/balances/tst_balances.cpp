// The open order balances window, its change dialogs and the customer selection's balance and
// report commands, against the sample server (and a scripted one where the rows must be exact);
// and the pages built on them: the balances page, the online payment and the contact page.

#include "app/order/session.h"
#include "app/pages/balancespage.h"
#include "app/pages/contactpage.h"
#include "app/pages/virtualpospage.h"
#include "dialogs/adetedit.h"
#include "dialogs/bakiyedegistiru.h"
#include "dialogs/bakiyesiparisleru.h"
#include "dialogs/fiyatdegistiru.h"
#include "dialogs/seccariu.h"
#include "dialogs/tarihsecu.h"
#include "dialogs/webview.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/widgets/currencyedit.h"
#include "platform/widgets/gridview.h"
#include "server/recordjson.h"
#include "server/utils.h"
#include "support/messageboxanswers.h"
#include "support/recordingwebview.h"
#include "support/scriptedserver.h"
#include "support/testlogin.h"
#include "support/testserver.h"
#include "support/userinput.h"
#include "support/whenmodal.h"
#include "support/widgetlookup.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;

using Amounts = QList<std::pair<double, double>>; // TUTAR and INDIRIMTUTAR of each line

namespace {

// Opens the grid's popup menu on the focused line as the mouse's right button does and chooses
// `item` from it with the keyboard.
void choose(GridView *grid, QMenu *menu, const char *item)
{
    // Aims the event at the centre of the focused cell so the menu opens over that line; with no
    // current index it falls back to a point near the viewport's top-left corner.
    QTableView *view = grid->view();
    const QModelIndex current = view->currentIndex();
    const QPoint at = current.isValid() ? view->visualRect(current).center() : QPoint(5, 5);
    // The event carries both the viewport-local point and its global position, as a real right
    // click does, so handlers that read either coordinate see matching values.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    // Polls the event loop until the popup is shown, so a menu shown through a queued or
    // asynchronous path is still found before a timeout fails the check.
    QTRY_VERIFY(menu->isVisible());
    // An action added to a menu need not be that menu's child, so a name missing from findChild is
    // also looked up among the actions the menu lists.
    QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
    if (!action) {
        for (QAction *candidate : menu->actions())
            if (candidate->objectName() == QLatin1StringView(item))
                action = candidate;
    }
    // The item name doubles as the failure message, so a missing or hidden entry reports which
    // entry was wanted.
    QVERIFY2(action, item);
    QVERIFY2(action->isVisible(), item);
    // Making the action active and pressing Return triggers it through the menu itself, as a
    // keyboard user would, rather than calling trigger() directly.
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
}

// A balance line with the fields the window reads; the rest of the columns stay out.
DataSet balanceRows(const Amounts &amounts)
{
    // Only these six columns exist, so any code path that reads another column of a balance line
    // is outside what the scripted tests cover.
    DataSet rows({ { u"IDNO"_s, FieldType::Integer }, { u"SIRANO"_s, FieldType::Integer },
        { u"BARKOD"_s, FieldType::Text }, { u"TUTAR"_s, FieldType::Float },
        { u"INDIRIMTUTAR"_s, FieldType::Float }, { u"KDV"_s, FieldType::Float } });
    // Lines are numbered from one: the first gets IDNO 501, SIRANO 1 and BARKOD "B1", the second
    // 502, 2 and "B2", and so on.
    int n = 0;
    for (const auto &[tutar, indirim] : amounts) {
        ++n;
        // Every line carries the same KDV of 8.0, which lets the totals tests show that the tax
        // label does not follow the lines' own rates.
        rows.appendRow({ 500 + n, n, u"B%1"_s.arg(n), tutar, indirim, 8.0 });
    }
    return rows;
}

// Builds an order footer whose every text field carries the order number, so a test can tell which
// line's footer the window shows; the markup in Veren and the ampersand in Kargo check that server
// text reaches the labels unchanged.
TSiparisDipAyrinti footerOf(qint32 idno)
{
    TSiparisDipAyrinti footer;
    footer.setDurumu(u"Durum %1"_s.arg(idno));
    footer.setTeslimCinsi(u"Teslim %1"_s.arg(idno));
    footer.setKargoCinsi(u"Kargo cinsi %1"_s.arg(idno));
    footer.setKargo(u"Kargo & Nakliye %1"_s.arg(idno));
    footer.setVeren(u"<b>Veren</b> %1"_s.arg(idno));
    footer.setSizinMesaj(u"Mesaj %1"_s.arg(idno));
    footer.setBizimMesaj(u"Not %1"_s.arg(idno));
    footer.setSaticiNotu(u"Satıcı notu"_s);
    return footer;
}

// A scripted server that answers the balances with `rows` and each footer by its order number.
struct ScriptedBalances {
    // The script is read at each call, and it captures this fixture, so `rows` can be replaced
    // between loads and the next BakiyelerVer2 answer follows it.
    ScriptedBalances()
    {
        server.dispatcher.script = [this](const RpcCall &call) {
            // The balance list is answered with whatever `rows` holds at the moment of the call,
            // not at construction.
            if (call.method == u"BakiyelerVer2"_s)
                return answerWith(RpcValue::table(rows));
            // The footer request's second parameter is the order number; footerOf echoes it into
            // every text field.
            if (call.method == u"SiparisAytintisiDip"_s) {
                return answerWith(RpcValue::record(QByteArray::fromStdString(
                    recordjson::toJsonText(footerOf(call.params.value(1).toInteger())))));
            }
            // Any other method, such as the change commands, simply succeeds with the integer 1,
            // so only the list and footer answers are shaped.
            return answerWith(RpcValue::integer(1));
        };
        // The window holds a plain pointer; `connection` owns the object and, being declared
        // before `window`, outlives it.
        window.bagim = connection.get();
        window.show();
    }
    // Returns the order numbers of all footer requests in the order they were made, so tests can
    // check both which footers were fetched and how often.
    QList<qint32> footersAsked() const
    {
        QList<qint32> asked;
        for (const RpcCall &call : server.dispatcher.calls())
            if (call.method == u"SiparisAytintisiDip"_s)
                asked.append(call.params.value(1).toInteger());
        return asked;
    }

    // Declaration order matters: `connection` is initialised from `server`, so the server must
    // come first, and `window` comes last so it is destroyed before the connection it points to.
    ScriptedServer server;
    std::unique_ptr<RpcConnection> connection = server.connection();
    // Starts empty; a test fills it before the first BakiyeAlalim call.
    DataSet rows;
    Tbakiyesiparisler window;
};

// The balances of account 1 as a representative (customer type 2) sees them.
struct SampleBalances {
    // Loads account 1 at once, so a test sees the sample server's lines for that account as soon
    // as the fixture exists.
    explicit SampleBalances(TestServer &server, const QString &user = u"TEMSILCI"_s)
        : connection(server.connection())
    {
        window.bagim = connection.get();
        window.bilgi = server.loginRecord(user);
        // The login record's account is replaced by 1 before loading, so the lines shown are
        // account 1's whichever user logged in.
        window.bilgi.setCARINO(1);
        // Sets F1's visibility from the customer type before the first load, the way the type 2
        // opener does it.
        window.F1()->setVisible(window.bilgi.MusteriTipi() == 2);
        window.show();
        // BakiyeAlalim runs after show(), so the footer and totals are filled on a visible window.
        window.BakiyeAlalim();
    }
    GridView *grid() { return window.cxGrid2(); }
    // The focused line after moving to data row `row`.
    void focus(int row) { grid()->setCurrentDataRow(row); }

    // Declared before `window` so the window's pointer to it stays valid until the window is gone.
    std::unique_ptr<RpcConnection> connection;
    Tbakiyesiparisler window;
};

// The customer selection of `user` with a Documents folder of its own, the desktop's opener
// recorded and the message boxes answered.
struct ReportFixture {
    // HOME is saved before being redirected, so the destructor can put it back after the test.
    ReportFixture(TestServer &server, const QString &user)
        : savedHome(qgetenv("HOME"))
        , connection(server.connection())
        , bilgim(server.loginRecord(user))
    {
        // Points HOME at the temporary directory so reports are written there and vanish with it.
        qputenv("HOME", QFile::encodeName(home.path()));
        // Records every URL the code asks the desktop to open and reports success, so no viewer
        // starts and tests can check which file was opened.
        seams::current().openUrl = [this](const QUrl &url) { return opened.append(url), true; };
        seccari.bag = connection.get();
        // The selection works on the fixture's own login record through a pointer; tests compare
        // `bilgim` afterwards to see whether it changed.
        seccari.bilgim = &bilgim;
    }
    // Restores HOME before the members go, while the temporary directory still exists.
    ~ReportFixture() { qputenv("HOME", savedHome); }

    // Declared first, so it is created before the constructor body reads its path and removed only
    // after every other member is gone.
    QTemporaryDir home;
    const QByteArray savedHome;
    MessageBoxAnswers answers;
    QList<QUrl> opened;
    std::unique_ptr<RpcConnection> connection;
    TSonucBilgisi bilgim;
    // Last member, so it is destroyed before the connection and the record it points to.
    Tseccari seccari;
};

// The three pages over one session in a stack of their own, after a stock list stand-in: no main
// window, no login. Launches and the browser lookup go through the seams.
struct PagesFixture {
    // The secure address variable must be set before the pages are built, since the payment and
    // contact pages build their addresses on it.
    PagesFixture(TestServer &server, const QString &user)
    {
        qputenv("TOVRANE_SECURE_URL", "https://odeme.tovrane.test/");
        logInOnTestServer(session, server, user);
        // A session whose record has no account gets account 1, so every page has lines and a
        // balance to ask for.
        if (session.sbilgi().CARINO() == 0)
            session.sbilgi().setCARINO(1);
        session.applyCustomerLayout();
        // Every page is created with the stack as parent, so the stack owns and deletes them.
        stok = new Page(session, u"sstoklistesi"_s, u"Stok Listesi"_s, &pages);
        bakiyeler = new BalancesPage(session, &pages);
        sanalPos = new VirtualPosPage(session, *stok, &pages);
        iletisim = new ContactPage(session, &pages);
        // The stock list is added first and so becomes the stack's current page; later showings of
        // the other pages are real page changes.
        for (Page *page : std::initializer_list<Page *> { stok, bakiyeler, sanalPos, iletisim })
            pages.addWidget(page);
        // Both seams read the fixture's fields at call time, so a test may change `browser` or
        // `launchWorks` after construction and before showing the payment page.
        seams::current().browserPath = [this] { return browser; };
        // Each launch is recorded as the program followed by its arguments, and the result
        // reported back is `launchWorks`.
        seams::current().launchProcess = [this](const QString &program, const QStringList &args) {
            launches.append(QStringList { program } + args);
            return launchWorks;
        };
        pages.resize(1200, 700);
        pages.show();
    }
    ~PagesFixture() { qunsetenv("TOVRANE_SECURE_URL"); }

    MessageBoxAnswers answers; // first: the seams below are set on its set
    Session session;
    QStackedWidget pages;
    // Raw pointers into children that the stack owns; they stay valid as long as `pages` lives.
    Page *stok = nullptr;
    BalancesPage *bakiyeler = nullptr;
    VirtualPosPage *sanalPos = nullptr;
    ContactPage *iletisim = nullptr;
    // The browser path the seam hands back; an empty or blank value is how tests simulate a
    // machine without one.
    QString browser = u"/usr/bin/chromium"_s;
    // False makes the launch seam report failure, so the page's start-failure message can be
    // tested.
    bool launchWorks = true;
    QList<QStringList> launches;
};

// Linear search for the row holding line `sirano`, giving -1 when no row has it, which the
// deletion test uses to see that a line has gone.
int rowOfLine(const DataSet &rows, qint32 sirano)
{
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.value(row, u"SIRANO").toInt() == sirano)
            return row;
    return -1;
}

} // namespace

// Drives the balances window, its dialogs, the report commands and the pages against one shared
// sample server, plus per-test scripted servers where exact rows matter. Because the sample server
// lives for the whole run, tests compare call counts with a baseline taken just before acting.
class TestBalances : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void totals_data();
    void totals();
    void footerFollowsFocusAndReloads();
    void changesReachServer_data();
    void changesReachServer();
    void questionsAndRefusals();
    void oneClickSendsOnce();
    void lineNumbersOutOfRange_data();
    void lineNumbersOutOfRange();
    void failedChangeKeepsWindowUsable();
    void balanceDialogAsTyped_data();
    void balanceDialogAsTyped();
    void priceDialog_data();
    void priceDialog();
    void priceDialogAsTyped_data();
    void priceDialogAsTyped();
    void openedFromCustomerSelection_data();
    void openedFromCustomerSelection();
    void reportArguments_data();
    void reportArguments();
    void reportDownloads_data();
    void reportDownloads();
    void reportNames();

    void paymentAddress_data();
    void paymentAddress();
    void paymentWithoutBalance_data();
    void paymentWithoutBalance();
    void paymentWithoutBrowser_data();
    void paymentWithoutBrowser();
    void balancesPageShownTwice_data();
    void balancesPageShownTwice();
    void modalBalances();
    void contactPage();

private:
    // Created once in initTestCase and shared by all tests, so its call counts and data accumulate
    // across tests.
    std::unique_ptr<TestServer> m_server;
};

void TestBalances::initTestCase()
{
    // The server must be listening before any test opens a connection; otherwise every case fails
    // with the server's error text.
    m_server = std::make_unique<TestServer>(200, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    // Pins the amount format the later label checks rely on: at least two integer digits, a comma
    // for decimals and points for thousands, so 5.5 becomes 05,50 and 1234.5 becomes 1.234,50.
    QCOMPARE(formatAmountTwoDigits(5.5), u"05,50"_s);
    QCOMPARE(formatAmountTwoDigits(-5.5), u"-05,50"_s);
    QCOMPARE(formatAmountTwoDigits(1234.5), u"1.234,50"_s);
    // Pins the day count the report arguments are compared with, so a change in it fails here
    // first.
    QCOMPARE(gunSayisi(QDate(2000, 1, 1)), 36526.0);
}

void TestBalances::totals_data()
{
    QTest::addColumn<Amounts>("amounts");
    QTest::addColumn<QStringList>("labels"); // toplam, indirim, ara toplam, vergi, genel toplam

    // An empty list still formats every label, and the grand total uses the padded two-digit form,
    // so it reads 00,00 while the others read 0,00.
    QTest::newRow("empty") << Amounts {}
                           << QStringList { u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s,
                                  u"00,00"_s };
    // Worked: 100+50 = 150 gross, 10+5 = 15 discount, 150-15 = 135 net, 20% of 135 = 27 tax,
    // 135+27 = 162 grand total.
    QTest::newRow("two lines") << Amounts { { 100, 10 }, { 50, 5 } }
                               << QStringList { u"150,00"_s, u"15,00"_s, u"135,00"_s, u"27,00"_s,
                                      u"162,00"_s };
    // 4.58 * 1.2 = 5.496: the tax is the rounded gross less the net, the grand total 05,50.
    QTest::newRow("small") << Amounts { { 4.58,
        0 } } << QStringList { u"4,58"_s, u"0,00"_s, u"4,58"_s, u"0,92"_s, u"05,50"_s };
    // Rounded after every addition, whatever the lines' own tax rates.
    QTest::newRow("thousands") << Amounts { { 1000.125, 0.125 }, { 234.5, 0 } }
                               << QStringList { u"1.234,63"_s, u"0,13"_s, u"1.234,50"_s,
                                      u"246,90"_s, u"1.481,40"_s };
}

void TestBalances::totals()
{
    QFETCH(Amounts, amounts);
    QFETCH(QStringList, labels);
    MessageBoxAnswers answers;
    ScriptedBalances f;
    f.rows = balanceRows(amounts);
    // The tester is attached before the load, so the model's signals during the reset are checked
    // as they happen.
    QAbstractItemModelTester tester(f.window.cxGrid2()->view()->model());
    f.window.BakiyeAlalim();
    QStringList shown;
    for (const char *name : { "aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml" })
        shown.append(child<QLabel>(f.window, name)->text());
    QCOMPARE(shown, labels);
    QCOMPARE(f.window.bakiyesepet().rowCount(), amounts.size());
    // No message box may be shown for any row set, not even the empty one.
    QCOMPARE(answers.count(), 0);
    // The window must close its connection after loading; every test ends by checking this.
    QVERIFY(!f.connection->isOpen());
}

void TestBalances::footerFollowsFocusAndReloads()
{
    MessageBoxAnswers answers;
    ScriptedBalances f;
    f.rows = balanceRows({ { 10, 0 }, { 20, 0 }, { 30, 0 } });
    f.window.BakiyeAlalim();
    // The first line is focused and its order's footer shown, server text as plain text.
    QCOMPARE(f.footersAsked(), QList<qint32> { 501 });
    QCOMPARE(child<QLabel>(f.window, "_sipdurun")->text(), u"Durum 501"_s);
    QCOMPARE(child<QLabel>(f.window, "_kargo")->text(), u"Kargo & Nakliye 501"_s);
    // Together with the next check, the markup in Veren must be shown as literal text, not
    // rendered.
    QCOMPARE(child<QLabel>(f.window, "_veren")->textFormat(), Qt::PlainText);
    QCOMPARE(child<QLabel>(f.window, "_veren")->text(), u"<b>Veren</b> 501"_s);
    QCOMPARE(child<QPlainTextEdit>(f.window, "_sizin")->toPlainText(), u"Mesaj 501"_s);
    QCOMPARE(child<QPlainTextEdit>(f.window, "_bizim")->toPlainText(), u"Not 501"_s);

    // Every move of the focus fetches that line's footer.
    QTest::keyClick(f.window.cxGrid2()->view(), Qt::Key_Down);
    // QTRY because the footer fetch follows the focus change, which may not have run when keyClick
    // returns.
    QTRY_COMPARE(f.footersAsked(), (QList<qint32> { 501, 502 }));
    QCOMPARE(child<QLabel>(f.window, "_teslimcinsi")->text(), u"Teslim 502"_s);

    // A reload shows the first line's footer again, not the one left from before.
    f.window.BakiyeAlalim();
    QCOMPARE(f.footersAsked(), (QList<qint32> { 501, 502, 501 }));
    QCOMPARE(child<QLabel>(f.window, "_teslimcinsi")->text(), u"Teslim 501"_s);

    // An empty list clears the footer.
    f.rows = balanceRows({});
    f.window.BakiyeAlalim();
    // Still three requests: with no lines there is no order whose footer could be fetched.
    QCOMPARE(f.footersAsked().size(), 3);
    for (const char *name : { "_sipdurun", "_teslimcinsi", "_kargocinsi", "_kargo", "_veren" })
        QCOMPARE(child<QLabel>(f.window, name)->text(), QString());
    QCOMPARE(child<QPlainTextEdit>(f.window, "_sizin")->toPlainText(), QString());
    QCOMPARE(answers.count(), 0);
    QVERIFY(!f.connection->isOpen());
}

void TestBalances::changesReachServer_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("message");

    // Each row names the menu entry, the server method that entry must call and the message
    // expected last; an empty message means nothing follows the question.
    QTest::newRow("delete") << QByteArray("B1") << u"BakiyeDuzenle"_s << QString();
    QTest::newRow("change") << QByteArray("B2") << u"BakiyeDegistir"_s
                            << u"Bakiye Değiştirildi !"_s;
    QTest::newRow("price") << QByteArray("F1") << u"BakiyeFiyatDegistir"_s
                           << u"Fiyat Değiştirildi !"_s;
}

void TestBalances::changesReachServer()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, method);
    QFETCH(QString, message);
    MessageBoxAnswers answers;
    SampleBalances f(*m_server);
    SampleDispatcher &dispatcher = m_server->dispatcher();
    // A copy taken before the change, so its values can be compared with the list reloaded
    // afterwards.
    const DataSet before = f.window.bakiyesepet();
    // The test acts on the second line, so the sample account must have at least two.
    QVERIFY(before.rowCount() > 1);
    f.focus(1);
    const qint32 sirano = before.value(1, u"SIRANO").toInt();
    const double miktar = before.value(1, u"MIKTAR").toDouble();
    const double kalan = before.value(1, u"KALAN").toDouble();
    const QString barkod = before.value(1, u"BARKOD").toString();
    // Baselines: the shared server's counts include every earlier test's calls.
    const int loads = dispatcher.callCount(u"BakiyelerVer2"_s);
    const int calls = dispatcher.callCount(method);

    // Queued answer for the confirmation; the price path asks no question, so the queue is cleared
    // for it below.
    answers.enqueue(seams::MessageButton::Yes); // the question, where there is one
    if (item == "B2") {
        // The balance dialog opens with 1 and a barcode; typing 3 and pressing Enter in the field
        // confirms it.
        whenModal<Tbakiyedegistir>([](Tbakiyedegistir *dialog) {
            QCOMPARE(dialog->adet()->value(), 1);
            QCOMPARE(dialog->barkod()->text().isEmpty(), false);
            typeInto(dialog->adet(), u"3"_s);
            QTest::keyClick(dialog->adet(), Qt::Key_Return);
        });
    } else if (item == "F1") {
        answers.clear();
        whenModal<Tfiyatdegistir>([](Tfiyatdegistir *dialog) {
            typeInto(dialog->_fiyat(), u"250,5"_s);
            typeInto(dialog->_iskonto(), u"12,5"_s);
            // Button1 is clicked because the price dialog's confirmation is tested with the mouse
            // here; the keyboard path is covered by priceDialogAsTyped.
            QTest::mouseClick(child<QPushButton>(*dialog, "Button1"), Qt::LeftButton);
        });
    }
    choose(f.grid(), f.window.PopupMenu1(), item.constData());
    QCOMPARE(dispatcher.callCount(method), calls + 1);

    const QList<RpcValue> args = dispatcher.lastArguments(method);
    // The first argument is the login record as JSON; decoding it shows the window sends the
    // record with account 1 and the representative's customer type.
    const auto k = recordjson::fromJsonText<TSonucBilgisi>(args.value(0).toRecord()->toStdString());
    QCOMPARE(k.CARINO(), 1);
    QCOMPARE(k.MusteriTipi(), 2);
    // The price change sends 0 in the stock number's place; the other two send the line's
    // STOK_STOKNO.
    const qint32 stokno = item == "F1" ? 0 : before.value(1, u"STOK_STOKNO").toInt();
    QCOMPARE(args.value(1).toInteger(), stokno);
    QCOMPARE(args.value(2).toInteger(), sirano);
    QCOMPARE(args.value(3).toInteger(), before.value(1, u"STOKHAR_NO").toInt());
    // Worked: deletion sends MIKTAR and KALAN, the change sends 3 for both quantity and balance,
    // the price change sends MIKTAR for both.
    const double adet = item == "B2" ? 3.0 : miktar;
    const double bakiye = item == "B1" ? kalan : item == "B2" ? 3.0 : miktar;
    QCOMPARE(args.value(4).toDouble(), adet);
    QCOMPARE(args.value(5).toDouble(), bakiye);
    QCOMPARE(args.value(6).toText(), barkod);
    if (item == "F1") {
        QCOMPARE(args.value(7).toDouble(), 250.5);
        QCOMPARE(args.value(8).toDouble(), 12.5);
    }

    // The list is loaded again and shows the server's new state.
    QCOMPARE(dispatcher.callCount(u"BakiyelerVer2"_s), loads + 1);
    const DataSet &after = f.window.bakiyesepet();
    const int row = rowOfLine(after, sirano);
    if (item == "B1") {
        QCOMPARE(row, -1);
        QCOMPARE(after.rowCount(), before.rowCount() - 1);
    } else if (item == "B2") {
        QCOMPARE(after.value(row, u"KALAN").toDouble(), 3.0);
    } else {
        QCOMPARE(after.value(row, u"BIRIMFIYAT").toDouble(), 250.5);
        QCOMPARE(after.value(row, u"INDIRIMORANI1").toDouble(), 12.5);
    }
    // For deletion the expected text is the first one shown, the question, so a later box would
    // fail this check; the others must end with their success message.
    QCOMPARE(answers.texts().isEmpty() ? QString() : answers.texts().last(),
        message.isEmpty() ? answers.texts().value(0) : message);
    if (item == "F1") {
        // A plain box, not the Turkish dialog.
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.requests().last().caption, u"Bilgi"_s);
        QCOMPARE(answers.requests().last().icon, seams::MessageIcon::Information);
    }
    QVERIFY(!f.connection->isOpen());
}

void TestBalances::questionsAndRefusals()
{
    MessageBoxAnswers answers;
    SampleBalances f(*m_server);
    SampleDispatcher &dispatcher = m_server->dispatcher();
    // The first line is focused so the menu entries act on a real line.
    f.focus(0);
    const int deletes = dispatcher.callCount(u"BakiyeDuzenle"_s);
    const int changes = dispatcher.callCount(u"BakiyeDegistir"_s);

    // The deletion question has "Hayır" as its default: Enter sends nothing.
    choose(f.grid(), f.window.PopupMenu1(), "B1");
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.requests().at(0).text, u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s);
    QCOMPARE(answers.requests().at(0).defaultButton, seams::MessageButton::No);
    QCOMPARE(dispatcher.callCount(u"BakiyeDuzenle"_s), deletes);

    // The change question has "Evet" as its default; "Vazgeç" in the dialog sends nothing.
    whenModal<Tbakiyedegistir>([](Tbakiyedegistir *dialog) {
        QTest::mouseClick(child<QPushButton>(*dialog, "Button2"), Qt::LeftButton);
    });
    choose(f.grid(), f.window.PopupMenu1(), "B2");
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.requests().at(1).text, u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s);
    QCOMPARE(answers.requests().at(1).defaultButton, seams::MessageButton::Yes);
    QCOMPARE(dispatcher.callCount(u"BakiyeDegistir"_s), changes);

    // Without a focused line nothing is asked.
    f.grid()->view()->setCurrentIndex(QModelIndex());
    QCOMPARE(f.grid()->currentDataRow(), -1);
    // The action is triggered directly rather than through the popup, so no mouse event can give
    // the grid a current line first.
    for (QAction *action : f.window.PopupMenu1()->actions())
        if (action->objectName() == u"B1"_s)
            action->trigger();
    QCOMPARE(answers.count(), 2);
}

void TestBalances::oneClickSendsOnce()
{
    MessageBoxAnswers answers;
    SampleBalances f(*m_server);
    SampleDispatcher &dispatcher = m_server->dispatcher();
    f.focus(0);
    const int deletes = dispatcher.callCount(u"BakiyeDuzenle"_s);
    // Looked up by name among the menu's actions so it can be triggered again from inside the
    // question.
    QAction *B1 = nullptr;
    for (QAction *action : f.window.PopupMenu1()->actions())
        if (action->objectName() == u"B1"_s)
            B1 = action;
    QVERIFY(B1);
    // A second activation while the question is open must not ask again nor send twice.
    int asked = 0;
    // The replaced message seam triggers the same action again while the first question is still
    // being answered, imitating a second click during the question.
    seams::current().messageBox = [&](const seams::MessageRequest &) {
        if (++asked == 1)
            B1->trigger();
        return seams::MessageButton::Yes;
    };
    B1->trigger();
    // One question means the nested trigger was ignored rather than asked again.
    QCOMPARE(asked, 1);
    // And exactly one deletion reached the server, from the outer trigger answered Yes.
    QCOMPARE(dispatcher.callCount(u"BakiyeDuzenle"_s), deletes + 1);
}

void TestBalances::lineNumbersOutOfRange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type"); // FieldType of the column as the server sends it
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint32>("sent"); // -1: nothing may be sent

    // The FieldType values are stored as int because the test table carries them as plain numbers.
    const int int64 = int(FieldType::Int64);
    const int flt = int(FieldType::Float);
    const int text = int(FieldType::Text);
    // Worked limits: 2^40 and 3e9 are above the 2147483647 a 32-bit signed field can hold, 12.5
    // has a fraction, infinity is no number, -2^33 is below range, 2^31 is one past the largest
    // value, and "12a" is not a number.
    QTest::newRow("IDNO above 32 bits") << u"IDNO"_s << int64 << QVariant(qlonglong(1) << 40) << -1;
    QTest::newRow("IDNO 3e9") << u"IDNO"_s << flt << QVariant(3e9) << -1;
    QTest::newRow("SIRANO with a fraction") << u"SIRANO"_s << flt << QVariant(12.5) << -1;
    QTest::newRow("SIRANO infinite")
        << u"SIRANO"_s << flt << QVariant(std::numeric_limits<double>::infinity()) << -1;
    QTest::newRow("STOK_STOKNO below 32 bits")
        << u"STOK_STOKNO"_s << int64 << QVariant(-(qlonglong(1) << 33)) << -1;
    QTest::newRow("STOKHAR_NO 2^31")
        << u"STOKHAR_NO"_s << int64 << QVariant(qlonglong(1) << 31) << -1;
    QTest::newRow("STOKHAR_NO text") << u"STOKHAR_NO"_s << text << QVariant(u"12a"_s) << -1;
    // The two accepted rows: a float with no fraction is taken as its whole value, 77, and
    // INT32_MAX itself still fits.
    QTest::newRow("STOKHAR_NO whole float") << u"STOKHAR_NO"_s << flt << QVariant(77.0) << 77;
    QTest::newRow("SIRANO largest")
        << u"SIRANO"_s << int64 << QVariant(qlonglong(INT32_MAX)) << qint32(INT32_MAX);
}

// A line number the server sent out of range is an error box; nothing is asked or sent for it.
void TestBalances::lineNumbersOutOfRange()
{
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(qint32, sent);

    MessageBoxAnswers answers;
    ScriptedBalances f;
    // The four line-number columns, in the order the rows below list them.
    const QStringList numbers { u"IDNO"_s, u"SIRANO"_s, u"STOK_STOKNO"_s, u"STOKHAR_NO"_s };
    QList<Field> fields;
    // Only the column under test gets the server's odd type; the rest stay Integer.
    for (const QString &name : numbers)
        fields.append({ name, name == field ? FieldType(type) : FieldType::Integer });
    fields.append({ u"BARKOD"_s, FieldType::Text });
    DataSet rows(fields);
    QVariantList good { 501, 1, 11, 21, u"B1"_s };
    // In a Text column the good row's number is stored as text too, so only the bad row carries an
    // unusable value.
    if (FieldType(type) == FieldType::Text)
        good[numbers.indexOf(field)] = good[numbers.indexOf(field)].toString();
    rows.appendRow(good);
    QVariantList bad { 502, 2, 12, 22, u"B2"_s };
    // Only the second row gets the out-of-range value; the first stays a valid line that loads
    // normally.
    bad[numbers.indexOf(field)] = value;
    rows.appendRow(bad);
    f.rows = rows;
    f.window.BakiyeAlalim();
    // Both rows load without any box: the bad value is refused only when the line is used.
    QCOMPARE(f.window.bakiyesepet().rowCount(), 2);
    QCOMPARE(answers.count(), 0);

    // Focusing the bad line is the first use of its IDNO, because the footer fetch is keyed on it.
    f.window.cxGrid2()->setCurrentDataRow(1);
    if (field == u"IDNO") {
        // The footer of the line is not asked for.
        QCOMPARE(f.footersAsked(), QList<qint32> { 501 });
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.requests().at(0).icon, seams::MessageIcon::Error);
        QVERIFY(answers.texts().at(0).contains(u"IDNO"_s));
        return;
    }
    answers.clear();
    // One Yes queued for the deletion question in case the line is accepted.
    answers.enqueue(seams::MessageButton::Yes);
    choose(f.window.cxGrid2(), f.window.PopupMenu1(), "B1");
    int deletes = 0;
    RpcCall deletion;
    // Counts the deletion calls and keeps the last, so the sent numbers can be checked.
    for (const RpcCall &call : f.server.dispatcher.calls()) {
        if (call.method == u"BakiyeDuzenle"_s) {
            ++deletes;
            deletion = call;
        }
    }
    if (sent < 0) {
        QCOMPARE(deletes, 0);
        // Only the error box: the question was never asked for the bad line.
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.requests().at(0).icon, seams::MessageIcon::Error);
        QVERIFY(answers.texts().at(0).contains(field));
        return;
    }
    QCOMPARE(deletes, 1);
    // BakiyeDuzenle(record, STOK_STOKNO, SIRANO, STOKHAR_NO, ...)
    const int parameter = field == u"STOK_STOKNO" ? 1 : field == u"SIRANO" ? 2 : 3;
    QCOMPARE(deletion.params.value(parameter).toInteger(), sent);
}

void TestBalances::failedChangeKeepsWindowUsable()
{
    MessageBoxAnswers answers;
    SampleBalances f(*m_server);
    SampleDispatcher &dispatcher = m_server->dispatcher();
    f.focus(0);
    const int loads = dispatcher.callCount(u"BakiyelerVer2"_s);
    const double kalan = f.window.bakiyesepet().value(0, u"KALAN").toDouble();
    const qint32 sirano = f.window.bakiyesepet().value(0, u"SIRANO").toInt();
    // Worked: a KALAN of 5 gives a new balance of 6, so the change is a real change and shows in
    // the reloaded list.
    const int newBalance = int(kalan) + 1;

    InjectedFault fault;
    fault.message = u"bakiye kilitli"_s;
    // The injected failure applies once, so the second attempt below reaches the server normally.
    fault.times = 1;
    dispatcher.setFault(u"BakiyeDegistir"_s, fault);
    // Each attempt queues its own Yes and its own dialog handler, since both are consumed by one
    // attempt.
    auto change = [&] {
        answers.enqueue(seams::MessageButton::Yes);
        whenModal<Tbakiyedegistir>([newBalance](Tbakiyedegistir *dialog) {
            typeInto(dialog->adet(), QString::number(newBalance));
            QTest::keyClick(dialog->adet(), Qt::Key_Return);
        });
        choose(f.grid(), f.window.PopupMenu1(), "B2");
    };
    change();
    // The error box with the server's text, no success message, no reload, connection closed.
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.requests().at(1).icon, seams::MessageIcon::Error);
    // The server's words as plain text under a Turkish line, never alone.
    QCOMPARE(answers.texts().at(1), u"Sunucu isteği yerine getiremedi:\nbakiye kilitli"_s);
    // No reload after a failed change, so the list still shows what it did before.
    QCOMPARE(dispatcher.callCount(u"BakiyelerVer2"_s), loads);
    QVERIFY(!f.connection->isOpen());

    // The window is still usable: the same change goes through now.
    answers.clear();
    change();
    QCOMPARE(answers.texts().last(), u"Bakiye Değiştirildi !"_s);
    const DataSet &after = f.window.bakiyesepet();
    // The reloaded list shows the new balance on the same line, found again by its SIRANO.
    QCOMPARE(after.value(rowOfLine(after, sirano), u"KALAN").toDouble(), double(newBalance));
    // Cleared so later tests on the shared server see no injected failure.
    dispatcher.clearFaults();
}

// How a user presses "Değiştir": a click, Enter or Space on the button reached with Tab, or Enter
// in the field itself.
enum class Press { Mouse, ButtonEnter, ButtonSpace, FieldEnter };

// The field takes 1 to 1000, as the refusal message states; leaving it with Tab or Up brings an
// out-of-range number back inside, to 1000 or to 1.
void TestBalances::balanceDialogAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("exitKey"); // 0: none
    QTest::addColumn<QString>("shown"); // after the exit key
    QTest::addColumn<Press>("press");
    // QString() marks a row with no refusal, while u""_s, empty but not null, marks a refusal that
    // leaves the field empty.
    QTest::addColumn<QString>("afterRefusal"); // null: no refusal box
    QTest::addColumn<int>("sent"); // the balance the server received; 0: nothing sent

    QTest::newRow("7, Enter in the field")
        << u"7"_s << 0 << u"7"_s << Press::FieldEnter << QString() << 7;
    // Worked: 1500 is shown as 1000 once Tab leaves the field, and a click then sends 1000.
    QTest::newRow("1500, Tab, click")
        << u"1500"_s << int(Qt::Key_Tab) << u"1000"_s << Press::Mouse << QString() << 1000;
    QTest::newRow("1500, Up, Space")
        << u"1500"_s << int(Qt::Key_Up) << u"1000"_s << Press::ButtonSpace << QString() << 1000;
    // Worked: 0 becomes 1 on leaving the field, and Enter on the button sends 1.
    QTest::newRow("0, Tab, Enter on the button")
        << u"0"_s << int(Qt::Key_Tab) << u"1"_s << Press::ButtonEnter << QString() << 1;
    // A click leaves the focus in the field: the number shown is refused and the field then shows
    // the limit, which a second press sends.
    QTest::newRow("1500, click straight away")
        << u"1500"_s << 0 << u"1500"_s << Press::Mouse << u"1000"_s << 1000;
    QTest::newRow("1500, Enter in the field")
        << u"1500"_s << 0 << u"1500"_s << Press::FieldEnter << u"1000"_s << 1000;
    // With 0 or -3 still shown, Enter in the field neither refuses nor sends; the line keeps its
    // balance.
    QTest::newRow("0, Enter in the field")
        << u"0"_s << 0 << u"0"_s << Press::FieldEnter << QString() << 0;
    QTest::newRow("-3, Enter in the field")
        << u"-3"_s << 0 << u"-3"_s << Press::FieldEnter << QString() << 0;
    // An empty or non-numeric entry is refused and stays empty, and nothing is sent even after the
    // second press.
    QTest::newRow("emptied, Tab, click")
        << u""_s << int(Qt::Key_Tab) << u""_s << Press::Mouse << u""_s << 0;
    QTest::newRow("emptied, Enter in the field")
        << u""_s << 0 << u""_s << Press::FieldEnter << u""_s << 0;
    QTest::newRow("letters, Tab, Space")
        << u"abc"_s << int(Qt::Key_Tab) << u""_s << Press::ButtonSpace << u""_s << 0;
}

void TestBalances::balanceDialogAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, exitKey);
    QFETCH(QString, shown);
    QFETCH(Press, press);
    QFETCH(QString, afterRefusal);
    QFETCH(int, sent);
    MessageBoxAnswers answers;
    SampleBalances f(*m_server);
    SampleDispatcher &dispatcher = m_server->dispatcher();
    f.focus(0);
    const qint32 sirano = f.window.bakiyesepet().value(0, u"SIRANO").toInt();
    const double kalan = f.window.bakiyesepet().value(0, u"KALAN").toDouble();
    const int changes = dispatcher.callCount(u"BakiyeDegistir"_s);

    answers.enqueue(seams::MessageButton::Yes); // the question
    whenModal<Tbakiyedegistir>([&](Tbakiyedegistir *dialog) {
        QApplication::setActiveWindow(dialog); // a tool window: offscreen leaves its owner active
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        AdetEdit *adet = dialog->adet();
        auto *button = child<QPushButton>(*dialog, "Button1");
        // The dialog opens with 1 in the field.
        QCOMPARE(adet->text(), u"1"_s);
        typeInto(adet, typed);
        if (exitKey != 0)
            QTest::keyClick(adet, Qt::Key(exitKey));
        // Checks what the field shows after the exit key, before any press.
        QCOMPARE(adet->text(), shown);
        // Pressing once from the keyboard moves focus to the button with Tab only if it is not
        // already there, so a row whose exit key was Tab does not tab twice.
        const auto pressOnce = [&] {
            switch (press) {
            case Press::Mouse:
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            case Press::ButtonEnter:
            case Press::ButtonSpace:
                if (QApplication::focusWidget() != button)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), button);
                QTest::keyClick(
                    button, press == Press::ButtonEnter ? Qt::Key_Return : Qt::Key_Space);
                break;
            case Press::FieldEnter:
                QTest::keyClick(adet, Qt::Key_Return);
                break;
            }
        };
        pressOnce();
        // A null afterRefusal means no refusal is expected, so the dialog handler is done.
        if (afterRefusal.isNull())
            return;
        // After a refusal the dialog stays open, shows the range message, puts the limit or
        // nothing in the field and gives the field the focus back.
        QVERIFY(dialog->isVisible());
        QCOMPARE(answers.texts().last(), u"Yeni bakiye 1 ile 1000 arasında olmalıdır !"_s);
        QCOMPARE(adet->text(), afterRefusal);
        QCOMPARE(QApplication::focusWidget(), adet);
        // The second press sends what the refusal left in the field.
        pressOnce();
    });
    choose(f.grid(), f.window.PopupMenu1(), "B2");

    // A reference to the window's current list, read after the change and any reload.
    const DataSet &after = f.window.bakiyesepet();
    // Zero in the table means no change call: the count is unchanged, no success box appeared and
    // KALAN is as before.
    if (sent == 0) {
        QCOMPARE(dispatcher.callCount(u"BakiyeDegistir"_s), changes);
        QVERIFY(!answers.texts().contains(u"Bakiye Değiştirildi !"_s));
        QCOMPARE(after.value(rowOfLine(after, sirano), u"KALAN").toDouble(), kalan);
        return;
    }
    QCOMPARE(dispatcher.callCount(u"BakiyeDegistir"_s), changes + 1);
    // The sixth argument is the new balance.
    QCOMPARE(dispatcher.lastArguments(u"BakiyeDegistir"_s).value(5).toDouble(), double(sent));
    // The server never raises a line above what is still open of its order: a balance above the
    // line's is refused there, in Turkish, and changes nothing.
    if (sent > kalan && !answers.texts().contains(u"Bakiye Değiştirildi !"_s)) {
        QVERIFY2(answers.texts().last().startsWith(
                     u"Sunucu isteği yerine getiremedi:\nBakiye en çok "_s),
            qPrintable(answers.texts().last()));
        QCOMPARE(after.value(rowOfLine(after, sirano), u"KALAN").toDouble(), kalan);
        return;
    }
    QCOMPARE(answers.texts().last(), u"Bakiye Değiştirildi !"_s);
    QCOMPARE(after.value(rowOfLine(after, sirano), u"KALAN").toDouble(), double(sent));
}

void TestBalances::priceDialog_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("withTax");

    // Worked: 200 less 10% is 180,00 net, and 180 with 20% added is 216,00; 5 with no discount
    // shows padded as 05,00 and 06,00.
    QTest::newRow("discounted") << u"200"_s << u"10"_s << u"180,00"_s << u"216,00"_s;
    QTest::newRow("no discount") << u"5"_s << u"0"_s << u"05,00"_s << u"06,00"_s;
    // Worked: "1.500" is read as 1500, half of it is 750,00 and 750 × 1.2 = 900,00.
    QTest::newRow("thousands") << u"1.500"_s << u"50"_s << u"750,00"_s << u"900,00"_s;
}

void TestBalances::priceDialog()
{
    QFETCH(QString, price);
    QFETCH(QString, rate);
    QFETCH(QString, net);
    QFETCH(QString, withTax);
    MessageBoxAnswers answers;
    Tfiyatdegistir dialog;
    // Values are set without key events, so the labels below must keep the form's text until
    // typing happens.
    dialog._fiyat()->setValue(99);
    dialog._iskonto()->setValue(3);
    dialog.show();
    // The result labels keep the form's text until a key is released in an edit.
    QCOMPARE(dialog.LBLNET()->text(), u"Net Fiyat:"_s);
    // Both result labels start with the same form text.
    QCOMPARE(dialog.LABELKDV()->text(), u"Net Fiyat:"_s);
    typeInto(dialog._fiyat(), price);
    typeInto(dialog._iskonto(), rate);
    QCOMPARE(dialog.LBLNET()->text(), net);
    QCOMPARE(dialog.LABELKDV()->text(), withTax);

    // A rate above 100 is refused with a message; a valid one confirms.
    typeInto(dialog._iskonto(), u"150"_s);
    QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    // The dialog stays open after the refusal and only that message is shown.
    QVERIFY(dialog.isVisible());
    QCOMPARE(answers.texts(), QStringList { u"İndirim oranı 0 ile 100 arasında olmalıdır !"_s });
    typeInto(dialog._iskonto(), rate);
    QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    // QDialog::Accepted, which is 1, after a valid rate.
    QCOMPARE(dialog.result(), 1);
    // The stored price equals what CurrencyEdit::parse makes of the typed text, so parsing and
    // storing agree.
    QCOMPARE(dialog._fiyat()->value(), CurrencyEdit::parse(price).value());
}

void TestBalances::priceDialogAsTyped_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("priceShown"); // after leaving the field with Tab
    QTest::addColumn<QString>("rateShown");
    QTest::addColumn<QString>("refusal"); // empty: sent
    QTest::addColumn<double>("sentPrice");
    QTest::addColumn<double>("sentRate");

    // Both the comma and a point can separate decimals; whether a point means thousands depends on
    // the digits after it, as the next rows show.
    QTest::newRow("decimal comma")
        << u"12,5"_s << u"10"_s << u"12,50 TL"_s << u"10,00 TL"_s << QString() << 12.5 << 10.0;
    QTest::newRow("keypad's decimal point")
        << u"12.5"_s << u"1.5"_s << u"12,50 TL"_s << u"1,50 TL"_s << QString() << 12.5 << 1.5;
    QTest::newRow("thousands and decimals") << u"1.234,56"_s << u"0"_s << u"1.234,56 TL"_s
                                            << u"0,00 TL"_s << QString() << 1234.56 << 0.0;
    // Worked: "1.234" has three digits after the point, so it separates thousands and gives 1234;
    // "1234.5" has four digits before the point, so it is the decimal one and gives 1234.5.
    QTest::newRow("a point before three digits separates thousands")
        << u"1.234"_s << u"2,25"_s << u"1.234,00 TL"_s << u"2,25 TL"_s << QString() << 1234.0
        << 2.25;
    QTest::newRow("a point after four digits is the decimal one")
        << u"1234.5"_s << u"0"_s << u"1.234,50 TL"_s << u"0,00 TL"_s << QString() << 1234.5 << 0.0;
    // An emptied price shows as 0,00 TL but is refused, so nothing is sent.
    QTest::newRow("emptied price") << u""_s << u"5"_s << u"0,00 TL"_s << u"5,00 TL"_s
                                   << u"Fiyat 0'dan büyük olmalıdır !"_s << 0.0 << 0.0;
    // The number is formatted in full when the field is left but refused on confirmation, above
    // the stated limit.
    QTest::newRow("beyond what the server stores")
        << u"99999999999999"_s << u"5"_s << u"99.999.999.999.999,00 TL"_s << u"5,00 TL"_s
        << u"Fiyat en fazla 100.000.000,00 TL olabilir !"_s << 0.0 << 0.0;
    QTest::newRow("rate above 100")
        << u"10"_s << u"150"_s << u"10,00 TL"_s << u"150,00 TL"_s
        << u"İndirim oranı 0 ile 100 arasında olmalıdır !"_s << 0.0 << 0.0;
}

void TestBalances::priceDialogAsTyped()
{
    QFETCH(QString, price);
    QFETCH(QString, rate);
    QFETCH(QString, priceShown);
    QFETCH(QString, rateShown);
    QFETCH(QString, refusal);
    QFETCH(double, sentPrice);
    QFETCH(double, sentRate);
    MessageBoxAnswers answers;
    SampleBalances f(*m_server);
    SampleDispatcher &dispatcher = m_server->dispatcher();
    f.focus(0);
    const int changes = dispatcher.callCount(u"BakiyeFiyatDegistir"_s);

    whenModal<Tfiyatdegistir>([&](Tfiyatdegistir *dialog) {
        QApplication::setActiveWindow(dialog); // a tool window: offscreen leaves its owner active
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The price form with " TL" where the user is not typing.
        QCOMPARE(QApplication::focusWidget(), dialog->_fiyat());
        QVERIFY(dialog->_iskonto()->text().endsWith(u" TL"_s));
        typeInto(dialog->_fiyat(), price);
        // Tab moves the focus to the rate field, which the next check confirms.
        QTest::keyClick(dialog->_fiyat(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->_iskonto());
        typeInto(dialog->_iskonto(), rate);
        QTest::keyClick(dialog->_iskonto(), Qt::Key_Tab);
        QCOMPARE(dialog->_fiyat()->text(), priceShown);
        QCOMPARE(dialog->_iskonto()->text(), rateShown);
        QTest::mouseClick(child<QPushButton>(*dialog, "Button1"), Qt::LeftButton);
        // An empty refusal means the click confirmed and the handler is done.
        if (refusal.isEmpty())
            return;
        QVERIFY(dialog->isVisible());
        // Only the refusal message was shown, and the dialog is still open.
        QCOMPARE(answers.texts(), QStringList { refusal });
    });
    choose(f.grid(), f.window.PopupMenu1(), "F1");

    if (!refusal.isEmpty()) {
        QCOMPARE(dispatcher.callCount(u"BakiyeFiyatDegistir"_s), changes);
        return;
    }
    // One price change reached the server, with the parsed price and rate as its eighth and ninth
    // arguments.
    QCOMPARE(dispatcher.callCount(u"BakiyeFiyatDegistir"_s), changes + 1);
    const QList<RpcValue> args = dispatcher.lastArguments(u"BakiyeFiyatDegistir"_s);
    QCOMPARE(args.value(7).toDouble(), sentPrice);
    QCOMPARE(args.value(8).toDouble(), sentRate);
    QCOMPARE(answers.texts().last(), u"Fiyat Değiştirildi !"_s);
}

void TestBalances::openedFromCustomerSelection_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("prices");

    // A type 1 user sees no price column and no F1; a type 2 user sees both.
    QTest::newRow("type 1") << u"YONETICI"_s << false;
    QTest::newRow("type 2") << u"TEMSILCI"_s << true;
}

void TestBalances::openedFromCustomerSelection()
{
    QFETCH(QString, user);
    QFETCH(bool, prices);
    MessageBoxAnswers answers;
    const auto connection = m_server->connection();
    TSonucBilgisi bilgim = m_server->loginRecord(user);
    // A copy of the record, to show afterwards that opening the balances never changes it.
    const TSonucBilgisi before = bilgim;
    Tseccari seccari;
    seccari.bag = connection.get();
    seccari.bilgim = &bilgim;
    seccari.show();
    // After this click the customer list CARILER has rows, which the test reads next.
    QTest::mouseClick(child<QWidget>(seccari, "sBitBtn2"), Qt::LeftButton);
    auto *grid = child<GridView>(seccari, "cxGrid1");
    const int row = 0;
    grid->setCurrentDataRow(row);
    const qint32 carino = seccari.CARILER().value(row, u"CARINO").toInt();
    QVERIFY(carino > 0);

    bool shown = false;
    // Runs when the balances window becomes modal; the window is checked and closed from inside,
    // since the menu command returns only once the window has gone.
    whenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler *window) {
        shown = true;
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        // The window shows the selected row's account while keeping the logged-in user's ADI.
        QCOMPARE(window->bilgi.CARINO(), carino);
        QCOMPARE(window->bilgi.ADI(), bilgim.ADI());
        // Row count matches the server's own list for that account, so the whole list was loaded.
        QCOMPARE(
            window->bakiyesepet().rowCount(), m_server->service().BakiyelerVer2(carino).rowCount());
        GridView *balances = window->cxGrid2();
        QCOMPARE(balances->isColumnVisible(u"ILKFIYAT"), prices);
        QCOMPARE(window->F1()->isVisible(), prices);
        // When opened from the customer selection, all three stock columns are shown for both user
        // types.
        for (const QStringView field : { u"ELDEKI", u"ALINANSIPARIS", u"VERILENSIPARIS" })
            QVERIFY(balances->isColumnVisible(field));
        QVERIFY(child<QPushButton>(*window, "Button1")->isVisible());
        QTest::mouseClick(child<QPushButton>(*window, "Button1"), Qt::LeftButton);
        // Button1 closes the window.
        QVERIFY(!window->isVisible());
    });
    // Entry B1 of the customer selection's menu opens the balances window.
    choose(grid, seccari.PopupMenu1(), "B1");
    QVERIFY(shown);
    // The shared record keeps its own account.
    QCOMPARE(bilgim, before);
    QVERIFY(!connection->isOpen());
    QCOMPARE(answers.count(), 0);
}

void TestBalances::reportArguments_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("raporno");
    QTest::addColumn<bool>("forAccount");
    QTest::addColumn<bool>("twoDates");
    QTest::addColumn<QString>("satici"); // empty: the row's SATICISI

    // Rows give the menu entry, the expected report number, whether the row's account is sent,
    // whether an end date is asked for, and the seller text sent; due dates send account 0, the
    // user's name for type 1 and "." for type 2.
    QTest::newRow("summary") << u"YONETICI"_s << QByteArray("C1") << 6 << true << false
                             << QString();
    QTest::newRow("sales table") << u"YONETICI"_s << QByteArray("CariAlSatTablosuSatcl1") << 7
                                 << true << true << QString();
    QTest::newRow("due dates, type 1") << u"YONETICI"_s << QByteArray("CariTopluAlacakVadeleri1")
                                       << 6 << false << false << u"YONETICI"_s;
    QTest::newRow("due dates, type 2")
        << u"TEMSILCI"_s << QByteArray("CariTopluAlacakVadeleri1") << 6 << false << false << u"."_s;
}

void TestBalances::reportArguments()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, item);
    QFETCH(int, raporno);
    QFETCH(bool, forAccount);
    QFETCH(bool, twoDates);
    QFETCH(QString, satici);
    ReportFixture f(*m_server, user);
    // A fixed "now" makes the date dialog's default day predictable; the afternoon time checks
    // that a whole day number is sent.
    seams::current().now = [] { return QDateTime(QDate(2000, 1, 1), QTime(15, 30)); };
    Tseccari &seccari = f.seccari;
    seccari.show();
    QTest::mouseClick(child<QWidget>(seccari, "sBitBtn2"), Qt::LeftButton);
    auto *grid = child<GridView>(seccari, "cxGrid1");
    grid->setCurrentDataRow(1);
    // Account-wide reports send the selected row's CARINO; the due-date report sends 0.
    const qint32 carino = forAccount ? seccari.CARILER().value(1, u"CARINO").toInt() : 0;
    if (satici.isEmpty())
        satici = seccari.CARILER().value(1, u"SATICISI").toString();
    SampleDispatcher &dispatcher = m_server->dispatcher();
    const int calls = dispatcher.callCount(u"RaporGetir"_s);

    // Closing the date choice without "Seç" asks for nothing.
    whenModal<Ttarihsec>([](Ttarihsec *dialog) { dialog->close(); });
    choose(grid, seccari.PopupMenu1(), item.constData());
    QCOMPARE(dispatcher.callCount(u"RaporGetir"_s), calls);

    whenModal<Ttarihsec>([twoDates](Ttarihsec *dialog) {
        QCOMPARE(dialog->DateTimePicker2()->isVisible(), twoDates);
        QCOMPARE(dialog->Label2()->isVisible(), twoDates);
        // The first picker starts at "now"'s day.
        QCOMPARE(dialog->DateTimePicker1()->date(), QDate(2000, 1, 1));
        // A day the server does not take, or an end before the start, is refused here.
        auto *sec = child<QPushButton>(*dialog, "Button1");
        // A day outside the range the server takes is refused and the dialog stays open.
        dialog->DateTimePicker1()->setDate(QDate(1800, 1, 1));
        QTest::mouseClick(sec, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        dialog->DateTimePicker1()->setDate(QDate(2000, 1, 1));
        // An end before the start: refused when the end picker is shown, while with a single date
        // the dialog closes and the hidden picker is not checked.
        dialog->DateTimePicker2()->setDate(QDate(1999, 12, 31));
        QTest::mouseClick(sec, Qt::LeftButton);
        QCOMPARE(dialog->isVisible(), twoDates);
        // Only reached when two dates are asked for; an end 30 days after the start is accepted.
        dialog->DateTimePicker2()->setDate(QDate(2000, 1, 31));
        QTest::mouseClick(sec, Qt::LeftButton);
    });
    choose(grid, seccari.PopupMenu1(), item.constData());
    QCOMPARE(dispatcher.callCount(u"RaporGetir"_s), calls + 1);
    const QList<RpcValue> args = dispatcher.lastArguments(u"RaporGetir"_s);
    // The report number is sent twice, then the user's Sirano, the account and the seller text.
    QCOMPARE(args.value(0).toInteger(), raporno);
    QCOMPARE(args.value(1).toInteger(), raporno);
    QCOMPARE(args.value(2).toInteger(), f.bilgim.Sirano());
    QCOMPARE(args.value(3).toInteger(), carino);
    QCOMPARE(args.value(4).toText(), satici);
    // The day numbers are whole: the 15:30 time of "now" adds no fraction, and the end is 36526 +
    // 30 = 36556 when a second date is asked for.
    QCOMPARE(args.value(5).toDouble(), 36526.0); // 1 January 2000, a whole day
    QCOMPARE(args.value(6).toDouble(), twoDates ? 36556.0 : 36526.0);

    // The report is saved under a name made from report number plus account; worked: report 6 for
    // account 0 gives rapor6.pdf.
    const QString path = Tseccari::raporYolu(raporno, carino);
    QCOMPARE(QFileInfo(path).fileName(), u"rapor%1.pdf"_s.arg(raporno + carino));
    // Exactly one URL was opened, the saved file itself.
    QCOMPARE(f.opened, QList<QUrl> { QUrl::fromLocalFile(path) });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF"));
    QStringList refusals { u"Tarih 01.01.1900 ile 31.12.2099 arasında olmalıdır !"_s };
    if (twoDates)
        refusals.append(u"Bitiş tarihi başlangıç tarihinden önce olamaz !"_s);
    // The only boxes shown were the refusals of the invalid dates.
    QCOMPARE(f.answers.texts(), refusals);
    QVERIFY(!f.connection->isOpen());
}

void TestBalances::reportDownloads_data()
{
    // Rows pick the injected failure kind and, for a wrong stream size, the size the server
    // announces; the last row instead points the connection at an unusable port.
    QTest::addColumn<int>("fault"); // -1 none, else InjectedFault::Kind
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("badPort");
    QTest::addColumn<bool>("stored");

    QTest::newRow("success") << -1 << qint64(0) << false << true;
    QTest::newRow("size 0") << int(InjectedFault::Kind::WrongStreamSize) << qint64(0) << false
                            << false;
    QTest::newRow("size mismatch")
        << int(InjectedFault::Kind::WrongStreamSize) << qint64(10) << false << false;
    QTest::newRow("refused call") << int(InjectedFault::Kind::ServerError) << qint64(0) << false
                                  << false;
    QTest::newRow("dropped") << int(InjectedFault::Kind::DropMidReply) << qint64(0) << false
                             << false;
    QTest::newRow("no connection") << -1 << qint64(0) << true << false;
}

void TestBalances::reportDownloads()
{
    QFETCH(int, fault);
    QFETCH(qint64, announced);
    QFETCH(bool, badPort);
    QFETCH(bool, stored);
    ReportFixture f(*m_server, u"YONETICI"_s);
    Tseccari &seccari = f.seccari;
    SampleDispatcher &dispatcher = m_server->dispatcher();
    if (fault >= 0) {
        InjectedFault injected;
        injected.kind = InjectedFault::Kind(fault);
        injected.announcedSize = announced;
        dispatcher.setFault(u"RaporGetir"_s, injected);
    }
    // Port 1 makes the connection fail before any call, which DownloadReport reports by throwing.
    if (badPort)
        f.connection->setPort(u"1"_s);

    // An older report of the same name goes whatever the outcome.
    const QString path = Tseccari::raporYolu(6, 120);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski rapor");
    old.close();

    const QDate day(2026, 3, 2);
    if (badPort) {
        // The failed connection throws out of DownloadReport rather than returning.
        QVERIFY_THROWS_EXCEPTION(std::exception, seccari.DownloadReport(6, 120, day, day, u"."_s));
    } else {
        seccari.DownloadReport(6, 120, day, day, u"."_s);
    }
    // Cleared at once so later tests on the shared server are unaffected.
    dispatcher.clearFaults();
    // The file exists only after a complete download, so the old one is gone in every failing
    // case.
    QCOMPARE(QFile::exists(path), stored);
    // The file is opened only when it was stored.
    QCOMPARE(f.opened.size(), stored ? 1 : 0);
    QCOMPARE(
        f.answers.count(), 0); // the failures are silent here; the handler shows a lost connection
    QVERIFY(!f.connection->isOpen());
    if (stored) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.size() > 0);
    }
}

void TestBalances::reportNames()
{
    // Reports whose sums agree share one file; the sum never wraps.
    QCOMPARE(Tseccari::raporYolu(6, 121), Tseccari::raporYolu(7, 120));
    QVERIFY(Tseccari::raporYolu(6, 121).endsWith(u"/rapor127.pdf"_s));
    // Worked: 7+2147483647 = 2147483654, beyond the 32-bit range, so the sum is formed in a wider
    // type.
    QVERIFY(Tseccari::raporYolu(7, 2147483647).endsWith(u"/rapor2147483654.pdf"_s));
}

void TestBalances::paymentAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encoded"); // how the name travels in the address

    // Worked encodings: "&" is %26, a space %20, "#" %23, "+" %2B, "=" %3D, and Ç travels as its
    // two UTF-8 bytes, %C3%87.
    QTest::newRow("ampersand") << u"A&B OTO"_s << QByteArray("A%26B%20OTO");
    QTest::newRow("hash") << u"YEDEK #1 PARÇA"_s << QByteArray("YEDEK%20%231%20PAR%C3%87A");
    QTest::newRow("plus") << u"ARAS+KOÇ=1"_s << QByteArray("ARAS%2BKO%C3%87%3D1");
    QTest::newRow("plain") << u"ABC"_s << QByteArray("ABC");
}

void TestBalances::paymentAddress()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, encoded);
    PagesFixture f(*m_server, u"BAYI"_s);
    // The name is changed before the page is shown, so the address is built with it.
    f.session.sbilgi().setCariAdi(name);
    const qint32 carino = f.session.sbilgi().CARINO();
    // The balance is taken from the same server the page asks, so the address must carry exactly
    // this text.
    const QString bakiye = m_server->service().CariDurumVer(carino);
    QVERIFY(!bakiye.isEmpty());

    f.pages.setCurrentWidget(f.sanalPos);
    // The launch happens after the page change returns, so the test waits for it.
    QTRY_COMPARE(f.launches.size(), 1);
    const QStringList launch = f.launches.first();
    // Chrome itself, started maximised, the whole address as one argument.
    QCOMPARE(launch.size(), 3);
    QCOMPARE(launch.at(0), f.browser);
    QCOMPARE(launch.at(1), u"--start-maximized"_s);
    const QString address = launch.at(2);
    QVERIFY2(address.startsWith(
                 u"https://odeme.tovrane.test/Damorelkit.html?carino=%1&sube=MERKEZ&firmasi="_s.arg(
                     carino)),
        qPrintable(address));
    // The encoded name sits between the firmasi and bakiye keys, so none of its characters split
    // it into another parameter.
    QVERIFY2(address.contains(u"&firmasi="_s + QString::fromLatin1(encoded) + u"&bakiye="_s),
        qPrintable(address));
    // Decoded, every value is itself again: a "&", "#" or "+" in the name stays in the name.
    const QUrlQuery query(QUrl(address, QUrl::StrictMode));
    QCOMPARE(query.queryItems(QUrl::FullyDecoded),
        (QList<std::pair<QString, QString>> { { u"carino"_s, QString::number(carino) },
            { u"sube"_s, u"MERKEZ"_s }, { u"firmasi"_s, name }, { u"bakiye"_s, bakiye } }));
    QCOMPARE(f.pages.currentWidget(), f.sanalPos);
    QCOMPARE(f.answers.count(), 0);

    // Every showing hands the page over again.
    f.pages.setCurrentWidget(f.stok);
    f.pages.setCurrentWidget(f.sanalPos);
    QTRY_COMPARE(f.launches.size(), 2);

    // The address of the example, before encoding.
    const QUrl example(VirtualPosPage::odemeAdresi(1234, u"ABC"_s, u"1.250,00"_s));
    QCOMPARE(example.path() + u'?' + example.query(QUrl::FullyDecoded),
        u"/Damorelkit.html?carino=1234&sube=MERKEZ&firmasi=ABC&bakiye=1.250,00"_s);
}

void TestBalances::paymentWithoutBalance_data()
{
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("empty answer") << false;
    QTest::newRow("unreachable server") << true;
}

void TestBalances::paymentWithoutBalance()
{
    QFETCH(bool, unreachable);
    PagesFixture f(*m_server, u"BAYI"_s);
    // Port 1 makes the balance request fail; otherwise an unknown account makes the server answer
    // with no balance.
    if (unreachable)
        f.session.bagc().setPort(u"1"_s);
    else
        f.session.sbilgi().setCARINO(987654); // no such account: the server answers no balance
    f.pages.setCurrentWidget(f.sanalPos);
    // The page hands control back to the stock list when no balance can be had.
    QTRY_COMPARE(f.pages.currentWidget(), f.stok);
    const QString text = u"Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"_s;
    QCOMPARE(f.answers.texts().last(), text);
    QCOMPARE(f.answers.requests().last().icon, seams::MessageIcon::Error);
    // The retry routine's attempt messages come first, without its own final dialog.
    QCOMPARE(f.answers.count(), unreachable ? kBaglantiDenemeSayisi + 1 : 1);
    // No browser is started without a balance.
    QVERIFY(f.launches.isEmpty());
    QVERIFY(!f.session.bagc().isOpen());
}

void TestBalances::paymentWithoutBrowser_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("text");

    const QString none
        = u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_s;
    // A missing or all-blank browser path shows the same warning without a launch; a browser that
    // fails to start shows its own warning.
    QTest::newRow("none") << QString() << true << none;
    QTest::newRow("blanks") << u" \t\n"_s << true << none;
    QTest::newRow("fails to start")
        << u"/usr/bin/chromium"_s << false << u"Tarayıcı Başlatılamadı !"_s;
}

void TestBalances::paymentWithoutBrowser()
{
    QFETCH(QString, browser);
    QFETCH(bool, starts);
    QFETCH(QString, text);
    PagesFixture f(*m_server, u"BAYI"_s);
    f.browser = browser;
    f.launchWorks = starts;
    f.pages.setCurrentWidget(f.sanalPos);
    // Waits for the one warning, since the page works after the page change returns.
    QTRY_COMPARE(f.answers.count(), 1);
    QCOMPARE(f.answers.texts().first(), text);
    QCOMPARE(f.answers.requests().first().icon, seams::MessageIcon::Warning);
    // A launch is recorded only when there was a browser to start.
    QCOMPARE(f.launches.size(), starts ? 0 : 1);
    // The payment page stays the current page.
    QCOMPARE(f.pages.currentWidget(), f.sanalPos);
}

void TestBalances::balancesPageShownTwice_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("prices");
    QTest::addColumn<bool>("stockColumns");
    QTest::addColumn<bool>("status");

    // Type 2 sees prices, stock columns and status; type 1 all but prices; type 3 none of them.
    QTest::newRow("type 2") << u"TEMSILCI"_s << true << true << true;
    QTest::newRow("type 1") << u"YONETICI"_s << false << true << true;
    QTest::newRow("type 3") << u"BAYI"_s << false << false << false;
}

void TestBalances::balancesPageShownTwice()
{
    QFETCH(QString, user);
    QFETCH(bool, prices);
    QFETCH(bool, stockColumns);
    QFETCH(bool, status);
    PagesFixture f(*m_server, user);
    // A copy to show the session's record is never written by the page.
    const TSonucBilgisi before = f.session.sbilgi();
    SampleDispatcher &dispatcher = m_server->dispatcher();
    const int loads = dispatcher.callCount(u"BakiyelerVer2"_s);
    QList<QPointer<Tbakiyesiparisler>> windows;
    // Two showings check that each creates a new window, loads the list again and frees the window
    // when the page is left.
    for (int showing = 1; showing <= 2; ++showing) {
        f.pages.setCurrentWidget(f.bakiyeler);
        // The page's current window, freshly created for this showing.
        Tbakiyesiparisler *window = f.bakiyeler->benimbakiyesiparisler();
        QVERIFY(window);
        // QPointer becomes null once the window is deleted, which the check below waits for.
        windows.append(window);
        // Each showing adds exactly one load.
        QCOMPARE(dispatcher.callCount(u"BakiyelerVer2"_s), loads + showing);
        // Embedded: no border, no "Kapat", filling the page, the session's account.
        QVERIFY(!window->isWindow());
        QCOMPARE(window->parentWidget(), f.bakiyeler);
        QVERIFY(window->isVisible());
        QVERIFY(!child<QPushButton>(*window, "Button1")->isVisible());
        // The size is reached through the layout, so the check polls until it matches.
        QTRY_COMPARE(window->size(), f.bakiyeler->size());
        QCOMPARE(window->bilgi.CARINO(), f.session.sbilgi().CARINO());
        QCOMPARE(window->bakiyesepet().rowCount(),
            m_server->service().BakiyelerVer2(f.session.sbilgi().CARINO()).rowCount());
        GridView *grid = window->cxGrid2();
        QCOMPARE(grid->isColumnVisible(u"ILKFIYAT"), prices);
        QCOMPARE(window->F1()->isVisible(), prices);
        for (const QStringView field : { u"ELDEKI", u"ALINANSIPARIS", u"VERILENSIPARIS" })
            QCOMPARE(grid->isColumnVisible(field), stockColumns);
        QCOMPARE(grid->isColumnVisible(u"DURUM"), status);

        // Leaving the page frees the window once control is back in the event loop.
        f.pages.setCurrentWidget(f.stok);
        // The page drops its pointer at once, while deletion of the window waits for the event
        // loop.
        QVERIFY(!f.bakiyeler->benimbakiyesiparisler());
        QTRY_VERIFY(windows.last().isNull());
    }
    // No balances window is left under the page after two showings.
    QCOMPARE(f.bakiyeler->findChildren<Tbakiyesiparisler *>().size(), 0);
    QCOMPARE(f.answers.count(), 0);
    QVERIFY(!f.session.bagc().isOpen());
    // The session's record is never written.
    QCOMPARE(f.session.sbilgi(), before);
}

void TestBalances::modalBalances()
{
    // A representative, so prices and F1 are expected.
    PagesFixture f(*m_server, u"TEMSILCI"_s);
    bool shown = false;
    // The window is checked and closed from inside the handler, since BakiyeSiparisleriGoster
    // returns only after the modal window is closed.
    whenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler *window) {
        shown = true;
        QCOMPARE(window->parentWidget(), &f.pages);
        QVERIFY(child<QPushButton>(*window, "Button1")->isVisible());
        GridView *grid = window->cxGrid2();
        QVERIFY(grid->isColumnVisible(u"ILKFIYAT"));
        QVERIFY(window->F1()->isVisible());
        // Shown this way, only ELDEKI of the three stock columns is visible, unlike the window
        // opened from the customer selection.
        QVERIFY(grid->isColumnVisible(u"ELDEKI"));
        QVERIFY(!grid->isColumnVisible(u"ALINANSIPARIS"));
        QVERIFY(!grid->isColumnVisible(u"VERILENSIPARIS"));
        QVERIFY(window->bakiyesepet().rowCount() > 0);
        QTest::mouseClick(child<QPushButton>(*window, "Button1"), Qt::LeftButton);
    });
    // Opened with the stack as parent, which the handler checks.
    BakiyeSiparisleriGoster(f.session, &f.pages);
    QVERIFY(shown);
    QVERIFY(!f.session.bagc().isOpen());
    // No window is left behind once the call returns.
    QCOMPARE(f.pages.findChildren<Tbakiyesiparisler *>().size(), 0);
}

void TestBalances::contactPage()
{
    QList<RecordingWebView *> made;
    // The factory records every view the code asks for and creates recording views, so loads can
    // be counted without a real browser.
    ScopedWebViewFactory factory([&made](QWidget *parent) {
        auto view = std::make_unique<RecordingWebView>(parent);
        made.append(view.get());
        return view;
    });
    PagesFixture f(*m_server, u"BAYI"_s);
    // The browser view is created only on the page's first showing.
    QVERIFY(!f.iletisim->WebBrowser1()); // no browser before the page is first shown
    const QUrl contact(u"https://odeme.tovrane.test/iletisim.html"_s);
    // The contact address is built on the secure base address the fixture sets.
    f.pages.setCurrentWidget(f.iletisim);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->loads, QList<QUrl> { contact });
    f.pages.setCurrentWidget(f.stok);
    f.pages.setCurrentWidget(f.iletisim);
    // The second showing reuses the same view but loads the address again.
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->loads, (QList<QUrl> { contact, contact }));
    QCOMPARE(f.iletisim->WebBrowser1(), made.first());
    QVERIFY(made.first()->isVisible());
}

// QTEST_MAIN creates the application object, then runs the slots in their declared order,
// initTestCase first.
QTEST_MAIN(TestBalances)
#include "tst_balances.moc"
