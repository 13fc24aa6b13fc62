#include "dialogs/acilisreklamu.h"
#include "dialogs/raporformu.h"
#include "dialogs/zoompicture.h"
#include "platform/numberformat.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "sampledispatcher.h"
#include "server/hexstream.h"
#include "server/recordjson.h"
#include "support/messageboxanswers.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

class TestWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void hexToStream_data();
    void hexToStream();
    void advertPagesThroughThree();
    void advertAloneDoesNotPage();
    void advertBadPictureKeepsPrevious_data();
    void advertBadPictureKeepsPrevious();
    void advertConnectionFailure();
    void advertKeys_data();
    void advertKeys();
    void advertPictureClick_data();
    void advertPictureClick();
    void advertClosedDuringLoad();

    void reportsOpenOnToday();
    void reportsReceivedOrdersByRepresentative();
    void reportsItemsSoldGroupedByUser();
    void reportsEmptyRange();
    void reportsFailureKeepsRows();

private:
    std::unique_ptr<TestServer> m_server;
};

namespace {

QString pictureHex(const char *format, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(bytes.toHex());
}

TAcilisEkran advert(int sira, const QString &resim, const QString &arama = {})
{
    TAcilisEkran a;
    a.setSiraNo(sira);
    a.setBaslik(u"Reklam %1"_s.arg(sira));
    a.setResim(resim);
    a.setArama(arama);
    return a;
}

// A server that answers the advert calls from a list.
void serveAdverts(ScriptedServer &server, QList<TAcilisEkran> adverts)
{
    server.dispatcher.script = [adverts](const RpcCall &call) {
        if (call.method == u"AcilisReklamAdet")
            return answerWith(RpcValue::integer(qint32(adverts.size())));
        const qint32 sira = call.params.value(0).toInteger();
        if (call.method == u"AcilisREklamVer" && sira >= 0 && sira < adverts.size())
            return answerWith(RpcValue::record(
                QByteArray::fromStdString(recordjson::toJsonText(adverts.at(sira)))));
        throw std::runtime_error("no such advert");
    };
}

int advertCalls(const ScriptedServer &server)
{
    int n = 0;
    for (const RpcCall &call : server.dispatcher.calls())
        n += call.method == u"AcilisREklamVer";
    return n;
}

struct AdvertFixture {
    explicit AdvertFixture(std::unique_ptr<RpcConnection> c)
        : connection(std::move(c))
    {
        window.Ac(*connection, bilgi);
        window.show();
    }
    template <class T> T *child(const char *name)
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }
    QString title() { return child<QLabel>("Label1")->text(); }
    QString counter() { return child<QLabel>("Label2")->text(); }
    qint64 pictureKey() { return child<ZoomPicture>("cxImage1")->picture().cacheKey(); }
    bool idle() { return !window.isLoading(); }

    std::unique_ptr<RpcConnection> connection;
    TSonucBilgisi bilgi;
    Tacilisreklam window;
};

} // namespace

void TestWindows::initTestCase()
{
    m_server = std::make_unique<TestServer>(40);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestWindows::hexToStream_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fails");

    QTest::newRow("FFD8") << u"FFD8"_s << QByteArray("\xFF\xD8") << false;
    QTest::newRow("FfD8") << u"FfD8"_s << QByteArray("\xFF\xD8") << false;
    QTest::newRow("ABC") << u"ABC"_s << QByteArray("\xAB\x0C") << false;
    QTest::newRow("empty") << u""_s << QByteArray() << false;
    QTest::newRow("G1") << u"G1"_s << QByteArray() << true;
    QTest::newRow("odd bad digit") << u"FFG"_s << QByteArray() << true;
    QTest::newRow("blank") << u"F F8"_s << QByteArray() << true;
    QTest::newRow("prefix") << u"0x12"_s << QByteArray() << true;
}

void TestWindows::hexToStream()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(HexHatasi, HexToStream(text));
        return;
    }
    QCOMPARE(HexToStream(text), bytes);
}

