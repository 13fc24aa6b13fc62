#include "support/peakmemory.h"
#include "support/testserver.h"

#include "media.h"
#include "platform/rpccodec.h"
#include "platform/rpcerrors.h"
#include "server/adresler.h"
#include "server/proxim.h"
#include "server/recordjson.h"
#include "server/servermethods.h"
#include "server/utils.h"
#include "servicecommon.h"
#include "sqlitedb.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// What one call gave back, whatever its kind.
struct Outcome {
    std::optional<DataSet> rows;
    bool record = false;
    QByteArray stream;
    qint64 announced = -1;
    QString text;
};

// Values the calls need, taken from the sample data.
struct Context {
    TSonucBilgisi customer; // BAYI, account 1
    TSonucBilgisi staff; // YONETICI
    qint32 order = 0; // an order of account 1
    qint32 balanceLine = 0; // a balance line of account 1 (SIRANO)
    qint32 invoice = 0; // an invoice and its account
    qint32 invoiceAccount = 0;
    qint32 collection = 0; // a collection with a card receipt
    qint32 receipt = 0;
    qint32 stockWithPicture = 0;
};

using Call = std::function<Outcome(TServerMethods1Client &, const Context &)>;

Outcome rows(DataSet d)
{
    Outcome o;
    o.rows = std::move(d);
    return o;
}

Outcome stream(QByteArray bytes, qint64 size)
{
    Outcome o;
    o.stream = std::move(bytes);
    o.announced = size;
    return o;
}

template <class R> Outcome record(const std::optional<R> &r)
{
    Outcome o;
    o.record = r.has_value();
    return o;
}

Outcome text(QString t)
{
    Outcome o;
    o.text = std::move(t);
    return o;
}

const QString kLineColumns = u"SEC:integer SIRANO:integer STOKNO:integer BARKOD:text "
                             "STOKADI:text MIKTAR:float BIRIMFIYAT:float TUTAR:float "
                             "INDIRIMORANI1:float INDIRIMORANI2:float INDIRIMORANI3:float "
                             "INDIRIMORANI4:float INDIRIMTUTAR:float NETBIRIMFIYAT:float "
                             "KDV:float VERGITUTARI:float NETTUTAR:float MARKA:text MODEL:text "
                             "FINISHKOD:text VERILISTARIHI:datetime DURUM:integer "
                             "INDIRIMYAZI:text VEREN:text OEMNO:text KALAN:float "
                             "STOK_STOKNO:integer IDNO:integer"_s;
const QString kOrderLineColumns = kLineColumns
    + u" STOKHAR_NO:integer TESLIMEDILEN:float ELDEKI:float ILKFIYAT:float ACIKLAMA:text "
      "ALINANSIPARIS:float VERILENSIPARIS:float"_s;
const QString kStockColumns = u"STOK_STOKNO:integer BARKOD:text ADI:text MARKA:text MODEL:text "
                              "FINISHKOD:text KDV:integer FIYAT:float LISTEFIYAT1:float "
                              "KAMPFIYAT:float NETFIYAT:float KDVDAHIL:float IND1:float "
                              "IND2:float IND3:float IND4:float INDIRIMYAZI:text K:integer "
                              "Y:integer DURUM:integer RESIM:integer KALAN:float "
                              "ALINANSIPARIS:float VERILENSIPARIS:float BIRIM:text"_s;
const QString kAccountColumns = u"CARINO:integer CARIKOD:text CARIADI:text SATICISI:text "
                                "TLBAKIYE:float DURUM:text YETKILI:text OZELKOD:text "
                                "ANAGRUP:text ALTGRUP:text ADRES1:text ADRES2:text ILCE:text "
                                "IL:text VERGIDAIRESI:text VERGINO:text TEL1:text TEL2:text "
                                "FAX1:text FAX2:text GSM:text EMAIL:text VADE:integer "
                                "INDIRIM:float SEPET:integer ALINDI:integer"_s;

TSonucBilgisi withAccount(TSonucBilgisi r, qint32 carino)
{
    r.setCARINO(carino);
    return r;
}

// Every method the client calls, with arguments that find data.
QList<std::tuple<const char *, QString, Call>> contractCalls()
{
    using P = TServerMethods1Client;
    using C = Context;
    qint64 size = 0;
    return {
        { "SepetVer2", kLineColumns, [](P &p, const C &) { return rows(p.SepetVer2(1)); } },
        { "OncekiSiparisler",
            u"CARINO:integer IDNO:integer TARIH:datetime KARGO:text TESLIM:text VEREN:text "
            "VERGI:float NETTUTAR:float TUTAR:float DURUM:text KARGOADI:text VERENINNOTU:text "
            "ALANNOTU:text"_s,
            [](P &p, const C &) { return rows(p.OncekiSiparisler(1)); } },
        { "CariEkstreVer",
            u"CARINO:integer TARIH:datetime TURADI:text EVRAK:text BORC:float ALACAK:float "
            "KUR:text BAKIYE:float D:text IDNO:integer ACIKLAMA:text"_s,
            [](P &p, const C &c) { return rows(p.CariEkstreVer(c.invoiceAccount)); } },
        { "KampanyaliVer2", kStockColumns + u" ESKIFIYAT:float"_s,
            [](P &p, const C &) { return rows(p.KampanyaliVer2(1, 3)); } },
        { "BakiyelerVer2", kOrderLineColumns,
            [](P &p, const C &) { return rows(p.BakiyelerVer2(1)); } },
        { "BuyukGetir", {},
            [](P &p, const C &c) { return record(p.BuyukGetir(c.customer.BILGISAYARID())); } },
        { "ResimVer5", {},
            [size](P &p, const C &c) mutable {
                QByteArray b = p.ResimVer5(c.stockWithPicture, size);
                return stream(b, size);
            } },
        { "SAnalPosPdfVer", {},
            [size](P &p, const C &c) mutable {
                QByteArray b = p.SAnalPosPdfVer(c.receipt, size);
                return stream(b, size);
            } },
        { "StokAraGetir", kStockColumns,
            [](P &p, const C &c) { return rows(p.StokAraGetir(u"fren"_s, c.customer)); } },
        { "YenilerVer2", kStockColumns, [](P &p, const C &) { return rows(p.YenilerVer2(1)); } },
        { "TeslimVer", u"#0:integer #1:text"_s,
            [](P &p, const C &) { return rows(p.TeslimVer()); } },
        { "KargoVer", u"#0:integer #1:text"_s, [](P &p, const C &) { return rows(p.KargoVer()); } },
        { "KargolarVer", u"ADI:text SIRANO:integer UYARI:text"_s,
            [](P &p, const C &) { return rows(p.KargolarVer(1)); } },
        { "SepetEkle2", {},
            [](P &p, const C &c) {
                return text(QString::number(p.SepetEkle2(withAccount(c.staff, 1), 1, 5, u"B"_s,
                    u"A"_s, 2, 20, 100, 10, c.customer.Sirano(), 0, 0, 0, 0)));
            } },
        { "SepetGuncelle2", {},
            [](P &p, const C &c) {
                const DataSet basket = p.SepetVer2(1);
                return text(QString::number(
                    p.SepetGuncelle2(withAccount(c.staff, 1), 1, 0, u"B"_s, u"A"_s, 3, 20, 90, 0,
                        c.customer.Sirano(), basket.value(0, u"SIRANO").toInt(), 0, 0, 0)));
            } },
        { "SepetHepsiniSil", {},
            [](P &p, const C &c) {
                return text(QString::number(p.SepetHepsiniSil(withAccount(c.staff, 7))));
            } },
        { "SepetSatirSil", {},
            [](P &p, const C &c) {
                const DataSet basket = p.SepetVer2(2);
                return text(QString::number(p.SepetSatirSil(
                    withAccount(c.staff, 2), basket.value(0, u"SIRANO").toInt(), u"x - y"_s)));
            } },
        { "SiparisKaydet", {},
            [](P &p, const C &c) {
                return text(p.SiparisKaydet(
                                withAccount(c.staff, 3), 3, 1, 1, u"not"_s, c.customer.Sirano(), 1)
                        ? u"true"_s
                        : u"false"_s);
            } },
        { "SiparisAyrintisi2", kOrderLineColumns,
            [](P &p, const C &c) { return rows(p.SiparisAyrintisi2(1, c.order)); } },
        { "FaturaGetir",
            u"OEMNO:text STOKADI:text FINISHKOD:text MARKA:text MODEL:text ANAGRUP:text "
            "BIRIM:text STOKHAR_MIKTAR:float STOKHAR_TLBIRIMFIYATI:float STOKHAR_TLTUTAR:float "
            "STOKHAR_INDIRIM1:float STOKHAR_INDIRIM2:float KDV:float STOKHAR_TOPLAMINDIRIM:float "
            "STOKHAR_TOPLAMMASRAF:float STOKHAR_NETTLBIRIMFIYATI:float STOKHAR_NETTLTUTAR:float "
            "STOKHAR_HAREKETTARIHI:datetime STOKHAR_HAREKETTIPI2:text SATICIADI:text "
            "EVRAKNO:text STOKHAR_VADE:integer"_s,
            [](P &p, const C &c) { return rows(p.FaturaGetir(c.invoiceAccount, c.invoice)); } },
        { "FaturaAltGetir",
            u"TOPLAM:float TOPLAMINDIRIM:float MATRAH:float KDVDAHIL:float KDVTUTAR:float"_s,
            [](P &p, const C &c) { return rows(p.FaturaAltGetir(c.invoice)); } },
        { "Tahsilat",
            u"Tarih:datetime Türü:text Cins:text Vade:datetime Tutar:float Açıklama:text "
            "EvrakNo:text Ref:text Saat:text"_s,
            [](P &p, const C &c) { return rows(p.Tahsilat(c.collection)); } },
        { "SanalposSiranoVer", {},
            [](P &p, const C &c) {
                return text(QString::number(p.SanalposSiranoVer(c.collection)));
            } },
        { "BakiyeDuzenle", {},
            [](P &p, const C &c) {
                return text(QString::number(p.BakiyeDuzenle(
                    c.customer, 0, c.balanceLine, 100000 + c.balanceLine, 1, 1, u"B"_s)));
            } },
        { "BakiyeDegistir", {},
            [](P &p, const C &c) {
                return text(QString::number(p.BakiyeDegistir(
                    c.customer, 0, c.balanceLine, 100000 + c.balanceLine, 2, 2, u"B"_s)));
            } },
        { "BakiyeFiyatDegistir", {},
            [](P &p, const C &c) {
                const TSonucBilgisi rep = withAccount(c.staff, 1);
                return text(QString::number(p.BakiyeFiyatDegistir(
                    rep, 0, c.balanceLine, 100000 + c.balanceLine, 2, 2, u"B"_s, 50, 5)));
            } },
        { "SiparisAytintisiDip", {},
            [](P &p, const C &c) { return record(p.SiparisAytintisiDip(0, c.order)); } },
        { "CariAra", kAccountColumns,
            [](P &p, const C &c) { return rows(p.CariAra(c.staff, u""_s)); } },
        { "SepetSayisi", {},
            [](P &p, const C &c) { return text(QString::number(p.SepetSayisi(c.staff))); } },
        { "TusSonuclariVer", {},
            [](P &p, const C &c) { return record(p.TusSonuclariVer(c.staff)); } },
        { "CariSepetVer", kAccountColumns,
            [](P &p, const C &c) { return rows(p.CariSepetVer(c.staff, 2)); } },
        { "KayanYaziGetir", {}, [](P &p, const C &) { return text(p.KayanYaziGetir()); } },
        { "BannerResimVer", {},
            [size](P &p, const C &) mutable {
                QByteArray b = p.BannerResimVer(size);
                return stream(b, size);
            } },
        { "BannerResimVer2", {},
            [size](P &p, const C &) mutable {
                QByteArray b = p.BannerResimVer2(size);
                return stream(b, size);
            } },
        { "BannerResimVer3", {},
            [size](P &p, const C &) mutable {
                QByteArray b = p.BannerResimVer3(size);
                return stream(b, size);
            } },
        { "RaporGetir", {},
            [size](P &p, const C &) mutable {
                QByteArray b = p.RaporGetir(7, 7, 1, 1, u"KEMAL ARSLAN"_s, 45900, 45990, size);
                return stream(b, size);
            } },
        { "BalonGetir", u"#0:integer #1:integer #2:integer #3:integer #4:float"_s,
            [](P &p, const C &c) { return rows(p.BalonGetir(c.customer)); } },
        { "TumSiparislerVer", kOrderLineColumns,
            [](P &p, const C &) { return rows(p.TumSiparislerVer(1, 0)); } },
        { "SepetSecimGuncelle", {},
            [](P &p, const C &) {
                p.SepetSecimGuncelle(p.SepetVer2(4).value(0, u"SIRANO").toInt(), 0);
                return text(u"done"_s);
            } },
        { "MailGonserCari", {},
            [](P &p, const C &c) {
                return text(QString::number(p.MailGonserCari(c.customer.BILGISAYARID(),
                    u"Şifre Değiştirme İsteği"_s, u"F"_s, u"A1"_s, u"A2"_s, u"İ"_s, u"Ş"_s, u"T"_s,
                    u"F"_s, u"V"_s, u"N"_s, u"Y"_s, u"K"_s, u"S"_s, u"M"_s, u""_s)));
            } },
        { "MailGonserCariNormal", {},
            [](P &p, const C &c) {
                return text(QString::number(p.MailGonserCariNormal(c.customer.BILGISAYARID(),
                    u"Konu"_s, u"F"_s, u"A1"_s, u"A2"_s, u"İ"_s, u"Ş"_s, u"T"_s, u"F"_s, u"V"_s,
                    u"N"_s, u"Y"_s, u"K"_s, u"S"_s, u"M"_s, u""_s, u"satır 1,satır 2"_s)));
            } },
        { "MobilCariBilgisiGetir", {},
            [](P &p, const C &c) {
                return record(p.MobilCariBilgisiGetir(0, c.customer.BILGISAYARID()));
            } },
        { "AcilisReklamAdet", {},
            [](P &p, const C &) { return text(QString::number(p.AcilisReklamAdet())); } },
        { "AcilisREklamVer", {}, [](P &p, const C &) { return record(p.AcilisREklamVer(0)); } },
        { "AcilisEkranlarVer2", {},
            [](P &p, const C &) { return record(p.AcilisEkranlarVer2()); } },
        { "RaporAlinanSiparisler",
            u"SATICIADI:text IDNO:float CARINO:integer TARIH:datetime KUR:text KURTL:float "
            "VERENIDNO:integer KARGO:text TESLIM:text VEREN:text CARIKOD:text CARIADI:text "
            "DURUM:text KARGOADI:text VERGI:float NETTUTAR:float TUTAR:float"_s,
            [](P &p, const C &c) { return rows(p.RaporAlinanSiparisler(c.staff, 45600, 46000)); } },
        { "RaporEnCokSatilanStoklar",
            u"BARKOD:text KOD:text ADI:text DEPARTMAN:text MIKTAR:float NETTUTAR:float "
            "TLVERGI:float TUTAR:float"_s,
            [](P &p, const C &c) {
                return rows(p.RaporEnCokSatilanStoklar(c.staff, 45600, 46000));
            } },
        { "CariDurumVer", {}, [](P &p, const C &) { return text(p.CariDurumVer(1)); } },
        { "CariVadeGunGecmismiBul", {},
            [](P &p, const C &) { return text(p.CariVadeGunGecmismiBul(1)); } },
        { "StokHareketVer",
            u"TARIH:datetime TURU:text EVRAKSERI:text EVRAKSIRA:integer MIKTAR:float "
            "TLBIRIMFIYAT:float TLVERGI:float TLTUTAR:float TOPLAMINDIRIM:float "
            "NETBIRIMFIYAT:float NETTLTUTAR:float KDVDAHILBIRIMFIYAT:float KDVDAHILTUTAR:float"_s,
            [](P &p, const C &c) {
                const DataSet lines = p.FaturaGetir(c.invoiceAccount, c.invoice);
                const DataSet item
                    = p.StokAraGetir(lines.value(0, u"BARKOD").toString(), c.customer);
                return rows(
                    p.StokHareketVer(c.invoiceAccount, item.value(0, u"STOK_STOKNO").toInt()));
            } },
    };
}

