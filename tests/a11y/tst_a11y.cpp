// What a screen reader meets in the account pages, the detail and movement windows, the balance
// dialogs, the reports, the request and mail forms, the opening advert and the frame's start-up
// parts: no nameless field, button, picture or focusable control, no empty label, no value
// hidden behind its caption; a (widget, name, role) table of each window's main controls. The
// windows are opened the way a keyboard user opens them where there is a key for it (Enter on a
// row, the row menu by Shift+F10).

#include "app/Unit1.h"
#include "app/apptestenv.h"
#include "app/pagecontrol.h"
#include "dialogs/acilisreklamu.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/bakiyedegistiru.h"
#include "dialogs/bakiyesiparisleru.h"
#include "dialogs/fiyatdegistiru.h"
#include "dialogs/hareket_stoku.h"
#include "dialogs/kullanicikayitu.h"
#include "dialogs/mailformu.h"
#include "dialogs/raporformu.h"
#include "dialogs/tarihsecu.h"
#include "dialogs/tumsiparislerU.h"
#include "dialogs/webview.h"
#include "platform/seams.h"
#include "platform/widgets/currencyedit.h"
#include "platform/widgets/gridview.h"
#include "sampleservice.h"
#include "support/accessibilitytree.h"
#include "support/messageboxanswers.h"
#include "support/recordingwebview.h"
#include "support/testserver.h"
#include "support/whenmodal.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace accessibilitytree;

namespace {

// The widgets Tab visits from the focused one, once round the window (a control that Tab walks
// through inside, a date's day, month and year, counts once).
QStringList tabOrder(QWidget *window)
{
    QWidget *first = QApplication::focusWidget();
    if (!first || first->window() != window)
        return { u"(no focus)"_s };
    QStringList order = { focusName() };
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (focusName() == order.last())
            continue;
        if (QApplication::focusWidget() == first)
            break;
        order.append(focusName());
    }
    return order;
}

// With TOVRANE_SHOTS set, the window as a picture in that folder.
void shot(QWidget *window)
{
    const QByteArray folder = qgetenv("TOVRANE_SHOTS");
    if (!folder.isEmpty())
        window->grab().save(
            QString::fromLocal8Bit(folder) + u'/' + window->objectName() + u".png"_s);
}

// The findings of one window: the differences from its table and its nameless controls.
struct Findings {
    QStringList differences;
    QStringList nameless;
    QStringList order; // the Tab order from the focus the window opens with
    bool seen = false;

    // `tabs` false for a window that Tab closes.
    void read(QWidget *window, const QList<Expected> &table, bool tabs = true)
    {
        seen = true;
        differences = accessibilitytree::differences(window, table);
        nameless = namelessControls(window);
        shot(window);
        if (tabs)
            order = tabOrder(window);
    }
    QString report() const
    {
        return u"table: "_s + differences.join(u"; "_s) + u" | nameless: "_s
            + nameless.join(u"; "_s);
    }
    bool clean() const { return seen && differences.isEmpty() && nameless.isEmpty(); }
};

// Shows a window, makes it the active one and reads it against its table.
Findings readShown(QWidget &window, const QList<Expected> &table)
{
    window.show();
    activate(&window);
    Findings found;
    found.read(&window, table);
    return found;
}

// The main window of a logged-in user over the test server: shown, active, the browser launch
// and the web view replaced.
struct Frame {
    Frame(TestServer &server, const QString &user)
    {
        qputenv("TOVRANE_SECURE_URL", "https://odeme.tovrane.test/");
        seams::current().browserPath = [] { return u"/usr/bin/chromium"_s; };
        seams::current().launchProcess = [](const QString &, const QStringList &) { return true; };
        form.bagc().setHost(u"127.0.0.1"_s);
        form.bagc().setPort(QString::number(server.port()));
        form.sbilgi() = server.loginRecord(user);
        if (form.sbilgi().CARINO() == 0)
            form.sbilgi().setCARINO(1); // staff act for a chosen account
        form.session().applyCustomerLayout();
        form.resize(1300, 800);
        form.show();
        activate(&form);
    }
    ~Frame() { qunsetenv("TOVRANE_SECURE_URL"); }