void TestWindows::advertPagesThroughThree()
{
    MessageBoxAnswers answers;
    SampleDispatcher &log = m_server->dispatcher();
    const int before = log.callCount(u"AcilisREklamVer"_s);
    const int countsBefore = log.callCount(u"AcilisReklamAdet"_s);
    const qint32 count = m_server->service().AcilisReklamAdet();
    QCOMPARE(count, 3);
    AdvertFixture f(m_server->connection());
    // Prepared and loading: nothing shown yet, paging disabled, the busy sign on.
    QVERIFY(f.child<QProgressBar>("gifstokara")->isVisible());
    QVERIFY(!f.child<QPushButton>("Button2")->isEnabled());
    QVERIFY(f.counter().isEmpty());

    QTRY_VERIFY(f.idle());
    QVERIFY(!f.child<QProgressBar>("gifstokara")->isVisible());
    QVERIFY(f.child<QPushButton>("Button2")->isEnabled());
    const TAcilisEkran first = m_server->service().AcilisREklamVer(0);
    QCOMPARE(f.title(), first.Baslik());
    QCOMPARE(f.window.arama(), first.Arama());
    QCOMPARE(f.counter(), u"1 / 3"_s);
    QVERIFY(!f.child<ZoomPicture>("cxImage1")->picture().isNull());
    QCOMPARE(log.lastArguments(u"AcilisREklamVer"_s).value(0).toInteger(), 0);

    // The next advert by the key and by the button; the counter moves at once.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QCOMPARE(f.counter(), u"2 / 3"_s);
    QVERIFY(!f.idle());
    // Right again while loading is consumed without paging.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QVERIFY(f.window.isVisible());
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.title(), m_server->service().AcilisREklamVer(1).Baslik());
    QCOMPARE(f.counter(), u"2 / 3"_s);
    QTest::mouseClick(f.child<QPushButton>("Button2"), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.counter(), u"3 / 3"_s);
    QCOMPARE(f.window.arama(), m_server->service().AcilisREklamVer(2).Arama());
    QCOMPARE(log.lastArguments(u"AcilisREklamVer"_s).value(0).toInteger(), 2);

    // Past the last advert nothing is asked for.
    const int loads = log.callCount(u"AcilisREklamVer"_s);
    QCOMPARE(loads - before, 3);
    QTest::keyClick(&f.window, Qt::Key_Right);
    QTest::mouseClick(f.child<QPushButton>("Button2"), Qt::LeftButton);
    QVERIFY(f.idle());
    QCOMPARE(log.callCount(u"AcilisREklamVer"_s), loads);

    QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(f.counter(), u"2 / 3"_s);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.title(), m_server->service().AcilisREklamVer(1).Baslik());
    // Every load asks for the count first and leaves the window's connection closed.
    QCOMPARE(log.callCount(u"AcilisReklamAdet"_s) - countsBefore,
        log.callCount(u"AcilisREklamVer"_s) - before);
    QVERIFY(!f.connection->isOpen());
    QCOMPARE(answers.count(), 0);
}

void TestWindows::advertAloneDoesNotPage()
{
    MessageBoxAnswers answers;
    ScriptedServer server;
    QVERIFY(server.server.isListening());
    serveAdverts(server, { advert(1, pictureHex("JPG", Qt::red), u"#YENİ#"_s) });
    AdvertFixture f(server.connection());
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.counter(), u"1 / 1"_s);
    QCOMPARE(f.title(), u"Reklam 1"_s);
    // The count comes first, then the advert with its 0-based number.
    const QList<RpcCall> calls = server.dispatcher.calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).method, u"AcilisReklamAdet"_s);
    QCOMPARE(calls.at(1).method, u"AcilisREklamVer"_s);
    QCOMPARE(calls.at(1).params.value(0).toInteger(), 0);

    QTest::keyClick(&f.window, Qt::Key_Right);
    QTest::keyClick(&f.window, Qt::Key_Left);
    QTest::mouseClick(f.child<QPushButton>("Button2"), Qt::LeftButton);
    QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(f.idle());
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.counter(), u"1 / 1"_s);
    QCOMPARE(server.dispatcher.calls().size(), 2);
}

void TestWindows::advertBadPictureKeepsPrevious_data()
{
    QTest::addColumn<QString>("resim");

    QTest::newRow("not hexadecimal") << u"FFD8ZZ"_s;
    QTest::newRow("odd digit out") << pictureHex("JPG", Qt::green).chopped(1) + u"G"_s;
    QTest::newRow("PNG") << pictureHex("PNG", Qt::green);
    QTest::newRow("truncated JPEG") << pictureHex("JPG", Qt::green).left(60);
    QTest::newRow("empty") << u""_s;
}

