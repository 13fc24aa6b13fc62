/*
 * Exercises the order, invoice, collection and movement detail windows against one local
 * TestServer that initTestCase starts and every slot shares. Most tests fetch rows through the
 * server's service object and load them into a window's data sets. They then run the window's fill
 * routine (SepetHesapla or EnIyile) and read labels and grid footers back through the support
 * helpers. Receipt tests go through ReceiptFixture, which swaps in a temporary home and records
 * shell openings instead of performing them. Faults are injected on the dispatcher by call name
 * and are cleared again, because the server outlives each test.
 */
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/hareket_stoku.h"
#include "dialogs/tumsiparislerU.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/gridview.h"
#include "sampledispatcher.h"
#include "server/utils.h"
#include "support/gridcheck.h"
#include "support/messageboxanswers.h"
#include "support/temporaryhome.h"
#include "support/testserver.h"
#include "support/whenmodal.h"
#include "support/widgetlookup.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDetails : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void orderTotals_data();
    void orderTotals();
    void orderFooter_data();
    void orderFooter();
    void orderFromServer();
    void orderColumnsFitTheirContent();
    void excelExport();
    void invoiceFromServer();
    void invoiceWithoutTotalsRow();
    void collectionFromServer();
    void receiptDownload_data();
    void receiptDownload();
    void receiptOldFileNotReplaced();
    void receiptConnectionFails();
    void orderMovements_data();
    void orderMovements();
    void orderMovementsFailureShowsNoWindow();
    void stockMovements();
    void stockMovementsUnreachable();

private:
    // The first statement row of `carino` whose kind passes `kind`; its document number.
    int documentOf(int carino, const std::function<bool(const QString &)> &kind);

    // Created once in initTestCase and shared by every slot, so a fault set on its dispatcher
    // stays active for later slots until clearFaults is called.
    std::unique_ptr<TestServer> m_server;
};

namespace {

// The collection window with "PDF Al" shown for receipt 1, in a home of its own whose Documents
// folder does not exist yet; boxes answered and shell openings recorded.
struct ReceiptFixture {
    // Members are built in declaration order, so home and answers exist before window. The window
    // is destroyed first, while the connection it reaches through con is still alive.
    explicit ReceiptFixture(TestServer &server)
        : connection(server.connection())
    {
        // Every URL the window asks the shell to open is appended to opened and reported as
        // opened, so a test can check whether and what was opened.
        seams::current().openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        window.con = connection.get();
        window.sirano = 1;
        // collectionFromServer expects belgeyaz hidden after EnIyile; the fixture shows it
        // explicitly so that press() can click it.
        window.belgeyaz()->show();
        window.show();
    }
    // Tests read the outcome straight after this returns, with no wait, so the whole download
    // attempt is expected to run within the click.
    void press() { QTest::mouseClick(window.belgeyaz(), Qt::LeftButton); }

    TemporaryHome home;
    MessageBoxAnswers answers;
    QList<QUrl> opened;
    std::unique_ptr<RpcConnection> connection;
    Tayrinti_tahsilat window;
};

// What a user reads whole in the invoice, collection and stock movement windows.
const ReadWholeList invoiceWhole = { { u"BARKOD"_s }, { u"STOKHAR_HAREKETTARIHI"_s },
    { u"STOKHAR_MIKTAR"_s }, { u"STOKHAR_TLBIRIMFIYATI"_s }, { u"STOKHAR_TLTUTAR"_s },
    { u"STOKHAR_INDIRIM1"_s }, { u"STOKHAR_INDIRIM2"_s }, { u"KDV"_s },
    { u"STOKHAR_TOPLAMINDIRIM"_s }, { u"STOKHAR_TOPLAMMASRAF"_s },
    { u"STOKHAR_NETTLBIRIMFIYATI"_s }, { u"STOKHAR_NETTLTUTAR"_s }, { u"STOKHAR_TLVERGI"_s } };
const ReadWholeList collectionWhole = { { u"Tarih"_s }, { u"Vade"_s }, { u"Tutar"_s } };
const ReadWholeList movementsWhole = { { u"TARIH"_s }, { u"EVRAKSIRA"_s }, { u"MIKTAR"_s },
    { u"TLBIRIMFIYAT"_s }, { u"TLVERGI"_s }, { u"TLTUTAR"_s }, { u"TOPLAMINDIRIM"_s },
    { u"NETBIRIMFIYAT"_s }, { u"NETTLTUTAR"_s }, { u"KDVDAHILBIRIMFIYAT"_s },
    { u"KDVDAHILTUTAR"_s }, { u"BARKOD"_s } };

} // namespace