    template <class T> T *child(const char *name)
    {
        return form.findChild<T *>(QLatin1StringView(name));
    }
    // Shows a page and waits until its list has loaded (a page without a list at once).
    void show(const char *page)
    {
        auto *widget = child<QWidget>(page);
        QVERIFY2(widget, page);
        form.sPageControl1()->setCurrentWidget(widget);
        if (auto *grid = widget->findChild<GridView *>())
            QTRY_VERIFY_WITH_TIMEOUT(grid->isEnabled() && grid->rowCount() > 0, 10000);
    }

    MessageBoxAnswers boxes; // first: the seams below are set on its set
    ScopedWebViewFactory web { [](QWidget *parent) {
        return std::make_unique<RecordingWebView>(parent);
    } };
    TForm1 form;
};

// Presses Enter on data row `row` of a grid, as a keyboard user opens it.
void enterOnRow(GridView *grid, int row)
{
    grid->view()->setFocus();
    grid->setCurrentDataRow(row);
    QTest::keyClick(grid->view(), Qt::Key_Return);
}

// Opens the grid's row menu at the current row with Shift+F10 and chooses `item` with the keys.
void chooseFromRowMenu(GridView *grid, const QString &item)
{
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_F10, Qt::ShiftModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == item)
            chosen = action;
    }
    QVERIFY2(chosen && chosen->isVisible(), qPrintable(item));
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
}

// The first data row whose `field` passes `test`; -1 when none does.
int rowWhere(
    GridView *grid, const char16_t *field, const std::function<bool(const QString &)> &test)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (test(grid->value(row, field).toString()))
            return row;
    }
    return -1;
}

const QList<Expected> totalsTable = {
    { "Button2", u"Excel Kaydet"_s, QAccessible::Button },
};

} // namespace

class TestA11y : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void pages_data();
    void pages();
    void frameStartUpParts();

    void orderDetailByEnter();
    void documentDetailsByEnter_data();
    void documentDetailsByEnter();
    void movementWindowsByRowMenu_data();
    void movementWindowsByRowMenu();
    void balanceDialogsByRowMenu();
    void dateChoice();
    void reports();
    void requestAndMailForms();
    void openingAdvert();

private:
    std::unique_ptr<TestServer> m_server;
};

void TestA11y::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_server = std::make_unique<TestServer>(400, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestA11y::pages_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("grid"); // its name as read; empty: no list of its own
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QStringList>("stops"); // the page's own Tab stops, in reading order

    QTest::newRow("previous orders") << u"BAYI"_s << u"sonceki"_s << u"cxGrid3"_s
                                     << u"Önceki Siparişler"_s << QStringList { u"cxGrid3"_s };
    QTest::newRow("statement") << u"BAYI"_s << u"sccariekstre"_s << u"cxGrid5"_s << u"Cari Ekstre"_s
                               << QStringList { u"cxGrid5"_s };
    QTest::newRow("new items") << u"BAYI"_s << u"syeniler"_s << u"cxGrid6"_s << u"Yeni Stoklar"_s
                               << QStringList { u"cxGrid6"_s };
    QTest::newRow("campaign items") << u"BAYI"_s << u"skampanyali"_s << u"cxkampanyali"_s
                                    << u"Kampanyalı Stoklar"_s << QStringList { u"cxkampanyali"_s };
    QTest::newRow("announcements") << u"BAYI"_s << u"sTabSheetduyuru"_s << u"cxGridduyuru"_s
                                   << u"Duyurular"_s << QStringList { u"cxGridduyuru"_s };
    QTest::newRow("balances") << u"BAYI"_s << u"sTabbakiyeler"_s << u"cxGrid2"_s
                              << u"Bakiye Siparişler"_s
                              << QStringList { u"cxGrid2"_s, u"_sizin"_s, u"_bizim"_s,
                                     u"Button2"_s };
    QTest::newRow("balances, representative")
        << u"TEMSILCI"_s << u"sTabbakiyeler"_s << u"cxGrid2"_s << u"Bakiye Siparişler"_s
        << QStringList { u"cxGrid2"_s, u"_sizin"_s, u"_bizim"_s, u"Button2"_s };
    QTest::newRow("online payment")
        << u"BAYI"_s << u"ss"_s << QString() << QString() << QStringList();
    QTest::newRow("contact") << u"BAYI"_s << u"tab_iletisim"_s << u"WebBrowser1"_s << u"İletişim"_s
                             << QStringList();
}