void TestWindows::advertBadPictureKeepsPrevious()
{
    QFETCH(QString, resim);
    MessageBoxAnswers answers;
    ScriptedServer server;
    serveAdverts(server,
        { advert(1, pictureHex("JPG", Qt::red), u"#KAMPANYA#"_s), advert(2, resim, u"FREN"_s) });
    AdvertFixture f(server.connection());
    QTRY_VERIFY(f.idle());
    const qint64 picture = f.pictureKey();
    QVERIFY(picture != 0);

    QTest::keyClick(&f.window, Qt::Key_Right);
    QTRY_VERIFY(f.idle());
    QCOMPARE(advertCalls(server), 2);
    // The first advert stays whole: title, picture, number and search text.
    QCOMPARE(f.title(), u"Reklam 1"_s);
    QCOMPARE(f.pictureKey(), picture);
    QCOMPARE(f.window.arama(), u"#KAMPANYA#"_s);
    QCOMPARE(f.window.sirasi(), 1);
    QCOMPARE(f.counter(), u"1 / 2"_s);
    QCOMPARE(answers.count(), 0);
    // Paging goes on from the advert shown.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QTRY_VERIFY(f.idle());
    QCOMPARE(server.dispatcher.lastCall().params.value(0).toInteger(), 1);
}

void TestWindows::advertConnectionFailure()
{
    MessageBoxAnswers answers;
    // Nothing listens on the port of a server that has gone.
    auto gone = std::make_unique<ScriptedServer>();
    std::unique_ptr<RpcConnection> connection = gone->connection();
    gone.reset();
    AdvertFixture f(std::move(connection));
    QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 20000);
    // Each attempt's own text, then the final error box; the window shows nothing and can page
    // no further, but is usable.
    QCOMPARE(answers.count(), 12);
    QCOMPARE(answers.texts().last(), u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
    QVERIFY(f.title().isEmpty());
    QVERIFY(f.counter().isEmpty());
    QVERIFY(f.child<QPushButton>("Button1")->isEnabled());
    QVERIFY(!f.child<QProgressBar>("gifstokara")->isVisible());
    QTest::keyClick(&f.window, Qt::Key_Right);
    QVERIFY(f.idle());

    // A shown advert survives a load whose connection drops.
    answers.clear();
    ScriptedServer server;
    serveAdverts(server,
        { advert(1, pictureHex("JPG", Qt::red), u"A"_s),
            advert(2, pictureHex("JPG", Qt::blue), u"B"_s) });
    AdvertFixture g(server.connection());
    QTRY_VERIFY(g.idle());
    const auto script = server.dispatcher.script;
    server.dispatcher.script = [script](const RpcCall &call) {
        RpcAnswer answer = script(call);
        if (call.method == u"AcilisREklamVer")
            answer.drop = RpcAnswer::Drop::MidReply;
        return answer;
    };
    QTest::keyClick(&g.window, Qt::Key_Right);
    QTRY_VERIFY(g.idle());
    QCOMPARE(g.title(), u"Reklam 1"_s);
    QCOMPARE(g.counter(), u"1 / 2"_s);
    QCOMPARE(g.window.arama(), u"A"_s);
    QCOMPARE(answers.count(), 0);
}

void TestWindows::advertKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("page"); // the advert shown or loading afterwards

    QTest::newRow("Left on the first") << int(Qt::Key_Left) << false << 1;
    QTest::newRow("Right") << int(Qt::Key_Right) << false << 2;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true << 1;
    QTest::newRow("Enter") << int(Qt::Key_Return) << true << 1;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << true << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << true << 1;
    QTest::newRow("Down") << int(Qt::Key_Down) << true << 1;
    QTest::newRow("letter") << int(Qt::Key_A) << true << 1;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << true << 1;
}

void TestWindows::advertKeys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(int, page);
    MessageBoxAnswers answers;
    AdvertFixture f(m_server->connection());
    QTRY_VERIFY(f.idle());
    QTest::keyClick(&f.window, Qt::Key(key));
    QCOMPARE(f.window.isVisible(), !closes);
    if (closes)
        QCOMPARE(f.window.result(), 2);
    QCOMPARE(f.window.sirasi(), page);
    QTRY_VERIFY(f.idle());
}