QNetworkReply *getAndWait(QNetworkAccessManager &manager, const QString &url)
{
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    return reply;
}

} // namespace

class TestSampleServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void contract_data();
    void contract();
    void everyCalledMethodIsServed();
    void otherMethodsAnswerNotAvailable();
    void badInputGetsServerError_data();
    void badInputGetsServerError();
    void malformedFrameClosesOnlyThatConnection();
    void loginByMachine();
    void orderTakesOnlyTickedLines();
    void orderIsPlacedOnceUnderConcurrentSends();
    void failedOrderChangesNothing();
    void fiftyClientsChangeBasketsConcurrently();
    void injectedFaults();
    void fullDataSearchAndDeterministicSeed();
    void aListOfEveryItemIsReadFromOneState();
    void mediaDecode();
    void databaseFileKeepsDataAndRegistrations();
    void accountSearch();
    void addressesFollowTheEnvironment();
    void portal_data();
    void registrationRequestIsAnswered();
    void portal();
    void hostileCallsAreRefused_data();
    void hostileCallsAreRefused();
    void customersSeeOnlyTheirOwnAccount();
    void aLineKeepsTheItemsOwnDetails();
    void everyViewOfADocumentShowsTheSameKurus();
    void stockListPriceFollowsTheItemDialogsRule();
    void concurrentOrdersKeepTheirLines();
    void turkishWordsFindTheirItems_data();
    void turkishWordsFindTheirItems();
    void recordBombsAreRefused_data();
    void recordBombsAreRefused();
    void commandLineRegistersMachines_data();
    void commandLineRegistersMachines();
    void floodsOfIdleAndTricklingConnections();
    void connectionsAboveTheCapAreRefused();
    void runningOutOfDescriptorsPausesAccepting_data();
    void runningOutOfDescriptorsPausesAccepting();
    void closingWithConnectionsOpen();
    void requestsOverTheMemoryBudgetWaitTheirTurn();
    void storedDatesReachTheClientAsTheyRead_data();
    void storedDatesReachTheClientAsTheyRead();

private:
    std::unique_ptr<TestServer> m_server;
    Context m_context;
};

void TestSampleServer::initTestCase()
{
    m_server = std::make_unique<TestServer>(20000);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    SampleService &s = m_server->service();
    m_context.customer = m_server->loginRecord(u"BAYI"_s);
    m_context.staff = m_server->loginRecord(u"YONETICI"_s);
    QCOMPARE(m_context.customer.CARINO(), 1);
    const DataSet orders = s.OncekiSiparisler(1);
    QVERIFY(!orders.isEmpty());
    m_context.order = orders.value(0, u"IDNO").toInt();
    const DataSet balances = s.BakiyelerVer2(1);
    QVERIFY(!balances.isEmpty());
    m_context.balanceLine = balances.value(0, u"SIRANO").toInt();
    for (int carino = 1; carino <= 150 && (!m_context.invoice || !m_context.receipt); ++carino) {
        const DataSet statement = s.CariEkstreVer(carino);
        for (int r = 0; r < statement.rowCount(); ++r) {
            const int idno = statement.value(r, u"IDNO").toInt();
            if (!m_context.invoice
                && statement.value(r, u"TURADI").toString().contains(u"Fatura")) {
                m_context.invoice = idno;
                m_context.invoiceAccount = carino;
            }
            if (!m_context.receipt && s.SanalposSiranoVer(idno) > 0) {
                m_context.collection = idno;
                m_context.receipt = s.SanalposSiranoVer(idno);
            }
        }
    }
    QVERIFY(m_context.invoice > 0);
    QVERIFY(m_context.receipt > 0);
    for (int stokno = 1; m_context.stockWithPicture == 0; ++stokno) {
        if (!s.stockPicture(stokno).isEmpty())
            m_context.stockWithPicture = stokno;
    }
}

void TestSampleServer::contract_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("index");
    const auto calls = contractCalls();
    for (int i = 0; i < calls.size(); ++i)
        QTest::newRow(std::get<0>(calls[i])) << std::get<1>(calls[i]) << i;
}

// Each method through the real proxy over a real socket: the proxy checks the result kind and
// the out values; here the columns the client reads, their types, and non-empty answers.
void TestSampleServer::contract()
{
    QFETCH(QString, columns);
    QFETCH(int, index);
    const auto calls = contractCalls();
    const QString method = QString::fromLatin1(std::get<0>(calls[index]));
    auto connection = m_server->openConnection();
    TServerMethods1Client proxy(*connection);
    const Outcome outcome = std::get<2>(calls[index])(proxy, m_context);

    if (!columns.isEmpty()) {
        QVERIFY(outcome.rows.has_value());
        const DataSet &d = *outcome.rows;
        QVERIFY2(!d.isEmpty(), qPrintable(method + u" answered no rows"_s));
        for (const QString &spec : columns.split(u' ', Qt::SkipEmptyParts)) {
            const QString name = spec.section(u':', 0, 0);
            const QString type = spec.section(u':', 1);
            const int column = name.startsWith(u'#') ? name.mid(1).toInt() : d.columnIndex(name);
            QVERIFY2(
                column >= 0 && column < d.columnCount(), qPrintable(method + u": no "_s + name));
            QCOMPARE(fieldTypeName(d.fields().at(column).type), type);
        }
    }
    if (outcome.announced >= 0) {
        QVERIFY2(!outcome.stream.isEmpty(), qPrintable(method));
        QCOMPARE(outcome.announced, outcome.stream.size());
    }
    if (method == u"SepetEkle2" || method == u"SepetGuncelle2" || method == u"SepetSatirSil"
        || method == u"BakiyeDuzenle" || method == u"BakiyeDegistir"
        || method == u"BakiyeFiyatDegistir" || method.startsWith(u"MailGonser"))
        QCOMPARE(outcome.text, u"1"_s);
    if (method == u"SiparisKaydet")
        QCOMPARE(outcome.text, u"true"_s);
    if (method == u"SanalposSiranoVer")
        QCOMPARE(outcome.text.toInt(), m_context.receipt);
    if (method == u"KayanYaziGetir" || method == u"CariDurumVer"
        || method == u"CariVadeGunGecmismiBul")
        QVERIFY(!outcome.text.trimmed().isEmpty());
    if (method == u"BuyukGetir" || method.startsWith(u"Acilis") || method == u"SiparisAytintisiDip"
        || method == u"TusSonuclariVer" || method == u"MobilCariBilgisiGetir")
        QVERIFY(outcome.record || method == u"AcilisReklamAdet");
    if (method == u"BalonGetir")
        QCOMPARE(outcome.rows->rowCount(), 1);
}

