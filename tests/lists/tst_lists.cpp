// The new items, campaign items and announcements pages of the main window, driven offscreen
// against the sample server in-process (and a scripted server where the sample's data cannot show
// a case): their lists by customer type, the way of a row into the basket, the column fitting,
// the announcements' pictures and the search text a double click hands on.

#include "app/Unit1.h"
#include "app/order/session.h"
#include "app/order/stokayarintiU.h"
#include "app/pagecontrol.h"
#include "app/pages/announcementspage.h"
#include "app/pages/basketpage.h"
#include "app/pages/campaignitemspage.h"
#include "app/pages/newitemspage.h"
#include "app/pages/stoksayfasi.h"
#include "platform/widgets/currencyedit.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "server/hexstream.h"
#include "server/mobilstokunit.h"
#include "support/closedport.h"
#include "support/gridcheck.h"
#include "support/messageboxanswers.h"
#include "support/pagehost.h"
#include "support/scriptedserver.h"
#include "support/testlogin.h"
#include "support/testpictures.h"
#include "support/testserver.h"
#include "support/userinput.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString baglantiMesaji = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

int dataRowOfLine(GridView *grid, int line)
{
    return grid->view()->model()->index(line, 0).data(GridModel::DataRowRole).toInt();
}

// Runs `act` on the stock item dialog once it is shown; a dialog that `act` left open is
// cancelled, so that a failed check ends the test instead of waiting for ever.
void whenDialogShown(std::function<void(Tstokayarinti *)> act, int tries = 1000)
{
    QTimer::singleShot(5, qApp, [act = std::move(act), tries]() mutable {
        auto *dialog = qobject_cast<Tstokayarinti *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            if (tries > 0)
                whenDialogShown(std::move(act), tries - 1);
            return;
        }
        act(dialog);
        if (dialog->isVisible())
            dialog->done(Tstokayarinti::Cancelled);
    });
}

QString jpegHex(QColor colour)
{
    return QString::fromLatin1(encodedImage(solidImage(colour, { 60, 40 }), "JPEG").toHex());
}

TAcilisEkran announcement(const QString &title, const QString &search, const QString &picture)
{
    TAcilisEkran ekran;
    ekran.setBaslik(title);
    ekran.setArama(search);
    ekran.setResim(picture);
    return ekran;
}

RpcAnswer announcementsAnswer(const std::optional<std::vector<TAcilisEkran>> &list)
{
    if (!list)
        return answerWith(RpcValue::record(std::nullopt));
    TAcilisEkranlariki all;
    all.setEkranlar(*list);
    return answerWith(RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(all))));
}

} // namespace

class TestLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listsByCustomerType_data();
    void listsByCustomerType();
    void addFromEachList_data();
    void addFromEachList();
    void fittingByWindowWidth_data();
    void fittingByWindowWidth();
    void campaignResizeWhileLoadingChangesNoWidth();
    void loadFailures();
    void emptyListCaption();

    void announcementsFromServer();
    void announcementWithBadPicture();
    void chosenAnnouncementSearchText();
    void announcementOpensHiddenCampaignPage();

private:
    GridView *grid(const char *name)
    {
        return m_host->findChild<GridView *>(QLatin1StringView(name));
    }
    QString caption(const char *page)
    {
        return m_host->findChild<QWidget *>(QLatin1StringView(page))->windowTitle();
    }
    void login(const QString &user);
    // Shows the page and waits until its load has come back; `method` is its server call.
    void showPage(QWidget *page, const QString &method);
    void useConnection(const QString &host, quint16 port);

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MessageBoxAnswers> m_boxes;
    std::unique_ptr<Session> m_session;
    // The pages over one session in a stack of their own (no main window, no login), an idle page
    // first so that nothing loads before a test asks.
    std::unique_ptr<PageHost> m_host;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_idle = nullptr;
    BasketPage *m_sepet = nullptr;
    NewItemsPage *m_yeniler = nullptr;
    CampaignItemsPage *m_kampanya = nullptr;
    AnnouncementsPage *m_duyurular = nullptr;
};