void TestWindows::advertPictureClick_data()
{
    QTest::addColumn<QString>("arama");
    QTest::addColumn<bool>("waitForLoad");
    QTest::addColumn<int>("result");

    QTest::newRow("campaign") << u"#KAMPANYA#"_s << true << 1;
    QTest::newRow("search text") << u" FREN "_s << true << 1;
    QTest::newRow("blanks") << u"  \t "_s << true << 2;
    QTest::newRow("empty") << u""_s << true << 2;
    QTest::newRow("before the first load") << u"#KAMPANYA#"_s << false << 2;
}

void TestWindows::advertPictureClick()
{
    QFETCH(QString, arama);
    QFETCH(bool, waitForLoad);
    QFETCH(int, result);
    MessageBoxAnswers answers;
    ScriptedServer server;
    serveAdverts(server, { advert(1, pictureHex("JPG", Qt::red), arama) });
    AdvertFixture f(server.connection());
    if (waitForLoad)
        QTRY_VERIFY(f.idle());
    auto *picture = f.child<ZoomPicture>("cxImage1");
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(picture->width() / 2, 20));
    QVERIFY(!f.window.isVisible());
    QCOMPARE(f.window.result(), result);
    if (result == 1)
        QCOMPARE(f.window.arama(), arama);
    QTRY_VERIFY(f.idle() || !waitForLoad);
    QThreadPool::globalInstance()->waitForDone();
}

void TestWindows::advertClosedDuringLoad()
{
    MessageBoxAnswers answers;
    SampleDispatcher &dispatcher = m_server->dispatcher();
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(300);
    dispatcher.setFault(u"AcilisREklamVer"_s, slow);
    const int before = dispatcher.callCount(u"AcilisREklamVer"_s);
    {
        std::unique_ptr<RpcConnection> connection = m_server->connection();
        TSonucBilgisi bilgi;
        auto window = std::make_unique<Tacilisreklam>();
        window->Ac(*connection, bilgi);
        window->show();
        QTRY_COMPARE(dispatcher.callCount(u"AcilisREklamVer"_s), before + 1);
        QTest::mouseClick(window->findChild<QPushButton *>(u"Button1xxx"_s), Qt::LeftButton);
        QCOMPARE(window->result(), 2);
        // The opener frees the window and its connection while the worker still waits.
        window.reset();
        connection.reset();
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    dispatcher.clearFaults();
    QCOMPARE(answers.count(), 0);
}

namespace {

struct ReportFixture {
    explicit ReportFixture(TestServer &server)
        : connection(server.connection())
        , bilgi(server.loginRecord(u"YONETICI"_s))
    {
        window.bag = connection.get();
        window.sbilgi = &bilgi;
        window.show();
    }
    template <class T> T *child(const char *name)
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }
    void range(const QDate &from, const QDate &to)
    {
        child<QDateEdit>("tarih1")->setDate(from);
        child<QDateEdit>("tarih2")->setDate(to);
    }
    void show() { QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton); }
    void tab(const char *name)
    {
        auto *tabs = child<QTabWidget>("PageControl1");
        tabs->setCurrentWidget(child<QWidget>(name));
    }

    std::unique_ptr<RpcConnection> connection;
    TSonucBilgisi bilgi;
    Traporform window;
};

// Every order of the sample, over all of its dates.
DataSet allOrders(TestServer &server, const TSonucBilgisi &bilgi)
{
    return server.service().RaporAlinanSiparisler(bilgi, 0, 2958465);
}

QDate dayOf(const QVariant &value)
{
    return value.toDateTime().date();
}

// The texts of a grid's group footers, by the caption of the group row above each.
QMap<QString, QStringList> groupFooters(GridView *grid, const QStringList &fields)
{
    QMap<QString, QStringList> footers;
    GridModel *model = grid->model();
    QString caption;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->isGroupRow(row)) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString text = model->index(row, column).data().toString();
                if (!text.isEmpty())
                    caption = text;
            }
        } else if (model->isGroupFooterRow(row)) {
            QStringList texts;
            for (const QString &field : fields)
                texts.append(model->index(row, model->columnOf(field)).data().toString());
            footers.insert(caption, texts);
        }
    }
    return footers;
}

} // namespace