void TestSampleServer::everyCalledMethodIsServed()
{
    const QStringList served = SampleDispatcher::availableMethods();
    QCOMPARE(served.size(), 50);
    QCOMPARE(SampleDispatcher::unavailableMethods().size(), 70);
    for (const auto &call : contractCalls())
        QVERIFY2(served.contains(QString::fromLatin1(std::get<0>(call))), std::get<0>(call));
}

void TestSampleServer::otherMethodsAnswerNotAvailable()
{
    auto connection = m_server->openConnection();
    for (const ServerMethod &m : serverMethods()) {
        const QString name = QString::fromLatin1(m.name);
        if (!SampleDispatcher::unavailableMethods().contains(name))
            continue;
        QList<RpcValue> params;
        for (const ServerMethodParam &p : m.params)
            params.append(
                p.kind == RpcKind::Out ? RpcValue::out(p.outKind) : RpcValue::zero(p.kind));
        try {
            connection->call(rpc::kCommandPrefix + name, params, m.result);
            QFAIL(qPrintable(name + u" answered"_s));
        } catch (const ServerError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"bu sunucuda yok"), e.what());
        }
    }
    QVERIFY(connection->isOpen());
}

void TestSampleServer::badInputGetsServerError_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<RpcValue>>("params");
    QTest::addColumn<int>("result");
    const auto login
        = RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(m_context.customer)));
    const auto add = [&](double miktar, double fiyat, double ind) {
        return QList<RpcValue> { login, RpcValue::integer(1), RpcValue::integer(5),
            RpcValue::text(u"B"_s), RpcValue::text(u"A"_s), RpcValue::real(miktar),
            RpcValue::real(20), RpcValue::real(fiyat), RpcValue::real(ind), RpcValue::integer(3),
            RpcValue::integer(0), RpcValue::real(0), RpcValue::real(0), RpcValue::real(0) };
    };
    const int integer = int(RpcKind::Integer);
    QTest::newRow("unknown method") << u"TServerMethods1.Yok"_s << QList<RpcValue> {} << integer;
    QTest::newRow("unknown class")
        << u"Baska.SepetVer2"_s << QList<RpcValue> { RpcValue::integer(1) }
        << int(RpcKind::DataPacket);
    QTest::newRow("too few") << u"TServerMethods1.SepetVer2"_s << QList<RpcValue> {}
                             << int(RpcKind::DataPacket);
    QTest::newRow("wrong kind") << u"TServerMethods1.SepetVer2"_s
                                << QList<RpcValue> { RpcValue::text(u"1"_s) }
                                << int(RpcKind::DataPacket);
    QTest::newRow("null login") << u"TServerMethods1.SepetHepsiniSil"_s
                                << QList<RpcValue> { RpcValue::record(std::nullopt) } << integer;
    QTest::newRow("bad json") << u"TServerMethods1.SepetHepsiniSil"_s
                              << QList<RpcValue> { RpcValue::record("{not json"_ba) } << integer;
    QTest::newRow("other class") << u"TServerMethods1.SepetHepsiniSil"_s
                                 << QList<RpcValue> { RpcValue::record(QByteArray::fromStdString(
                                        recordjson::toJsonText(TTusSonuclari()))) }
                                 << integer;
    QTest::newRow("NaN quantity") << u"TServerMethods1.SepetEkle2"_s << add(qQNaN(), 10, 0)
                                  << integer;
    QTest::newRow("negative quantity")
        << u"TServerMethods1.SepetEkle2"_s << add(-1, 10, 0) << integer;
    QTest::newRow("huge price") << u"TServerMethods1.SepetEkle2"_s << add(1, 1e300, 0) << integer;
    QTest::newRow("discount over 100")
        << u"TServerMethods1.SepetEkle2"_s << add(1, 10, 150) << integer;
    QTest::newRow("tick 5") << u"TServerMethods1.SepetSecimGuncelle"_s
                            << QList<RpcValue> { RpcValue::integer(1), RpcValue::integer(5) }
                            << int(RpcKind::None);
    QTest::newRow("no such line") << u"TServerMethods1.SepetSecimGuncelle"_s
                                  << QList<RpcValue> { RpcValue::integer(-7), RpcValue::integer(1) }
                                  << int(RpcKind::None);
    // The client does not read these answers: what was not done must fail the call.
    QTest::newRow("deleting a line that is not there")
        << u"TServerMethods1.SepetSatirSil"_s
        << QList<RpcValue> { login, RpcValue::integer(-5), RpcValue::text(u"x"_s) } << integer;
    const auto balance = [&](int line) {
        return QList<RpcValue> { login, RpcValue::integer(0), RpcValue::integer(line),
            RpcValue::integer(100000 + line), RpcValue::real(1), RpcValue::real(1),
            RpcValue::text(u"B"_s) };
    };
    QTest::newRow("deleting the balance of a line that is not there")
        << u"TServerMethods1.BakiyeDuzenle"_s << balance(-5) << integer;
    QTest::newRow("changing the balance of a line that is not there")
        << u"TServerMethods1.BakiyeDegistir"_s << balance(-5) << integer;
    QTest::newRow("a price change by a customer")
        << u"TServerMethods1.BakiyeFiyatDegistir"_s
        << (balance(m_context.balanceLine) << RpcValue::real(1) << RpcValue::real(0)) << integer;
    QTest::newRow("an order note of a megabyte")
        << u"TServerMethods1.SiparisKaydet"_s
        << QList<RpcValue> { login, RpcValue::integer(1), RpcValue::integer(1),
               RpcValue::integer(1), RpcValue::text(QString(500000, u'x')), RpcValue::integer(3),
               RpcValue::integer(1) }
        << int(RpcKind::Boolean);
    QTest::newRow("half a piece") << u"TServerMethods1.SepetEkle2"_s << add(0.5, 10, 0) << integer;
    QTest::newRow("state 9") << u"TServerMethods1.CariSepetVer"_s
                             << QList<RpcValue> { login, RpcValue::integer(9) }
                             << int(RpcKind::Table);
    QTest::newRow("advert -1") << u"TServerMethods1.AcilisREklamVer"_s
                               << QList<RpcValue> { RpcValue::integer(-1) } << int(RpcKind::Record);
    QTest::newRow("infinite date")
        << u"TServerMethods1.RaporAlinanSiparisler"_s
        << QList<RpcValue> { login, RpcValue::real(qInf()), RpcValue::real(1) }
        << int(RpcKind::Table);
}

// Bad requests get a server error, leave the basket as it was and the connection usable.
void TestSampleServer::badInputGetsServerError()
{
    QFETCH(QString, command);
    QFETCH(QList<RpcValue>, params);
    QFETCH(int, result);
    const DataSet before = m_server->service().SepetVer2(1);
    auto connection = m_server->openConnection();
    QVERIFY_THROWS_EXCEPTION(ServerError, connection->call(command, params, RpcKind(result)));
    QVERIFY(connection->isOpen());
    QCOMPARE(m_server->service().SepetVer2(1), before);
    TServerMethods1Client proxy(*connection);
    QCOMPARE(proxy.AcilisReklamAdet(), 3);
}

void TestSampleServer::malformedFrameClosesOnlyThatConnection()
{
    auto good = m_server->openConnection();
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, m_server->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("\x00\x00\x00\x05garbage-not-cbor", 20);
    QVERIFY(
        socket.waitForDisconnected(5000) || socket.state() == QAbstractSocket::UnconnectedState);
    // A frame that claims 2 GB is refused from its header.
    QTcpSocket huge;
    huge.connectToHost(u"127.0.0.1"_s, m_server->port());
    QVERIFY(huge.waitForConnected(5000));
    huge.write("\x7f\xff\xff\xff", 4);
    QVERIFY(huge.waitForDisconnected(5000) || huge.state() == QAbstractSocket::UnconnectedState);
    TServerMethods1Client proxy(*good);
    QCOMPARE(proxy.AcilisReklamAdet(), 3);
}

void TestSampleServer::loginByMachine()
{
    auto connection = m_server->openConnection();
    TServerMethods1Client proxy(*connection);
    for (const QString &user : { u"YONETICI"_s, u"TEMSILCI"_s, u"BAYI"_s, u"MUSTERI"_s }) {
        const TSonucBilgisi expected = m_server->loginRecord(user);
        const auto record = proxy.BuyukGetir(expected.BILGISAYARID());
        QVERIFY(record);
        QVERIFY(record->Varmi());
        QCOMPARE(record->ADI(), user);
        QCOMPARE(record->ADI(), record->ADI().toUpper());
        QCOMPARE(record->Version(), 1);
        QCOMPARE(record->AKTIF(), 1);
    }
    QCOMPARE(m_server->loginRecord(u"PASIF"_s).AKTIF(), 0);
    const auto unknown = proxy.BuyukGetir(u"BILINMEYEN-MAKINE"_s);
    QVERIFY(unknown);
    QVERIFY(!unknown->Varmi());
    QCOMPARE(unknown->Version(), 1);
    // Registering a machine for another user takes it from the first.
    m_server->service().registerMachine(u"ORTAK"_s, u"bayi"_s);
    m_server->service().registerMachine(u"ORTAK"_s, u"MUSTERI"_s);
    QCOMPARE(proxy.BuyukGetir(u"ORTAK"_s)->MusteriTipi(), 4);
    QVERIFY(!m_server->service().registerMachine(u"X"_s, u"YOK"_s));
    // The other tests call as BAYI from its test machine again.
    QCOMPARE(m_server->loginRecord(u"BAYI"_s).BILGISAYARID(), m_context.customer.BILGISAYARID());
}