void TestDetails::initTestCase()
{
    m_server = std::make_unique<TestServer>(60);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

// Scans the account statement in row order and returns the IDNO of the first row whose TURADI
// satisfies kind. It returns -1 when no row matches, which callers catch with QVERIFY(idno > 0).
int TestDetails::documentOf(int carino, const std::function<bool(const QString &)> &kind)
{
    const DataSet statement = m_server->service().CariEkstreVer(carino);
    for (int row = 0; row < statement.rowCount(); ++row) {
        if (kind(statement.value(row, u"TURADI").toString()))
            return statement.value(row, u"IDNO").toInt();
    }
    return -1;
}

// Each row gives per-line TUTAR and INDIRIMTUTAR and the five labels expected after SepetHesapla.
// For "net 100: tax 20": TUTAR 80+40 = 120, discount 20+0 = 20, net 120-20 = 100, tax 20 at 20
// percent, grand total 100+20 = 120. Amounts use decimal commas and dot thousands. The grand total
// is padded to two integer digits, so 0 shows as 00,00 and 6 as 06,00.
void TestDetails::orderTotals_data()
{
    QTest::addColumn<QVariantList>("tutar");
    QTest::addColumn<QVariantList>("indirim");
    QTest::addColumn<QStringList>("labels"); // toplam, indirim, ara toplam, vergi, genel toplam

    QTest::newRow("no lines") << QVariantList {} << QVariantList {}
                              << QStringList { u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s,
                                     u"00,00"_s };
    QTest::newRow("net 100: tax 20")
        << QVariantList { 80.0, 40.0 } << QVariantList { 20.0, 0.0 }
        << QStringList { u"120,00"_s, u"20,00"_s, u"100,00"_s, u"20,00"_s, u"120,00"_s };
    QTest::newRow("net 5: leading zero")
        << QVariantList { 5.0 } << QVariantList { 0.0 }
        << QStringList { u"5,00"_s, u"0,00"_s, u"5,00"_s, u"1,00"_s, u"06,00"_s };
    // Each running sum is rounded after every addition: 0.004 three times stays 0.
    QTest::newRow("rounded after every addition")
        << QVariantList { 0.004, 0.004, 0.004 } << QVariantList { 0.0, 0.0, 0.0 }
        << QStringList { u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"00,00"_s };
    // A null amount counts as 0: TUTAR 0+10 = 10, discount 1+0 = 1, net 9, tax 1,80, grand total
    // 10,80.
    QTest::newRow("empty amounts count 0")
        << QVariantList { QVariant(), 10.0 } << QVariantList { 1.0, QVariant() }
        << QStringList { u"10,00"_s, u"1,00"_s, u"9,00"_s, u"1,80"_s, u"10,80"_s };
    // -0.001 rounds to zero and must print in every label without a minus sign.
    QTest::newRow("no minus zero")
        << QVariantList { -0.001 } << QVariantList { 0.0 }
        << QStringList { u"0,00"_s, u"0,00"_s, u"0,00"_s, u"0,00"_s, u"00,00"_s };
    // 1234,5 gives tax 246,90 and grand total 1.481,40, each with a dot thousands separator.
    QTest::newRow("thousands") << QVariantList { 1234.5 } << QVariantList { 0.0 }
                               << QStringList { u"1.234,50"_s, u"0,00"_s, u"1.234,50"_s,
                                      u"246,90"_s, u"1.481,40"_s };
}

// Builds a three-field line set from the row's values, loads it into the window's sepet model and
// reads the five total labels in the order of the labels column.
void TestDetails::orderTotals()
{
    QFETCH(QVariantList, tutar);
    QFETCH(QVariantList, indirim);
    QFETCH(QStringList, labels);
    DataSet lines({ { u"STOKADI"_s, FieldType::Text }, { u"TUTAR"_s, FieldType::Float },
        { u"INDIRIMTUTAR"_s, FieldType::Float } });
    for (int i = 0; i < tutar.size(); ++i)
        lines.appendRow({ u"satır"_s, tutar.at(i), indirim.at(i) });

    Tayrinti_siparis window;
    // The tester is attached before setDataSet so it checks the model's signals during the reset
    // as well as its state afterwards.
    QAbstractItemModelTester tester(&window.sepet());
    window.sepet().setDataSet(lines);
    window.SepetHesapla();
    const QStringList shown { label(window, "aratoplaml"), label(window, "indiriml"),
        label(window, "nettutarl"), label(window, "vergil"), label(window, "geneltoplaml") };
    QCOMPARE(shown, labels);
}

// bizim is the window's own message and saticiNotu the seller note; shown is the expected text of
// the _bizim box. A note of blanks alone is dropped. A real note is appended verbatim, blanks
// kept, under a dashed rule and a heading.
void TestDetails::orderFooter_data()
{
    QTest::addColumn<QString>("bizim");
    QTest::addColumn<QString>("saticiNotu");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no seller note") << u"Hazırlanıyor"_s << u""_s << u"Hazırlanıyor"_s;
    QTest::newRow("seller note of blanks")
        << u"Hazırlanıyor"_s << u" \t \r\n"_s << u"Hazırlanıyor"_s;
    QTest::newRow("seller note")
        << u"Hazırlanıyor"_s << u"  Yarın kargoda "_s
        << u"Hazırlanıyor\n----------------------\nSatıcı Notu:\n  Yarın kargoda "_s;
}

// Copies a filled TSiparisDipAyrinti into window.asagi and checks that each footer value lands in
// its own widget.
void TestDetails::orderFooter()
{
    QFETCH(QString, bizim);
    QFETCH(QString, saticiNotu);
    QFETCH(QString, shown);
    Tayrinti_siparis window;
    TSiparisDipAyrinti dip;
    dip.setDurumu(u"<b>Onaylandı</b>"_s);
    dip.setTeslimCinsi(u"Depodan"_s);
    dip.setKargoCinsi(u"Anlaşmalı"_s);
    dip.setKargo(u"Yurtiçi"_s);
    dip.setVeren(u"Ayşe"_s);
    dip.setSizinMesaj(u"Acil"_s);
    dip.setBizimMesaj(bizim);
    dip.setSaticiNotu(saticiNotu);
    window.asagi.Kopyala(dip);
    window.SepetHesapla();
    // The status holds markup, so the label must show it literally: its text format is checked to
    // be plain, not just its text.
    QCOMPARE(label(window, "_sipdurun"), u"<b>Onaylandı</b>"_s);
    QCOMPARE(child<QLabel>(window, "_sipdurun")->textFormat(), Qt::PlainText);
    QCOMPARE(label(window, "_teslimcinsi"), u"Depodan"_s);
    QCOMPARE(label(window, "_kargocinsi"), u"Anlaşmalı"_s);
    QCOMPARE(label(window, "_kargo"), u"Yurtiçi"_s);
    QCOMPARE(label(window, "_veren"), u"Ayşe"_s);
    QCOMPARE(child<QPlainTextEdit>(window, "_sizin")->toPlainText(), u"Acil"_s);
    QCOMPARE(child<QPlainTextEdit>(window, "_bizim")->toPlainText(), shown);
}

// Uses the first previous order of the BAYI login; the two QVERIFYs guard that the sample data
// holds such an order with lines.
void TestDetails::orderFromServer()
{
    const TSonucBilgisi bilgi = m_server->loginRecord(u"BAYI"_s);
    const DataSet orders = m_server->service().OncekiSiparisler(bilgi.CARINO());
    QVERIFY(orders.rowCount() > 0);
    const int idno = orders.value(0, u"IDNO").toInt();
    const DataSet lines = m_server->service().SiparisAyrintisi2(bilgi.CARINO(), idno);
    QVERIFY(lines.rowCount() > 0);

    Tayrinti_siparis window;
    window.sepet().setDataSet(lines);
    window.asagi.Kopyala(m_server->service().SiparisAytintisiDip(0, idno));
    window.SepetHesapla();
    window.show();

    auto *grid = child<GridView>(window, "cxGrid2");
    QCOMPARE(grid->rowCount(), lines.rowCount());
    // The VERILISTARIHI footer shows the number of rows, not a date summary.
    QCOMPARE(grid->footerText(u"VERILISTARIHI"), QString::number(lines.rowCount()));
    double miktar = 0;
    double toplam = 0;
    for (int row = 0; row < lines.rowCount(); ++row) {
        miktar += lines.value(row, u"MIKTAR").toDouble();
        toplam += lines.value(row, u"TUTAR").toDouble();
    }
    // Footer and subtotal are compared as text, so the sums go through formatAmount in the same
    // way.
    QCOMPARE(grid->footerText(u"MIKTAR"), formatAmount(miktar));
    QCOMPARE(label(window, "aratoplaml"), formatAmount(toplam));
    QCOMPARE(label(window, "_sipdurun"), orders.value(0, u"DURUM").toString());
    // The columns of the table: shown, offered, and kept out of sight.
    QVERIFY(grid->isColumnVisible(u"INDIRIMYAZI"));
    QVERIFY(!grid->isColumnVisible(u"INDIRIMTUTAR"));
    QCOMPARE(grid->columns().at(grid->columnOf(u"KDV")).headerText(), u"KDV"_s);
}

// Lines from SepetVer2 have their float fields formatted by FormatFloatFields before loading.
void TestDetails::orderColumnsFitTheirContent()
{
    Tayrinti_siparis window;
    // An order's lines carry the basket's fields.
    DataSet lines = m_server->service().SepetVer2(1);
    FormatFloatFields(lines);
    window.sepet().setDataSet(lines);
    window.resize(1266, 600); // its size on a 1366 pixels wide screen
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *grid = child<GridView>(window, "cxGrid2");
    QVERIFY(grid->rowCount() > 0);
    // Nothing read whole is cut, and the description takes what the other columns leave.
    QTRY_NOTHING_CUT(*grid, readWhole::orderDetail(), true);
    const QHeaderView *header = grid->view()->horizontalHeader();
    // QTRY because widths settle after layout; the header's total length equals the viewport width
    // only when the columns fill it exactly, neither short of it nor beyond it.
    QTRY_COMPARE(header->length(), grid->view()->viewport()->width());
    // Wide enough for every column, a wider window widens the description alone.
    window.resize(1566, 600);
    QTRY_COMPARE(header->length(), grid->view()->viewport()->width());
    QTRY_NOTHING_CUT(*grid, readWhole::orderDetail(), true);
    const int description = grid->columnWidth(u"STOKADI");
    const int quantity = grid->columnWidth(u"MIKTAR");
    // From 1566 to 1866 the window gains 300 pixels, and all of them must go to STOKADI while
    // MIKTAR keeps its width.
    window.resize(1866, 600);
    QTRY_COMPARE(grid->columnWidth(u"STOKADI"), description + 300);
    QCOMPARE(grid->columnWidth(u"MIKTAR"), quantity);
}

// The save dialog seam records the filter it was given and answers with a name without an
// extension; the export is expected to add .xlsx itself.
void TestDetails::excelExport()
{
    TemporaryHome home;
    MessageBoxAnswers answers;
    QString filter;
    const QString name = home.dir.filePath(u"siparis"_s);
    seams::current().saveFileName = [&](const seams::FileDialogRequest &request) {
        filter = request.filter;
        return name;
    };
    const TSonucBilgisi bilgi = m_server->loginRecord(u"BAYI"_s);
    const int idno = m_server->service().OncekiSiparisler(bilgi.CARINO()).value(0, u"IDNO").toInt();
    Tayrinti_siparis window;
    window.sepet().setDataSet(m_server->service().SiparisAyrintisi2(bilgi.CARINO(), idno));
    window.SepetHesapla();
    window.show();
    QTest::mouseClick(child<QPushButton>(window, "Button2"), Qt::LeftButton);
    QCOMPARE(filter, u"Excel|*.xls*"_s);
    QFile file(name + u".xlsx"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(2) == "PK"); // a workbook is a zip archive
    // A successful export shows no message box, and the order window stays open.
    QCOMPARE(answers.count(), 0);
    QVERIFY(window.isVisible());
    // Button1 is expected to close the window with result code 2.
    QTest::mouseClick(child<QPushButton>(window, "Button1"), Qt::LeftButton);
    QCOMPARE(window.result(), 2);
}

// documentOf takes the first statement row of account 1 whose kind contains Fatura. Its lines and
// its totals come from two separate calls.
void TestDetails::invoiceFromServer()
{
    const int idno = documentOf(1, [](const QString &kind) { return kind.contains(u"Fatura"); });
    QVERIFY(idno > 0);
    const DataSet lines = m_server->service().FaturaGetir(1, idno);
    const DataSet totals = m_server->service().FaturaAltGetir(idno);
    QVERIFY(lines.rowCount() > 0);

    Tayrinti_fatura window;
    QAbstractItemModelTester tester(&window.fatura());
    window.fatura().setDataSet(lines);
    // alt holds the totals row; the five total labels are compared with its values, not with sums
    // of the lines.
    window.alt().setDataSet(totals);
    window.EnIyile();
    // Wide enough for every amount: narrower, the amounts keep their width and the grid scrolls.
    window.resize(1400, window.height());
    window.show();

    auto *grid = child<GridView>(window, "cxGrid2");
    QCOMPARE(grid->rowCount(), lines.rowCount());
    QTRY_NOTHING_CUT(*grid, invoiceWhole, true);
    // The header labels are taken from the first line row.
    QCOMPARE(label(window, "_evrakno"), lines.value(0, u"EVRAKNO").toString());
    QCOMPARE(label(window, "_evrakcinsi"), u"Satış Faturası"_s);
    QCOMPARE(label(window, "_tarih"),
        formatDateTime(lines.value(0, u"STOKHAR_HAREKETTARIHI").toDateTime()));
    QCOMPARE(label(window, "_saticiadi"), lines.value(0, u"SATICIADI").toString());
    QCOMPARE(label(window, "_vadegun"), u"30"_s);
    QCOMPARE(label(window, "aratoplaml"), formatAmount(totals.value(0, u"TOPLAM").toDouble()));
    QCOMPARE(label(window, "indiriml"), formatAmount(totals.value(0, u"TOPLAMINDIRIM").toDouble()));
    QCOMPARE(label(window, "nettutarl"), formatAmount(totals.value(0, u"MATRAH").toDouble()));
    QCOMPARE(label(window, "vergil"), formatAmount(totals.value(0, u"KDVTUTAR").toDouble()));
    QCOMPARE(label(window, "geneltoplaml"), formatAmount(totals.value(0, u"KDVDAHIL").toDouble()));
    double miktar = 0;
    for (int row = 0; row < lines.rowCount(); ++row)
        miktar += lines.value(row, u"STOKHAR_MIKTAR").toDouble();
    QCOMPARE(grid->footerText(u"STOKHAR_MIKTAR"), formatAmount(miktar));
    // The caption is compared exactly, its trailing space included.
    QCOMPARE(grid->columns().at(grid->columnOf(u"STOKHAR_INDIRIM1")).caption, u"%İnd1 "_s);
    // The columns fill the rows' width.
    const auto total = [grid] {
        int sum = 0;
        for (const GridColumn &column : grid->columns()) {
            if (column.visible)
                sum += grid->columnWidth(column.field);
        }
        return sum;
    };
    QTRY_COMPARE(total(), grid->view()->viewport()->width());
}

// The totals set has a TOPLAM field but no rows, and no lines are loaded. Every total label must
// fall back to 0,00 and the document number must stay empty.
void TestDetails::invoiceWithoutTotalsRow()
{
    Tayrinti_fatura window;
    window.alt().setDataSet(DataSet({ { u"TOPLAM"_s, FieldType::Float } }));
    window.EnIyile();
    for (const char *name : { "aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml" })
        QCOMPARE(label(window, name), u"0,00"_s);
    QCOMPARE(label(window, "_evrakno"), QString());
}

// The kind is matched exactly, unlike the invoice lookup, so only rows named Tahsilat qualify.
void TestDetails::collectionFromServer()
{
    const int idno = documentOf(1, [](const QString &kind) { return kind == u"Tahsilat"; });
    QVERIFY(idno > 0);
    const DataSet rows = m_server->service().Tahsilat(idno);
    QVERIFY(rows.rowCount() > 0);
    Tayrinti_tahsilat window;
    window.TAH().setDataSet(rows);
    window.EnIyile();
    window.show();
    // After EnIyile and show, the window has this fixed size, and belgeyaz stays hidden.
    QCOMPARE(window.size(), QSize(1064, 529));
    QVERIFY(!window.belgeyaz()->isVisible());
    auto *grid = child<GridView>(window, "cxGrid2");
    QCOMPARE(grid->rowCount(), rows.rowCount());
    QStringList shown;
    for (const GridColumn &column : grid->columns()) {
        if (column.visible)
            shown.append(column.headerText());
    }
    QCOMPARE(shown,
        (QStringList { u"Tarih"_s, u"Türü"_s, u"Cins"_s, u"Vade"_s, u"Tutar"_s, u"Açıklama"_s }));
    // Ref may be offered for customization while Döviz Tutar may not.
    QVERIFY(grid->columns().at(grid->columnOf(u"Ref")).customizable);
    QVERIFY(!grid->columns().at(grid->columnOf(u"Döviz Tutar")).customizable);
    // The columns follow the rows: dates and the amount whole, the description across the rest.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_NOTHING_CUT(*grid, collectionWhole, true);
    QTRY_COMPARE(grid->view()->horizontalHeader()->length(), grid->view()->viewport()->width());
}

// announced -1 leaves the server's stream untouched, while 0 and 100 make it announce an empty or
// mismatched size; serverError makes the call fail. Only the untouched stream is expected to write
// a file.
void TestDetails::receiptDownload_data()
{
    QTest::addColumn<int>("announced"); // -1: the stream's own size
    QTest::addColumn<bool>("serverError");
    QTest::addColumn<bool>("written");

    QTest::newRow("success") << -1 << false << true;
    QTest::newRow("size 0") << 0 << false << false;
    QTest::newRow("size mismatch") << 100 << false << false;
    QTest::newRow("server error") << -1 << true << false;
}

void TestDetails::receiptDownload()
{
    QFETCH(int, announced);
    QFETCH(bool, serverError);
    QFETCH(bool, written);
    // The PDF is fetched directly first, so the saved file can be compared with it byte for byte.
    const QByteArray pdf = m_server->service().SAnalPosPdfVer(1);
    QVERIFY(pdf.startsWith("%PDF"));
    // Faults are set before the fixture is built so its first press meets them; they apply by call
    // name on the shared dispatcher.
    if (announced >= 0 || serverError) {
        InjectedFault fault;
        fault.kind
            = serverError ? InjectedFault::Kind::ServerError : InjectedFault::Kind::WrongStreamSize;
        fault.announcedSize = announced;
        m_server->dispatcher().setFault(u"SAnalPosPdfVer"_s, fault);
    }

    // Documents does not exist yet: the download makes it.
    ReceiptFixture f(*m_server);
    const QString documents = f.home.dir.path() + u"/Documents"_s;
    QVERIFY(!QDir(documents).exists());
    const QString path = Tayrinti_tahsilat::makbuzYolu(1);
    QCOMPARE(path, documents + u"/sanalposodeme1.pdf"_s);

    // An older receipt of that name is replaced, or removed when nothing new arrives.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski");
    old.close();

    f.press();
    // Cleared right after the first press so the second press below meets a normal server.
    m_server->dispatcher().clearFaults();

    QCOMPARE(f.answers.count(), 0); // silent whatever happened
    // The connection is closed again whether the download succeeded or not.
    QVERIFY(!f.connection->isOpen());
    if (written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), pdf);
        QCOMPARE(f.opened, QList<QUrl> { QUrl::fromLocalFile(path) });
    } else {
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.opened.isEmpty());
    }

    // Pressing again downloads again.
    f.press();
    QCOMPARE(f.opened.size(), written ? 2 : 1);
    QVERIFY(QFile::exists(path));
}