void TestWindows::reportsOpenOnToday()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    QVERIFY(f.window.windowState() & Qt::WindowMaximized);
    QCOMPARE(f.window.windowTitle(), u"Raporlar"_s);
    QCOMPARE(f.child<QDateEdit>("tarih1")->date(), QDate::currentDate());
    QCOMPARE(f.child<QDateEdit>("tarih2")->date(), QDate::currentDate());
    QCOMPARE(f.child<QTabWidget>("PageControl1")->currentWidget(), f.child<QWidget>("tabsiparis"));

    SampleDispatcher &log = m_server->dispatcher();
    const int stockLoads = log.callCount(u"RaporEnCokSatilanStoklar"_s);
    f.show();
    const QList<RpcValue> sent = log.lastArguments(u"RaporAlinanSiparisler"_s);
    const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    QCOMPARE(sent.value(1).toDouble(), today);
    QCOMPARE(sent.value(2).toDouble(), today);
    // Switching tabs loads nothing; a first date after the second is sent as it is.
    f.tab("tabstok");
    QCOMPARE(log.callCount(u"RaporEnCokSatilanStoklar"_s), stockLoads);
    f.range(QDate(2026, 3, 2), QDate(2026, 3, 1));
    f.show();
    QCOMPARE(log.callCount(u"RaporEnCokSatilanStoklar"_s), stockLoads + 1);
    QCOMPARE(log.lastArguments(u"RaporEnCokSatilanStoklar"_s).value(1).toDouble(),
        Traporform::gunNumarasi(QDate(2026, 3, 2)));
    QCOMPARE(log.lastArguments(u"RaporEnCokSatilanStoklar"_s).value(2).toDouble(),
        Traporform::gunNumarasi(QDate(2026, 3, 1)));
    QCOMPARE(answers.count(), 0);
    QVERIFY(!f.connection->isOpen());
}

void TestWindows::reportsReceivedOrdersByRepresentative()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    const DataSet orders = allOrders(*m_server, f.bilgi);
    QVERIFY(orders.rowCount() > 0);
    QDate first = dayOf(orders.value(0, u"TARIH")), last = first;
    QMap<QString, std::pair<double, int>> expected; // by representative: sum of TUTAR, orders
    for (int row = 0; row < orders.rowCount(); ++row) {
        const QDate day = dayOf(orders.value(row, u"TARIH"));
        first = std::min(first, day);
        last = std::max(last, day);
        auto &[sum, count] = expected[orders.value(row, u"SATICIADI").toString()];
        sum += orders.value(row, u"TUTAR").toDouble();
        ++count;
    }
    QVERIFY2(expected.size() >= 2, "the sample has orders of two representatives");

    f.range(first, last);
    f.show();
    QCOMPARE(f.window.siparis().rowCount(), orders.rowCount());
    auto *grid = f.child<GridView>("cxGrid1");
    QAbstractItemModelTester tester(grid->model());
    QCOMPARE(grid->groupFields(), QStringList { u"SATICIADI"_s });
    QVERIFY(!grid->isColumnVisible(u"SATICIADI"));
    // One closed group per representative, each followed by its footer.
    QCOMPARE(grid->rowCount(), 2 * int(expected.size()));
    const QMap<QString, QStringList> footers = groupFooters(grid, { u"TUTAR"_s, u"TARIH"_s });
    QCOMPARE(footers.size(), expected.size());
    double total = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString caption = u"▸ SATICIADI : "_s + it.key();
        QVERIFY2(footers.contains(caption), qPrintable(caption));
        QCOMPARE(footers.value(caption),
            (QStringList { formatAmount(it->first), QString::number(it->second) }));
        total += it->first;
    }
    QCOMPARE(grid->footerText(u"TUTAR"), formatAmount(total));
    QCOMPARE(grid->footerText(u"TARIH"), QString::number(orders.rowCount()));
    // Headers are the field names.
    QCOMPARE(grid->model()->headerData(grid->columnOf(u"KARGOADI"), Qt::Horizontal).toString(),
        u"KARGOADI"_s);
    QCOMPARE(answers.count(), 0);
}

