// The road of one order: the stock item dialog (amounts, keys, filling from a list row or a
// basket line, the server picture) and the order confirmation with the order call, against the
// sample server in-process or a scripted one where the sample data has no such case.

#include "app/Unit1.h"
#include "app/order/ONAYSIPU.h"
#include "app/order/session.h"
#include "app/order/siparisyolu.h"
#include "app/order/stokayarintiU.h"
#include "app/pagecontrol.h"
#include "app/pages/basketpage.h"
#include "app/pages/stocklistpage.h"
#include "platform/numberformat.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/currencyedit.h"
#include "platform/widgets/gridcolumn.h"
#include "platform/widgets/gridview.h"
#include "server/adresler.h"
#include "server/proxim.h"
#include "server/utils.h"
#include "server/widgets/asyncresimu.h"
#include "support/messageboxanswers.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"
#include "support/userinput.h"
#include "support/whenmodal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A stock list with the columns the openers read; one row per call of add().
struct StockRows {
    // Fourteen columns in this exact order: add() fills a row by position, so a column put here
    // needs a value at the same place in add(), or every later value lands one column off.
    DataSet rows { { { u"STOK_STOKNO"_s, FieldType::Integer }, { u"BARKOD"_s, FieldType::Text },
        { u"ADI"_s, FieldType::Text }, { u"FINISHKOD"_s, FieldType::Text },
        { u"MARKA"_s, FieldType::Text }, { u"MODEL"_s, FieldType::Text },
        { u"KDV"_s, FieldType::Integer }, { u"FIYAT"_s, FieldType::Float },
        { u"IND1"_s, FieldType::Float }, { u"IND2"_s, FieldType::Float },
        { u"IND3"_s, FieldType::Float }, { u"IND4"_s, FieldType::Float },
        { u"K"_s, FieldType::Integer }, { u"INDIRIMYAZI"_s, FieldType::Text } } };

    // Appends one row and returns this same object, so calls chain: StockRows().add(1, ...).add(2,
    // ...).rows gives a two-row list. Rates default to all zero, VAT to 20 and the campaign flag k
    // to 0. Every row shares the description, finish code, brand, model and the discount text
    // "10+5".
    StockRows &add(int stokno, const QString &barkod, double fiyat, int k = 0,
        std::array<double, 4> ind = {}, int kdv = 20)
    {
        // The fixed "10+5" is the discount text that filledFromAListRow expects to see in the
        // dialog's discount caption.
        rows.appendRow({ stokno, barkod, u"FREN BALATASI"_s, u"FK-1"_s, u"BOSCH"_s, u"2010"_s, kdv,
            fiyat, ind[0], ind[1], ind[2], ind[3], k, u"10+5"_s });
        return *this;
    }
};

// A login record that carries only a customer type; its other fields keep their defaults. Tests
// that need a layout but no real account pass it to sessionOver.
TSonucBilgisi userOfType(int musteriTipi)
{
    TSonucBilgisi bilgi;
    bilgi.setMusteriTipi(musteriTipi);
    return bilgi;
}

// A session over `server` logged in as `login`, laid out for its customer type.
std::unique_ptr<Session> sessionOver(const TestServer &server, const TSonucBilgisi &login)
{
    // The session copies host, port and both timeouts from the server's own connection, so its
    // calls reach the same in-process server under the same time limits.
    auto session = std::make_unique<Session>();
    const auto connection = server.connection();
    session->bagc().setHost(connection->host());
    session->bagc().setPort(connection->port());
    session->bagc().setConnectTimeout(connection->connectTimeout());
    session->bagc().setReadTimeout(connection->readTimeout());
    // The login record is set before the layout is applied, because the layout follows this
    // record's customer type.
    session->sbilgi() = login;
    session->applyCustomerLayout();
    return session;
}

// ID and SIRANO become integer columns and every other name a text column. Each row's values are
// matched to the names by position, so a row needs one value for each name.
DataSet table(const QStringList &names, const QList<QVariantList> &rows)
{
    QList<Field> fields;
    for (const QString &name : names)
        fields.append({ name,
            name == u"ID"_s || name == u"SIRANO"_s ? FieldType::Integer : FieldType::Text });
    DataSet data(fields);
    for (const QVariantList &row : rows)
        data.appendRow(row);
    return data;
}

// The button's object name is the box's name followed by the index: box "boxkargo" with index 1
// looks for "boxkargo1". Returns null when the box has no such child.
QRadioButton *radio(QGroupBox *box, int index)
{
    return box->findChild<QRadioButton *>(box->objectName() + QString::number(index));
}

// Clicks the item's round indicator: a click beside a short caption misses the button.
void choose(QGroupBox *box, int index)
{
    QRadioButton *button = radio(box, index);
    QVERIFY(button);
    // x = 6 at half height lands on the indicator at the button's left edge, whatever the
    // caption's length.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Chooses the cargo type and the carrier at these places, writes the note and presses "Evet".
void confirmOrder(TONAYSIP *dialog, int cargoType, int carrier, const QString &note = {})
{
    // The cargo type is chosen before the carrier index is set, because choosing a type reloads
    // the carrier list; an index set first would be lost in that reload.
    choose(dialog->boxkargo(), cargoType);
    dialog->kargocombo()->setCurrentIndex(carrier);
    dialog->aciklamagir()->setPlainText(note);
    QTest::mouseClick(dialog->Button1(), Qt::LeftButton);
}

// A customer's emptied basket on a fresh sample server, with helpers to fill it.
struct Road {
    // Declared before bagc: members are built in declaration order, so the server exists by the
    // time bagc is made from it.
    TestServer server { 120, false };
    TSonucBilgisi login;
    // A connection of the road's own, used for direct proxy calls. Callers open it with BaglantiAc
    // and close it after each use.
    std::unique_ptr<RpcConnection> bagc = server.connection();

    // Builds the road for the given user; when no user is named, the customer MUSTERI is used.
    explicit Road(const QString &user = u"MUSTERI"_s)
    {
        // The login record comes from the sample server for the named user.
        login = server.loginRecord(user);
        // Staff come back with CARINO 0. Account 5 and its name are set, so basket and order calls
        // have an account to act on.
        if (login.CARINO() == 0) { // staff act for an account chosen first
            login.setCARINO(5);
            login.setCariAdi(u"ÖRNEK CARİ 5"_s);
        }
        // The basket starts empty, so the row counts each test checks come only from its own
        // additions.
        server.service().SepetHepsiniSil(login);
    }
    // Adds one unit of stokno through the service directly, with no dialog, and returns the
    // basket's line count afterwards.
    int addLine(int stokno)
    {
        server.service().SepetEkle2(
            login, login.CARINO(), stokno, {}, {}, 1, 20, 10, 0, login.Sirano(), 0, 0, 0, 0);
        return sepet().rowCount();
    }
    // Reads the basket from the service, not over the connection, so it shows what the server
    // holds even when the client's copy differs.
    DataSet sepet() { return server.service().SepetVer2(login.CARINO()); }
    // Each call builds a new session over the road's server, logged in as this road's user.
    std::unique_ptr<Session> session() { return sessionOver(server, login); }
    // The main window logged in as this road's user, talking to its server.
    std::unique_ptr<TForm1> mainWindow()
    {
        // The server's address goes into the environment before the window is built. The login
        // record is then copied in and the layout applied, in the same order as sessionOver.
        qputenv("TOVRANE_SERVER_HOST", "127.0.0.1");
        qputenv("TOVRANE_SERVER_PORT", QByteArray::number(server.port()));
        auto form = std::make_unique<TForm1>();
        form->sbilgi() = login;
        form->session().applyCustomerLayout();
        form->resize(1300, 800);
        form->show();
        return form;
    }
    // The account's earlier orders. The tests compare their count before and after a send, and
    // read row 0 as the order just stored.
    DataSet orders() { return server.service().OncekiSiparisler(login.CARINO()); }
};

// Dereferences the result of a lookup by object name, so the window must have a page of that name
// and type.
StockListPage &stokSayfasi(TForm1 &form)
{
    return *form.findChild<StockListPage *>(u"sstoklistesi"_s);
}

BasketPage &sepetSayfasi(TForm1 &form)
{
    return *form.findChild<BasketPage *>(u"ssepet"_s);
}

// Enter in the empty search box: every item, up to the server's limit.
void searchAll(TForm1 &form)
{
    // The search box gets focus first so that the Return key reaches it.
    auto *araedit = form.findChild<QLineEdit *>(u"araedit"_s);
    araedit->setFocus();
    QTest::keyClick(araedit, Qt::Key_Return);
}

// Double-clicks the cell of `field` in data row `row` of a grid that is neither sorted nor grouped.
void doubleClickCell(GridView *grid, int row, const QString &field)
{
    // When two columns bind the same field, the last one wins. A field that is missing fails the
    // test and names that field.
    int column = -1;
    for (int i = 0; i < grid->columns().size(); ++i) {
        if (grid->columns().at(i).field == field)
            column = i;
    }
    QVERIFY2(column >= 0, qPrintable(field));
    QTableView *view = grid->view();
    // The model row equals the data row only because the grid is neither sorted nor grouped;
    // otherwise the click would land on another item.
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling comes first, because visualRect gives a usable point only for a cell inside the
    // viewport.
    view->scrollTo(index);
    doubleClick(grid, view->visualRect(index).center());
}

} // namespace