void TestLists::initTestCase()
{
    m_server = std::make_unique<TestServer>(400, false);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestLists::init()
{
    m_boxes = std::make_unique<MessageBoxAnswers>();
    m_session = std::make_unique<Session>();
    useConnection(u"127.0.0.1"_s, m_server->port());
    m_host = std::make_unique<PageHost>(PageHost::SearchBar::Without);
    m_pages = m_host->pages();
    m_idle = new QWidget(m_pages);
    m_sepet = new BasketPage(*m_session, m_pages);
    m_yeniler = new NewItemsPage(*m_session, *m_sepet, m_pages);
    m_kampanya = new CampaignItemsPage(*m_session, *m_sepet, m_pages);
    m_duyurular = new AnnouncementsPage(*m_session, m_pages);
    m_host->addPages({ m_idle, m_sepet, m_yeniler, m_kampanya, m_duyurular });
    QVERIFY(m_host->showAt({ 1342, 800 }));
}

void TestLists::cleanup()
{
    // Let background loads come back before the pages go.
    for (const char *name : { "cxGrid2", "cxGrid6", "cxkampanyali", "cxGridduyuru" })
        QTRY_VERIFY(grid(name)->isEnabled());
    m_host.reset();
    m_session.reset();
    m_boxes.reset();
    m_server->dispatcher().clearFaults();
}

void TestLists::useConnection(const QString &host, quint16 port)
{
    m_session->bagc().setHost(host);
    m_session->bagc().setPort(QString::number(port));
}

void TestLists::login(const QString &user)
{
    m_session->sbilgi() = m_server->loginRecord(user);
    if (m_session->sbilgi().CARINO() == 0)
        m_session->sbilgi().setCARINO(1); // staff work on the account they chose
    m_host->applyCustomerLayout(*m_session);
}

void TestLists::showPage(QWidget *page, const QString &method)
{
    showAndWaitForLoad(*m_server, m_pages, page, m_idle, method, page->findChild<GridView *>());
}

// ---- New items and campaign items -------------------------------------------------------------

void TestLists::listsByCustomerType_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("staffColumns");
    QTest::addColumn<bool>("campaignColumns");
    QTest::newRow("staff") << u"YONETICI"_s << 1 << true << true;
    QTest::newRow("type 3") << u"BAYI"_s << 3 << false << true;
    QTest::newRow("type 4") << u"MUSTERI"_s << 4 << false << false;
}

