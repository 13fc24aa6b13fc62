// "Başka Cari Seç" through the real window: after the change no page shows, counts or acts on the
// previous account's rows, whether the server is up, down, or fails the page's reload.

#include "apptestenv.h"

#include "app/Unit1.h"
#include "app/girisformu.h"
#include "app/pagecontrol.h"
#include "app/pages/balancespage.h"
#include "app/pages/datapage.h"
#include "dialogs/bakiyesiparisleru.h"
#include "dialogs/seccariu.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/gridview.h"
#include "sampledispatcher.h"
#include "sampleserver.h"
#include "sampleservice.h"
#include "server/guarded.h"
#include "support/closedport.h"
#include "support/userinput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noConnection = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

enum class Change {
    ServerUp, // the page reloads the new account's rows when shown again
    ServerDown, // the server stops while the account is chosen
    ReloadFails, // the server refuses the page's reload
    RowAfterChange, // as ReloadFails, then a double click where the first row stood
};

// Picks the account in the customer selection's full list and presses "Seç"; `beforeSec` runs
// just before the press.
void chooseAccount(Tseccari *seccari, qint32 carino, const std::function<void()> &beforeSec = {})
{
    QTest::mouseClick(seccari->findChild<QToolButton *>(u"sBitBtn2"_s), Qt::LeftButton);
    const DataSet &cariler = seccari->CARILER();
    for (int row = 0; row < cariler.rowCount(); ++row) {
        if (cariler.value(row, u"CARINO").toInt() == carino)
            seccari->findChild<GridView *>(u"cxGrid1"_s)->setCurrentDataRow(row);
    }
    if (beforeSec)
        beforeSec();
    QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
}

// The methods a row action on one of the pages calls first.
const QStringList rowActionCalls = { u"SiparisAyrintisi2"_s, u"SiparisAytintisiDip"_s,
    u"FaturaGetir"_s, u"Tahsilat"_s, u"ResimVer5"_s };

} // namespace

class TestAccountChange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesAfterTheChange_data();
    void pagesAfterTheChange();
    void balancesShownWhileTheBasketReloadFails();

private:
    // The staff user logs in and picks account 1; the window is shown.
    void logInForAccount1(AppTestEnv &env, TForm1 &form)
    {
        env.registerAs(u"YONETICI"_s);
        whenShown<Tgirisform>([](Tgirisform *login) {
            login->findChild<QLineEdit *>(u"adi"_s)->setText(u"YONETICI"_s);
            login->findChild<QLineEdit *>(u"sifre"_s)->setText(u"1234"_s);
            QTest::mouseClick(login->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
        });
        whenShown<Tseccari>([](Tseccari *seccari) { chooseAccount(seccari, 1); });
        QVERIFY(form.GirisYap());
        form.resize(1300, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.sbilgi().CARINO(), 1);
    }
    template <class T> T *child(TForm1 &form, const QString &name)
    {
        return form.findChild<T *>(name);
    }
    // Clicks the page's tab and waits until its load is back.
    void showPage(TForm1 &form, const QString &sheet)
    {
        PageControl *pages = form.sPageControl1();
        auto *tabBar = pages->findChild<QWidget *>(u"sekmeler"_s);
        QVERIFY(tabBar);
        const int index = pages->indexOf(child<QWidget>(form, sheet));
        QTest::mouseClick(
            tabBar, Qt::LeftButton, {}, pages->tabRect(index).center() - tabBar->pos());
        QCOMPARE(pages->currentWidget()->objectName(), sheet);
        QTRY_VERIFY_WITH_TIMEOUT(child<DataPage>(form, sheet)->grid()->isEnabled(), 20000);
    }
    int rowCount(DataPage *page) { return page->rows().rowCount(); }
    int shownRowCount(DataPage *page) { return page->grid()->view()->model()->rowCount(); }
};