// QtTest runs these slots in their declared order. Each slot with a _data twin runs once per row
// its twin adds, with the row's name shown in the output.
class TestOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amounts_data();
    void amounts();
    void quantitySentIsTheOnePriced_data();
    void quantitySentIsTheOnePriced();
    void f4TakesVatOutOnlyOfAWritablePrice_data();
    void f4TakesVatOutOnlyOfAWritablePrice();
    void discountRowShowsAboveOnePercent_data();
    void discountRowShowsAboveOnePercent();
    void discountRatesStayWithinAHundred();
    void refusalKeepsTheDialogOpen_data();
    void refusalKeepsTheDialogOpen();
    void filledFromAListRow_data();
    void filledFromAListRow();
    void basketLineKeepsItsRates();
    void clickedRowIsTheOneAdded();
    void serverPicture();
    void confirmationLoadsTypesAndSummary();
    void carriersByPosition();
    void carrierLoadFailureEmptiesTheList_data();
    void carrierLoadFailureEmptiesTheList();
    void confirmationRequiresEachChoice();
    void orderRoad_data();
    void orderRoad();
    void sendFailures_data();
    void sendFailures();
    void secondClickSendsNothingMore();
    void mainWindowRoad_data();
    void mainWindowRoad();
    void noDialogWithoutTheBasket();
};

// Inputs are quantity, unit price, four cascading rates and the VAT rate. The expected values are
// the discount amount, the VAT-inclusive unit price and the grand total.
void TestOrder::amounts_data()
{
    QTest::addColumn<int>("adet");
    QTest::addColumn<double>("fiyat");
    QTest::addColumn<QList<double>>("indirimler");
    QTest::addColumn<double>("kdv");
    QTest::addColumn<double>("indtutar");
    QTest::addColumn<double>("kdvdahil");
    QTest::addColumn<double>("genel");

    // 200 less 10 % is 180, and 180 less 5 % is 171. The discount is therefore 29, and 171 × 1.2 =
    // 205.2.
    QTest::newRow("rates cascade: 200 less 10 % then 5 %")
        << 1 << 200.0 << QList<double> { 10, 5, 0, 0 } << 20.0 << 29.0 << 205.2 << 205.2;
    // 100 × 0.9⁴ = 65.61, which leaves a discount of 34.39. Then 65.61 × 1.18 = 77.4198, which
    // rounds to 77.42.
    QTest::newRow("four rates, each on what is left")
        << 1 << 100.0 << QList<double> { 10, 10, 10, 10 } << 18.0 << 34.39 << 77.42 << 77.42;
    QTest::newRow("total from the rounded VAT-inclusive unit price")
        << 3 << 10.0 << QList<double> { 0, 0, 0, 0 } << 20.0 << 0.0 << 12.0 << 36.0;
    // 3.33 × 1.18 = 3.9294 is rounded to 3.93 before it is multiplied, so the total is 3 × 3.93 =
    // 11.79, not 11.7882 rounded.
    QTest::newRow("unit net rounded before VAT")
        << 3 << 3.33 << QList<double> { 0, 0, 0, 0 } << 18.0 << 0.0 << 3.93 << 11.79;
    QTest::newRow("half a cent rounds away from zero")
        << 1 << 0.125 << QList<double> { 0, 0, 0, 0 } << 0.0 << 0.0 << 0.13 << 0.13;
    // 7 at 1.0 less 33 % leaves 4.69 in all, so the discount is 2.31. The unit price shown is 4.69
    // / 7 = 0.67, and 0.67 × 7 gives the same 4.69.
    QTest::newRow("net per unit of an odd quantity")
        << 7 << 1.0 << QList<double> { 33, 0, 0, 0 } << 0.0 << 2.31 << 0.67 << 4.69;
    // A rate of −5 is treated as nothing: 50 × 1.2 = 60 per unit, and 120 for two units.
    QTest::newRow("a negative rate takes nothing off")
        << 2 << 50.0 << QList<double> { -5, 0, 0, 0 } << 20.0 << 0.0 << 60.0 << 120.0;
    QTest::newRow("smallest quantity")
        << 1 << 12.5 << QList<double> { 0, 0, 0, 0 } << 8.0 << 0.0 << 13.5 << 13.5;
    QTest::newRow("largest quantity")
        << 10000 << 1.5 << QList<double> { 0, 0, 0, 0 } << 20.0 << 0.0 << 1.8 << 18000.0;
    QTest::newRow("a full discount leaves nothing to pay")
        << 4 << 25.0 << QList<double> { 100, 0, 0, 0 } << 20.0 << 100.0 << 0.0 << 0.0;
}

void TestOrder::amounts()
{
    QFETCH(int, adet);
    QFETCH(double, fiyat);
    QFETCH(QList<double>, indirimler);
    QFETCH(double, kdv);
    // Only the discount amount is passed through Round2 here. The other two are compared exactly,
    // so stokTutarHesapla must already return them rounded to cents.
    const StokTutarlari t = stokTutarHesapla(
        adet, fiyat, { indirimler[0], indirimler[1], indirimler[2], indirimler[3] }, kdv);
    QTEST(Round2(t.indtutar), "indtutar");
    QTEST(t.kdvdahiltutar, "kdvdahil");
    QTEST(t.geneltutar, "genel");
}

// 10000 is the largest quantity that may be sent. Empty text and zero are refused just like 10001.
void TestOrder::quantitySentIsTheOnePriced_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::newRow("a quantity") << u"25"_s << true;
    QTest::newRow("the largest") << u"10000"_s << true;
    QTest::newRow("one beyond the largest") << u"10001"_s << false;
    QTest::newRow("five digits") << u"20000"_s << false;
    QTest::newRow("nothing typed") << QString() << false;
    QTest::newRow("zero") << u"0"_s << false;
}

// What the box shows, what the amounts use and what is sent are one number; a quantity that may
// not be sent is refused with a message and the dialog stays open.
void TestOrder::quantitySentIsTheOnePriced()
{
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    MessageBoxAnswers answers;
    // The dialog is used on its own, with no list row. The VAT rate, price and quantity are set by
    // hand, so each unit costs 10 × 1.2 = 12.
    const auto form = Tstokayarinti::Ac(nullptr, 1);
    form->kdvoran = 20;
    form->birimfiyat()->setValue(10);
    form->adet()->setValue(3);
    int sends = 0;
    // Counts the sends and reports success, so an accepted quantity ends the dialog as Confirmed.
    form->setOnay([&] {
        ++sends;
        return true;
    });
    QString shown;
    double total = -1;
    int miktar = -1;
    bool stayedOpen = false;
    // Armed before exec: exec blocks until the dialog closes, and the act runs inside that wait
    // while the dialog is shown.
    whenModal<Tstokayarinti>([&](Tstokayarinti *dialog) {
        typeInto(dialog->adet(), typed);
        shown = dialog->adet()->text();
        total = dialog->geneltutar()->value();
        miktar = dialog->Miktar();
        QTest::keyClick(dialog->adet(), Qt::Key_Return);
        stayedOpen = dialog->isVisible();
    });
    const int result = form->exec();
    // QString().toInt() is 0, so the "nothing typed" row expects a total of 0 and a Miktar of 0.
    const int number = typed.toInt();
    QCOMPARE(shown, typed);
    // The box, the total and Miktar must all hold the typed number even when it will be refused:
    // "25" gives 12 × 25 = 300, and "10001" gives 120012.
    QCOMPARE(total, Round2(12.0 * number));
    QCOMPARE(miktar, number);
    if (sent) {
        QCOMPARE(result, int(Tstokayarinti::Confirmed));
        QCOMPARE(sends, 1);
        QCOMPARE(answers.count(), 0);
    } else {
        // A refused quantity leaves the dialog visible, with no send and the range message shown
        // once.
        QVERIFY(stayedOpen);
        QCOMPARE(sends, 0);
        QCOMPARE(
            answers.texts(), QStringList { u"Lütfen 1 ile 10000 arasında bir adet giriniz !"_s });
    }
}