// A directory with an entry inside stands at the receipt's path, so it can neither be removed as a
// file nor opened for writing. The press must give up silently: nothing opened, no box, connection
// closed.
void TestDetails::receiptOldFileNotReplaced()
{
    ReceiptFixture f(*m_server);
    // Something that cannot be deleted nor written over stands at the receipt's name.
    const QString path = Tayrinti_tahsilat::makbuzYolu(1);
    QVERIFY(QDir().mkpath(path + u"/icerik"_s));
    f.press();
    QVERIFY(f.opened.isEmpty());
    QCOMPARE(f.answers.count(), 0);
    QVERIFY(!f.connection->isOpen());
}

// Port 1 is set on the fixture's own connection so that nothing answers. Unlike the server-side
// faults above, this failure is reported in one error box, and answers.pauses() stays 0.
void TestDetails::receiptConnectionFails()
{
    ReceiptFixture f(*m_server);
    f.connection->setPort(u"1"_s);
    f.press();
    // One attempt, reported in the application's error box; nothing opened.
    QCOMPARE(f.answers.count(), 1);
    QCOMPARE(f.answers.requests().first().icon, seams::MessageIcon::Error);
    QCOMPARE(f.answers.pauses(), 0);
    QVERIFY(f.opened.isEmpty());
}