void TestAccountChange::pagesAfterTheChange_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("method"); // the page's load
    QTest::addColumn<QString>("title"); // its caption without a count
    QTest::addColumn<Change>("change");

    const struct {
        const char *name;
        QString sheet, method, title;
    } pages[] = {
        { "basket", u"ssepet"_s, u"SepetVer2"_s, u"Sepet"_s },
        { "previous orders", u"sonceki"_s, u"OncekiSiparisler"_s, u"Önceki Siparişler"_s },
        { "statement", u"sccariekstre"_s, u"CariEkstreVer"_s, u"Cari Ekstre"_s },
        { "new items", u"syeniler"_s, u"YenilerVer2"_s, u"Yeni Stoklar"_s },
        { "campaign items", u"skampanyali"_s, u"KampanyaliVer2"_s, u"Kampanyalı Stoklar"_s },
    };
    const struct {
        const char *name;
        Change change;
    } changes[] = {
        { "server up", Change::ServerUp },
        { "server down", Change::ServerDown },
        { "reload fails", Change::ReloadFails },
        { "row after change", Change::RowAfterChange },
    };
    for (const auto &page : pages) {
        for (const auto &change : changes) {
            QTest::addRow("%s, %s", page.name, change.name)
                << page.sheet << page.method << page.title << change.change;
        }
    }
}

void TestAccountChange::pagesAfterTheChange()
{
    QFETCH(QString, sheet);
    QFETCH(QString, method);
    QFETCH(QString, title);
    QFETCH(Change, change);

    AppTestEnv env;
    env.sql(u"UPDATE stok SET yeni = 1 WHERE stokno <= 6"_s);
    SampleService &service = env.server().service();
    SampleDispatcher &log = env.server().dispatcher();
    TForm1 form;
    logInForAccount1(env, form);

    // Account 1 has rows on every page; account 2 an empty basket.
    TSonucBilgisi hesap2 = form.sbilgi();
    hesap2.setCARINO(2);
    service.SepetHepsiniSil(hesap2);
    for (int stokno : { 1, 2, 3, 4 })
        service.SepetEkle2(
            form.sbilgi(), 1, stokno, {}, {}, 2, 20, 100.5, 10, form.sbilgi().Sirano(), 0, 0, 0, 0);
    auto *page = child<DataPage>(form, sheet);
    QVERIFY(page);
    showPage(form, sheet);
    const int previous = rowCount(page);
    QVERIFY(previous > 0);
    QCOMPARE(shownRowCount(page), previous);
    env.answers.clear();

    // "Başka Cari Seç" to account 2.
    whenShown<Tseccari>([&](Tseccari *seccari) {
        chooseAccount(seccari, 2, [&] {
            if (change == Change::ServerDown)
                form.bagc().setPort(QString::number(closedPort()));
        });
    });
    InjectedFault refused;
    refused.message = u"yükleme reddedildi"_s;
    if (change == Change::ReloadFails || change == Change::RowAfterChange)
        log.setFault(method, refused);
    QTest::mouseClick(child<QPushButton>(form, u"musteritus"_s), Qt::LeftButton);
    QTRY_COMPARE(form.sbilgi().CARINO(), 2);
    QCOMPARE(child<QLabel>(form, u"cariadilbl"_s)->text(), form.sbilgi().CariAdi());

    // Done whatever the basket's reload met: the stock list in front, empty, and no page with
    // a row or a count of account 1.
    QCOMPARE(form.sPageControl1()->currentWidget()->objectName(), u"sstoklistesi"_s);
    QCOMPARE(form.sPageControl1()->tabText(0), u"0=Stok Listesi"_s);
    QCOMPARE(form.sPageControl1()->tabText(7), u"Bakiyeler"_s);
    const int basket2 = service.SepetVer2(2).rowCount();
    const bool basketReloaded = change == Change::ServerUp
        || ((change == Change::ReloadFails || change == Change::RowAfterChange)
            && sheet != u"ssepet");
    for (const QString &other :
        { u"ssepet"_s, u"sonceki"_s, u"sccariekstre"_s, u"syeniler"_s, u"skampanyali"_s }) {
        auto *each = child<DataPage>(form, other);
        const bool basket = other == u"ssepet";
        QCOMPARE(rowCount(each), basket && basketReloaded ? basket2 : 0);
        QCOMPARE(shownRowCount(each), rowCount(each));
    }
    auto *sepet = child<DataPage>(form, u"ssepet"_s);
    QCOMPARE(
        sepet->caption(), basketReloaded ? QString::number(basket2) + u"=Sepet"_s : u"Sepet"_s);
    QCOMPARE(child<QLabel>(form, u"geneltoplaml"_s)->text(), u"0,00"_s);
    if (sheet != u"ssepet")
        QCOMPARE(page->caption(), title);
    if (change == Change::ServerDown)
        QVERIFY(env.answers.texts().contains(noConnection));
    if (sheet == u"ssepet" && change != Change::ServerUp && change != Change::ServerDown)
        QCOMPARE(env.answers.texts().last(), hataMetni(ServerError(refused.message.toStdString())));

    // Shown again, the page holds the new account's rows or, when its load fails, none, and
    // says so.
    env.answers.clear();
    showPage(form, sheet);
    if (change == Change::ServerUp) {
        const int expected = sheet == u"ssepet" ? basket2
            : sheet == u"sonceki"               ? service.OncekiSiparisler(2).rowCount()
            : sheet == u"sccariekstre"          ? service.CariEkstreVer(2).rowCount()
            : sheet == u"syeniler"
            ? service.YenilerVer2(2).rowCount()
            : service.KampanyaliVer2(2, form.sbilgi().MusteriTipi()).rowCount();
        QCOMPARE(rowCount(page), expected);
        const int carino = page->rows().columnIndex(u"CARINO");
        for (int row = 0; carino >= 0 && row < expected; ++row)
            QCOMPARE(page->rows().value(row, carino).toInt(), 2);
        QCOMPARE(env.answers.count(), 0);
        return;
    }
    QCOMPARE(rowCount(page), 0);
    QCOMPARE(shownRowCount(page), 0);
    QVERIFY(env.answers.count() > 0);
    if (sheet == u"ssepet")
        QCOMPARE(page->caption(), u"0=Sepet"_s);
    else
        QCOMPARE(page->caption(), title);

    if (change != Change::RowAfterChange)
        return;
    // Where account 1's first row stood, a double click and Enter reach nothing.
    QHash<QString, int> before;
    for (const QString &call : rowActionCalls)
        before.insert(call, log.callCount(call));
    env.answers.clear();
    QTableView *view = page->grid()->view();
    doubleClick(page->grid(), QPoint(view->viewport()->width() / 3, 10));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    for (const QString &call : rowActionCalls)
        QCOMPARE(log.callCount(call), before.value(call));
    QCOMPARE(env.answers.count(), 0);
}