// A rate above 100 would make the amounts and the price the server computes negative.
void TestOrder::discountRatesStayWithinAHundred()
{
    MessageBoxAnswers answers;
    // Row 0 has no rates. Row 1 brings 120 % as its first rate, which the edit itself would never
    // accept.
    const DataSet liste = StockRows().add(1, u"B1"_s, 100).add(2, u"B2"_s, 100, 0, { 120 }).rows;
    const auto typed = Tstokayarinti::Ac(nullptr, 1);
    stokDialogunuDoldur(*typed, liste, 0, StokKaynagi::StokListesi, true);
    typed->show();
    typeInto(typed->edindirimler()[0], u"150"_s);
    // The third digit of "150" is not taken, so the edit keeps "15". "100" is accepted whole,
    // which makes 100 the highest rate that can be typed.
    QCOMPARE(typed->edindirimler()[0]->text(), u"15"_s);
    QCOMPARE(typed->IndirimOranlari()[0], 15.0);
    typeInto(typed->edindirimler()[1], u"100"_s);
    QCOMPARE(typed->IndirimOranlari()[1], 100.0);
    // A 100 % rate takes the whole price, so the total is exactly 0, never negative.
    QCOMPARE(typed->geneltutar()->value(), 0.0);

    // A rate the list itself brings above 100 is refused at confirmation; nothing is sent.
    const auto listed = Tstokayarinti::Ac(nullptr, 2);
    stokDialogunuDoldur(*listed, liste, 1, StokKaynagi::StokListesi, true);
    int sends = 0;
    listed->setOnay([&] {
        ++sends;
        return true;
    });
    listed->show();
    // Return tries to confirm. The 120 % rate from the list stops that before setOnay's callback
    // is ever called.
    QTest::keyClick(listed->adet(), Qt::Key_Return);
    QVERIFY(listed->isVisible());
    QCOMPARE(sends, 0);
    QCOMPARE(answers.texts(), QStringList { u"İskonto oranları 0 ile 100 arasında olmalıdır !"_s });
}

void TestOrder::refusalKeepsTheDialogOpen_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("add") << false;
    QTest::newRow("change") << true;
}

// A server that does not take the line says so, and the dialog stays for another try.
void TestOrder::refusalKeepsTheDialogOpen()
{
    QFETCH(bool, change);
    TestServer server(40, false);
    QVERIFY(server.isListening());
    MessageBoxAnswers answers;
    // The first send is answered 0, which is refused; the second is answered 1, which is accepted.
    // takeFirst works through them in order.
    QList<int> cevaplar { 0, 1 };
    int sends = 0;
    bool openAfterRefusal = false;
    // Return is pressed twice: the first press meets the refusal and must leave the dialog open,
    // and the second is accepted and closes it.
    whenModal<Tstokayarinti>([&](Tstokayarinti *dialog) {
        QTest::keyClick(dialog->adet(), Qt::Key_Return);
        openAfterRefusal = dialog->isVisible();
        QTest::keyClick(dialog->adet(), Qt::Key_Return);
    });
    const auto session = sessionOver(server, userOfType(3));
    if (change) {
        // A basket of one line whose SIRANO is 41. For a change, the callback receives the line's
        // number, quantity and price instead of a full selection.
        DataSet sepet = table({ u"SIRANO"_s, u"STOKNO"_s, u"BARKOD"_s, u"STOKADI"_s }, {});
        sepet.appendRow({ 41, u"7"_s, u"B7"_s, u"YAĞ FİLTRESİ"_s });
        SepetSatirDegistir(nullptr, *session, sepet, 0, [&](int, int, double) {
            ++sends;
            return SepetCevabi(cevaplar.takeFirst());
        });
    } else {
        listedenSepeteEkle(nullptr, *session, StockRows().add(7, u"B7"_s, 10).rows, 0,
            StokKaynagi::StokListesi, [&](const StokSecimi &) {
                ++sends;
                return SepetCevabi(cevaplar.takeFirst());
            });
    }
    QVERIFY(openAfterRefusal);
    QCOMPARE(sends, 2);
    // The message adds the server's raw answer, here 0, after the text for an add or for a change.
    QCOMPARE(answers.texts(),
        QStringList { (change ? u"Sepet satırı değiştirilemedi !"_s : u"Ürün sepete eklenemedi !"_s)
            + u" (sunucunun cevabı: 0)"_s });
}

// Customer types 1 and 2 give a writable price, and 3 and 4 a read-only one. The total edit is
// read-only for every type.
void TestOrder::f4TakesVatOutOnlyOfAWritablePrice_data()
{
    QTest::addColumn<int>("musteriTipi");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<double>("fiyat");
    QTest::newRow("staff, in the price") << 1 << u"birimfiyat"_s << 100.0;
    QTest::newRow("staff, in the total") << 2 << u"geneltutar"_s << 100.0;
    QTest::newRow("customer, in the read-only total") << 3 << u"geneltutar"_s << 120.0;
    QTest::newRow("customer, in the read-only price") << 4 << u"birimfiyat"_s << 120.0;
}

void TestOrder::f4TakesVatOutOnlyOfAWritablePrice()
{
    QFETCH(int, musteriTipi);
    QFETCH(QString, edit);
    QFETCH(double, fiyat);
    const auto form = Tstokayarinti::Ac(nullptr, 1);
    // The price 120 comes from the list row; the rows use the default VAT of 20.
    stokDialogunuDoldur(*form, StockRows().add(1, u"B1"_s, 120).rows, 0, StokKaynagi::StokListesi,
        CustomerLayout::forCustomerType(musteriTipi).staff);
    form->show();
    auto *target = form->findChild<CurrencyEdit *>(edit);
    QVERIFY(target);
    // F4 divides by 1 + VAT only when the price is writable: 120 / 1.2 = 100. The total is always
    // recomputed from the price, so it shows 100 × 1.2 = 120 again.
    QTest::keyClick(target, Qt::Key_F4);
    QCOMPARE(form->birimfiyat()->value(), fiyat);
    QCOMPARE(form->geneltutar()->value(), Round2(fiyat * 1.2));
    // The price keeps every digit of the division; only the edit shows it rounded.
    QTest::keyClick(target, Qt::Key_F4);
    // The staff rows are types 1 and 2. A second F4 gives 100 / 1.2 = 83.33…, with the full double
    // kept, while customers stay at 120.
    const double again = musteriTipi <= 2 ? fiyat / 1.2 : fiyat;
    QCOMPARE(form->birimfiyat()->value(), again);
    QCOMPARE(form->birimfiyat()->text(), formatAmount(again));
}

// The discount row appears only when the combined discount is strictly above 1 %. Exactly one
// stays hidden, while 0.5 and 0.6 together pass the mark.
void TestOrder::discountRowShowsAboveOnePercent_data()
{
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << QList<double> { 0, 0, 0, 0 } << false;
    QTest::newRow("exactly one") << QList<double> { 1, 0, 0, 0 } << false;
    QTest::newRow("split over two, above one") << QList<double> { 0.5, 0, 0.6, 0 } << true;
    QTest::newRow("ten") << QList<double> { 10, 0, 0, 0 } << true;
}