void TestLists::listsByCustomerType()
{
    QFETCH(QString, user);
    QFETCH(int, type);
    QFETCH(bool, staffColumns);
    QFETCH(bool, campaignColumns);
    login(user);
    const int carino = m_session->sbilgi().CARINO();
    const auto shown = [](GridView *grid, QStringView field) {
        const GridColumn &column = grid->columns().at(grid->columnOf(field));
        return column.visible && column.customizable;
    };

    GridView *cxGrid6 = grid("cxGrid6");
    QAbstractItemModelTester newTester(cxGrid6->model());
    showPage(m_yeniler, u"YenilerVer2"_s);
    const DataSet yeniler = m_server->service().YenilerVer2(carino);
    QVERIFY(yeniler.rowCount() > 0);
    QCOMPARE(m_server->dispatcher().lastArguments(u"YenilerVer2"_s).value(0).toInteger(), carino);
    QCOMPARE(cxGrid6->rowCount(), yeniler.rowCount());
    QCOMPARE(m_yeniler->rows().value(0, u"STOK_STOKNO"), yeniler.value(0, u"STOK_STOKNO"));
    QCOMPARE(caption("syeniler"), QString::number(yeniler.rowCount()) + u"=Yeni Stoklar"_s);
    QVERIFY(!m_host->findChild<QWidget *>(u"gifyeniler"_s)->isVisible());
    for (const char16_t *field : { u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS" })
        QCOMPARE(shown(cxGrid6, field), staffColumns);
    for (const char16_t *field : { u"K", u"KAMPFIYAT" })
        QCOMPARE(shown(cxGrid6, field), campaignColumns);

    // The campaign page loads for every type when it is shown (type 4 reaches it only through
    // an announcement), with the customer type as the server's second argument.
    GridView *cxkampanyali = grid("cxkampanyali");
    QAbstractItemModelTester campaignTester(cxkampanyali->model());
    showPage(m_kampanya, u"KampanyaliVer2"_s);
    const QList<RpcValue> args = m_server->dispatcher().lastArguments(u"KampanyaliVer2"_s);
    QCOMPARE(args.value(0).toInteger(), carino);
    QCOMPARE(args.value(1).toInteger(), type);
    const DataSet kampanya = m_server->service().KampanyaliVer2(carino, type);
    QVERIFY(kampanya.rowCount() > 0);
    QCOMPARE(cxkampanyali->rowCount(), kampanya.rowCount());
    QCOMPARE(caption("skampanyali"), QString::number(kampanya.rowCount()) + u"=Kampanyalı"_s);
    for (const char16_t *field : { u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS" })
        QCOMPARE(shown(cxkampanyali, field), staffColumns);
    for (const char16_t *field : { u"K", u"FIYAT", u"ESKIFIYAT", u"Y", u"DURUM" })
        QVERIFY(shown(cxkampanyali, field));
    QVERIFY(m_boxes->texts().isEmpty());

    // The row count stands under the hidden OEM1: it is seen once the user shows that column.
    QVERIFY(!cxkampanyali->isColumnVisible(u"OEM1"));
    QCOMPARE(cxkampanyali->footerText(u"OEM1"), QString::number(kampanya.rowCount()));
}

void TestLists::addFromEachList_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("priceCaption");
    QTest::addColumn<bool>("priceWritable");
    QTest::addColumn<bool>("discountPanel");
    QTest::newRow("new items, type 3") << u"syeniler"_s << u"BAYI"_s << QString() << false << false;
    QTest::newRow("new items, staff")
        << u"syeniler"_s << u"YONETICI"_s << QString() << true << true;
    QTest::newRow("campaign, type 3")
        << u"skampanyali"_s << u"BAYI"_s << u"Kampanyalı Fiyat:"_s << false << false;
    QTest::newRow("campaign, staff")
        << u"skampanyali"_s << u"YONETICI"_s << u"Kampanyalı Fiyat:"_s << true << false;
}

void TestLists::addFromEachList()
{
    QFETCH(QString, page);
    QFETCH(QString, user);
    QFETCH(QString, priceCaption);
    QFETCH(bool, priceWritable);
    QFETCH(bool, discountPanel);
    login(user);
    m_server->service().SepetHepsiniSil(m_session->sbilgi());
    const bool yeni = page == u"syeniler";
    StokSayfasi *liste = yeni ? static_cast<StokSayfasi *>(m_yeniler) : m_kampanya;
    showPage(liste, yeni ? u"YenilerVer2"_s : u"KampanyaliVer2"_s);
    GridView *list = liste->grid();

    // Sorted by description, descending: the first line is some later row of the data set.
    list->sortBy(u"ADI", Qt::DescendingOrder);
    const int row = dataRowOfLine(list, 0);
    const int stokno = liste->rows().value(row, u"STOK_STOKNO").toInt();
    const bool kampanyali = liste->rows().value(row, u"K").toInt() > 0;
    if (priceCaption.isEmpty())
        priceCaption = kampanyali ? u"Kampanyalı Fiyat:"_s : u"Fiyat:"_s;

    QString shownBarcode, shownCaption;
    bool writable = false, panel = true;
    whenDialogShown([&](Tstokayarinti *dialog) {
        shownBarcode = dialog->barkod()->text();
        shownCaption = dialog->Label2()->text();
        writable = !dialog->birimfiyat()->isReadOnly();
        panel = dialog->GridPanel2()->isVisible();
        dialog->adet()->setValue(3);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"ParcaliTus1"_s), Qt::LeftButton);
    });
    doubleClick(list, lineCell(list, 0, u"ADI"));
    QCOMPARE(shownBarcode, liste->rows().value(row, u"BARKOD").toString());
    QCOMPARE(shownCaption, priceCaption);
    QCOMPARE(writable, priceWritable);
    QCOMPARE(panel, discountPanel);
    const DataSet basket = m_server->service().SepetVer2(m_session->sbilgi().CARINO());
    QCOMPARE(basket.rowCount(), 1);
    QCOMPARE(basket.value(0, u"STOKNO").toInt(), stokno);
    QCOMPARE(basket.value(0, u"MIKTAR").toDouble(), 3.0);
    QCOMPARE(m_sepet->sepet().rowCount(), 1);
    QCOMPARE(m_sepet->caption(), u"1=Sepet"_s);

    // Enter on the same line: the item is in the basket now, so its line is changed instead.
    QString changeCaption;
    int changeQuantity = 0;
    whenDialogShown([&](Tstokayarinti *dialog) {
        changeCaption = dialog->indirimoran()->text();
        changeQuantity = dialog->adet()->value();
    });
    list->view()->setFocus();
    QTest::keyClick(list->view(), Qt::Key_Return);
    QCOMPARE(changeCaption, u"İndirim:"_s);
    QCOMPARE(changeQuantity, 3);
    QCOMPARE(m_server->service().SepetVer2(m_session->sbilgi().CARINO()).rowCount(), 1);
    QVERIFY(m_boxes->texts().isEmpty());
}

void TestLists::fittingByWindowWidth_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("wide window") << 1342;
    QTest::newRow("smallest window") << 1000;
}