void TestAccountChange::balancesShownWhileTheBasketReloadFails()
{
    AppTestEnv env;
    SampleDispatcher &log = env.server().dispatcher();
    TForm1 form;
    logInForAccount1(env, form);
    PageControl *pages = form.sPageControl1();
    auto *bakiyeler = child<BalancesPage>(form, u"sTabbakiyeler"_s);
    auto *tabBar = pages->findChild<QWidget *>(u"sekmeler"_s);
    QTest::mouseClick(tabBar, Qt::LeftButton, {},
        pages->tabRect(pages->indexOf(bakiyeler)).center() - tabBar->pos());
    QVERIFY(bakiyeler->benimbakiyesiparisler());
    QCOMPARE(bakiyeler->benimbakiyesiparisler()->bilgi.CARINO(), 1);

    InjectedFault refused;
    log.setFault(u"SepetVer2"_s, refused);
    whenShown<Tseccari>([](Tseccari *seccari) { chooseAccount(seccari, 2); });
    QTest::mouseClick(child<QPushButton>(form, u"musteritus"_s), Qt::LeftButton);
    QTRY_COMPARE(form.sbilgi().CARINO(), 2);
    QCOMPARE(env.answers.texts().last(), hataMetni(ServerError(refused.message.toStdString())));
    // The change went through to its end: the stock list in front, nothing of account 1's
    // balances left, and the balances of account 2 when the page is shown again.
    QCOMPARE(pages->currentWidget()->objectName(), u"sstoklistesi"_s);
    QCOMPARE(form.focusWidget(), child<QLineEdit>(form, u"araedit"_s));
    for (auto *window : form.findChildren<Tbakiyesiparisler *>())
        QVERIFY(!window->isVisible() || window->bilgi.CARINO() == 2);
    QTest::mouseClick(tabBar, Qt::LeftButton, {},
        pages->tabRect(pages->indexOf(bakiyeler)).center() - tabBar->pos());
    QVERIFY(bakiyeler->benimbakiyesiparisler());
    QCOMPARE(bakiyeler->benimbakiyesiparisler()->bilgi.CARINO(), 2);
    QCOMPARE(log.lastArguments(u"BakiyelerVer2"_s).value(0).toInteger(), 2);
}

QTEST_MAIN(TestAccountChange)
#include "tst_accountchange.moc"