void TestOrder::discountRowShowsAboveOnePercent()
{
    QFETCH(QList<double>, rates);
    QFETCH(bool, shown);
    const auto form = Tstokayarinti::Ac(nullptr, 1);
    stokDialogunuDoldur(*form,
        StockRows().add(1, u"B1"_s, 100, 0, { rates[0], rates[1], rates[2], rates[3] }).rows, 0,
        StokKaynagi::StokListesi, CustomerLayout::forCustomerType(3).staff);
    form->show();
    QCOMPARE(form->indirimoran()->isVisible(), shown);
    QCOMPARE(form->indtutar()->isVisible(), shown);
}

void TestOrder::filledFromAListRow_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("musteriTipi");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("indirimoran");
    QTest::addColumn<double>("fiyat");
    QTest::addColumn<bool>("priceWritable");
    QTest::addColumn<bool>("discountPanel");

    // The source is carried as an int in the data table and cast back to StokKaynagi when the
    // dialog is filled.
    const int stock = int(StokKaynagi::StokListesi);
    const int yeni = int(StokKaynagi::Yeniler);
    const int kamp = int(StokKaynagi::Kampanya);
    // The expected values are, in order: caption, discount caption, price, whether the price is
    // writable and whether the discount panel shows.
    QTest::newRow("stock, customer")
        << stock << 0 << 3 << u"Fiyat:"_s << u"İndirim: %10+5"_s << 80.0 << false << false;
    QTest::newRow("stock, staff") << stock << 0 << 1 << u"Fiyat:"_s << u"İndirim: %10+5"_s << 80.0
                                  << true << true;
    QTest::newRow("stock, campaign row") << stock << 1 << 4 << u"Kampanyalı Fiyat:"_s
                                         << u"Kampanyalı 10+5"_s << 80.0 << false << false;
    // A campaign flag of −1 counts neither as a campaign nor as a normal row: the captions stay as
    // designed and the price stays 0.
    QTest::newRow("stock, campaign flag below 0 keeps the design")
        << stock << -1 << 1 << u"Fiyat:"_s << u"İndirim:"_s << 0.0 << true << true;
    // New items word their discount text with its own spacing, which differs from the stock
    // list's.
    QTest::newRow("new items") << yeni << 0 << 2 << u"Fiyat:"_s << u"İndirim:  % 10+5"_s << 80.0
                               << true << true;
    QTest::newRow("new items, campaign row") << yeni << 2 << 3 << u"Kampanyalı Fiyat:"_s
                                             << u"Kampanyalı 10+5"_s << 80.0 << false << false;
    // Staff on the campaign page may change the price but get no discount panel.
    QTest::newRow("campaign items, staff: price only")
        << kamp << 1 << 1 << u"Kampanyalı Fiyat:"_s << u"Kampanyalı 10+5"_s << 80.0 << true
        << false;
}

void TestOrder::filledFromAListRow()
{
    QFETCH(int, source);
    QFETCH(int, k);
    QFETCH(int, musteriTipi);
    QFETCH(double, fiyat);
    QFETCH(bool, priceWritable);
    QFETCH(bool, discountPanel);
    const auto form = Tstokayarinti::Ac(nullptr, 7);
    stokDialogunuDoldur(*form, StockRows().add(7, u"8690001"_s, 80, k, { 10, 5, 0, 0 }).rows, 0,
        StokKaynagi(source), CustomerLayout::forCustomerType(musteriTipi).staff);
    form->show();
    QCOMPARE(form->barkod()->text(), u"8690001"_s);
    QCOMPARE(form->adi()->text(), u"FREN BALATASI"_s);
    QCOMPARE(form->marka()->text(), u"BOSCH"_s);
    QTEST(form->Label2()->text(), "label2");
    QTEST(form->indirimoran()->text(), "indirimoran");
    QCOMPARE(form->birimfiyat()->value(), fiyat);
    QCOMPARE(!form->birimfiyat()->isReadOnly(), priceWritable);
    QCOMPARE(form->GridPanel2()->isVisible(), discountPanel);
    // The four rate edits are writable exactly when the discount panel shows.
    for (CurrencyEdit *edit : form->edindirimler())
        QCOMPARE(!edit->isReadOnly(), discountPanel);
    QVERIFY(form->indtutar()->isReadOnly());
    QVERIFY(form->geneltutar()->isReadOnly());
    // The picture address is the portal address with stock number 7 as its id.
    QCOMPARE(form->AsyncResim1()->Url(), portalAdresi() + u"resimgoster.ashx?id=7"_s);
}

void TestOrder::basketLineKeepsItsRates()
{
    DataSet sepet({ { u"SIRANO"_s, FieldType::Integer }, { u"STOKNO"_s, FieldType::Integer },
        { u"BARKOD"_s, FieldType::Text }, { u"STOKADI"_s, FieldType::Text },
        { u"MIKTAR"_s, FieldType::Float }, { u"BIRIMFIYAT"_s, FieldType::Float },
        { u"INDIRIMORANI1"_s, FieldType::Float }, { u"INDIRIMORANI2"_s, FieldType::Float },
        { u"INDIRIMORANI3"_s, FieldType::Float }, { u"INDIRIMORANI4"_s, FieldType::Float },
        { u"KDV"_s, FieldType::Float } });
    // 4 units at 50 with a first rate of 10 % and 20 % VAT: 50 less 10 % is 45, and 45 × 1.2 = 54
    // per unit.
    sepet.appendRow({ 41, 5, u"B5"_s, u"YAĞ FİLTRESİ"_s, 4.0, 50.0, 10.0, 0.0, 0.0, 0.0, 20.0 });
    const auto form = Tstokayarinti::Ac(nullptr, 5);
    // Filled from a basket line for staff (type 1): the captions stay plain even though the line
    // carries a rate.
    sepetDialogunuDoldur(*form, sepet, 0, CustomerLayout::forCustomerType(1).staff);
    form->show();
    QCOMPARE(form->adi()->text(), u"YAĞ FİLTRESİ"_s);
    QCOMPARE(form->adet()->value(), 4);
    QCOMPARE(form->Label2()->text(), u"Fiyat:"_s);
    QCOMPARE(form->indirimoran()->text(), u"İndirim:"_s);
    QCOMPARE(form->geneltutar()->value(), 216.0); // 4 x 45 x 1.2
    // The line's rates show, read-only: they are the ones the change keeps.
    QVERIFY(form->GridPanel2()->isVisible());
    for (CurrencyEdit *edit : form->edindirimler())
        QVERIFY(edit->isReadOnly());
    QVERIFY(!form->birimfiyat()->isReadOnly());
    form->hide();

    // Staff type over a rate and change the price: the rate stays, the amounts shown are the
    // ones the stored rates give, and the change sends the price and the quantity only.
    TestServer server(50, false);
    QVERIFY(server.isListening());
    const auto bagc = server.connection();
    MessageBoxAnswers answers;
    whenModal<Tstokayarinti>([](Tstokayarinti *dialog) {
        // The rate edits are read-only for a basket line, so typing "50" leaves the second rate at
        // 0.
        typeInto(dialog->edindirimler()[1], u"50"_s);
        QCOMPARE(dialog->edindirimler()[1]->value(), 0.0);
        typeInto(dialog->birimfiyat(), u"40,00"_s);
        typeInto(dialog->adet(), u"6"_s);
        // 40 less the stored 10 % is 36, then 36 × 1.2 = 43.2, and 43.2 × 6 = 259.2.
        QCOMPARE(dialog->geneltutar()->value(), 259.2); // 6 x 36 x 1.2
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"ParcaliTus1"_s), Qt::LeftButton);
    });
    int sirano = 0, miktar = 0;
    double fiyat = 0;
    // The change callback receives only the line number, the quantity and the price; the rates are
    // not sent.
    SepetSatirDegistir(
        nullptr, *sessionOver(server, userOfType(1)), sepet, 0, [&](int s, int m, double f) {
            sirano = s;
            miktar = m;
            fiyat = f;
            return SepetCevabi(1);
        });
    QCOMPARE(sirano, 41);
    QCOMPARE(miktar, 6);
    QCOMPARE(fiyat, 40.0);
}