// Each column shows what it holds: amounts and barcodes whole and on screen, the description
// taking the rest of the row or giving way first.
void TestLists::fittingByWindowWidth()
{
    QFETCH(int, window);
    login(u"BAYI"_s);
    showPage(m_yeniler, u"YenilerVer2"_s);
    GridView *cxGrid6 = grid("cxGrid6");
    m_host->resize(1100, 800);
    m_host->resize(window, 800);
    QTRY_COMPARE(cxGrid6->width(), window);
    QTRY_NOTHING_CUT(*cxGrid6, readWhole::newItems(), true);
    if (window < 1100)
        return; // the text columns gave way too
    const QHeaderView *header = cxGrid6->view()->horizontalHeader();
    QCOMPARE(header->length(), cxGrid6->view()->viewport()->width());
    // The unit's few letters are not cut for the description's sake.
    const int birim = cxGrid6->columnOf(u"BIRIM");
    QCOMPARE(header->sectionSize(birim),
        std::max(cxGrid6->captionWidth(birim),
            static_cast<const QAbstractItemView *>(cxGrid6->view())->sizeHintForColumn(birim)));
}

void TestLists::campaignResizeWhileLoadingChangesNoWidth()
{
    login(u"BAYI"_s);
    showPage(m_kampanya, u"KampanyaliVer2"_s);
    GridView *cxkampanyali = grid("cxkampanyali");
    QTRY_COMPARE(cxkampanyali->width(), 1342);
    QTRY_NOTHING_CUT(*cxkampanyali, readWhole::campaignItems(), true);
    QCoreApplication::processEvents(); // the fitting that follows the resize
    const int before = cxkampanyali->columnWidth(u"ADI");
    const int others = cxkampanyali->view()->horizontalHeader()->length() - before;

    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(400);
    m_server->dispatcher().setFault(u"KampanyaliVer2"_s, slow);
    m_pages->setCurrentWidget(m_idle);
    m_pages->setCurrentWidget(m_kampanya);
    QVERIFY(!cxkampanyali->isEnabled());
    m_host->resize(1242, 800);
    QTRY_COMPARE(cxkampanyali->width(), 1242);
    QCOMPARE(cxkampanyali->columnWidth(u"ADI"), before);
    // The rows that come are measured, and the description gives way to the narrower row.
    QTRY_VERIFY(cxkampanyali->isEnabled());
    QTRY_NOTHING_CUT(*cxkampanyali, readWhole::campaignItems(), true);
    // The description gives way first (down to a few words, then the others give).
    const auto *header = cxkampanyali->view()->horizontalHeader();
    QTRY_VERIFY(cxkampanyali->columnWidth(u"ADI") < before
        || header->length() - cxkampanyali->columnWidth(u"ADI") < others);
}