void TestSampleServer::orderTakesOnlyTickedLines()
{
    const qint32 carino = 40;
    TSonucBilgisi login = withAccount(m_context.staff, carino);
    auto connection = m_server->openConnection();
    TServerMethods1Client proxy(*connection);
    proxy.SepetHepsiniSil(login);
    for (int stokno : { 11, 12, 13 })
        QCOMPARE(proxy.SepetEkle2(
                     login, carino, stokno, u""_s, u""_s, stokno, 20, 100, 10, 3, 0, 0, 0, 0),
            1);
    DataSet basket = proxy.SepetVer2(carino);
    QCOMPARE(basket.rowCount(), 3);
    proxy.SepetSecimGuncelle(basket.value(1, u"SIRANO").toInt(), 0);
    const int before = proxy.OncekiSiparisler(carino).rowCount();

    QVERIFY(proxy.SiparisKaydet(login, carino, 2, 3, u"Mesajım"_s, 3, 6));
    basket = proxy.SepetVer2(carino);
    QCOMPARE(basket.rowCount(), 1);
    QCOMPARE(basket.value(0, u"STOKNO").toInt(), 12);
    const DataSet orders = proxy.OncekiSiparisler(carino);
    QCOMPARE(orders.rowCount(), before + 1);
    const int idno = orders.value(0, u"IDNO").toInt();
    const DataSet lines = proxy.SiparisAyrintisi2(carino, idno);
    QCOMPARE(lines.rowCount(), 2);
    QCOMPARE(lines.value(0, u"STOKNO").toInt(), 11);
    QCOMPARE(lines.value(1, u"STOKNO").toInt(), 13);
    QCOMPARE(lines.value(0, u"TUTAR").toDouble(), 1100.0);
    QCOMPARE(lines.value(0, u"NETTUTAR").toDouble(), 990.0);
    const auto footer = proxy.SiparisAytintisiDip(0, idno);
    QVERIFY(footer);
    QCOMPARE(footer->SizinMesaj(), u"Mesajım"_s);
    QCOMPARE(footer->Kargo(), u"ANADOLU AMBARI"_s);
    QCOMPARE(footer->Durumu(), u"Alındı"_s);
    // Nothing ticked: no order.
    proxy.SepetSecimGuncelle(basket.value(0, u"SIRANO").toInt(), 0);
    QVERIFY(!proxy.SiparisKaydet(login, carino, 2, 3, u""_s, 3, 6));
    QCOMPARE(proxy.OncekiSiparisler(carino).rowCount(), before + 1);
}