void TestOrder::clickedRowIsTheOneAdded()
{
    TestServer server(50, false);
    QVERIFY(server.isListening());
    const auto bagc = server.connection();
    MessageBoxAnswers answers;
    // One item listed twice (two barcodes of it): the second row is the one clicked.
    const DataSet liste = StockRows().add(9, u"FIRST"_s, 10).add(9, u"SECOND"_s, 20).rows;
    QString shownBarcode;
    whenModal<Tstokayarinti>([&](Tstokayarinti *dialog) {
        shownBarcode = dialog->barkod()->text();
        QTest::keyClick(dialog->adet(), Qt::Key_Enter);
    });
    std::optional<StokSecimi> secim;
    listedenSepeteEkle(nullptr, *sessionOver(server, userOfType(3)), liste, 1,
        StokKaynagi::StokListesi, [&](const StokSecimi &s) {
            secim = s;
            return SepetCevabi(1);
        });
    QCOMPARE(shownBarcode, u"SECOND"_s);
    QVERIFY(secim);
    QCOMPARE(secim->birimfiyat, 20.0);
    QCOMPARE(secim->miktar, 1);

    // Cancelling sends nothing; a row outside the list opens nothing.
    secim.reset();
    whenModal<Tstokayarinti>([](Tstokayarinti *dialog) {
        // ParcaliTus2 closes the dialog without confirming, so the callback never runs.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"ParcaliTus2"_s), Qt::LeftButton);
    });
    listedenSepeteEkle(nullptr, *sessionOver(server, userOfType(3)), liste, 0,
        StokKaynagi::StokListesi, [&](const StokSecimi &s) {
            secim = s;
            return SepetCevabi(1);
        });
    QVERIFY(!secim);
    // Row 2 is past the list's two rows: nothing opens and nothing is sent. The test checks both
    // by the selection staying empty and by no message appearing.
    listedenSepeteEkle(nullptr, *sessionOver(server, userOfType(3)), liste, 2,
        StokKaynagi::StokListesi, [&](const StokSecimi &s) {
            secim = s;
            return SepetCevabi(1);
        });
    QVERIFY(!secim);
    QCOMPARE(answers.count(), 0);
}

void TestOrder::serverPicture()
{
    TestServer server(40, false);
    QVERIFY(server.isListening());
    int withPicture = 0;
    // Takes the first stock number from 1 to 40 that has a picture; the condition on withPicture
    // ends the loop once one is found.
    for (int stokno = 1; stokno <= 40 && !withPicture; ++stokno) {
        if (!server.service().stockPicture(stokno).isEmpty())
            withPicture = stokno;
    }
    QVERIFY(withPicture);
    const auto bagc = server.connection();
    MessageBoxAnswers answers;

    QVERIFY(!ResimGetir(*bagc, withPicture).isNull());
    // ResimGetir closes the connection after each fetch, whether the fetch succeeded or not.
    QVERIFY(!bagc->isOpen());

    InjectedFault shortStream;
    shortStream.kind = InjectedFault::Kind::WrongStreamSize;
    // The stream is announced as 1 MiB but arrives shorter. The result is a null image with no
    // message.
    shortStream.announcedSize = 1 << 20;
    server.dispatcher().setFault(u"ResimVer5"_s, shortStream);
    QVERIFY(ResimGetir(*bagc, withPicture).isNull());
    QCOMPARE(answers.count(), 0);

    // A default InjectedFault is a server error. This failure is reported, with the exception's
    // class and text in the message.
    server.dispatcher().setFault(u"ResimVer5"_s, InjectedFault {});
    QVERIFY(ResimGetir(*bagc, withPicture).isNull());
    QCOMPARE(answers.texts(),
        QStringList { u"Ürün resmi alınamadı:\nServerError: injected server error"_s });
    QVERIFY(!bagc->isOpen());
}

void TestOrder::confirmationLoadsTypesAndSummary()
{
    TestServer server(20, false);
    QVERIFY(server.isListening());
    const auto bagc = server.connection();
    MessageBoxAnswers answers;
    TSonucBilgisi bilgi;
    bilgi.setADI(u"ALI"_s);
    bilgi.setCariAdi(u"X LTD"_s);
    // The user's name, the account name and the amount are laid out over three lines joined with
    // CR LF. The warning text goes into its own label.
    const auto form = TONAYSIP::Ac(nullptr, *bagc, u"Vadesi geçmiş bakiye"_s, bilgi, u"1.234,50"_s);
    QCOMPARE(
        form->Label2()->text(), u"Kullanıcı: ALI\r\nCari     : X LTD\r\nTutar    : 1.234,50"_s);
    QCOMPARE(form->Label3()->text(), u"Vadesi geçmiş bakiye"_s);
    QCOMPARE(form->teslimbox()->findChildren<QRadioButton *>().size(), 3);
    // The sample server gives three delivery types. The second button starts checked, and its id
    // is 2.
    QVERIFY(radio(form->teslimbox(), 1)->isChecked());
    QCOMPARE(radio(form->teslimbox(), 1)->text(), u"Depodan Teslim Alınacak"_s);
    QCOMPARE(form->secilenTeslim(), 2);
    QCOMPARE(form->boxkargo()->findChildren<QRadioButton *>().size(), 3);
    // No cargo type is chosen at the start, so no carriers are loaded yet.
    QVERIFY(!form->secilenKargoTuru());
    QVERIFY(!bagc->isOpen()); // the types come over a clone

    form->show();
    choose(form->boxkargo(), 0);
    // Cargo type 0 lists a blank entry followed by three carriers. The blank comes first, so
    // nothing is chosen until the user picks.
    QCOMPARE(form->kargocombo()->count(), 4); // a blank, then three carriers
    QCOMPARE(form->kargocombo()->currentIndex(), 0);
    form->kargocombo()->setCurrentIndex(2);
    QCOMPARE(form->uyarikargo()->text(), u"Cumartesi günleri teslimat yapılmamaktadır."_s);
    // Another cargo type reloads the carriers and empties the warning.
    choose(form->boxkargo(), 1);
    QCOMPARE(form->kargocombo()->count(), 3);
    QCOMPARE(form->kargocombo()->itemText(2), u"SÜRAT KARGO"_s);
    QCOMPARE(form->uyarikargo()->text(), QString());
    QVERIFY(!bagc->isOpen());
    QCOMPARE(answers.count(), 0);
}

void TestOrder::carriersByPosition()
{
    ScriptedServer server;
    // Delivery types and cargo types come from their own methods. Any other call is taken as the
    // carrier load for the cargo type ID in its first parameter.
    server.dispatcher.script = [](const RpcCall &call) {
        if (call.method == u"TeslimVer"_s)
            return answerWith(RpcValue::table(table({ u"ID"_s, u"ADI"_s }, { { 5, u"Kargo"_s } })));
        if (call.method == u"KargoVer"_s)
            return answerWith(RpcValue::table(table(
                { u"ID"_s, u"ADI"_s }, { { 1, u"Tek"_s }, { 2, u"Aynı ad"_s }, { 3, u"Boş"_s } })));
        const int gn = call.params.value(0).toInteger();
        const QStringList columns { u"SIRANO"_s, u"ADI"_s, u"UYARI"_s };
        // Type ID 1 has one carrier, type 2 has two carriers of the same name, and any other type
        // has none.
        if (gn == 1)
            return answerWith(RpcValue::table(table(columns, { { 11, u"MNG"_s, u"Uyarı 11"_s } })));
        if (gn == 2)
            return answerWith(RpcValue::table(table(columns,
                { { 21, u"YURTİÇİ"_s, u"Uyarı 21"_s }, { 22, u"YURTİÇİ"_s, u"Uyarı 22"_s } })));
        return answerWith(RpcValue::table(table(columns, {})));
    };
    const auto bagc = server.connection();
    MessageBoxAnswers answers;
    const auto form = TONAYSIP::Ac(nullptr, *bagc, {}, TSonucBilgisi(), {});
    // When the server offers exactly one delivery type, its ID is chosen with no click.
    QCOMPARE(form->secilenTeslim(), 5); // a single delivery type is chosen

    form->show();
    choose(form->boxkargo(), 0);
    // A single carrier is selected at once, at index 1 after the blank, and its warning shows.
    QCOMPARE(form->kargocombo()->currentIndex(), 1); // the only carrier, at once
    QCOMPARE(form->uyarikargo()->text(), u"Uyarı 11"_s);

    choose(form->boxkargo(), 2);
    // Type ID 3 has no carriers, so only the blank entry is left.
    QCOMPARE(form->kargocombo()->count(), 1);

    choose(form->boxkargo(), 1);
    // The two carriers share a name, so the choice rests on position: index 2 is the second row,
    // whose SIRANO is 22, not the 21 of the row before it.
    form->kargocombo()->setCurrentIndex(2);
    QCOMPARE(form->uyarikargo()->text(), u"Uyarı 22"_s);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    QCOMPARE(form->result(), int(TONAYSIP::Confirmed));
    // After confirmation, KN holds the carrier's SIRANO, kt the cargo type's ID and td the
    // delivery ID.
    QCOMPARE(form->KN, 22);
    QCOMPARE(form->kt, 2);
    QCOMPARE(form->td, 5);
    QCOMPARE(answers.count(), 0);
}