// eldeki and durum tell whether those columns are visible and offered for customization for that
// user's login.
void TestDetails::orderMovements_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("stockItem"); // one item, or all items
    QTest::addColumn<bool>("eldeki");
    QTest::addColumn<bool>("durum");

    QTest::newRow("customer type 3, all items") << u"BAYI"_s << false << false << false;
    QTest::newRow("customer type 3, one item") << u"BAYI"_s << true << false << false;
    QTest::newRow("customer type 4") << u"MUSTERI"_s << false << false << true;
    QTest::newRow("staff type 1") << u"YONETICI"_s << false << true << true;
    QTest::newRow("staff type 2") << u"TEMSILCI"_s << false << true << true;
}

// stokno 0 asks for all items; otherwise the first all-items row's STOK_STOKNO is used. The
// expected rows come from the same service call the window makes, checked afterwards through
// lastArguments.
void TestDetails::orderMovements()
{
    QFETCH(QString, user);
    QFETCH(bool, stockItem);
    QFETCH(bool, eldeki);
    QFETCH(bool, durum);
    MessageBoxAnswers answers;
    TSonucBilgisi bilgi = m_server->loginRecord(user);
    if (bilgi.CARINO() == 0)
        bilgi.setCARINO(1); // staff act for a chosen account
    const DataSet all = m_server->service().TumSiparislerVer(bilgi.CARINO(), 0);
    QVERIFY(all.rowCount() > 0);
    const int stokno = stockItem ? all.value(0, u"STOK_STOKNO").toInt() : 0;
    const DataSet expected = m_server->service().TumSiparislerVer(bilgi.CARINO(), stokno);
    const auto main = m_server->connection();

    bool shown = false;
    // Registered before SiparisHareketleriGoster, because that call shows the window modally and
    // returns only after the callback clicks Button1.
    whenModal<Ttumsiparisler>([&](Ttumsiparisler *window) {
        shown = true;
        auto *grid = child<GridView>(*window, "cxGrid1");
        QCOMPARE(window->windowTitle(), u"Sipariş Hareketleri"_s);
        QCOMPARE(grid->rowCount(), expected.rowCount());
        QCOMPARE(grid->footerText(u"VERILISTARIHI"), QString::number(expected.rowCount()));
        QCOMPARE(grid->isColumnVisible(u"ELDEKI"), eldeki);
        QCOMPARE(grid->columns().at(grid->columnOf(u"ELDEKI")).customizable, eldeki);
        QCOMPARE(grid->isColumnVisible(u"DURUM"), durum);
        QCOMPARE(grid->columns().at(grid->columnOf(u"DURUM")).customizable, durum);
        // The window's own connection, bagim, is already closed while it is shown.
        QVERIFY(!window->bagim->isOpen());
        const QRect area = window->screen()->availableGeometry();
        // The window is placed 50 pixels right of and below the corner of the available screen
        // area.
        QCOMPARE(window->geometry().topLeft(), area.topLeft() + QPoint(50, 50));
        QTest::mouseClick(child<QPushButton>(*window, "Button1"), Qt::LeftButton);
    });
    SiparisHareketleriGoster(nullptr, *main, bilgi, stokno);
    QVERIFY(shown);
    QCOMPARE(m_server->dispatcher().lastArguments(u"TumSiparislerVer"_s),
        (QList<RpcValue> { RpcValue::integer(bilgi.CARINO()), RpcValue::integer(stokno) }));
    QCOMPARE(answers.count(), 0);
}