void TestWindows::reportsItemsSoldGroupedByUser()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    const DataSet orders = allOrders(*m_server, f.bilgi);
    f.range(QDate(1990, 1, 1), QDate(2099, 12, 31));
    f.tab("tabstok");
    auto *grid = f.child<GridView>("cxGrid2");
    QAbstractItemModelTester tester(grid->model());
    f.show();
    const DataSet sold = f.window.stok();
    QVERIFY(sold.rowCount() > 1);
    QCOMPARE(grid->currentDataRow(), 0);
    double miktar = 0;
    QSet<QString> departments;
    for (int row = 0; row < sold.rowCount(); ++row) {
        miktar += sold.value(row, u"MIKTAR").toDouble();
        departments.insert(sold.value(row, u"DEPARTMAN").toString());
    }
    QCOMPARE(grid->footerText(u"MIKTAR"), formatAmount(miktar));
    // The orders tab kept its (empty) rows.
    QCOMPARE(f.window.siparis().rowCount(), 0);

    // The user groups by a column through the group-by box's menu; the next load closes them.
    auto *box = grid->findChild<QWidget *>(u"groupByBox"_s);
    QVERIFY(box->isVisible());
    auto *menuButton = box->findChild<QToolButton *>(u"groupByMenu"_s);
    QTimer::singleShot(0, this, [menuButton] {
        QMenu *menu = menuButton->menu();
        for (QAction *action : menu->actions()) {
            if (action->text() == u"DEPARTMAN")
                action->trigger();
        }
        menu->close();
    });
    QTest::mouseClick(menuButton, Qt::LeftButton);
    QTRY_COMPARE(grid->groupFields(), QStringList { u"DEPARTMAN"_s });
    QVERIFY(box->findChild<QToolButton *>(u"groupBy_DEPARTMAN"_s));
    grid->expandAll();
    QVERIFY(grid->rowCount() > 2 * departments.size());
    f.show();
    QCOMPARE(grid->rowCount(), 2 * int(departments.size()));
    // The box's button removes the grouping.
    QTest::mouseClick(box->findChild<QToolButton *>(u"groupBy_DEPARTMAN"_s), Qt::LeftButton);
    QTRY_VERIFY(grid->groupFields().isEmpty());
    QCOMPARE(grid->rowCount(), sold.rowCount());
    QCOMPARE(answers.count(), 0);
}

void TestWindows::reportsEmptyRange()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    f.range(QDate(1990, 1, 1), QDate(1990, 1, 2));
    f.show();
    auto *grid = f.child<GridView>("cxGrid1");
    QCOMPARE(f.window.siparis().rowCount(), 0);
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(grid->footerText(u"TARIH"), u"0"_s);
    QCOMPARE(answers.count(), 0);
}

void TestWindows::reportsFailureKeepsRows()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    f.range(QDate(1990, 1, 1), QDate(2099, 12, 31));
    f.show();
    const int rows = f.window.siparis().rowCount();
    QVERIFY(rows > 0);

    // A server that fails the call: the application's error box, the rows stay.
    InjectedFault fault;
    fault.message = u"rapor hatası"_s;
    fault.times = 1;
    m_server->dispatcher().setFault(u"RaporAlinanSiparisler"_s, fault);
    f.show();
    m_server->dispatcher().clearFaults();
    QCOMPARE(answers.count(), 1);
    QVERIFY(answers.texts().first().contains(u"rapor hatası"_s));
    QCOMPARE(answers.requests().first().icon, seams::MessageIcon::Error);
    QCOMPARE(f.window.siparis().rowCount(), rows);
    QVERIFY(!f.connection->isOpen());

    // No server: each attempt's own text and no final box; the rows stay.
    answers.clear();
    auto gone = std::make_unique<ScriptedServer>();
    f.connection->setPort(QString::number(gone->server.port()));
    gone.reset();
    f.show();
    QCOMPARE(answers.count(), 11);
    QVERIFY(!answers.texts().contains(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s));
    QCOMPARE(f.window.siparis().rowCount(), rows);
    QCOMPARE(f.child<GridView>("cxGrid1")->footerText(u"TARIH"), QString::number(rows));
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