void TestOrder::carrierLoadFailureEmptiesTheList_data()
{
    QTest::addColumn<InjectedFault::Kind>("fault");
    QTest::newRow("server error") << InjectedFault::Kind::ServerError;
    QTest::newRow("connection dropped") << InjectedFault::Kind::DropBeforeReply;
}

void TestOrder::carrierLoadFailureEmptiesTheList()
{
    QFETCH(InjectedFault::Kind, fault);
    TestServer server(20, false);
    QVERIFY(server.isListening());
    const auto bagc = server.connection();
    MessageBoxAnswers answers;
    const auto form = TONAYSIP::Ac(nullptr, *bagc, {}, TSonucBilgisi(), {});
    form->show();
    choose(form->boxkargo(), 0);
    // A carrier with a warning is chosen first, so the test can show that a failed reload leaves
    // none of it behind.
    form->kargocombo()->setCurrentIndex(2);
    QVERIFY(!form->uyarikargo()->text().isEmpty());

    // The carriers of the next cargo type do not come: none of the first type's stays.
    InjectedFault injected;
    injected.kind = fault;
    server.dispatcher().setFault(u"KargolarVer"_s, injected);
    choose(form->boxkargo(), 1);
    // The cargo type stays chosen even though its carriers failed to load.
    QCOMPARE(form->secilenKargoTuru(), 2);
    QVERIFY(answers.count() > 0); // the failure was reported
    QCOMPARE(form->kargocombo()->count(), 0);
    QCOMPARE(form->kargo().rowCount(), 0);
    QCOMPARE(form->uyarikargo()->text(), QString());

    // "Evet" asks for a carrier and sends nothing.
    answers.clear();
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    // With no carriers listed, "Evet" stops at the carrier check, keeps the dialog open and leaves
    // KN at 0.
    QCOMPARE(answers.texts(), QStringList { u"Lütfen Kargo  Seçiniz !"_s });
    QVERIFY(form->isVisible());
    QCOMPARE(form->KN, 0);

    // The type chosen again once the server answers lists its own carriers.
    server.dispatcher().clearFaults();
    // Type 0 is chosen first, so that choosing type 1 again is a change and its carriers are
    // reloaded.
    choose(form->boxkargo(), 0);
    choose(form->boxkargo(), 1);
    QCOMPARE(form->kargocombo()->count(), 3);
    QCOMPARE(form->kargocombo()->itemText(2), u"SÜRAT KARGO"_s);
}

void TestOrder::confirmationRequiresEachChoice()
{
    ScriptedServer server;
    bool withDeliveryTypes = false;
    // withDeliveryTypes decides whether the delivery list is empty or holds one type. Every
    // carrier load returns two carriers that carry no warning.
    server.dispatcher.script = [&](const RpcCall &call) {
        const QStringList columns { u"SIRANO"_s, u"ADI"_s, u"UYARI"_s };
        if (call.method == u"TeslimVer"_s)
            return answerWith(RpcValue::table(table({ u"ID"_s, u"ADI"_s },
                withDeliveryTypes ? QList<QVariantList> { { 1, u"A"_s } }
                                  : QList<QVariantList> {})));
        if (call.method == u"KargoVer"_s)
            return answerWith(RpcValue::table(table({ u"ID"_s, u"ADI"_s }, { { 1, u"K"_s } })));
        return answerWith(RpcValue::table(
            table(columns, { { 1, u"A"_s, QString() }, { 2, u"B"_s, QString() } })));
    };
    const auto bagc = server.connection();
    MessageBoxAnswers answers;
    {
        const auto form = TONAYSIP::Ac(nullptr, *bagc, {}, TSonucBilgisi(), {});
        form->show();
        QTest::mouseClick(form->Button1(), Qt::LeftButton);
        // With no delivery type on offer, the delivery check is the first to refuse.
        QCOMPARE(answers.texts().value(0), u"Lütfen Teslim Durumu Seçiniz !"_s);
        QVERIFY(form->isVisible());
    }
    withDeliveryTypes = true;
    answers.clear();
    const auto form = TONAYSIP::Ac(nullptr, *bagc, {}, TSonucBilgisi(), {});
    form->show();
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    QCOMPARE(answers.texts().value(0), u"Lütfen Kargo Türünü Seçiniz !"_s);
    choose(form->boxkargo(), 0);
    QTest::mouseClick(form->Button1(), Qt::LeftButton);
    // The checks run in order: delivery, then cargo type, then carrier. This second refusal is a
    // warning, and the button stays enabled for another try.
    QCOMPARE(answers.texts().value(1), u"Lütfen Kargo  Seçiniz !"_s);
    QCOMPARE(answers.requests().value(1).icon, seams::MessageIcon::Warning);
    QVERIFY(form->isVisible());
    QVERIFY(form->Button1()->isEnabled());
}

void TestOrder::orderRoad_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("price"); // typed by staff; empty: the list's price
    QTest::newRow("customer") << u"MUSTERI"_s << QString();
    QTest::newRow("staff") << u"YONETICI"_s << u"150,00"_s;
}