void TestLists::loadFailures()
{
    login(u"BAYI"_s);
    showPage(m_yeniler, u"YenilerVer2"_s);
    const int rows = m_yeniler->rows().rowCount();
    const QString loaded = caption("syeniler");

    // The server raises: the page comes back with its rows, then the server's own text.
    InjectedFault error;
    error.message = u"yeni stoklar okunamadı"_s;
    m_server->dispatcher().setFault(u"YenilerVer2"_s, error);
    showPage(m_yeniler, u"YenilerVer2"_s);
    QTRY_COMPARE(m_boxes->count(), 1);
    QVERIFY(m_boxes->texts().at(0).contains(u"yeni stoklar okunamadı"_s));
    QCOMPARE(grid("cxGrid6")->rowCount(), rows);
    QCOMPARE(caption("syeniler"), loaded);

    // No connection: the retry routine's attempts, then the connection message once.
    m_boxes->clear();
    useConnection(u"127.0.0.1"_s, closedPort());
    m_pages->setCurrentWidget(m_idle);
    m_pages->setCurrentWidget(m_yeniler);
    QTRY_VERIFY(!m_boxes->texts().isEmpty() && m_boxes->texts().last() == baglantiMesaji);
    QTRY_VERIFY(grid("cxGrid6")->isEnabled());
    QCOMPARE(m_boxes->texts().count(baglantiMesaji), 1);
    QCOMPARE(grid("cxGrid6")->rowCount(), rows);
    QCOMPARE(caption("syeniler"), loaded);
}

void TestLists::emptyListCaption()
{
    ScriptedServer scripted;
    QVERIFY(scripted.server.isListening());
    const DataSet empty({ { u"STOK_STOKNO"_s, FieldType::Integer }, { u"ADI"_s, FieldType::Text } },
        DataSetKind::DataPacket);
    scripted.dispatcher.script
        = [&](const RpcCall &) { return answerWith(RpcValue::dataPacket(empty)); };
    useConnection(u"127.0.0.1"_s, scripted.server.port());
    m_pages->setCurrentWidget(m_yeniler);
    QTRY_COMPARE(scripted.dispatcher.calls().size(), 1);
    QTRY_COMPARE(caption("syeniler"), u"0=Yeni Stoklar"_s);
    QCOMPARE(grid("cxGrid6")->rowCount(), 0);
    QVERIFY(m_boxes->texts().isEmpty());
}

// ---- Announcements ----------------------------------------------------------------------------

void TestLists::announcementsFromServer()
{
    GridView *cxGridduyuru = grid("cxGridduyuru");
    QAbstractItemModelTester tester(cxGridduyuru->model());
    showPage(m_duyurular, u"AcilisEkranlarVer2"_s);
    const std::vector<TAcilisEkran> server = m_server->service().AcilisEkranlarVer2().Ekranlar();
    QVERIFY(server.size() >= 3);
    const DataSet &rows = m_duyurular->rows();
    QCOMPARE(size_t(rows.rowCount()), server.size());
    for (int row = 0; row < rows.rowCount(); ++row) {
        QCOMPARE(rows.value(row, u"baslik").toString(), server.at(row).Baslik());
        QCOMPARE(rows.value(row, u"arama").toString(), server.at(row).Arama());
        const QByteArray picture = rows.value(row, u"duyuru").toByteArray();
        QCOMPARE(picture, HexToStream(server.at(row).Resim()));
        QVERIFY(!QImage::fromData(picture).isNull());
    }
    QCOMPARE(caption("sTabSheetduyuru"), u"Duyurular"_s); // the start-up job writes its count
    QVERIFY(m_boxes->texts().isEmpty());

    // One picture a row: no header, rows of 405, the picture 605 wide, nothing else offered.
    QVERIFY(cxGridduyuru->view()->horizontalHeader()->isHidden());
    QCOMPARE(cxGridduyuru->rowHeight(), 405);
    QCOMPARE(cxGridduyuru->columnWidth(u"duyuru"), 605);
    for (const char16_t *field : { u"baslik", u"arama" }) {
        const GridColumn &column = cxGridduyuru->columns().at(cxGridduyuru->columnOf(field));
        QVERIFY(!column.visible && !column.customizable);
    }
}