void TestSampleServer::orderIsPlacedOnceUnderConcurrentSends()
{
    const qint32 carino = 41;
    const TSonucBilgisi login = withAccount(m_context.staff, carino);
    SampleService &s = m_server->service();
    for (int stokno = 20; stokno < 30; ++stokno)
        QCOMPARE(s.SepetEkle2(login, carino, stokno, {}, {}, 1, 20, 10, 0, 3, 0, 0, 0, 0), 1);
    const int before = s.OncekiSiparisler(carino).rowCount();
    std::atomic<int> placed { 0 };
    std::atomic<int> failures { 0 };
    const auto send = [&] {
        try {
            auto connection = m_server->openConnection();
            TServerMethods1Client proxy(*connection);
            if (proxy.SiparisKaydet(login, carino, 1, 1, u""_s, 3, 1))
                ++placed;
        } catch (...) {
            ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(send);
    for (auto &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(placed.load(), 1);
    const DataSet orders = s.OncekiSiparisler(carino);
    QCOMPARE(orders.rowCount(), before + 1);
    QCOMPARE(s.SiparisAyrintisi2(carino, orders.value(0, u"IDNO").toInt()).rowCount(), 10);
    QVERIFY(s.SepetVer2(carino).isEmpty());
}

void TestSampleServer::failedOrderChangesNothing()
{
    const qint32 carino = 42;
    const TSonucBilgisi login = withAccount(m_context.staff, carino);
    SampleService &s = m_server->service();
    s.SepetEkle2(login, carino, 7, {}, {}, 1, 20, 10, 0, 3, 0, 0, 0, 0);
    const DataSet basket = s.SepetVer2(carino);
    const int before = s.OncekiSiparisler(carino).rowCount();
    QVERIFY(!s.SiparisKaydet(login, carino, 99, 1, u""_s, 3, 1)); // no such delivery type
    QVERIFY(!s.SiparisKaydet(login, carino, 1, 1, u""_s, 3, 6)); // carrier of another cargo type
    QVERIFY(!s.SiparisKaydet(login, 999999, 1, 1, u""_s, 3, 1)); // no such account
    QCOMPARE(s.SepetVer2(carino), basket);
    QCOMPARE(s.OncekiSiparisler(carino).rowCount(), before);
}

// 50 clients at once, each on its own account: adds, ticks, changes and deletes; afterwards every
// basket holds exactly what its client left there.
void TestSampleServer::fiftyClientsChangeBasketsConcurrently()
{
    constexpr int clients = 50;
    constexpr int adds = 8;
    std::atomic<int> errors { 0 };
    const auto work = [&](int n) {
        try {
            const qint32 carino = 60 + n;
            const TSonucBilgisi login = withAccount(m_context.staff, carino);
            auto connection = m_server->openConnection();
            TServerMethods1Client proxy(*connection);
            proxy.SepetHepsiniSil(login);
            for (int i = 0; i < adds; ++i) {
                if (proxy.SepetEkle2(
                        login, carino, 100 + n * adds + i, {}, {}, i + 1, 20, 10, 0, 3, 0, 0, 0, 0)
                    != 1)
                    ++errors;
            }
            DataSet basket = proxy.SepetVer2(carino);
            for (int r = 0; r < basket.rowCount(); ++r)
                proxy.SepetSecimGuncelle(basket.value(r, u"SIRANO").toInt(), r % 2);
            proxy.SepetSatirSil(login, basket.value(0, u"SIRANO").toInt(), u""_s);
            if (proxy.SepetGuncelle2(login, carino, 0, {}, {}, 50, 20, 10, 0, 3,
                    basket.value(1, u"SIRANO").toInt(), 0, 0, 0)
                != 1)
                ++errors;
        } catch (...) {
            ++errors;
        }
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < clients; ++n)
        threads.emplace_back(work, n);
    for (auto &t : threads)
        t.join();
    QCOMPARE(errors.load(), 0);
    SampleService &s = m_server->service();
    for (int n = 0; n < clients; ++n) {
        const DataSet basket = s.SepetVer2(60 + n);
        QCOMPARE(basket.rowCount(), adds - 1);
        for (int r = 0; r < basket.rowCount(); ++r) {
            QCOMPARE(basket.value(r, u"STOKNO").toInt(), 100 + n * adds + r + 1);
            QCOMPARE(basket.value(r, u"SEC").toInt(), (r + 1) % 2);
            QCOMPARE(basket.value(r, u"MIKTAR").toDouble(), r == 0 ? 50.0 : double(r + 2));
        }
    }
    QTRY_COMPARE(m_server->server().openConnections(), 0);
}

void TestSampleServer::injectedFaults()
{
    SampleDispatcher &d = m_server->dispatcher();
    auto connection = m_server->openConnection();
    QTRY_COMPARE(m_server->server().openConnections(), 1);
    TServerMethods1Client proxy(*connection);

    d.setFault(u"KayanYaziGetir"_s, { InjectedFault::Kind::ServerError, u"deneme hatası"_s });
    QVERIFY_THROWS_EXCEPTION(ServerError, proxy.KayanYaziGetir());
    d.clearFaults();
    QVERIFY(!proxy.KayanYaziGetir().isEmpty());

    InjectedFault drop { InjectedFault::Kind::DropBeforeReply };
    drop.times = 1;
    d.setFault(u"SepetVer2"_s, drop);
    QVERIFY_THROWS_EXCEPTION(ConnectionError, proxy.SepetVer2(1));
    connection->open();
    QCOMPARE(proxy.SepetVer2(1), m_server->service().SepetVer2(1)); // hit once only

    InjectedFault midway { InjectedFault::Kind::DropMidReply };
    midway.times = 1;
    d.setFault(u"StokAraGetir"_s, midway);
    QVERIFY_THROWS_EXCEPTION(ConnectionError, proxy.StokAraGetir(u"filtre"_s, m_context.customer));
    connection->open();

    InjectedFault slow { InjectedFault::Kind::Delay };
    slow.delay = std::chrono::milliseconds(200);
    slow.times = 1;
    d.setFault(u"AcilisReklamAdet"_s, slow);
    QCOMPARE(proxy.AcilisReklamAdet(), 3);

    InjectedFault size { InjectedFault::Kind::WrongStreamSize };
    size.announcedSize = 12345;
    size.times = 1;
    d.setFault(u"BannerResimVer"_s, size);
    qint64 announced = 0;
    const QByteArray bytes = proxy.BannerResimVer(announced);
    QCOMPARE(announced, 12345);
    QVERIFY(bytes.size() != announced);

    const int calls = d.callCount(u"SepetSatirSil"_s);
    // A line that is not there fails the call, and the call is still logged.
    QVERIFY_THROWS_EXCEPTION(ServerError,
        proxy.SepetSatirSil(withAccount(m_context.customer, 1), -5, u"BARKOD - ADI"_s));
    QCOMPARE(d.callCount(u"SepetSatirSil"_s), calls + 1);
    const QList<RpcValue> args = d.lastArguments(u"SepetSatirSil"_s);
    QCOMPARE(args.size(), 3);
    QCOMPARE(args[1].toInteger(), -5);
    QCOMPARE(args[2].toText(), u"BARKOD - ADI"_s);
}

void TestSampleServer::fullDataSearchAndDeterministicSeed()
{
    auto connection = m_server->openConnection();
    TServerMethods1Client proxy(*connection);
    const DataSet found = proxy.StokAraGetir(u"yağ filtresi bosch"_s, m_context.customer);
    QVERIFY(found.rowCount() > 10);
    for (int r = 0; r < found.rowCount(); ++r) {
        QVERIFY(found.value(r, u"ADI").toString().startsWith(u"YAĞ FİLTRESİ"));
        QCOMPARE(found.value(r, u"MARKA").toString(), u"BOSCH"_s);
        const int durum = found.value(r, u"DURUM").toInt();
        QVERIFY(durum >= 0 && durum <= 5);
    }
    // "silecek" finds "SİLECEK": the dotted and dotless I are one letter to the search.
    QVERIFY(!proxy.StokAraGetir(u"silecek"_s, m_context.customer).isEmpty());
    // Every matching row comes back: the empty search lists the whole stock.
    QCOMPARE(proxy.StokAraGetir(u""_s, m_context.customer).rowCount(), 20000);
    // The rows packed for the wire are those of the service's data set, also when they are packed
    // in the memory of the reply before (the worker stays with a client that calls straight on).
    QCOMPARE(proxy.StokAraGetir(u"fren"_s, m_context.customer),
        m_server->service().StokAraGetir(u"fren"_s, m_context.customer));
    QCOMPARE(proxy.StokAraGetir(u"filtre"_s, m_context.customer),
        m_server->service().StokAraGetir(u"filtre"_s, m_context.customer));
    // Lists that read every item are read in parts at once on the wire; the parts come back
    // whole and in order.
    for (const QString &words : { u""_s, u"fi"_s, u"z 4"_s }) {
        const DataSet wire = proxy.StokAraGetir(words, m_context.customer);
        QVERIFY(!wire.isEmpty());
        QCOMPARE(wire, m_server->service().StokAraGetir(words, m_context.customer));
    }
    QVERIFY(proxy.StokAraGetir(u"YOKBÖYLEBİRPARÇA"_s, m_context.customer).isEmpty());
    const DataSet barcode
        = proxy.StokAraGetir(found.value(0, u"BARKOD").toString(), m_context.customer);
    QCOMPARE(barcode.rowCount(), 1);

    SampleService second(u":memory:"_s);
    QVERIFY(second.registerMachine(m_context.customer.BILGISAYARID(), u"BAYI"_s));
    QCOMPARE(second.StokAraGetir(u"amortisör"_s, m_context.customer),
        m_server->service().StokAraGetir(u"amortisör"_s, m_context.customer));
    QCOMPARE(second.BannerResimVer(), m_server->service().BannerResimVer());
    QCOMPARE(second.CariEkstreVer(5), m_server->service().CariEkstreVer(5));
    QCOMPARE(second.ResimVer5(m_context.stockWithPicture),
        m_server->service().ResimVer5(m_context.stockWithPicture));
}

void TestSampleServer::aListOfEveryItemIsReadFromOneState()
{
    // The list is read in parts through several connections. Another connection to the file (a
    // tool kept open beside the server) commits all the while; the first and the last item
    // always hold the same stock in it, and must in every list too.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ornek.sqlite"_s);
    TestServer server(4000, false, {}, path);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    const TSonucBilgisi login = server.loginRecord(u"BAYI"_s);
    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    std::thread writer([&] {
        SqliteDb db(path);
        Statement update(db,
            "UPDATE stok SET kalan = ? WHERE stokno IN "
            "(SELECT min(stokno) FROM stok UNION SELECT max(stokno) FROM stok)");
        for (int k = 1; !stop; ++k) {
            update.bind(1, k);
            update.exec();
            ++commits;
        }
    });
    const auto joinWriter = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    auto connection = server.openConnection();
    TServerMethods1Client proxy(*connection);
    QTRY_VERIFY(commits > 0);
    for (int i = 0; i < 30; ++i) {
        const DataSet all = proxy.StokAraGetir(u""_s, login);
        QCOMPARE(all.rowCount(), 4000);
        QCOMPARE(all.value(0, u"KALAN"), all.value(all.rowCount() - 1, u"KALAN"));
    }
}

void TestSampleServer::mediaDecode()
{
    SampleService &s = m_server->service();
    const auto decode = [](const QByteArray &bytes, const char *format) {
        QImage image;
        image.loadFromData(bytes, format);
        return image;
    };
    QVERIFY(!decode(s.BannerResimVer(), "GIF").isNull());
    const QImage strip = decode(s.BannerResimVer2(), "GIF");
    QCOMPARE(strip.size(), QSize(1000, 40));
    QCOMPARE(decode(s.BannerResimVer3(), "BMP").size(), QSize(1600, 48));
    QVERIFY(!decode(s.ResimVer5(m_context.stockWithPicture), "JPG").isNull());
    const TAcilisEkran advert = s.AcilisREklamVer(0);
    QCOMPARE(advert.Arama(), u"#KAMPANYA#"_s);
    QVERIFY(!decode(QByteArray::fromHex(advert.Resim().toLatin1()), "JPG").isNull());
    QCOMPARE(s.AcilisEkranlarVer2().Ekranlar().size(), std::size_t(4));
    QVERIFY(s.SAnalPosPdfVer(m_context.receipt).startsWith("%PDF-"));
    QVERIFY(s.RaporGetir(6, 6, 1, 0, u"."_s, 45990, 45990).endsWith("%%EOF\n"));
    // A GIF big enough to need many clear codes still decodes pixel for pixel.
    const QImage wide = decode(media::bannerGif(333, 7, { Qt::red, Qt::blue }), "GIF");
    QCOMPARE(wide.size(), QSize(333, 7));
    QCOMPARE(QColor(wide.pixel(0, 0)).red(), 255);
}

// A database file is seeded once; a later start finds the data and the registered machine.
void TestSampleServer::databaseFileKeepsDataAndRegistrations()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ornek.sqlite"_s);
    TSonucBilgisi login;
    {
        SampleService first(path, SeedOptions { 300 });
        QVERIFY(first.registerMachine(u"MAKINE 1"_s, u"temsilci"_s));
        login = first.BuyukGetir(u"MAKINE 1"_s).value();
        login.setCARINO(1);
        QCOMPARE(first.SepetEkle2(login, 1, 300, {}, {}, 4, 20, 10, 0, 2, 0, 0, 0, 0), 1);
    }
    SampleService second(path, SeedOptions { 300 });
    const auto record = second.BuyukGetir(u"MAKINE1"_s);
    QVERIFY(record && record->Varmi());
    QCOMPARE(record->ADI(), u"TEMSILCI"_s);
    QCOMPARE(record->MusteriTipi(), 2);
    const DataSet basket = second.SepetVer2(1);
    QCOMPARE(basket.value(basket.rowCount() - 1, u"STOKNO").toInt(), 300);
    QVERIFY(second.StokAraGetir(u""_s, login).rowCount() == 300);
}

void TestSampleServer::accountSearch()
{
    auto connection = m_server->openConnection();
    TServerMethods1Client proxy(*connection);
    // The customer selection sends the upper-case text with "ı" turned into "i".
    const DataSet found = proxy.CariAra(m_context.staff, u"GüVEN OTOMOTiV"_s);
    QVERIFY(!found.isEmpty());
    QCOMPARE(found.value(0, u"CARINO").toInt(), 2);
    QCOMPARE(proxy.CariAra(m_context.staff, u""_s).rowCount(), 150);
    const DataSet withBasket = proxy.CariSepetVer(m_context.staff, 1);
    QVERIFY(withBasket.rowCount() >= 1);
    for (int r = 0; r < withBasket.rowCount(); ++r)
        QVERIFY(withBasket.value(r, u"SEPET").toInt() > 0);
    QCOMPARE(proxy.SepetSayisi(m_context.staff), withBasket.rowCount());
    const auto counts = proxy.TusSonuclariVer(m_context.staff);
    QVERIFY(counts);
    const DataSet all = proxy.CariAra(m_context.staff, u""_s);
    int received = 0;
    for (int r = 0; r < all.rowCount(); ++r)
        received += all.value(r, u"ALINDI").toInt();
    QCOMPARE(counts->Alindi(), received);
    QVERIFY(counts->Onaylandi() > 0 && counts->Goruldu() > 0 && counts->SevkEdildi() > 0);
}

void TestSampleServer::addressesFollowTheEnvironment()
{
    const QStringList names = { u"TOVRANE_SERVER_HOST"_s, u"TOVRANE_SERVER_PORT"_s,
        u"TOVRANE_PORTAL_URL"_s, u"TOVRANE_SECURE_URL"_s, u"TOVRANE_DOWNLOAD_URL"_s };
    for (const QString &n : names)
        qunsetenv(n.toLatin1().constData());
    QCOMPARE(sunucuHost(), u"127.0.0.1"_s);
    QCOMPARE(sunucuPort(), u"9090"_s);
    QCOMPARE(portalAdresi(), u"http://127.0.0.1:8080/"_s);
    QCOMPARE(guvenliPortalAdresi(), portalAdresi());
    qputenv("TOVRANE_PORTAL_URL", "http://portal.example:81");
    qputenv("TOVRANE_SECURE_URL", "https://secure.example/");
    qputenv("TOVRANE_SERVER_PORT", "19090");
    QCOMPARE(portalAdresi(), u"http://portal.example:81/"_s);
    QCOMPARE(indirmeAdresi(), u"http://portal.example:81/"_s);
    QCOMPARE(guvenliPortalAdresi(), u"https://secure.example/"_s);
    QCOMPARE(sunucuPort(), u"19090"_s);
    for (const QString &n : names)
        qunsetenv(n.toLatin1().constData());
}

void TestSampleServer::portal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("contains");
    QTest::newRow("home") << u""_s << 200 << u"text/html"_s << u"Tovrane"_s;
    QTest::newRow("contact") << u"iletisim.html"_s << 200 << u"text/html"_s << u"İletişim"_s;
    QTest::newRow("payment escapes its values")
        << u"Damorelkit.html?carino=1234&sube=MERKEZ&firmasi=A%26B%20%3Cb%3E&bakiye=1.250,00"_s
        << 200 << u"text/html"_s << u"A&amp;B &lt;b&gt;"_s;
    QTest::newRow("registration") << u"formmailgonder.aspx?carino=0&kullanici= &id=ABC123"_s << 200
                                  << u"text/html"_s << u"ABC123"_s;
    QTest::newRow("picture") << u"resimgoster.ashx?id=%1"_s << 200 << u"image/jpeg"_s << QString();
    QTest::newRow("no picture") << u"resimgoster.ashx?id=999999"_s << 404 << QString() << QString();
    QTest::newRow("bad id") << u"resimgoster.ashx?id=abc"_s << 404 << QString() << QString();
    QTest::newRow("installer") << u"exe/TovraneSetup.exe"_s << 200 << u"application/octet-stream"_s
                               << QString();
}

void TestSampleServer::portal()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QString, contains);
    if (path.contains(u"%1"))
        path = path.arg(m_context.stockWithPicture);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(getAndWait(manager, m_server->portalUrl() + path));
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QByteArray body = reply->readAll();
    if (!contentType.isEmpty())
        QVERIFY(
            reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(contentType));
    if (!contains.isEmpty())
        QVERIFY2(QString::fromUtf8(body).contains(contains), body.constData());
    if (contentType == u"image/jpeg")
        QCOMPARE(body, m_server->service().stockPicture(m_context.stockWithPicture));
}

void TestSampleServer::registrationRequestIsAnswered()
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_server->portalUrl() + u"formmailgonder.aspx"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    std::unique_ptr<QNetworkReply> reply(manager.post(
        request, "id=ABC123&firma=%C3%87INAR+OTO&telefon=0212&yetkili=Ali&mail=a%40b"));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || finished.wait(10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(QString::fromUtf8(reply->readAll()).contains(u"İsteğiniz alındı"));
}

namespace {

RpcValue recordOf(const TSonucBilgisi &r)
{
    return RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(r)));
}