void TestOrder::orderRoad()
{
    QFETCH(QString, user);
    QFETCH(QString, price);
    Road road(user);
    MessageBoxAnswers answers;
    const int carino = road.login.CARINO();
    const int ordersBefore = road.orders().rowCount();

    // Search, then add two items that are not on campaign.
    DataSet found;
    {
        // BaglantiAc opens the road's connection. The search with empty text lists every item, and
        // the connection is closed after the call.
        QVERIFY(BaglantiAc(*road.bagc, 1));
        TServerMethods1Client proxy(*road.bagc);
        found = proxy.StokAraGetir(QString(), road.login);
        road.bagc->close();
    }
    QList<int> rows;
    for (int row = 0; row < found.rowCount() && rows.size() < 2; ++row) {
        // Only rows whose campaign flag is 0 are taken, so the price that reaches the basket is
        // the list price or the one staff typed.
        if (found.value(row, u"K").toInt() == 0)
            rows.append(row);
    }
    QCOMPARE(rows.size(), 2);
    const auto sepeteEkle = [&](const DataSet &liste, int row) {
        // Builds one add callback per list row, with row captured by value. When the connection
        // cannot be opened it returns nullopt, which counts as no answer.
        return [&, row](const StokSecimi &s) -> SepetCevabi {
            if (!BaglantiAc(*road.bagc, 1))
                return std::nullopt;
            TServerMethods1Client proxy(*road.bagc);
            const int cevap = proxy.SepetEkle2(road.login, carino,
                liste.value(row, u"STOK_STOKNO").toInt(), liste.value(row, u"BARKOD").toString(),
                liste.value(row, u"ADI").toString(), s.miktar, liste.value(row, u"KDV").toInt(),
                s.birimfiyat, s.indirimler[0], road.login.Sirano(), liste.value(row, u"K").toInt(),
                s.indirimler[1], s.indirimler[2], s.indirimler[3]);
            road.bagc->close();
            return cevap;
        };
    };
    // The first item is added with 3 units and the second with 2. Staff type a price only for the
    // first.
    const QList<int> quantities { 3, 2 };
    for (int i = 0; i < 2; ++i) {
        whenModal<Tstokayarinti>([&, i](Tstokayarinti *dialog) {
            if (!price.isEmpty() && i == 0)
                typeInto(dialog->birimfiyat(), price);
            typeInto(dialog->adet(), QString::number(quantities[i]));
            QTest::keyClick(dialog->adet(), Qt::Key_Return);
        });
        listedenSepeteEkle(nullptr, *road.session(), found, rows[i], StokKaynagi::StokListesi,
            sepeteEkle(found, rows[i]));
    }
    DataSet sepet = road.sepet();
    QCOMPARE(sepet.rowCount(), 2);
    const double expectedPrice
        = price.isEmpty() ? found.value(rows[0], u"FIYAT").toDouble() : 150.0;
    QCOMPARE(sepet.value(0, u"BIRIMFIYAT").toDouble(), expectedPrice);

    // Tick the first line only.
    {
        QVERIFY(BaglantiAc(*road.bagc, 1));
        TServerMethods1Client proxy(*road.bagc);
        // Ticks the first line (1) and unticks the second (0) on the server, then reads the basket
        // again so the local copy agrees.
        proxy.SepetSecimGuncelle(sepet.value(0, u"SIRANO").toInt(), 1);
        proxy.SepetSecimGuncelle(sepet.value(1, u"SIRANO").toInt(), 0);
        road.bagc->close();
    }
    sepet = road.sepet();

    QPushButton gonder(u"Gönder"_s);
    bool reloaded = false;
    whenModal<TONAYSIP>([&](TONAYSIP *dialog) {
        // The send button is disabled while the confirmation dialog is open.
        QVERIFY(!gonder.isEnabled());
        // Cargo type 0 and carrier index 2.
        confirmOrder(dialog, 0, 2, u"Satır 1\nSatır 2"_s); // ARAS KARGO
    });
    // The order goes out with the ticked line only. On success the reload callback runs, the
    // button is enabled again and one information message appears.
    QVERIFY(siparisGonderTusu(
        nullptr, *road.session(), sepet, [] { return u"uyarı"_s; }, u"100,00"_s,
        [&] { reloaded = true; }, &gonder));
    QVERIFY(reloaded);
    QVERIFY(gonder.isEnabled());
    QCOMPARE(answers.texts(), QStringList { u"Siparişiniz Gönderildi !"_s });
    QCOMPARE(answers.requests().value(0).icon, seams::MessageIcon::Information);

    const DataSet orders = road.orders();
    QCOMPARE(orders.rowCount(), ordersBefore + 1);
    // Row 0 is the newest order; its IDNO is the key for the line and footer queries.
    const int idno = orders.value(0, u"IDNO").toInt();
    const DataSet lines = road.server.service().SiparisAyrintisi2(carino, idno);
    QCOMPARE(lines.rowCount(), 1);
    QCOMPARE(lines.value(0, u"STOKNO").toInt(), found.value(rows[0], u"STOK_STOKNO").toInt());
    QCOMPARE(lines.value(0, u"MIKTAR").toDouble(), 3.0);
    QCOMPARE(lines.value(0, u"BIRIMFIYAT").toDouble(), expectedPrice);
    const TSiparisDipAyrinti dip = road.server.service().SiparisAytintisiDip(carino, idno);
    QCOMPARE(dip.Kargo(), u"ARAS KARGO"_s);
    QCOMPARE(dip.KargoCinsi(), u"Alıcı Ödemeli"_s);
    QCOMPARE(dip.TeslimCinsi(), u"Depodan Teslim Alınacak"_s);
    // The note's LF line break is stored as CR LF.
    QCOMPARE(dip.SizinMesaj(), u"Satır 1\r\nSatır 2"_s);
    const QList<RpcValue> sent = road.server.dispatcher().lastArguments(u"SiparisKaydet"_s);
    // Argument 5 of the order call carries the login's Sirano.
    QCOMPARE(sent.value(5).toInteger(), road.login.Sirano());

    const DataSet rest = road.sepet();
    QCOMPARE(rest.rowCount(), 1);
    // The unticked second line stays in the basket with its 2 units.
    QCOMPARE(rest.value(0, u"STOKNO").toInt(), found.value(rows[1], u"STOK_STOKNO").toInt());
    QCOMPARE(rest.value(0, u"MIKTAR").toDouble(), 2.0);
}

void TestOrder::sendFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("nothing ticked") << u"nothing ticked"_s;
    QTest::newRow("server error") << u"server error"_s;
    QTest::newRow("reply lost") << u"reply lost"_s;
    QTest::newRow("server refuses") << u"server refuses"_s;
    QTest::newRow("Hayır") << u"cancelled"_s;
}

void TestOrder::sendFailures()
{
    QFETCH(QString, failure);
    Road road;
    MessageBoxAnswers answers;
    road.addLine(3);
    DataSet sepet = road.sepet();
    auto &dispatcher = road.server.dispatcher();
    // Each failure is set up before the send: unticking only the local copy, a server error, a
    // lost reply, unticking on the server only, or the "Hayır" button.
    if (failure == u"nothing ticked"_s) {
        // Only the local copy is unticked, so the client finds nothing to send and never opens the
        // confirmation dialog.
        sepet.setValue(0, sepet.columnIndex(u"SEC"), 0);
    } else if (failure == u"server error"_s) {
        dispatcher.setFault(u"SiparisKaydet"_s, InjectedFault {});
    } else if (failure == u"reply lost"_s) {
        InjectedFault drop;
        drop.kind = InjectedFault::Kind::DropBeforeReply;
        dispatcher.setFault(u"SiparisKaydet"_s, drop);
    } else {
        // Ticked here, but not on the server: it has nothing to order.
        road.server.service().SepetSecimGuncelle(sepet.value(0, u"SIRANO").toInt(), 0);
    }
    const int ordersBefore = road.orders().rowCount();
    bool reloaded = false;
    bool confirmed = false;
    if (failure != u"nothing ticked"_s) {
        whenModal<TONAYSIP>([&](TONAYSIP *dialog) {
            if (failure == u"cancelled"_s)
                QTest::mouseClick(dialog->Button2(), Qt::LeftButton);
            else
                confirmOrder(dialog, 1, 1);
            confirmed = true;
        });
    }
    QPushButton gonder;
    const auto send = [&] {
        return siparisGonderTusu(
            nullptr, *road.session(), sepet, [] { return QString(); }, u"0,00"_s,
            [&] { reloaded = true; }, &gonder);
    };

    // A server error is not caught inside siparisGonderTusu; it reaches the caller as a
    // ServerError exception.
    if (failure == u"server error"_s)
        QVERIFY_THROWS_EXCEPTION(ServerError, send());
    else
        QVERIFY(!send());
    // A lost answer may hide a stored order: the basket is shown as the server holds it.
    QCOMPARE(reloaded, failure == u"reply lost"_s);
    // Whatever the outcome, the send button is enabled again afterwards.
    QVERIFY(gonder.isEnabled());
    if (failure == u"nothing ticked"_s) {
        QCOMPARE(answers.texts(), QStringList { u"Gönderilecek Parça Yok "_s });
        // With nothing ticked, not even the delivery types are loaded: the check comes before any
        // server call.
        QCOMPARE(dispatcher.callCount(u"TeslimVer"_s), 0);
        QCOMPARE(dispatcher.callCount(u"SiparisKaydet"_s), 0);
        return;
    }
    QVERIFY(confirmed);
    if (failure == u"cancelled"_s) {
        QCOMPARE(dispatcher.callCount(u"SiparisKaydet"_s), 0);
        QCOMPARE(answers.count(), 0);
        return;
    }
    // The order call is made once, whatever became of it.
    QCOMPARE(dispatcher.callCount(u"SiparisKaydet"_s), 1);
    if (failure == u"server refuses"_s) {
        QCOMPARE(answers.texts(), QStringList { u"Sipariş Göndermede Hata"_s });
        QCOMPARE(answers.requests().value(0).icon, seams::MessageIcon::Error);
    } else if (failure == u"reply lost"_s) {
        QCOMPARE(answers.texts(),
            QStringList {
                u"Siparişin cevabı alınamadı, sipariş kaydedilmiş olabilir. Tekrar "
                u"göndermeden önce \"Önceki Siparişler\" sayfasından kontrol ediniz !"_s });
    } else {
        QCOMPARE(answers.count(), 0);
    }
    // After a lost reply the server may have stored the order, so the counts are left unchecked.
    // Every other failure leaves both orders and basket as they were.
    if (failure != u"reply lost"_s) {
        QCOMPARE(road.orders().rowCount(), ordersBefore);
        QCOMPARE(road.sepet().rowCount(), 1);
    }
}