void TestLists::announcementWithBadPicture()
{
    ScriptedServer scripted;
    QVERIFY(scripted.server.isListening());
    std::optional<std::vector<TAcilisEkran>> list = std::vector<TAcilisEkran> {
        announcement(u"Birinci"_s, u"FREN"_s, jpegHex(Qt::red)),
        announcement(u"Bozuk"_s, u"#KAMPANYA#"_s, u"FFD8ZZ"_s),
        announcement(u"Resimsiz"_s, u"#YENİ#"_s, {}),
        announcement(u"Sonraki"_s, u"FİLTRE"_s, jpegHex(Qt::blue)),
        announcement(u"Yine bozuk"_s, u"SİLECEK"_s, u"0G"_s),
    };
    scripted.dispatcher.script = [&](const RpcCall &) { return announcementsAnswer(list); };
    useConnection(u"127.0.0.1"_s, scripted.server.port());
    m_pages->setCurrentWidget(m_duyurular);
    QTRY_COMPARE(m_boxes->count(), 1);
    QTRY_VERIFY(grid("cxGridduyuru")->isEnabled());
    QCOMPARE(scripted.dispatcher.lastCall().method, u"AcilisEkranlarVer2"_s);

    // Every row is there, a bad picture only loses its picture; the failure is told once.
    const DataSet &rows = m_duyurular->rows();
    QCOMPARE(rows.rowCount(), 5);
    const QStringList titles { u"Birinci"_s, u"Bozuk"_s, u"Resimsiz"_s, u"Sonraki"_s,
        u"Yine bozuk"_s };
    const QList<bool> pictures { true, false, false, true, false };
    for (int row = 0; row < rows.rowCount(); ++row) {
        QCOMPARE(rows.value(row, u"baslik").toString(), titles.at(row));
        QCOMPARE(rows.value(row, u"arama").toString(), list->at(row).Arama());
        QCOMPARE(!rows.value(row, u"duyuru").toByteArray().isEmpty(), pictures.at(row));
    }
    QCOMPARE(m_boxes->requests().at(0).icon, seams::MessageIcon::Error);
    QVERIFY(m_boxes->texts().at(0).contains(u"hexadecimal"_s));
    QTest::qWait(50);
    QCOMPARE(m_boxes->count(), 1);

    // No list at all: no rows, nothing to tell.
    list.reset();
    m_boxes->clear();
    m_pages->setCurrentWidget(m_idle);
    m_pages->setCurrentWidget(m_duyurular);
    QTRY_COMPARE(scripted.dispatcher.calls().size(), 2);
    QTRY_COMPARE(m_duyurular->rows().rowCount(), 0);
    QTRY_VERIFY(grid("cxGridduyuru")->isEnabled());
    QVERIFY(m_boxes->texts().isEmpty());
}