void TestA11y::pages()
{
    QFETCH(QString, user);
    QFETCH(QString, page);
    QFETCH(QString, grid);
    QFETCH(QString, gridName);
    QFETCH(QStringList, stops);
    Frame f(*m_server, user);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.show(page.toLatin1().constData());
    auto *shown = f.child<QWidget>(page.toLatin1().constData());
    Findings found;
    f.child<QWidget>("araedit")->setFocus();
    found.read(&f.form, { { "sekmeler", u"Sayfalar"_s, QAccessible::PageTabList } });
    QVERIFY2(found.clean(), qPrintable(found.report()));
    // The search bar, the page tabs, the page, the menu button at the top; round again.
    QCOMPARE(found.order,
        QStringList({ u"araedit"_s, u"SpeedButton2"_s, u"SpeedButton1"_s, u"sekmeler"_s }) + stops
            + QStringList({ u"Button3"_s }));
    // The page's own list, found in the page (the basket has a list of the same name).
    if (!grid.isEmpty()) {
        QTRY_VERIFY(shown->findChild<QWidget *>(grid));
        const QByteArray object = grid.toLatin1();
        const bool web = grid == u"WebBrowser1"_s;
        QCOMPARE(differences(shown,
                     { { object.constData(), gridName,
                         web ? QAccessible::Client : QAccessible::Table } }),
            QStringList());
    }
    QVERIFY2(f.boxes.texts().isEmpty(), qPrintable(f.boxes.texts().join(u"; "_s)));
}