// SepetEkle2's parameters after the record: account, item, barcode, name, quantity, VAT, price,
// discount 1, user, campaign flag, discounts 2 to 4.
QList<RpcValue> basketAdd(RpcValue record, qint32 carino, qint32 stokno, double price)
{
    return { std::move(record), RpcValue::integer(carino), RpcValue::integer(stokno),
        RpcValue::text(u"X"_s), RpcValue::text(QString(6000, u'A')), RpcValue::real(1),
        RpcValue::real(20), RpcValue::real(price), RpcValue::real(0), RpcValue::integer(3),
        RpcValue::integer(0), RpcValue::real(0), RpcValue::real(0), RpcValue::real(0) };
}

QList<RpcValue> order(RpcValue record, qint32 carino)
{
    return { std::move(record), RpcValue::integer(carino), RpcValue::integer(1),
        RpcValue::integer(1), RpcValue::text(u"not"_s), RpcValue::integer(3),
        RpcValue::integer(1) };
}

} // namespace

// Each call would change another account's data, or set a price the caller may not set, if the
// server believed the record; each is refused and nothing changes.
void TestSampleServer::hostileCallsAreRefused_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("record"); // a user's record, then what is forged in it
    QTest::addColumn<int>("kind"); // what the parameters do (see below)
    QTest::addColumn<RpcKind>("result");
    // kinds: 0 empties the basket, 1 adds to account 2, 2 orders account 2's basket, 3 adds a line
    // at 0,01 to the caller's own account, 4 changes the price of an open order line of account
    // 1, 5 changes account 2's line to 99 units at 1,00, 6 deletes account 2's line
    const RpcKind I = RpcKind::Integer;
    QTest::newRow("no login record") << u"SepetHepsiniSil"_s << u"null"_s << 0 << I;
    QTest::newRow("record of nothing but an account")
        << u"SepetHepsiniSil"_s << u"only-carino"_s << 0 << I;
    QTest::newRow("unknown machine") << u"SepetEkle2"_s << u"BAYI:machine"_s << 1 << I;
    QTest::newRow("wrong password") << u"SepetEkle2"_s << u"BAYI:password"_s << 1 << I;
    QTest::newRow("another account's basket emptied")
        << u"SepetHepsiniSil"_s << u"BAYI:account"_s << 0 << I;
    QTest::newRow("another account's basket added to") << u"SepetEkle2"_s << u"BAYI"_s << 1 << I;
    QTest::newRow("another account's basket changed")
        << u"SepetGuncelle2"_s << u"BAYI:account"_s << 5 << I;
    QTest::newRow("another account's line deleted")
        << u"SepetSatirSil"_s << u"BAYI:account"_s << 6 << I;
    QTest::newRow("another account's basket ordered")
        << u"SiparisKaydet"_s << u"BAYI:account"_s << 2 << RpcKind::Boolean;
    QTest::newRow("forged customer type changes a price")
        << u"BakiyeFiyatDegistir"_s << u"BAYI:type"_s << 4 << I;
    QTest::newRow("customer type 4 changes a price")
        << u"BakiyeFiyatDegistir"_s << u"MUSTERI"_s << 4 << I;
    QTest::newRow("forged price") << u"SepetEkle2"_s << u"BAYI"_s << 3 << I;
    QTest::newRow("inactive user adds") << u"SepetEkle2"_s << u"PASIF"_s << 3 << I;
    QTest::newRow("inactive user orders")
        << u"SiparisKaydet"_s << u"PASIF"_s << 2 << RpcKind::Boolean;
}

void TestSampleServer::hostileCallsAreRefused()
{
    QFETCH(QString, method);
    QFETCH(QString, record);
    QFETCH(int, kind);
    QFETCH(RpcKind, result);
    TestServer server(300, false);
    SampleService &s = server.service();
    const TSonucBilgisi staff = server.loginRecord(u"YONETICI"_s);
    // Account 2 (MUSTERI) has a ticked line that an order would take.
    s.SepetEkle2(withAccount(staff, 2), 2, 7, {}, {}, 2, 20, 100, 0, 1, 0, 0, 0, 0);
    const qint32 line2 = s.SepetVer2(2).value(0, u"SIRANO").toInt();
    const DataSet balances = s.BakiyelerVer2(1);
    QVERIFY(!balances.isEmpty());
    const qint32 openLine = balances.value(0, u"SIRANO").toInt();

    RpcValue login;
    const QStringList parts = record.split(u':');
    if (record == u"null"_s) {
        login = RpcValue::record(std::nullopt);
    } else if (record == u"only-carino"_s) {
        login = RpcValue::record(
            QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":2}})"));
    } else {
        TSonucBilgisi r = server.loginRecord(parts[0]);
        const QString forged = parts.value(1);
        if (forged == u"machine"_s)
            r.setBILGISAYARID(u"BASKA-MAKINE"_s);
        else if (forged == u"password"_s)
            r.setSIFRE(u"0000"_s);
        else if (forged == u"account"_s)
            r.setCARINO(2);
        else if (forged == u"type"_s)
            r.setMusteriTipi(2);
        login = recordOf(r);
    }
    QList<RpcValue> params;
    switch (kind) {
    case 0:
        params = { login };
        break;
    case 1:
        params = basketAdd(login, 2, 9, 100);
        break;
    case 2:
        params = order(login, 2);
        break;
    case 3:
        params = basketAdd(login, s.BuyukGetir(u"TEST-"_s + parts[0])->CARINO(), 9, 0.01);
        break;
    case 4:
        params = { login, RpcValue::integer(0), RpcValue::integer(openLine),
            RpcValue::integer(100000 + openLine), RpcValue::real(1), RpcValue::real(1),
            RpcValue::text(u"B"_s), RpcValue::real(0.01), RpcValue::real(0) };
        break;
    case 5:
        params = basketAdd(login, 2, 0, 1.0);
        params[5] = RpcValue::real(99);
        params[10] = RpcValue::integer(line2);
        break;
    case 6:
        params = { login, RpcValue::integer(line2), RpcValue::text(u"x"_s) };
        break;
    }
    const auto state = [&] {
        QList<DataSet> all;
        for (int carino : { 1, 2, 3 }) {
            all << s.SepetVer2(carino) << s.OncekiSiparisler(carino) << s.BakiyelerVer2(carino);
        }
        return all;
    };
    const QList<DataSet> before = state();
    auto c = server.openConnection();
    QVERIFY_THROWS_EXCEPTION(ServerError, c->call(u"TServerMethods1."_s + method, params, result));
    QVERIFY(state() == before);
}

// Whatever barcode, name, VAT rate and user number a call gives, the line keeps the item's own and
// the caller's; a customer adding at the item's offer succeeds.
void TestSampleServer::aLineKeepsTheItemsOwnDetails()
{
    TestServer server(200, false);
    SampleService &s = server.service();
    const TSonucBilgisi staff = withAccount(server.loginRecord(u"TEMSILCI"_s), 2);
    const TSonucBilgisi customer = server.loginRecord(u"BAYI"_s);
    s.SepetHepsiniSil(staff);
    auto c = server.openConnection();
    TServerMethods1Client p(*c);
    QCOMPARE(p.SepetEkle2(staff, 2, 7, u"SAHTE-BARKOD"_s, QString(150, u'A'), 2, 99, 10, 0, 1234, 1,
                 0, 0, 0),
        1);
    const DataSet item = s.StokAraGetir(u""_s, customer);
    int row = 0;
    while (item.value(row, u"STOK_STOKNO"_s).toInt() != 7)
        ++row;
    const DataSet basket = s.SepetVer2(2);
    QCOMPARE(basket.value(0, u"BARKOD"_s), item.value(row, u"BARKOD"_s));
    QCOMPARE(basket.value(0, u"STOKADI"_s), item.value(row, u"ADI"_s));
    QCOMPARE(basket.value(0, u"KDV"_s).toInt(), item.value(row, u"KDV"_s).toInt());
    QCOMPARE(basket.value(0, u"VERENIDNO"_s).toInt(), staff.Sirano());
    // A customer sends back the offer the stock list gave.
    const auto offer = [&](const char16_t *column) { return item.value(row, column).toDouble(); };
    QCOMPARE(p.SepetEkle2(customer, 1, 7, {}, {}, 3, 20, offer(u"FIYAT"), offer(u"IND1"),
                 customer.Sirano(), item.value(row, u"K"_s).toInt(), offer(u"IND2"), offer(u"IND3"),
                 offer(u"IND4")),
        1);
}

// A customer's record lists only its own account, counts only its own orders and baskets.
void TestSampleServer::customersSeeOnlyTheirOwnAccount()
{
    auto connection = m_server->openConnection();
    TServerMethods1Client proxy(*connection);
    const DataSet accounts = proxy.CariAra(m_context.customer, u""_s);
    QCOMPARE(accounts.rowCount(), 1);
    QCOMPARE(accounts.value(0, u"CARINO").toInt(), m_context.customer.CARINO());
    QVERIFY(proxy.CariAra(m_context.staff, u""_s).rowCount() > 100);
    for (int n = 2; n <= 7; ++n) {
        const DataSet listed = proxy.CariSepetVer(m_context.customer, n);
        for (int r = 0; r < listed.rowCount(); ++r)
            QCOMPARE(listed.value(r, u"CARINO").toInt(), m_context.customer.CARINO());
    }
    QVERIFY(proxy.SepetSayisi(m_context.customer) <= 1);
    const auto mine = proxy.TusSonuclariVer(m_context.customer);
    const auto all = proxy.TusSonuclariVer(m_context.staff);
    QVERIFY(mine && all);
    QVERIFY(mine->Alindi() + mine->Onaylandi() + mine->SevkEdildi()
        < all->Alindi() + all->Onaylandi() + all->SevkEdildi());
}