void TestLists::chosenAnnouncementSearchText()
{
    ScriptedServer scripted;
    QVERIFY(scripted.server.isListening());
    const QStringList searches { {}, u" #KAMPANYA#"_s, u"FREN BALATASI "_s, u"   "_s, u"#yeni#"_s,
        u"\t\r\n"_s, u"#YENİ#"_s };
    std::vector<TAcilisEkran> list;
    for (const QString &search : searches)
        list.push_back(announcement(u"Duyuru"_s, search, {}));
    scripted.dispatcher.script = [&](const RpcCall &) { return announcementsAnswer(list); };
    useConnection(u"127.0.0.1"_s, scripted.server.port());
    m_pages->setCurrentWidget(m_duyurular);
    QTRY_COMPARE(m_duyurular->rows().rowCount(), int(searches.size()));
    GridView *cxGridduyuru = grid("cxGridduyuru");
    QTRY_VERIFY(cxGridduyuru->isEnabled());

    // Through a sort the line clicked is another row of the list: its own text goes out,
    // untrimmed; a blank one sends nothing.
    cxGridduyuru->sortBy(u"arama", Qt::DescendingOrder);
    QSignalSpy chosen(m_duyurular, &Page::searchTextChosen);
    for (int line = 0; line < searches.size(); ++line) {
        const QString search = searches.at(dataRowOfLine(cxGridduyuru, line));
        chosen.clear();
        if (line % 2 == 0) {
            doubleClick(cxGridduyuru, lineCell(cxGridduyuru, line, u"duyuru"));
        } else {
            cxGridduyuru->setCurrentDataRow(dataRowOfLine(cxGridduyuru, line));
            cxGridduyuru->view()->setFocus();
            QTest::keyClick(cxGridduyuru->view(), Qt::Key_Enter);
        }
        const bool blank = search.trimmed().isEmpty();
        QCOMPARE(chosen.size(), blank ? 0 : 1);
        if (!blank)
            QCOMPARE(chosen.at(0).at(0).toString(), search);
    }
    QVERIFY(dataRowOfLine(cxGridduyuru, 0) != 0); // the sort did move the rows
}

// In the window: a customer of type 4 has no campaign tab, yet the campaign announcement
// double-clicked there opens the campaign page, which loads for that customer type.
void TestLists::announcementOpensHiddenCampaignPage()
{
    TForm1 form;
    logInOnTestServer(form, *m_server, u"MUSTERI"_s);
    form.session().applyCustomerLayout();
    PageControl *pages = form.sPageControl1();
    auto *kampanya = form.findChild<QWidget *>(u"skampanyali"_s);
    pages->setTabVisible(pages->indexOf(kampanya), false); // as the login leaves it for type 4
    form.resize(1300, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const int before = m_server->dispatcher().callCount(u"KampanyaliVer2"_s);
    auto *duyurular = form.findChild<AnnouncementsPage *>(u"sTabSheetduyuru"_s);
    pages->setCurrentWidget(duyurular);
    auto *cxGridduyuru = duyurular->findChild<GridView *>(u"cxGridduyuru"_s);
    QTRY_VERIFY(duyurular->rows().rowCount() > 0);
    QTRY_VERIFY(cxGridduyuru->isEnabled());
    int line = -1;
    for (int l = 0; l < cxGridduyuru->rowCount(); ++l) {
        if (duyurular->rows().value(dataRowOfLine(cxGridduyuru, l), u"arama") == u"#KAMPANYA#"_s)
            line = l;
    }
    QVERIFY(line >= 0);
    doubleClick(cxGridduyuru, lineCell(cxGridduyuru, line, u"duyuru"));

    QCOMPARE(pages->currentWidget(), kampanya);
    QVERIFY(!pages->isTabVisible(pages->indexOf(kampanya)));
    QTRY_COMPARE(m_server->dispatcher().callCount(u"KampanyaliVer2"_s), before + 1);
    QCOMPARE(m_server->dispatcher().lastArguments(u"KampanyaliVer2"_s).value(1).toInteger(), 4);
    auto *cxkampanyali = kampanya->findChild<GridView *>(u"cxkampanyali"_s);
    QTRY_VERIFY(cxkampanyali->isEnabled());
    QVERIFY(cxkampanyali->rowCount() > 0);
    QVERIFY(m_boxes->texts().isEmpty());
}

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