// The banners and the ticker after the start-up job; the opening advert it shows, on the way.
void TestA11y::frameStartUpParts()
{
    Frame f(*m_server, u"BAYI"_s);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    Findings advert;
    whenShown<Tacilisreklam>([&advert](Tacilisreklam *window) {
        QTRY_VERIFY(!window->isLoading());
        advert.read(window, {}, false);
        window->findChild<QPushButton *>(u"Button1xxx"_s)->click();
    });
    f.form.baslangicIsiniBaslat();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.baslangicIsiSuruyor(), 20000);
    QTRY_VERIFY(advert.seen);
    QVERIFY2(advert.clean(), qPrintable(advert.report()));

    Findings frame;
    frame.read(&f.form,
        {
            { "RxGIFAnimator1", u"Afiş"_s, QAccessible::Animation },
            { "RxGIFAnimator2", u"Afiş şeridi"_s, QAccessible::Animation },
            { "kayanyazi", u"Kayan yazı"_s, QAccessible::Client },
            { "RealTimeMarquee1", u"Alt afiş"_s, QAccessible::Client },
        });
    QVERIFY2(frame.clean(), qPrintable(frame.report()));
    // The ticker's words, without their markup, for a reader that cannot follow it scrolling.
    const QString ticker = QAccessible::queryAccessibleInterface(f.child<QWidget>("kayanyazi"))
                               ->text(QAccessible::Description);
    QVERIFY(!ticker.isEmpty());
    QVERIFY2(!ticker.contains(u'<'), qPrintable(ticker));

    // Its link from the keyboard: Tab reaches the ticker, the Menu key lists the link, Enter
    // opens it as a click does.
    QList<QUrl> opened;
    seams::current().openUrl = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    activate(&f.form);
    auto *kayanyazi = f.child<QWidget>("kayanyazi");
    QCOMPARE(kayanyazi->focusPolicy(), Qt::TabFocus);
    f.child<QWidget>("Button3")->setFocus();
    QStringList passed;
    for (int i = 0; i < 10 && QApplication::focusWidget() != kayanyazi; ++i) {
        passed.append(focusName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY2(QApplication::focusWidget() == kayanyazi, qPrintable(passed.join(u", "_s)));
    QStringList offered;
    QTimer::singleShot(0, qApp, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            offered.append(action->text());
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent menuKey(
        QContextMenuEvent::Keyboard, QPoint(10, 10), kayanyazi->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(kayanyazi, &menuKey);
    QCOMPARE(offered, QStringList({ u"Bize ulaşın"_s }));
    QCOMPARE(opened, QList<QUrl>({ QUrl(u"http://127.0.0.1/iletisim.html"_s) }));
}

// Enter on a previous order opens its detail, as a double click does.
void TestA11y::orderDetailByEnter()
{
    Frame f(*m_server, u"BAYI"_s);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.show("sonceki");
    Findings found;
    whenModal<Tayrinti_siparis>([&found](Tayrinti_siparis *window) {
        activate(window);
        found.read(window,
            {
                { "ayrinti_siparis", u"Sipariş Ayrıntısı"_s, QAccessible::Dialog },
                { "cxGrid2", u"Sipariş Satırları"_s, QAccessible::Table },
                { "_sizin", u"Mesajınız"_s, QAccessible::EditableText },
                { "_bizim", u"Siparişi Alanın Notu"_s, QAccessible::EditableText },
                { "Button1", u"Kapat"_s, QAccessible::Button },
                { "Button2", u"Excel Kaydet"_s, QAccessible::Button },
            });
    });
    enterOnRow(f.child<GridView>("cxGrid3"), 0);
    QVERIFY2(found.clean(), qPrintable(found.report()));
    QCOMPARE(found.order,
        QStringList({ u"cxGrid2"_s, u"_sipdurun"_s, u"_teslimcinsi"_s, u"_kargocinsi"_s,
            u"_kargo"_s, u"_veren"_s, u"_sizin"_s, u"_bizim"_s, u"aratoplaml"_s, u"indiriml"_s,
            u"nettutarl"_s, u"vergil"_s, u"geneltoplaml"_s, u"Button1"_s, u"Button2"_s }));
}

void TestA11y::documentDetailsByEnter_data()
{
    QTest::addColumn<QString>("kind"); // what the document type holds
    QTest::newRow("invoice") << u"Fatura"_s;
    QTest::newRow("collection") << u"Tahsilat"_s;
}

// Enter on a statement line opens the invoice or the collection, as a double click does.
void TestA11y::documentDetailsByEnter()
{
    QFETCH(QString, kind);
    Frame f(*m_server, u"BAYI"_s);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.show("sccariekstre");
    auto *grid = f.child<GridView>("cxGrid5");
    const bool invoice = kind == u"Fatura"_s;
    const int row = rowWhere(grid, u"TURADI",
        [&](const QString &type) { return invoice ? type.contains(kind) : type == kind; });
    QVERIFY(row >= 0);
    Findings found;
    const auto read = [&found, invoice](QDialog *window) {
        activate(window);
        QList<Expected> table = {
            { "cxGrid2", u"Evrak Satırları"_s, QAccessible::Table },
            { "Kapat", u"Kapat"_s, QAccessible::Button },
            { "Button2", u"Excel Kaydet"_s, QAccessible::Button },
        };
        if (!invoice)
            table.append({ "belgeyaz", u"PDF Al"_s, QAccessible::Button });
        found.read(window, table);
    };
    if (invoice)
        whenModal<Tayrinti_fatura>(read);
    else
        whenModal<Tayrinti_tahsilat>(read);
    enterOnRow(grid, row);
    QVERIFY2(found.clean(), qPrintable(found.report()));
    const QStringList header
        = { u"_tarih"_s, u"_evrakcinsi"_s, u"_saticiadi"_s, u"_evrakno"_s, u"_vadegun"_s,
              u"aratoplaml"_s, u"indiriml"_s, u"nettutarl"_s, u"vergil"_s, u"geneltoplaml"_s };
    QCOMPARE(found.order,
        QStringList({ u"cxGrid2"_s }) + (invoice ? header : QStringList())
            + QStringList({ u"Kapat"_s, u"Button2"_s }));
}

void TestA11y::movementWindowsByRowMenu_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("order"); // Tab from the list

    const QStringList withExcel = { u"cxGrid1"_s, u"Button1"_s, u"Button2"_s };
    QTest::newRow("all orders") << u"sonceki"_s << u"cxGrid3"_s << u"Tüm Siparişler"_s << withExcel;
    QTest::newRow("open order balances")
        << u"sonceki"_s << u"cxGrid3"_s << u"Sipariş Bakiyeleriniz"_s
        << QStringList({ u"cxGrid2"_s, u"_sizin"_s, u"_bizim"_s, u"Button1"_s, u"Button2"_s });
    QTest::newRow("order movements of an item")
        << u"sstoklistesi"_s << u"cxGrid1"_s << u"Siparişleri Göster"_s << withExcel;
    QTest::newRow("stock movements") << u"sstoklistesi"_s << u"cxGrid1"_s << u"Stok Hareketleri"_s
                                     << QStringList({ u"cxGrid1"_s, u"Button1"_s });
}

// The windows the row menus open, reached by Shift+F10 and the menu's keys.
void TestA11y::movementWindowsByRowMenu()
{
    QFETCH(QString, page);
    QFETCH(QString, grid);
    QFETCH(QString, item);
    QFETCH(QStringList, order);
    Frame f(*m_server, u"BAYI"_s);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    if (page == u"sstoklistesi"_s) {
        QTest::keyClick(f.child<QWidget>("araedit"), Qt::Key_Return); // every item
        QTRY_VERIFY(f.child<GridView>("cxGrid1")->rowCount() > 0
            && f.child<QWidget>("araedit")->isEnabled());
    } else {
        f.show(page.toLatin1().constData());
    }
    auto *list = f.child<GridView>(grid.toLatin1().constData());
    // A stock item that has movements of the kind the window lists.
    int row = 0;
    if (page == u"sstoklistesi"_s) {
        const qint32 carino = f.form.sbilgi().CARINO();
        row = -1;
        for (int r = 0; r < list->rowCount() && row < 0; ++r) {
            const int stokno = list->value(r, u"STOK_STOKNO").toInt();
            const DataSet rows = item == u"Stok Hareketleri"_s
                ? m_server->service().StokHareketVer(carino, stokno)
                : m_server->service().TumSiparislerVer(carino, stokno);
            if (rows.rowCount() > 0)
                row = r;
        }
        QVERIFY(row >= 0);
    }
    list->setCurrentDataRow(row);
    Findings found;
    const auto read = [&found](QDialog *window, const QList<Expected> &table) {
        activate(window);
        QTRY_VERIFY(window->findChild<GridView *>()->rowCount() > 0);
        found.read(window, table);
    };
    if (item == u"Sipariş Bakiyeleriniz"_s) {
        whenModal<Tbakiyesiparisler>([&read](Tbakiyesiparisler *window) {
            read(window,
                {
                    { "cxGrid2", u"Bakiye Siparişler"_s, QAccessible::Table },
                    { "_sizin", u"Mesajınız"_s, QAccessible::EditableText },
                    { "_bizim", u"Siparişi Alanın Notu"_s, QAccessible::EditableText },
                    { "durumYoldaResim", u"Yolda"_s, QAccessible::Graphic },
                    { "Button1", u"Kapat"_s, QAccessible::Button },
                    { "Button2", u"Excel Kaydet"_s, QAccessible::Button },
                });
        });
    } else if (item == u"Stok Hareketleri"_s) {
        whenModal<Thareket_stok>([&read](Thareket_stok *window) {
            read(window,
                {
                    { "hareket_stok", u"Stok Hareketleri"_s, QAccessible::Dialog },
                    { "cxGrid1", u"Stok Hareketleri"_s, QAccessible::Table },
                    { "Button1", u"Kapat"_s, QAccessible::Button },
                });
        });
    } else {
        whenModal<Ttumsiparisler>([&read](Ttumsiparisler *window) {
            read(window,
                {
                    { "tumsiparisler", u"Sipariş Hareketleri"_s, QAccessible::Dialog },
                    { "cxGrid1", u"Sipariş Hareketleri"_s, QAccessible::Table },
                    { "Button1", u"Kapat"_s, QAccessible::Button },
                    { "Button2", u"Excel Kaydet"_s, QAccessible::Button },
                });
        });
    }
    chooseFromRowMenu(list, item);
    QVERIFY2(found.clean(), qPrintable(found.report()));
    QCOMPARE(found.order, order);
}

// The balance and price change dialogs, opened from the open order balances' row menu with the
// keys, filled as the window fills them.
void TestA11y::balanceDialogsByRowMenu()
{
    MessageBoxAnswers answers;
    const auto connection = m_server->connection();
    Tbakiyesiparisler window;
    window.bagim = connection.get();
    window.bilgi = m_server->loginRecord(u"TEMSILCI"_s);
    window.bilgi.setCARINO(1);
    window.F1()->setVisible(true);
    window.show();
    activate(&window);
    window.BakiyeAlalim();
    QVERIFY(window.cxGrid2()->rowCount() > 0);
    window.cxGrid2()->setCurrentDataRow(0);

    Findings balance;
    whenModal<Tbakiyedegistir>([&balance](Tbakiyedegistir *dialog) {
        activate(dialog);
        balance.read(dialog,
            {
                { "bakiyedegistir", u"Bakiye Değiştir"_s, QAccessible::Dialog },
                { "adet", u"Yeni bakiye"_s, QAccessible::SpinBox },
                { "Button1", u"Değiştir"_s, QAccessible::Button },
                { "Button2", u"Vazgeç"_s, QAccessible::Button },
            });
    });
    chooseFromRowMenu(window.cxGrid2(), u"Bakiye Değiştir"_s);
    QVERIFY2(balance.clean(), qPrintable(balance.report()));
    QCOMPARE(balance.order, QStringList({ u"adet"_s, u"Button1"_s, u"Button2"_s }));

    Findings price;
    whenModal<Tfiyatdegistir>([&price](Tfiyatdegistir *dialog) {
        activate(dialog);
        // The results as they read after a key in the price.
        QTest::keyClick(dialog->_fiyat(), Qt::Key_End);
        price.read(dialog,
            {
                { "fiyatdegistir", u"Fiyat Değiştir"_s, QAccessible::Dialog },
                { "_fiyat", u"Fiyat"_s, QAccessible::EditableText },
                { "_iskonto", u"İndirim Oranı %"_s, QAccessible::EditableText },
                { "Button1", u"Değiştir"_s, QAccessible::Button },
                { "Button2", u"Vazgeç"_s, QAccessible::Button },
            });
    });
    chooseFromRowMenu(window.cxGrid2(), u"Fiyat Değiştir"_s);
    QVERIFY2(price.clean(), qPrintable(price.report()));
    QCOMPARE(price.order, QStringList({ u"_fiyat"_s, u"_iskonto"_s, u"Button1"_s, u"Button2"_s }));
}

void TestA11y::dateChoice()
{
    Ttarihsec dialog;
    const Findings found = readShown(dialog,
        {
            { "tarihsec", u"Tarih Seç"_s, QAccessible::Dialog },
            { "DateTimePicker1", u"Tarih 1"_s, QAccessible::SpinBox },
            { "DateTimePicker2", u"Tarih 2"_s, QAccessible::SpinBox },
            { "Button1", u"Seç"_s, QAccessible::Button },
        });
    QVERIFY2(found.clean(), qPrintable(found.report()));
    QCOMPARE(
        found.order, QStringList({ u"DateTimePicker1"_s, u"DateTimePicker2"_s, u"Button1"_s }));
}

void TestA11y::reports()
{
    MessageBoxAnswers answers;
    const auto connection = m_server->connection();
    TSonucBilgisi bilgi = m_server->loginRecord(u"YONETICI"_s);
    Traporform window;
    window.bag = connection.get();
    window.sbilgi = &bilgi;
    const Findings found = readShown(window,
        {
            { "raporform", u"Raporlar"_s, QAccessible::Dialog },
            { "tarih1", u"İlk Tarih"_s, QAccessible::SpinBox },
            { "tarih2", u"Son Tarih"_s, QAccessible::SpinBox },
            { "Button1", u"Göster"_s, QAccessible::Button },
            { "cxGrid1", u"Alınan Siparişler"_s, QAccessible::Table },
        });
    QVERIFY2(found.clean(), qPrintable(found.report()));
    // The dates and "Göster", the report tabs, then the list's group-by box as it is drawn (the
    // removal of the grouping before the menu) and the rows.
    QCOMPARE(found.order,
        QStringList({ u"tarih1"_s, u"tarih2"_s, u"Button1"_s, u"qt_tabwidget_tabbar"_s,
            u"groupBy_SATICIADI"_s, u"groupByMenu"_s, u"cxGrid1"_s }));
}

// The request and mail forms of a registered machine, filled from its account card.
void TestA11y::requestAndMailForms()
{
    MessageBoxAnswers answers;
    QTemporaryDir root;
    const QString id = u"A11Y-BAYI"_s;
    QDir().mkpath(root.filePath(u"etc"_s));
    QFile file(root.filePath(u"etc/machine-id"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(id.toLatin1() + '\n');
    file.close();
    seams::current().identityRoot = root.path();
    m_server->service().registerMachine(id, u"BAYI"_s);
    const TSonucBilgisi bilgi = m_server->service().BuyukGetir(id).value();
    const auto connection = m_server->connection();

    const std::unique_ptr<Tkullanicikayit> request
        = Tkullanicikayit::Ac(nullptr, *connection, bilgi);
    const Findings requestFound = readShown(*request,
        {
            { "kullanicikayit", u"Şifre Değiştirme İsteği"_s, QAccessible::Dialog },
            { "firmaadi", u"Firma Adı"_s, QAccessible::EditableText },
            { "sifre", u"Şifre"_s, QAccessible::EditableText },
            { "Button2", u"Gönder"_s, QAccessible::Button },
            { "Button1", u"Kapat"_s, QAccessible::Button },
        });
    QVERIFY2(requestFound.clean(), qPrintable(requestFound.report()));
    QStringList fields;
    for (const char *field : { "firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax",
             "vd", "vn", "yetkili", "kullaniciadi", "sifre", "mail", "kargoambar" })
        fields.append(QLatin1StringView(field));
    QCOMPARE(requestFound.order, fields + QStringList({ u"Button2"_s, u"Button1"_s }));

    const std::unique_ptr<Tmailform> mail = Tmailform::Ac(nullptr, *connection, bilgi);
    const Findings mailFound = readShown(*mail,
        {
            { "mailform", u"Mail Gönder"_s, QAccessible::Dialog },
            { "baslik", u"Konu"_s, QAccessible::EditableText },
            { "konu", u"Mail"_s, QAccessible::EditableText },
            { "Button2", u"Gönder"_s, QAccessible::Button },
            { "Button1", u"Kapat"_s, QAccessible::Button },
        });
    QVERIFY2(mailFound.clean(), qPrintable(mailFound.report()));
    QCOMPARE(mailFound.order, QStringList({ u"baslik"_s, u"konu"_s, u"Button2"_s, u"Button1"_s }));
}

void TestA11y::openingAdvert()
{
    MessageBoxAnswers answers;
    const auto connection = m_server->connection();
    const TSonucBilgisi bilgi = m_server->loginRecord(u"BAYI"_s);
    Tacilisreklam window;
    window.Ac(*connection, bilgi);
    window.show();
    activate(&window);
    QTRY_VERIFY(!window.isLoading());
    Findings found;
    found.read(&window,
        {
            { "cxImage1", u"Reklam Resmi"_s, QAccessible::Graphic },
            { "Button1", u"Önceki"_s, QAccessible::Button },
            { "Button2", u"Sonraki"_s, QAccessible::Button },
            { "Button1xxx", u"Kapat"_s, QAccessible::Button },
        },
        false);
    QVERIFY2(found.clean(), qPrintable(found.report()));
}

QTEST_MAIN(TestA11y)
#include "tst_a11y.moc"