namespace {

double columnSum(const DataSet &rows, const QString &column)
{
    double sum = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        sum += rows.value(r, column).toDouble();
    return sum;
}

bool sameKurus(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

} // namespace

// An invoice's footer adds up (net + VAT = VAT-inclusive), equals its lines and the statement's
// amount; an order's header equals its lines; no total carries float noise.
void TestSampleServer::everyViewOfADocumentShowsTheSameKurus()
{
    SampleService &s = m_server->service();
    int invoices = 0;
    for (int carino = 1; carino <= 150; ++carino) {
        const DataSet statement = s.CariEkstreVer(carino);
        for (int r = 0; r < statement.rowCount(); ++r) {
            if (!statement.value(r, u"TURADI"_s).toString().contains(u"Fatura"))
                continue;
            ++invoices;
            const int idno = statement.value(r, u"IDNO"_s).toInt();
            const DataSet footer = s.FaturaAltGetir(idno);
            const DataSet lines = s.FaturaGetir(carino, idno);
            const double matrah = footer.value(0, u"MATRAH"_s).toDouble();
            const double kdv = footer.value(0, u"KDVTUTAR"_s).toDouble();
            const double dahil = footer.value(0, u"KDVDAHIL"_s).toDouble();
            QVERIFY2(sameKurus(matrah + kdv, dahil), qPrintable(QString::number(idno)));
            QCOMPARE(dahil, statement.value(r, u"BORC"_s).toDouble());
            QVERIFY(sameKurus(matrah, columnSum(lines, u"STOKHAR_NETTLTUTAR"_s)));
            QVERIFY(sameKurus(kdv, columnSum(lines, u"STOKHAR_TLVERGI"_s)));
            QVERIFY(sameKurus(
                footer.value(0, u"TOPLAM"_s).toDouble(), columnSum(lines, u"STOKHAR_TLTUTAR"_s)));
            // The double nearest a two-decimal value, not a sum's noise (41158.78000000001).
            QCOMPARE(dahil, Round2(dahil));
            QCOMPARE(matrah, Round2(matrah));
        }
        const DataSet orders = s.OncekiSiparisler(carino);
        for (int r = 0; r < orders.rowCount(); ++r) {
            const DataSet lines = s.SiparisAyrintisi2(carino, orders.value(r, u"IDNO"_s).toInt());
            for (const auto &[header, line] : { std::pair { u"NETTUTAR"_s, u"NETTUTAR"_s },
                     std::pair { u"VERGI"_s, u"VERGITUTARI"_s },
                     std::pair { u"TUTAR"_s, u"TUTAR"_s } })
                QVERIFY2(sameKurus(orders.value(r, header).toDouble(), columnSum(lines, line)),
                    qPrintable(header));
        }
    }
    QVERIFY(invoices > 20);
}

// The stock list's VAT-inclusive price is the one the stock item dialog shows for one unit: the
// discounts cascade, the net is rounded, and the rounded net with VAT is rounded.
void TestSampleServer::stockListPriceFollowsTheItemDialogsRule()
{
    const DataSet rows = m_server->service().StokAraGetir(u"fren"_s, m_context.customer);
    QVERIFY(rows.rowCount() > 100);
    for (int r = 0; r < rows.rowCount(); ++r) {
        double h = rows.value(r, u"FIYAT"_s).toDouble();
        for (const char16_t *rate : { u"IND1", u"IND2", u"IND3", u"IND4" }) {
            const double d = rows.value(r, rate).toDouble();
            if (d > 0)
                h -= h * d / 100;
        }
        const double net = Round2(h);
        QCOMPARE(rows.value(r, u"NETFIYAT"_s).toDouble(), net);
        QCOMPARE(rows.value(r, u"KDVDAHIL"_s).toDouble(),
            Round2(net * (rows.value(r, u"KDV"_s).toDouble() / 100 + 1)));
    }
}

// Twenty clients fill baskets and order at once; every order arrives once, with all its lines,
// and its header equals them.
void TestSampleServer::concurrentOrdersKeepTheirLines()
{
    TestServer server(400, false);
    const TSonucBilgisi staff = server.loginRecord(u"TEMSILCI"_s);
    constexpr int kClients = 20;
    constexpr int kLines = 5;
    std::atomic<int> errors { 0 };
    std::vector<std::thread> threads;
    for (int n = 0; n < kClients; ++n) {
        threads.emplace_back([&, n] {
            try {
                const qint32 carino = 20 + n;
                const TSonucBilgisi login = withAccount(staff, carino);
                auto c = server.openConnection();
                TServerMethods1Client p(*c);
                p.SepetHepsiniSil(login);
                for (int i = 0; i < kLines; ++i) {
                    if (p.SepetEkle2(login, carino, 1 + n * kLines + i, {}, {}, i + 1, 20,
                            33.33 + i, 7.5, 0, 0, 2.5, 0, 0)
                        != 1)
                        ++errors;
                }
                if (!p.SiparisKaydet(login, carino, 1, 1, u"not"_s, 0, 1))
                    ++errors;
            } catch (...) {
                ++errors;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QCOMPARE(errors.load(), 0);
    SampleService &s = server.service();
    for (int n = 0; n < kClients; ++n) {
        const qint32 carino = 20 + n;
        QVERIFY(s.SepetVer2(carino).isEmpty());
        const DataSet orders = s.OncekiSiparisler(carino);
        const int newest = orders.value(0, u"IDNO"_s).toInt();
        const DataSet lines = s.SiparisAyrintisi2(carino, newest);
        QCOMPARE(lines.rowCount(), kLines);
        QVERIFY(
            sameKurus(orders.value(0, u"NETTUTAR"_s).toDouble(), columnSum(lines, u"NETTUTAR"_s)));
        QVERIFY(
            sameKurus(orders.value(0, u"VERGI"_s).toDouble(), columnSum(lines, u"VERGITUTARI"_s)));
    }
}

void TestSampleServer::turkishWordsFindTheirItems_data()
{
    QTest::addColumn<QString>("typed"); // as a user might write it
    QTest::addColumn<QString>("folded"); // as the client's search box holds it
    QTest::addColumn<QString>("column"); // a column every row found holds the words in
    QTest::addColumn<QString>("words"); // in that column, as the data writes them
    QTest::newRow("tofaş şahin") << u"tofaş şahin"_s << u"TOFAS SAHIN"_s << u"DIGERADI"_s
                                 << u"TOFAŞ ŞAHİN"_s;
    QTest::newRow("yağ filtresi") << u"yağ filtresi"_s << u"YAG FILTRESI"_s << u"ADI"_s
                                  << u"YAĞ FİLTRESİ"_s;
    QTest::newRow("amortisör") << u"amortisör"_s << u"AMORTISOR"_s << u"ADI"_s << u"AMORTİSÖR"_s;
    QTest::newRow("ön sağ, two-letter word")
        << u"amortisör ön sağ"_s << u"AMORTISOR ON SAG"_s << u"ADI"_s << u"AMORTİSÖR ÖN SAĞ"_s;
    QTest::newRow("çelik, dotted capital") << u"ÇELİK"_s << u"CELIK"_s << u"ADI"_s << QString();
}

// A Turkish word finds its items whether the letters are written or folded as the client's box
// folds them.
void TestSampleServer::turkishWordsFindTheirItems()
{
    QFETCH(QString, typed);
    QFETCH(QString, folded);
    QFETCH(QString, column);
    QFETCH(QString, words);
    SampleService &s = m_server->service();
    const DataSet found = s.StokAraGetir(typed, m_context.customer);
    QCOMPARE(s.StokAraGetir(folded, m_context.customer), found);
    if (words.isEmpty())
        return; // the same rows either way is all that is asked
    QVERIFY(found.rowCount() > 0);
    for (int r = 0; r < found.rowCount(); ++r)
        QVERIFY2(found.value(r, column).toString().contains(words)
                || found.value(r, u"ADI"_s).toString().contains(words),
            qPrintable(found.value(r, column).toString()));
}

void TestSampleServer::recordBombsAreRefused_data()
{
    QTest::addColumn<QByteArray>("inner"); // the value of an unknown member of the login record
    QTest::addColumn<bool>("answered"); // an error reply; else the connection is closed
    QTest::newRow("nested 20 deep") << QByteArray(20, '[') + QByteArray(20, ']') << true;
    QTest::newRow("nested 30,000 deep, 60 kB")
        << QByteArray(30000, '[') + QByteArray(30000, ']') << true;
    QTest::newRow("a 200 kB string") << '"' + QByteArray(200000, 'x') + '"' << true;
    // The record ends early, and a NUL byte and junk follow it.
    QTest::newRow("NUL and junk after the record") << QByteArray("0}}\0junk", 8) << true;
    QTest::newRow("60 MB of nesting")
        << QByteArray(30000000, '[') + QByteArray(30000000, ']') << false;
}

void TestSampleServer::recordBombsAreRefused()
{
    QFETCH(QByteArray, inner);
    QFETCH(bool, answered);
    QByteArray json = QByteArray::fromStdString(recordjson::toJsonText(m_context.customer));
    json.insert(json.lastIndexOf('}') - 1, ",\"FBomba\":" + inner);
    resetPeakMemory();
    const qint64 before = peakMemoryKb();
    auto c = m_server->openConnection();
    const QList<RpcValue> params { RpcValue::text(u"FREN"_s), RpcValue::record(json) };
    inner.clear();
    if (answered)
        QVERIFY_THROWS_EXCEPTION(
            ServerError, c->call(u"TServerMethods1.StokAraGetir"_s, params, RpcKind::DataPacket));
    else
        QVERIFY_THROWS_EXCEPTION(ConnectionError,
            c->call(u"TServerMethods1.StokAraGetir"_s, params, RpcKind::DataPacket));
    // The request itself is in memory twice here (the text and its frame); the server adds
    // little to it.
    QVERIFY2(peakMemoryKb() - before < 3 * json.size() / 1024 + 64 * 1024,
        qPrintable(u"%1 kB more"_s.arg(peakMemoryKb() - before)));
    // The server goes on serving.
    auto next = m_server->openConnection();
    QVERIFY(!TServerMethods1Client(*next).StokAraGetir(u"FREN"_s, m_context.customer).isEmpty());
}

void TestSampleServer::commandLineRegistersMachines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("registered"); // machine:user pairs now in the database
    QTest::addColumn<QString>("message"); // part of what the error output says
    QTest::newRow("several, both forms")
        << QStringList { u"--register-machine"_s, u"A1:BAYI"_s, u"--register-machine"_s, u"B2"_s,
               u"MUSTERI"_s, u"--register-machine"_s, u"C3:temsilci"_s }
        << 0 << QStringList { u"A1:BAYI"_s, u"B2:MUSTERI"_s, u"C3:TEMSILCI"_s } << QString();
    QTest::newRow("no user") << QStringList { u"--register-machine"_s, u"A1"_s } << 2
                             << QStringList {} << u"expects ID:USER"_s;
    QTest::newRow("unknown user") << QStringList { u"--register-machine"_s, u"A1:KIMSE"_s } << 2
                                  << QStringList {} << u"No sample user KIMSE"_s;
    QTest::newRow("a stray argument")
        << QStringList { u"--register-machine"_s, u"A1:BAYI"_s, u"FAZLA"_s } << 2 << QStringList {}
        << u"Unexpected arguments: FAZLA"_s;
}

void TestSampleServer::commandLineRegistersMachines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, registered);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString db = dir.filePath(u"ornek.sqlite"_s);
    {
        SampleService seeded(db, SeedOptions { 50 });
    }
    QProcess server;
    server.start(QString::fromUtf8(TOVRANE_SAMPLE_SERVER_EXE),
        QStringList { u"--db"_s, db, u"--no-serve"_s } + arguments);
    QVERIFY(server.waitForFinished(30000));
    QCOMPARE(server.exitCode(), exitCode);
    QVERIFY2(
        QString::fromUtf8(server.readAllStandardError()).contains(message), qPrintable(message));
    SampleService after(db, SeedOptions { 50 });
    for (const QString &pair : registered) {
        const auto record = after.BuyukGetir(pair.section(u':', 0, 0));
        QVERIFY(record && record->Varmi());
        QCOMPARE(record->ADI(), pair.section(u':', 1));
    }
}

// 2,000 connections that never send a byte and 2,000 that trickle a request one byte at a time:
// a normal client still logs in and searches within a second, the tricklers are closed at the
// whole-request deadline although bytes keep coming, and the idle ones at the idle timeout.
void TestSampleServer::floodsOfIdleAndTricklingConnections()
{
    constexpr int kEach = 2000;
    RpcServerLimits limits;
    limits.idleTimeout = std::chrono::milliseconds(4000);
    limits.frameDeadline = std::chrono::milliseconds(1500);
    // Every connection comes from one address here: the flood meets the server's own limits,
    // not those of an address.
    limits.maxConnectionsPerAddress = limits.maxConnections;
    limits.addressBudget = limits.memoryBudget;
    TestServer server(500, false, limits);
    QVERIFY(server.isListening());
    const TSonucBilgisi login = server.loginRecord(u"BAYI"_s);

    std::vector<std::unique_ptr<QTcpSocket>> idle, tricklers;
    for (int i = 0; i < 2 * kEach; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        (i % 2 ? tricklers : idle).push_back(std::move(socket));
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.server().openConnections(), 2 * kEach, 20000);
    // A frame header announcing 4,096 bytes, then filler, one byte per round.
    const QByteArray request = QByteArray::fromHex("00001000") + QByteArray(4096, 'x');
    qsizetype sent = 0;
    const auto trickle = [&] {
        for (const auto &t : tricklers) {
            if (t->state() == QAbstractSocket::ConnectedState)
                t->write(request.mid(sent, 1));
        }
        ++sent;
    };

    std::atomic<bool> done { false };
    std::atomic<int> found { -1 };
    QString failure;
    std::thread normal([&] {
        try {
            auto c = server.connection();
            c->setConnectTimeout(std::chrono::seconds(1));
            c->setReadTimeout(std::chrono::seconds(1));
            c->open();
            TServerMethods1Client proxy(*c);
            if (proxy.BuyukGetir(login.BILGISAYARID())->Varmi())
                found = proxy.StokAraGetir(u"FREN"_s, login).rowCount();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        done = true;
    });
    while (!done) {
        trickle();
        QTest::qWait(20);
    }
    normal.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(found.load() > 0);

    // The tricklers keep sending, yet go at the deadline; the idle ones are still served.
    QElapsedTimer keepGoing;
    keepGoing.start();
    bool tricklersGone = false;
    while (!tricklersGone && keepGoing.elapsed() < 10000) {
        trickle();
        QTest::qWait(100);
        tricklersGone = std::all_of(tricklers.begin(), tricklers.end(),
            [](const auto &t) { return t->state() == QAbstractSocket::UnconnectedState; });
    }
    QVERIFY(tricklersGone);
    QVERIFY(server.server().openConnections() >= 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.server().openConnections(), 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(idle.begin(), idle.end(),
            [](const auto &t) { return t->state() == QAbstractSocket::UnconnectedState; }),
        10000);
}

// Above the cap a connection is closed at once without harming those being served, and a
// connection is taken again as soon as one closes. One address (127.0.0.1 here) holding many
// reaches only the cap less its last eighth, which is kept for addresses with few connections.
void TestSampleServer::connectionsAboveTheCapAreRefused()
{
    RpcServerLimits limits;
    limits.maxConnections = 24;
    TestServer server(100, false, limits);
    QVERIFY(server.isListening());
    std::vector<std::unique_ptr<RpcConnection>> served;
    for (int i = 0; i < 21; ++i)
        served.push_back(server.openConnection());
    QTRY_COMPARE(server.server().openConnections(), 21);
    auto extra = server.openConnection();
    QTRY_COMPARE(server.server().rpc().refusedCount(), quint64(1));
    QVERIFY_THROWS_EXCEPTION(ConnectionError, TServerMethods1Client(*extra).KayanYaziGetir());
    QVERIFY(!TServerMethods1Client(*served.front()).KayanYaziGetir().isEmpty());
    served.pop_back();
    QTRY_COMPARE(server.server().openConnections(), 20);
    auto next = server.openConnection();
    QVERIFY(!TServerMethods1Client(*next).KayanYaziGetir().isEmpty());
}

// When the process has no descriptor left for a new connection, the server waits instead of
// retrying at once (which would spin a core), and takes the waiting connections as soon as
// descriptors come free. A server that has taken connections before has met an empty queue;
// running out of descriptors afterwards must still pause it.
void TestSampleServer::runningOutOfDescriptorsPausesAccepting_data()
{
    QTest::addColumn<bool>("servedBefore");
    QTest::newRow("fresh server") << false;
    QTest::newRow("after serving a connection") << true;
}

void TestSampleServer::runningOutOfDescriptorsPausesAccepting()
{
    QFETCH(bool, servedBefore);
    TestServer server(100, false);
    QVERIFY(server.isListening());
    std::unique_ptr<RpcConnection> earlier;
    if (servedBefore) {
        earlier = server.openConnection();
        QTRY_COMPARE(server.server().openConnections(), 1);
    }
    const auto cpuMs = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const qsizetype open
        = QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    rlimit normal {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &normal), 0);
    rlimit low = normal;
    low.rlim_cur = rlim_t(open + 12);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 10; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    QTest::qWait(300);
    const double before = cpuMs();
    QTest::qWait(1000);
    const double spent = cpuMs() - before;
    const int served = server.server().openConnections();
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &normal), 0);
    QVERIFY2(served < 10, "the descriptors did not run out");
    QVERIFY2(spent < 500, qPrintable(u"%1 ms of CPU in one second"_s.arg(spent)));
    const auto connected = std::count_if(sockets.begin(), sockets.end(),
        [](const auto &s) { return s->state() == QAbstractSocket::ConnectedState; });
    QTRY_COMPARE_WITH_TIMEOUT(
        server.server().openConnections(), int(connected) + (earlier ? 1 : 0), 5000);
    auto c = server.openConnection();
    QVERIFY(!TServerMethods1Client(*c).KayanYaziGetir().isEmpty());
}