// A server fault and an unreachable port must each come out as an exception of its own type, with
// no movement window shown. The wait gives a late window time to appear before shown is checked.
void TestDetails::orderMovementsFailureShowsNoWindow()
{
    MessageBoxAnswers answers;
    const TSonucBilgisi bilgi = m_server->loginRecord(u"BAYI"_s);
    bool shown = false;
    whenModal<Ttumsiparisler>([&](Ttumsiparisler *) { shown = true; }, 20);
    // The default InjectedFault makes the call fail, and that failure is expected as ServerError.
    m_server->dispatcher().setFault(u"TumSiparislerVer"_s, InjectedFault {});
    QVERIFY_THROWS_EXCEPTION(
        ServerError, SiparisHareketleriGoster(nullptr, *m_server->connection(), bilgi, 0));
    m_server->dispatcher().clearFaults();
    // A fresh connection pointed at port 1 covers the case where no server answers.
    const auto closed = m_server->connection();
    closed->setPort(u"1"_s);
    QVERIFY_THROWS_EXCEPTION(ConnectionError, SiparisHareketleriGoster(nullptr, *closed, bilgi, 0));
    QTest::qWait(200);
    QVERIFY(!shown);
}

// Searches the account's order lines for the first item that has stock movements. The loop stops
// as soon as expected has rows, which leaves stokno at that item.
void TestDetails::stockMovements()
{
    MessageBoxAnswers answers;
    const TSonucBilgisi bilgi = m_server->loginRecord(u"BAYI"_s);
    // An item the account has movements of.
    const DataSet lines = m_server->service().TumSiparislerVer(bilgi.CARINO(), 0);
    int stokno = 0;
    DataSet expected;
    for (int row = 0; row < lines.rowCount() && expected.rowCount() == 0; ++row) {
        stokno = lines.value(row, u"STOK_STOKNO").toInt();
        expected = m_server->service().StokHareketVer(bilgi.CARINO(), stokno);
    }
    QVERIFY(expected.rowCount() > 0);
    const auto main = m_server->connection();
    bool shown = false;
    whenModal<Thareket_stok>([&](Thareket_stok *window) {
        shown = true;
        // har() returns a const model while the tester needs a non-const pointer, hence the
        // const_cast.
        QAbstractItemModelTester tester(&const_cast<DataSetModel &>(window->har()));
        auto *grid = child<GridView>(*window, "cxGrid1");
        QCOMPARE(window->windowTitle(), u"Stok Hareketleri"_s);
        QCOMPARE(grid->rowCount(), expected.rowCount());
        // The MIKTAR footer shows the row count, while the NETTLTUTAR footer shows the average:
        // amounts 10 and 30 over two rows give formatAmount(20).
        QCOMPARE(grid->footerText(u"MIKTAR"), QString::number(expected.rowCount()));
        double sum = 0;
        for (int row = 0; row < expected.rowCount(); ++row)
            sum += expected.value(row, u"NETTLTUTAR").toDouble();
        QCOMPARE(grid->footerText(u"NETTLTUTAR"), formatAmount(sum / expected.rowCount()));
        QVERIFY(!grid->isColumnVisible(u"BARKOD"));
        // Amounts whole, and their field-name captions too, on two lines where need be (two
        // "KDVDAH…" would read the same).
        QTRY_NOTHING_CUT(*grid, movementsWhole, false);
        // Designed wider than most screens: shown within the screen, "Kapat" inside it.
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY(window->width() <= screen.width() && window->height() <= screen.height());
        auto *kapat = child<QPushButton>(*window, "Button1");
        QVERIFY(window->rect().contains(kapat->geometry()));
        QTest::mouseClick(kapat, Qt::LeftButton);
    });
    StokHareketleriGoster(nullptr, *main, bilgi, stokno);
    QVERIFY(shown);
    // The connection passed in is closed again once the window is dismissed.
    QVERIFY(!main->isOpen());
    QCOMPARE(answers.count(), 0);
}

// Unlike SiparisHareketleriGoster, StokHareketleriGoster must not throw on an unreachable server:
// it reports through message boxes and shows no window.
void TestDetails::stockMovementsUnreachable()
{
    MessageBoxAnswers answers;
    const TSonucBilgisi bilgi = m_server->loginRecord(u"BAYI"_s);
    const auto main = m_server->connection();
    main->setPort(u"1"_s);
    bool shown = false;
    whenModal<Thareket_stok>([&](Thareket_stok *) { shown = true; }, 20);
    StokHareketleriGoster(nullptr, *main, bilgi, 5);
    QTest::qWait(200);
    QVERIFY(!shown);
    // The retry routine's attempts, and no final message of its own.
    QCOMPARE(answers.count(), 11);
    QVERIFY(!answers.texts().contains(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s));
}

QTEST_MAIN(TestDetails)
#include "tst_details.moc"