void TestOrder::secondClickSendsNothingMore()
{
    Road road;
    MessageBoxAnswers answers;
    road.addLine(4);
    road.addLine(5);
    QPushButton gonder;
    whenModal<TONAYSIP>([&](TONAYSIP *dialog) {
        // Cargo type 2 and carrier index 1 are chosen, then the dialog is confirmed twice in a
        // row.
        choose(dialog->boxkargo(), 2);
        dialog->kargocombo()->setCurrentIndex(1);
        dialog->Button1Click();
        dialog->Button1Click(); // a second press before the window has gone
        // The first confirmation disables "Evet", so the second call leads to no second order.
        QVERIFY(!dialog->Button1()->isEnabled());
        // A press of "Gönder" behind the dialog reaches a disabled button.
        QVERIFY(!gonder.isEnabled());
    });
    const DataSet sepet = road.sepet();
    // Both lines were added by addLine and the basket ends empty, so both went into the single
    // order.
    QVERIFY(siparisGonderTusu(
        nullptr, *road.session(), sepet, [] { return QString(); }, u"0,00"_s, [] {}, &gonder));
    QCOMPARE(road.server.dispatcher().callCount(u"SiparisKaydet"_s), 1);
    QCOMPARE(road.sepet().rowCount(), 0);
}

void TestOrder::mainWindowRoad_data()
{
    // Runs the same customer and staff rows as orderRoad.
    orderRoad_data();
}

void TestOrder::mainWindowRoad()
{
    QFETCH(QString, user);
    QFETCH(QString, price);
    Road road(user);
    MessageBoxAnswers answers;
    const auto window = road.mainWindow();
    TForm1 &form = *window;
    auto &dispatcher = road.server.dispatcher();
    const int ordersBefore = road.orders().rowCount();

    // Search everything; add the first two rows not on campaign.
    searchAll(form);
    // The search reply comes back while the event loop runs, so the test waits for rows to appear.
    QTRY_VERIFY(stokSayfasi(form).stok().rowCount() > 0);
    QList<int> rows;
    for (int row = 0; row < stokSayfasi(form).stok().rowCount() && rows.size() < 2; ++row) {
        if (stokSayfasi(form).stok().value(row, u"K").toInt() == 0)
            rows.append(row);
    }
    QCOMPARE(rows.size(), 2);
    const int first = stokSayfasi(form).stok().value(rows[0], u"STOK_STOKNO").toInt();
    const int second = stokSayfasi(form).stok().value(rows[1], u"STOK_STOKNO").toInt();
    for (int i = 0; i < 2; ++i) {
        bool shown = false;
        whenModal<Tstokayarinti>([&, i](Tstokayarinti *dialog) {
            shown = true;
            if (!price.isEmpty() && i == 0)
                typeInto(dialog->birimfiyat(), price);
            typeInto(dialog->adet(), QString::number(i == 0 ? 3 : 2));
            QTest::keyClick(dialog->adet(), Qt::Key_Return);
        });
        // Each double click opens the dialog, and the basket page shows one more line once the add
        // has come back.
        doubleClickCell(form.findChild<GridView *>(u"cxGrid1"_s), rows[i], u"ADI"_s);
        QTRY_VERIFY(shown);
        QTRY_COMPARE(sepetSayfasi(form).sepet().rowCount(), i + 1);
    }
    QCOMPARE(dispatcher.callCount(u"SepetEkle2"_s), 2);

    // The item already in the basket opens its line: the change reaches the server.
    whenModal<Tstokayarinti>([&](Tstokayarinti *dialog) {
        // The dialog opens on the line already in the basket, showing its 3 units. The new
        // quantity goes out as an update, not a second add.
        QCOMPARE(dialog->adet()->value(), 3);
        typeInto(dialog->adet(), u"4"_s);
        QTest::keyClick(dialog->adet(), Qt::Key_Return);
    });
    doubleClickCell(form.findChild<GridView *>(u"cxGrid1"_s), rows[0], u"ADI"_s);
    QTRY_COMPARE(dispatcher.callCount(u"SepetGuncelle2"_s), 1);
    QCOMPARE(dispatcher.callCount(u"SepetEkle2"_s), 2);
    QCOMPARE(road.sepet().value(0, u"MIKTAR").toDouble(), 4.0);

    // Untick the second line on the basket page, then send.
    form.sPageControl1()->setCurrentWidget(form.findChild<QWidget *>(u"ssepet"_s));
    // The basket page loads when it is shown, so the test waits for both lines to arrive and for
    // the grid to be enabled again.
    QTRY_COMPARE(form.findChild<GridView *>(u"cxGrid2"_s)->rowCount(), 2);
    QTRY_VERIFY(form.findChild<GridView *>(u"cxGrid2"_s)->isEnabled());
    // A double click on SEC toggles the tick, and the change reaches the server as well as the
    // page.
    doubleClickCell(form.findChild<GridView *>(u"cxGrid2"_s), 1, u"SEC"_s);
    QTRY_COMPARE(sepetSayfasi(form).sepet().value(1, u"SEC").toInt(), 0);
    QCOMPARE(road.sepet().value(1, u"SEC").toInt(), 0);

    // Cargo type 2 and carrier index 2.
    whenModal<TONAYSIP>([&](TONAYSIP *dialog) { confirmOrder(dialog, 2, 2, u"not"_s); });
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QTRY_COMPARE(answers.texts().value(answers.count() - 1), u"Siparişiniz Gönderildi !"_s);
    // After the send the page reloads, leaving only the unticked line.
    QTRY_COMPARE(sepetSayfasi(form).sepet().rowCount(), 1);

    const DataSet orders = road.orders();
    QCOMPARE(orders.rowCount(), ordersBefore + 1);
    const DataSet lines = road.server.service().SiparisAyrintisi2(
        road.login.CARINO(), orders.value(0, u"IDNO").toInt());
    QCOMPARE(lines.rowCount(), 1);
    QCOMPARE(lines.value(0, u"STOKNO").toInt(), first);
    QCOMPARE(lines.value(0, u"MIKTAR").toDouble(), 4.0);
    // The unit price is checked only when staff typed one; a customer's row keeps whatever the
    // list held.
    if (!price.isEmpty())
        QCOMPARE(lines.value(0, u"BIRIMFIYAT").toDouble(), 150.0);
    QCOMPARE(road.server.service()
                 .SiparisAytintisiDip(road.login.CARINO(), orders.value(0, u"IDNO").toInt())
                 .Kargo(),
        u"EGE AMBARI"_s);
    QCOMPARE(sepetSayfasi(form).sepet().value(0, u"STOKNO").toInt(), second);
    QCOMPARE(road.sepet().value(0, u"STOKNO").toInt(), second);
}

void TestOrder::noDialogWithoutTheBasket()
{
    Road road;
    MessageBoxAnswers answers;
    const auto window = road.mainWindow();
    TForm1 &form = *window;
    searchAll(form);
    QTRY_VERIFY(stokSayfasi(form).stok().rowCount() > 0);
    // The basket has not been loaded yet, so the double click below must load it before any dialog
    // can open.
    QVERIFY(!sepetSayfasi(form).sepetAcik());

    // The basket cannot be loaded: the retry reports it and no dialog opens.
    road.server.server().stop();
    bool shown = false;
    whenModal<Tstokayarinti>([&](Tstokayarinti *) { shown = true; });
    // The double click runs to its end here: a dialog it opened would have been seen meanwhile.
    doubleClickCell(form.findChild<GridView *>(u"cxGrid1"_s), 0, u"ADI"_s);
    QVERIFY(answers.texts().contains(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s));
    QVERIFY(!shown);
    // A failed load leaves the basket marked as not loaded, so the next double click tries again.
    QVERIFY(!sepetSayfasi(form).sepetAcik());
}

QTEST_MAIN(TestOrder)
#include "tst_order.moc"