// Requests that together hold more than the memory budget are not all read at once: the later ones
// wait in the kernel until earlier replies are out, and every one is answered.
void TestSampleServer::requestsOverTheMemoryBudgetWaitTheirTurn()
{
    RpcServerLimits limits;
    limits.memoryBudget = 2 * 1024 * 1024;
    TestServer server(100, false, limits);
    QVERIFY(server.isListening());
    // KayanYaziGetir with an unknown member of 900 kB, which the server skips.
    QByteArray payload = QByteArray::fromHex("a4626964016763") + "ommand"
        + QByteArray::fromHex("78") + char(30) + "TServerMethods1.KayanYaziGetir"
        + QByteArray::fromHex("66") + "params" + QByteArray::fromHex("8061785a")
        + QByteArray::fromHex("000dbba0") + QByteArray(900000, 'x');
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    frame += payload;
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    for (auto &c : clients) {
        QVERIFY(c->waitForConnected(5000));
        c->write(frame);
    }
    const auto answered = [&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto &c) {
            if (c->bytesAvailable() < 4)
                return false;
            const QByteArray head = c->peek(4);
            return c->bytesAvailable() >= 4 + qFromBigEndian<quint32>(head.constData());
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(), 20000);
    for (auto &c : clients) {
        c->read(4);
        QVERIFY(rpc::decodeReply(c->readAll()).result.toText().size() > 0);
    }
    // Eight requests of 900 kB were never held at once.
    QVERIFY2(server.server().rpc().peakHeldBytes() <= limits.memoryBudget,
        qPrintable(QString::number(server.server().rpc().peakHeldBytes())));
}

// A server stopped while clients are connected, idle or mid-request, closes them all and stops.
void TestSampleServer::closingWithConnectionsOpen()
{
    for (int round = 0; round < 20; ++round) {
        auto server = std::make_unique<TestServer>(20, false);
        QVERIFY(server->isListening());
        std::vector<std::unique_ptr<RpcConnection>> open;
        for (int i = 0; i < 5; ++i)
            open.push_back(server->openConnection());
        TServerMethods1Client(*open.front()).KayanYaziGetir();
        QTcpSocket partial;
        partial.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(partial.waitForConnected(5000));
        partial.write(QByteArray::fromHex("000000ff") + QByteArray(10, 'x'));
        QTRY_COMPARE(server->server().openConnections(), 6);
        server.reset();
        QTRY_COMPARE(partial.state(), QAbstractSocket::UnconnectedState);
    }
}

QTEST_MAIN(TestSampleServer)
// A stored date is a wall-clock value: the client reads the day and time that were stored,
// whatever the server's time zone does on that day.
void TestSampleServer::storedDatesReachTheClientAsTheyRead_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("day");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    const auto dayOf = [](QDate date) { return double(QDate(1899, 12, 30).daysTo(date)); };
    QTest::newRow("midnight") << QByteArray("UTC") << dayOf(QDate(2024, 1, 1)) << QDate(2024, 1, 1)
                              << QTime(0, 0);
    QTest::newRow("afternoon, milliseconds")
        << QByteArray("Europe/Istanbul") << dayOf(QDate(2025, 6, 15)) + 52245.5 / 86400
        << QDate(2025, 6, 15) << QTime(14, 30, 45, 500);
    QTest::newRow("a hair before midnight rounds to the next day")
        << QByteArray("UTC") << dayOf(QDate(2024, 2, 28)) + 0.99999999999 << QDate(2024, 2, 29)
        << QTime(0, 0);
    QTest::newRow("the day the clocks go forward")
        << QByteArray("Europe/Berlin") << dayOf(QDate(2024, 3, 31)) + 10.0 / 24
        << QDate(2024, 3, 31) << QTime(10, 0);
    QTest::newRow("the day the clocks go back")
        << QByteArray("Europe/Berlin") << dayOf(QDate(2024, 10, 27)) + 18.0 / 24
        << QDate(2024, 10, 27) << QTime(18, 0);
}

void TestSampleServer::storedDatesReachTheClientAsTheyRead()
{
    QFETCH(QByteArray, zone);
    QFETCH(double, day);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    ::tzset();
    const auto restore = qScopeGuard([&] {
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        ::tzset();
    });

    DataSet rows({ Field { u"TARIH"_s, FieldType::DateTime } });
    rows.appendRow({ service::fromDayNumber(day) });
    rpc::Reply reply;
    reply.id = 1;
    reply.result = RpcValue::table(rows);
    const rpc::Reply read = rpc::decodeReply(rpc::encodeReply(reply));
    const QDateTime value = read.result.toDataSet().value(0, u"TARIH").toDateTime();
    QCOMPARE(value.date(), date);
    QCOMPARE(value.time(), time);
}

#include "tst_sampleserver.moc"
