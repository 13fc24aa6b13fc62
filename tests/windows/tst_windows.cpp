/*
 * Drives the program's dialogs with Qt Test the way a user would: the opening advert window, the
 * reports form, the password-change request form and the mail form. Each test runs against either
 * the shared sample server or a ScriptedServer whose answers come from a lambda. Small fixtures
 * open a window on an RpcConnection, then the test clicks, types and reads child widgets by object
 * name. MessageBoxAnswers captures every message box a test provokes, so tests check the count and
 * text of boxes instead of showing them. Failure paths are reached by injecting faults into the
 * shared dispatcher, which tests clear afterwards, or by pointing a connection at the port of a
 * server that has been destroyed.
 */
#include "dialogs/acilisreklamu.h"
#include "dialogs/kullanicikayitu.h"
#include "dialogs/mailformu.h"
#include "dialogs/raporformu.h"
#include "dialogs/zoompicture.h"
#include "platform/numberformat.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/gridmodel.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/widgetseams.h"
#include "sampledispatcher.h"
#include "server/hexstream.h"
#include "server/recordjson.h"
#include "support/gridcheck.h"
#include "support/messageboxanswers.h"
#include "support/scriptedserver.h"
#include "support/testpictures.h"
#include "support/testserver.h"
#include "support/userinput.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// QTest runs the private slots in declaration order. initTestCase runs once before the rest and
// prepares m_server and the Turkish translation that every later test relies on.
class TestWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Each _data slot fills the rows that its namesake reads with QFETCH, and QTest runs that test
    // once per row.
    void hexToStream_data();
    void hexToStream();
    void advertPagesThroughThree();
    void advertAloneDoesNotPage();
    void advertBadPictureInTheMiddle_data();
    void advertBadPictureInTheMiddle();
    void advertConnectionFailure();
    void advertKeys_data();
    void advertKeys();
    void advertPictureClick_data();
    void advertPictureClick();
    void advertClosedDuringLoad();

    void reportsOpenOnToday();
    void reportDatesAsTyped_data();
    void reportDatesAsTyped();
    void reportsCalendarInTurkish();
    void reportsReceivedOrdersByRepresentative();
    void reportsItemsSoldGroupedByUser();
    void reportsFilterShownUntilCleared();
    void reportsEmptyRange();
    void reportsFailureKeepsRows();

    void requestPrefilled();
    void requestWarnings_data();
    void requestWarnings();
    void requestSendsAsTyped();
    void requestFailures();

    void mailWarnings_data();
    void mailWarnings();
    void mailSendsCardAndText();
    void mailCommaText_data();
    void mailCommaText();
    void mailFailures();
    void mailClosedDuringSend();

private:
    // The sample server is created once and shared by every test. Its dispatcher keeps logging
    // calls from test to test, so tests compare call counts with a value read just before acting,
    // never with an absolute number.
    std::unique_ptr<TestServer> m_server;
};

namespace {

// Gives the hex text of a 40×30 image of one colour, encoded in the given format, for use as an
// advert's picture field. QByteArray::toHex writes two lowercase digits per byte.
QString pictureHex(const char *format, QColor colour)
{
    return QString::fromLatin1(encodedImage(solidImage(colour, { 40, 30 }), format).toHex());
}

// Builds the advert numbered sira with the title "Reklam <sira>". For example, advert(2, ...) is
// titled "Reklam 2", which is the title the tests expect to see in the window's label.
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
    // The lambda holds its own copy of adverts, so the list outlives this call. The index in
    // params[0] is 0-based: with three adverts only 0, 1 and 2 are answered. Any other method or
    // index throws instead of answering.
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

// Counts only the logged advert loads, not the count queries. Each matching call adds a bool,
// which counts as 0 or 1.
int advertCalls(const ScriptedServer &server)
{
    int n = 0;
    for (const RpcCall &call : server.dispatcher.calls())
        n += call.method == u"AcilisREklamVer";
    return n;
}

struct AdvertFixture {
    // The window is opened in the constructor, so loading starts as soon as the fixture exists.
    // Tests that need a loaded advert first wait with QTRY_VERIFY(f.idle()).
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

    // Declared before window so that the window, which was given *connection and bilgi, is
    // destroyed first. Members are destroyed in reverse order of declaration.
    std::unique_ptr<RpcConnection> connection;
    TSonucBilgisi bilgi;
    Tacilisreklam window;
};

} // namespace

void TestWindows::initTestCase()
{
    // As the program starts: Turkish whatever the system's locale (the test runs under C).
    QVERIFY(QLocale::system().language() != QLocale::Turkish);
    // Installed here, before any test builds a window, so that calendars and dates read Turkish
    // even though the system locale stays C.
    QVERIFY(installQtTurkish());
    m_server = std::make_unique<TestServer>(40);
    // If the server failed to listen, every later connection would fail, so its error text is
    // reported here at once.
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestWindows::hexToStream_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fails");

    // Digits are read in pairs and case is ignored. An odd final digit becomes a byte on its own,
    // so "ABC" gives 0xAB then 0x0C, and empty text gives no bytes. A non-hex character, a blank
    // or a 0x prefix raises HexHatasi instead.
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
        // Rows that should fail end after the throw check, so no result is compared for them.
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
    // Read directly from the service: the sample has three adverts, and the paging steps below
    // depend on that.
    const qint32 count = m_server->service().AcilisReklamAdet();
    QCOMPARE(count, 3);
    AdvertFixture f(m_server->connection());
    // Prepared and loading: nothing shown yet, paging disabled, the busy sign on.
    QVERIFY(f.child<QProgressBar>("gifstokara")->isVisible());
    QVERIFY(!f.child<QPushButton>("Button2")->isEnabled());
    QVERIFY(f.counter().isEmpty());

    // Once idle, the busy sign is hidden and Button2 is enabled.
    QTRY_VERIFY(f.idle());
    QVERIFY(!f.child<QProgressBar>("gifstokara")->isVisible());
    QVERIFY(f.child<QPushButton>("Button2")->isEnabled());
    const TAcilisEkran first = m_server->service().AcilisREklamVer(0);
    QCOMPARE(f.title(), first.Baslik());
    QCOMPARE(f.window.arama(), first.Arama());
    QCOMPARE(f.counter(), u"1 / 3"_s);
    QVERIFY(!f.child<ZoomPicture>("cxImage1")->picture().isNull());
    // The first load asked for index 0 while the counter reads 1 / 3. The counter is 1-based and
    // the request is 0-based.
    QCOMPARE(log.lastArguments(u"AcilisREklamVer"_s).value(0).toInteger(), 0);

    // The next advert by the key and by the button; the counter moves at once.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QCOMPARE(f.counter(), u"2 / 3"_s);
    // Advert 2 is still loading right after the key press, and that is why the next Right press is
    // consumed without paging.
    QVERIFY(!f.idle());
    // Right again while loading is consumed without paging.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QVERIFY(f.window.isVisible());
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.title(), m_server->service().AcilisREklamVer(1).Baslik());
    QCOMPARE(f.counter(), u"2 / 3"_s);
    // Button2 pages forward; Button1, clicked further down, pages back.
    QTest::mouseClick(f.child<QPushButton>("Button2"), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.counter(), u"3 / 3"_s);
    QCOMPARE(f.window.arama(), m_server->service().AcilisREklamVer(2).Arama());
    QCOMPARE(log.lastArguments(u"AcilisREklamVer"_s).value(0).toInteger(), 2);

    // Past the last advert nothing is asked for.
    const int loads = log.callCount(u"AcilisREklamVer"_s);
    // Three loads so far: index 0 on opening, 1 from the first Right and 2 from Button2. The Right
    // pressed while loading asked for nothing.
    QCOMPARE(loads - before, 3);
    QTest::keyClick(&f.window, Qt::Key_Right);
    QTest::mouseClick(f.child<QPushButton>("Button2"), Qt::LeftButton);
    // No wait is needed here, because with nothing requested the window never stopped being idle.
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
    // MessageBoxAnswers counts every box raised while it exists, so zero means paging raised no
    // warning or error.
    QCOMPARE(answers.count(), 0);
}

void TestWindows::advertAloneDoesNotPage()
{
    MessageBoxAnswers answers;
    ScriptedServer server;
    QVERIFY(server.server.isListening());
    // With a single advert, both arrow keys and both buttons must leave the counter at 1 / 1 and
    // send no further calls.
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
    // Still only the two calls made on opening, because paging at either end never reaches the
    // server.
    QCOMPARE(server.dispatcher.calls().size(), 2);
}

void TestWindows::advertBadPictureInTheMiddle_data()
{
    QTest::addColumn<QString>("resim");

    QTest::newRow("not hexadecimal") << u"FFD8ZZ"_s;
    // Every digit is valid hex except the last, which is replaced by G.
    QTest::newRow("odd digit out") << pictureHex("JPG", Qt::green).chopped(1) + u"G"_s;
    // A well-formed PNG is also shown as no picture, as the checks below expect.
    QTest::newRow("PNG") << pictureHex("PNG", Qt::green);
    // The first 60 hex digits, that is 30 bytes, of an encoded JPEG.
    QTest::newRow("truncated JPEG") << pictureHex("JPG", Qt::green).left(60);
    QTest::newRow("empty") << u""_s;
}

void TestWindows::advertBadPictureInTheMiddle()
{
    QFETCH(QString, resim);
    MessageBoxAnswers answers;
    ScriptedServer server;
    serveAdverts(server,
        { advert(1, pictureHex("JPG", Qt::red), u"#KAMPANYA#"_s), advert(2, resim, u"FREN"_s),
            advert(3, pictureHex("JPG", Qt::blue), u"#YENİ#"_s) });
    AdvertFixture f(server.connection());
    QTRY_VERIFY(f.idle());
    const qint64 first = f.pictureKey();
    // A non-zero cache key shows that the valid first advert drew a picture.
    QVERIFY(first != 0);

    // The broken advert is shown as itself, with an empty picture area.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.title(), u"Reklam 2"_s);
    QVERIFY(f.child<ZoomPicture>("cxImage1")->picture().isNull());
    QCOMPARE(f.window.arama(), u"FREN"_s);
    QCOMPARE(f.window.sirasi(), 2);
    QCOMPARE(f.counter(), u"2 / 3"_s);

    // "Next" moves past it to the last advert, "previous" back over it to the first.
    QTest::mouseClick(f.child<QPushButton>("Button2"), Qt::LeftButton);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.title(), u"Reklam 3"_s);
    QVERIFY(!f.child<ZoomPicture>("cxImage1")->picture().isNull());
    QCOMPARE(f.window.arama(), u"#YENİ#"_s);
    QCOMPARE(f.counter(), u"3 / 3"_s);
    QTest::keyClick(&f.window, Qt::Key_Left);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.counter(), u"2 / 3"_s);
    QTest::keyClick(&f.window, Qt::Key_Left);
    QTRY_VERIFY(f.idle());
    QCOMPARE(f.title(), u"Reklam 1"_s);
    QCOMPARE(f.counter(), u"1 / 3"_s);
    // Five loads: index 0 on opening, then 1, 2, 1 and 0 from the four paging steps. Paging over
    // the broken advert loads it again instead of skipping it.
    QCOMPARE(advertCalls(server), 5);
    QCOMPARE(answers.count(), 0);

    // A click on the broken advert's empty picture still picks its search text.
    QTest::keyClick(&f.window, Qt::Key_Right);
    QTRY_VERIFY(f.idle());
    auto *picture = f.child<ZoomPicture>("cxImage1");
    // The click lands 20 pixels down at the horizontal centre, which is inside the picture area
    // even when it shows nothing.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(picture->width() / 2, 20));
    QCOMPARE(f.window.result(), int(FormDialog::Confirmed));
    QCOMPARE(f.window.arama(), u"FREN"_s);
}

void TestWindows::advertConnectionFailure()
{
    MessageBoxAnswers answers;
    // Nothing listens on the port of a server that has gone.
    auto gone = std::make_unique<ScriptedServer>();
    // The connection is taken while the server still exists. Destroying the server afterwards
    // leaves the connection pointed at a port where nothing listens.
    std::unique_ptr<RpcConnection> connection = gone->connection();
    gone.reset();
    AdvertFixture f(std::move(connection));
    // The 20-second timeout leaves room for every connection attempt to fail in turn.
    QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 20000);
    // Each attempt's own text, then the final error box; the window shows nothing and can page
    // no further, but is usable.
    QCOMPARE(answers.count(), 12);
    // The last of the twelve boxes is the final error, and the eleven before it are the attempts'
    // own texts.
    QCOMPARE(answers.texts().last(), u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
    QVERIFY(f.title().isEmpty());
    QVERIFY(f.counter().isEmpty());
    QVERIFY(f.child<QPushButton>("Button1")->isEnabled());
    QVERIFY(!f.child<QProgressBar>("gifstokara")->isVisible());
    // With no advert count known, Right asks for nothing and the window stays idle.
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
    // The current script is copied into the wrapper before the member is replaced. Capturing it by
    // value keeps the original lambda alive after it is overwritten.
    const auto script = server.dispatcher.script;
    server.dispatcher.script = [script](const RpcCall &call) {
        RpcAnswer answer = script(call);
        if (call.method == u"AcilisREklamVer")
            answer.drop = RpcAnswer::Drop::MidReply;
        return answer;
    };
    QTest::keyClick(&g.window, Qt::Key_Right);
    QTRY_VERIFY(g.idle());
    // Advert 1, its counter and its search text are unchanged, and no box appeared: a load whose
    // reply drops leaves the shown advert as it was.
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

    // Only Left and Right keep the window open. Every other key, a lone modifier included, closes
    // it with result 2. Left on the first advert stays on page 1, and Right shows page 2 at once
    // while it loads.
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
    // Waiting for idle lets the load started by Right finish before the fixture and its connection
    // are destroyed.
    QTRY_VERIFY(f.idle());
}

void TestWindows::advertPictureClick_data()
{
    QTest::addColumn<QString>("arama");
    QTest::addColumn<bool>("waitForLoad");
    QTest::addColumn<int>("result");

    // A search text that is not blank confirms the click with result 1 and is handed back
    // unchanged, surrounding blanks included. Blank or empty text gives 2, and so does a click
    // made before the first advert has loaded.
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
    // Without the first wait the condition is already true, so only the pool wait below holds the
    // test until the load ends.
    QTRY_VERIFY(f.idle() || !waitForLoad);
    // Waits for every task in Qt's global thread pool, so that nothing is still running when the
    // fixture is destroyed.
    QThreadPool::globalInstance()->waitForDone();
}

void TestWindows::advertClosedDuringLoad()
{
    MessageBoxAnswers answers;
    SampleDispatcher &dispatcher = m_server->dispatcher();
    // Each advert load is delayed by 300 ms, which is long enough to close and free the window
    // while the first load is still waiting.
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
        // The call is logged when it arrives, so this returns once the load is under way but
        // before its delayed answer.
        QTRY_COMPARE(dispatcher.callCount(u"AcilisREklamVer"_s), before + 1);
        QTest::mouseClick(window->findChild<QPushButton *>(u"Button1xxx"_s), Qt::LeftButton);
        // Closing while the load is pending gives result 2.
        QCOMPARE(window->result(), 2);
        // The opener frees the window and its connection while the worker still waits.
        window.reset();
        connection.reset();
    }
    // Waits for the abandoned worker and then delivers whatever it posted. The window is already
    // gone, so no box may appear.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The dispatcher is shared, so the delay is removed before later tests run.
    dispatcher.clearFaults();
    QCOMPARE(answers.count(), 0);
}

namespace {

// What a user reads whole in the report of items sold.
const ReadWholeList itemsSoldWhole
    = { { u"BARKOD"_s }, { u"MIKTAR"_s }, { u"NETTUTAR"_s }, { u"TLVERGI"_s }, { u"TUTAR"_s } };

// Sets the reports window's bag and sbilgi directly and logs in as YONETICI. connection and bilgi
// are declared before window, so the window, which keeps pointers to both, is destroyed first.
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
    // Clicks Button1, the "Göster" button. It loads only the report of the current tab, for the
    // range in tarih1 and tarih2.
    void show() { QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton); }
    void tab(const char *name)
    {
        auto *tabs = child<QTabWidget>("PageControl1");
        // Changing the tab loads nothing by itself; a later show() loads that tab's report.
        tabs->setCurrentWidget(child<QWidget>(name));
    }

    std::unique_ptr<RpcConnection> connection;
    TSonucBilgisi bilgi;
    Traporform window;
};

// Every order of the sample, over all of its dates.
DataSet allOrders(TestServer &server, const TSonucBilgisi &bilgi)
{
    // Reads directly from the service rather than through the window, which gives the figures the
    // window's grid should show.
    return server.service().RaporAlinanSiparisler(bilgi, 0, 2958465);
}

QDate dayOf(const QVariant &value)
{
    // TARIH arrives as a date and time; only the day matters when building the range.
    return value.toDateTime().date();
}

// The texts of a grid's group footers, by the caption of the group row above each.
QMap<QString, QStringList> groupFooters(GridView *grid, const QStringList &fields)
{
    // A group row's caption is its last non-empty cell. Each footer row is filed under the caption
    // of the nearest group row above it, with one text per field in the order given. QMap::insert
    // replaces, so if two groups had the same caption only the later footer would be kept.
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
    // The window opens maximised, titled Raporlar, with both dates on today and the orders tab
    // current.
    QVERIFY(f.window.windowState() & Qt::WindowMaximized);
    QCOMPARE(f.window.windowTitle(), u"Raporlar"_s);
    QCOMPARE(f.child<QDateEdit>("tarih1")->date(), QDate::currentDate());
    QCOMPARE(f.child<QDateEdit>("tarih2")->date(), QDate::currentDate());
    QCOMPARE(f.child<QTabWidget>("PageControl1")->currentWidget(), f.child<QWidget>("tabsiparis"));

    SampleDispatcher &log = m_server->dispatcher();
    const int stockLoads = log.callCount(u"RaporEnCokSatilanStoklar"_s);
    f.show();
    const QList<RpcValue> sent = log.lastArguments(u"RaporAlinanSiparisler"_s);
    // Dates go to the server as day counts from 1899-12-30, so 1900-01-01 is 2. Arguments 1 and 2
    // are the start and the end of the range.
    const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    QCOMPARE(sent.value(1).toDouble(), today);
    QCOMPARE(sent.value(2).toDouble(), today);
    // Switching tabs loads nothing.
    f.tab("tabstok");
    QCOMPARE(log.callCount(u"RaporEnCokSatilanStoklar"_s), stockLoads);
    QCOMPARE(answers.count(), 0);
    // Loading the report leaves the window's connection closed.
    QVERIFY(!f.connection->isOpen());
}

// Days typed as digits reach the server as typed; days the server would refuse, or an end before
// the start, are refused in Turkish and nothing is asked.
void TestWindows::reportDatesAsTyped_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("refusal"); // empty: sent

    // Every refusal comes before any call, as a single Warning box with the expected text.
    const QString outside = u"Tarih 01.01.1900 ile 31.12.2099 arasında olmalıdır !"_s;
    QTest::newRow("a month") << u"01.03.2026"_s << u"31.03.2026"_s << QString();
    QTest::newRow("one day") << u"02.03.2026"_s << u"02.03.2026"_s << QString();
    QTest::newRow("end before start") << u"02.03.2026"_s << u"01.03.2026"_s
                                      << u"Bitiş tarihi başlangıç tarihinden önce olamaz !"_s;
    QTest::newRow("before 1900") << u"01.01.1800"_s << u"01.03.2026"_s << outside;
    QTest::newRow("far future") << u"01.03.2026"_s << u"01.03.2200"_s << outside;
}

void TestWindows::reportDatesAsTyped()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refusal);
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    QApplication::setActiveWindow(&f.window);
    // Keys reach the date edits only once the window is active, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    SampleDispatcher &log = m_server->dispatcher();
    const int loads = log.callCount(u"RaporAlinanSiparisler"_s);
    for (const auto &[name, typed] : { std::pair { "tarih1", from }, std::pair { "tarih2", to } }) {
        auto *edit = f.child<QDateEdit>(name);
        // Reached with Tab, the day is selected; each full section moves on to the next one, and
        // Tab from the year leaves the field.
        edit->setFocus(Qt::TabFocusReason);
        // The date is typed as digits only, so "01.03.2026" becomes 01032026. The edit moves from
        // day to month to year as each section fills.
        QTest::keyClicks(edit, QString(typed).remove(u'.'));
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(!edit->hasFocus());
        // The edit holds the typed date even when it will be refused, such as 1800, so the refusal
        // comes from Göster and not from the edit.
        QCOMPARE(edit->date(), QDate::fromString(typed, u"dd.MM.yyyy"_s));
    }
    f.show();
    if (refusal.isEmpty()) {
        QCOMPARE(answers.count(), 0);
        QCOMPARE(log.callCount(u"RaporAlinanSiparisler"_s), loads + 1);
        const QList<RpcValue> sent = log.lastArguments(u"RaporAlinanSiparisler"_s);
        // Compared with the window's own gunNumarasi, so this checks that the typed day reaches
        // the server unchanged, not how days are numbered.
        QCOMPARE(sent.value(1).toDouble(),
            Traporform::gunNumarasi(QDate::fromString(from, u"dd.MM.yyyy"_s)));
        QCOMPARE(sent.value(2).toDouble(),
            Traporform::gunNumarasi(QDate::fromString(to, u"dd.MM.yyyy"_s)));
    } else {
        QCOMPARE(answers.texts(), QStringList { refusal });
        QCOMPARE(answers.requests().first().icon, seams::MessageIcon::Warning);
        QCOMPARE(log.callCount(u"RaporAlinanSiparisler"_s), loads);
    }
}

// The date pickers' calendar, opened by its arrow, reads Turkish month and day names and
// the dates read Turkish, though the system's locale is C.
void TestWindows::reportsCalendarInTurkish()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    auto *tarih1 = f.child<QDateEdit>("tarih1");
    tarih1->setDate(QDate(2026, 12, 7));
    QCOMPARE(tarih1->text(), u"07.12.2026"_s);
    // The click lands 6 pixels from the right edge, on the arrow that opens the calendar popup.
    QTest::mouseClick(
        tarih1, Qt::LeftButton, {}, QPoint(tarih1->width() - 6, tarih1->height() / 2));
    QCalendarWidget *calendar = nullptr;
    QTRY_VERIFY((calendar = tarih1->calendarWidget()) && calendar->isVisible());
    auto *month = calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
    QVERIFY(month);
    // December in Turkish, since tarih1 was set to 7 December 2026 above.
    QCOMPARE(month->text(), u"Aralık"_s);
    auto *days = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    QVERIFY(days);
    QStringList header;
    // Row 0 of the calendar's model holds the weekday names. Empty cells are skipped so that only
    // the seven names, starting with Monday, are compared.
    for (int column = 0; column < days->model()->columnCount(); ++column) {
        const QString text = days->model()->index(0, column).data().toString();
        if (!text.isEmpty())
            header.append(text);
    }
    QCOMPARE(header,
        QStringList({ u"Pzt"_s, u"Sal"_s, u"Çar"_s, u"Per"_s, u"Cum"_s, u"Cmt"_s, u"Paz"_s }));
    // If TOVRANE_SHOTS names a folder, a picture of the popup is saved there; if it is unset,
    // nothing is saved.
    const QByteArray folder = qgetenv("TOVRANE_SHOTS");
    if (!folder.isEmpty())
        calendar->window()->grab().save(QString::fromLocal8Bit(folder) + u"/takvim.png"_s);
    QTest::keyClick(calendar->window(), Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(answers.count(), 0);
}

void TestWindows::reportsReceivedOrdersByRepresentative()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    const DataSet orders = allOrders(*m_server, f.bilgi);
    QVERIFY(orders.rowCount() > 0);
    // first and last end up spanning every order date, so the range shown covers the whole sample.
    QDate first = dayOf(orders.value(0, u"TARIH")), last = first;
    // Each representative's sum of TUTAR and number of orders are the figures that
    // representative's group footer should show.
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
    // The grid is grouped by SATICIADI, and that column itself is hidden.
    QVERIFY(!grid->isColumnVisible(u"SATICIADI"));
    // One closed group per representative, each followed by its footer.
    QCOMPARE(grid->rowCount(), 2 * int(expected.size()));
    const QMap<QString, QStringList> footers = groupFooters(grid, { u"TUTAR"_s, u"TARIH"_s });
    QCOMPARE(footers.size(), expected.size());
    double total = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Closed group rows read "▸ SATICIADI : " followed by the representative's name.
        const QString caption = u"▸ SATICIADI : "_s + it.key();
        QVERIFY2(footers.contains(caption), qPrintable(caption));
        // The TUTAR footer shows the group's formatted sum, and the TARIH footer shows its order
        // count as plain digits.
        QCOMPARE(footers.value(caption),
            (QStringList { formatAmount(it->first), QString::number(it->second) }));
        total += it->first;
    }
    // The grid's own footer gives the total of all groups and the count of every order.
    QCOMPARE(grid->footerText(u"TUTAR"), formatAmount(total));
    QCOMPARE(grid->footerText(u"TARIH"), QString::number(orders.rowCount()));
    // Headers are the field names.
    QCOMPARE(grid->model()->headerData(grid->columnOf(u"KARGOADI"), Qt::Horizontal).toString(),
        u"KARGOADI"_s);
    QCOMPARE(answers.count(), 0);
}

// A header filter outlives "Göster"; the bar under the list says so, with the condition and the
// rows it leaves, until its button lifts it and every order is counted again.
void TestWindows::reportsFilterShownUntilCleared()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    const DataSet orders = allOrders(*m_server, f.bilgi);
    // A range wide enough to hold every order of the sample.
    f.range(QDate(1990, 1, 1), QDate(2099, 12, 31));
    f.show();
    auto *grid = f.child<GridView>("cxGrid1");
    auto *bar = grid->findChild<QWidget *>(u"filterBar"_s);
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    // These footers are taken before filtering and compared again once the filter is lifted.
    const QString allOrders = grid->footerText(u"TARIH");
    const QString allTotal = grid->footerText(u"TUTAR");
    QCOMPARE(allOrders, QString::number(orders.rowCount()));

    // The user picks a state from the DURUM header's list.
    QHeaderView *header = grid->view()->horizontalHeader();
    // filterButton gives the point of the DURUM header's filter button; clicking there opens the
    // list of values.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {}, filterButton(header, grid->columnOf(u"DURUM")));
    QListWidget *list = nullptr;
    QTRY_VERIFY((list = grid->findChild<QListWidget *>(u"filterList"_s)) && list->isVisible());
    QVERIFY(list->count() > 2);
    const QString state = list->item(1)->text();
    int passing = 0;
    for (int row = 0; row < orders.rowCount(); ++row)
        passing += orders.value(row, u"DURUM").toString() == state ? 1 : 0;
    // The chosen state must match some orders but not all of them, so that filtering visibly
    // changes the count.
    QVERIFY(passing > 0 && passing < orders.rowCount());
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // The list closes once an item is chosen.
    QTRY_VERIFY(!grid->findChild<QListWidget *>(u"filterList"_s));

    // "Göster" reloads the rows under the same filter; the bar shows it plainly.
    f.show();
    // For example, if 3 of 10 orders pass, the bar reads "Süzülmüş: DURUM = <state> (3 / 10
    // satır)".
    const QString shown = u"Süzülmüş: DURUM = "_s + state + u" ("_s + QString::number(passing)
        + u" / "_s + QString::number(orders.rowCount()) + u" satır)"_s;
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->findChild<QLabel *>(u"filterText"_s)->text(), shown);
    // The TARIH footer counts only the rows the filter leaves.
    QCOMPARE(grid->footerText(u"TARIH"), QString::number(passing));
    if (const QByteArray folder = qgetenv("TOVRANE_SHOTS"); !folder.isEmpty())
        f.window.grab().save(QString::fromLocal8Bit(folder) + u"/raporlar-suzme.png"_s);

    // Its button lifts the filter: every order, and its total, is back.
    QTest::mouseClick(bar->findChild<QPushButton *>(u"filterClear"_s), Qt::LeftButton);
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(!grid->model()->isFiltered());
    QCOMPARE(grid->footerText(u"TARIH"), allOrders);
    QCOMPARE(grid->footerText(u"TUTAR"), allTotal);
    QCOMPARE(answers.count(), 0);
}

void TestWindows::reportsItemsSoldGroupedByUser()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    const DataSet orders = allOrders(*m_server, f.bilgi);
    f.range(QDate(1990, 1, 1), QDate(2099, 12, 31));
    // The stock tab must be current before Göster so that the items-sold report is loaded rather
    // than the orders.
    f.tab("tabstok");
    auto *grid = f.child<GridView>("cxGrid2");
    QAbstractItemModelTester tester(grid->model());
    f.show();
    const DataSet sold = f.window.stok();
    QVERIFY(sold.rowCount() > 1);
    // After loading, the first data row is current.
    QCOMPARE(grid->currentDataRow(), 0);
    double miktar = 0;
    QSet<QString> departments;
    for (int row = 0; row < sold.rowCount(); ++row) {
        miktar += sold.value(row, u"MIKTAR").toDouble();
        departments.insert(sold.value(row, u"DEPARTMAN").toString());
    }
    QCOMPARE(grid->footerText(u"MIKTAR"), formatAmount(miktar));
    // Barcodes, amounts and the footer's sums are shown whole; the item's name gives way first
    // in a narrow window.
    QTRY_NOTHING_CUT(*grid, itemsSoldWhole, false);
    // Each sum column must be wide enough for its footer text with 8 pixels to spare.
    for (const QStringView field : { u"MIKTAR", u"NETTUTAR", u"TLVERGI", u"TUTAR" })
        QVERIFY(grid->columnWidth(field) - 8
            >= grid->fontMetrics().horizontalAdvance(grid->footerText(field)));
    // The orders tab kept its (empty) rows.
    QCOMPARE(f.window.siparis().rowCount(), 0);

    // The user groups by a column through the group-by box's menu; the next load closes them.
    auto *box = grid->findChild<QWidget *>(u"groupByBox"_s);
    QVERIFY(box->isVisible());
    auto *menuButton = box->findChild<QToolButton *>(u"groupByMenu"_s);
    // Its caption carries the menu's arrow, which the style would draw over the caption.
    QCOMPARE(menuButton->text(), u"Grupla ▾"_s);
    QCOMPARE(menuButton->accessibleName(), u"Grupla"_s);
    // The action is picked from a zero-delay timer queued before the click. It runs once events
    // are processed while the menu is open, then closes the menu.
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
    // Grouping adds a button named groupBy_<field> to the box.
    QVERIFY(box->findChild<QToolButton *>(u"groupBy_DEPARTMAN"_s));
    grid->expandAll();
    // Expanded, each department's rows follow its group row, so there are more than two rows per
    // department.
    QVERIFY(grid->rowCount() > 2 * departments.size());
    // Fitted to the rows, not to the group rows it had when collapsed.
    QTRY_NOTHING_CUT(*grid, itemsSoldWhole, false);
    f.show();
    // Göster reloads the report and leaves the groups closed again: one group row and one footer
    // per department.
    QCOMPARE(grid->rowCount(), 2 * int(departments.size()));
    // The box's button removes the grouping.
    QTest::mouseClick(box->findChild<QToolButton *>(u"groupBy_DEPARTMAN"_s), Qt::LeftButton);
    QTRY_VERIFY(grid->groupFields().isEmpty());
    // Without grouping, the grid shows one row per item sold.
    QCOMPARE(grid->rowCount(), sold.rowCount());
    QCOMPARE(answers.count(), 0);
}

void TestWindows::reportsEmptyRange()
{
    MessageBoxAnswers answers;
    ReportFixture f(*m_server);
    // A two-day range in 1990 holds no orders, so there are no rows and the TARIH footer reads 0.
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
    // A fault with a message that fails one call. It is cleared right after Göster so that the
    // shared server answers normally again.
    fault.message = u"rapor hatası"_s;
    fault.times = 1;
    m_server->dispatcher().setFault(u"RaporAlinanSiparisler"_s, fault);
    f.show();
    m_server->dispatcher().clearFaults();
    // One Error box whose text includes the server's message, while the rows from the earlier load
    // stay.
    QCOMPARE(answers.count(), 1);
    QVERIFY(answers.texts().first().contains(u"rapor hatası"_s));
    QCOMPARE(answers.requests().first().icon, seams::MessageIcon::Error);
    QCOMPARE(f.window.siparis().rowCount(), rows);
    QVERIFY(!f.connection->isOpen());

    // No server: each attempt's own text and no final box; the rows stay.
    answers.clear();
    auto gone = std::make_unique<ScriptedServer>();
    // The same connection is pointed at the port of a server that is then destroyed, so nothing
    // listens there.
    f.connection->setPort(QString::number(gone->server.port()));
    gone.reset();
    f.show();
    // Eleven boxes, one per connection attempt. Unlike the advert window, there is no final
    // Bağlantı Kurulamıyor box here.
    QCOMPARE(answers.count(), 11);
    QVERIFY(!answers.texts().contains(u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s));
    QCOMPARE(f.window.siparis().rowCount(), rows);
    QCOMPARE(f.child<GridView>("cxGrid1")->footerText(u"TARIH"), QString::number(rows));
}

namespace {

// This machine, as the forms see it: its identifier registered on the sample server for a user.
class Machine {
public:
    // Writes id to etc/machine-id under a temporary root and points identityRoot there, so the
    // forms read this id as the machine's. It then registers the id for user on the server and
    // fetches bilgi with BuyukGetir. For user BAYI the id is WINDOWS-BAYI.
    Machine(TestServer &server, const QString &user)
        : id(u"WINDOWS-"_s + user)
    {
        QDir().mkpath(m_root.filePath(u"etc"_s));
        QFile file(m_root.filePath(u"etc/machine-id"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(id.toLatin1() + '\n');
        m_seams->identityRoot = m_root.path();
        server.service().registerMachine(id, user);
        bilgi = server.service().BuyukGetir(id).value();
    }

    const QString id;
    TSonucBilgisi bilgi;

private:
    // Declared before m_seams, so m_seams is destroyed first while the folder still exists.
    QTemporaryDir m_root;
    seams::ScopedSeams m_seams;
};

// Turns each RPC argument into text, in order, so that a sent call can be compared with a
// QStringList.
QStringList texts(const QList<RpcValue> &values)
{
    QStringList out;
    for (const RpcValue &value : values)
        out.append(value.toText());
    return out;
}

// The request form's line edits, in the order their texts are sent after the machine id and the
// title.
const char16_t *const requestFields[]
    = { u"firmaadi", u"adres1", u"adres2", u"ilce", u"sehir", u"telefon", u"fax", u"vd", u"vn",
          u"yetkili", u"kullaniciadi", u"sifre", u"mail", u"kargoambar" };

struct RequestFixture {
    RequestFixture(RpcConnection &connection, const TSonucBilgisi &bilgi)
        : window(Tkullanicikayit::Ac(nullptr, connection, bilgi))
    {
        window->show();
    }
    QLineEdit *edit(const QString &name) { return window->findChild<QLineEdit *>(name); }
    QLineEdit *edit(const char16_t *name) { return edit(QString::fromUtf16(name)); }
    // Each field gets its own name in capitals, for example firmaadi gets FIRMAADI, so every
    // required field is filled.
    void fillAll()
    {
        for (const char16_t *name : requestFields)
            edit(name)->setText(QString::fromUtf16(name).toUpper());
    }
    void send()
    {
        QTest::mouseClick(window->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
    }

    std::unique_ptr<Tkullanicikayit> window;
};

} // namespace

void TestWindows::requestPrefilled()
{
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"BAYI"_s);
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    RequestFixture f(*connection, machine.bilgi);
    // Read directly from the service to learn which address and tax fields the form should show.
    const TMobilCariBilgisi card = m_server->service().MobilCariBilgisiGetir(0, machine.id);
    QVERIFY(!card.ADRES1().isEmpty());
    QCOMPARE(f.window->windowTitle(), u"Şifre Değiştirme İsteği"_s);
    QCOMPARE(f.window->findChild<QLabel *>(u"lblid"_s)->text(), u"Bilgisayar ID: "_s + machine.id);
    // The user name and company come from bilgi, and the address and tax fields come from the
    // card. yetkili, sifre, mail and kargoambar start empty.
    QCOMPARE(f.edit(u"kullaniciadi")->text(), machine.bilgi.ADI());
    QCOMPARE(f.edit(u"firmaadi")->text(), machine.bilgi.CariAdi());
    QCOMPARE(f.edit(u"adres1")->text(), card.ADRES1());
    QCOMPARE(f.edit(u"adres2")->text(), card.ADRES2());
    QCOMPARE(f.edit(u"ilce")->text(), card.ILCE());
    QCOMPARE(f.edit(u"sehir")->text(), card.SEHIR());
    QCOMPARE(f.edit(u"telefon")->text(), card.TEL1());
    QCOMPARE(f.edit(u"fax")->text(), card.FAX1());
    QCOMPARE(f.edit(u"vd")->text(), card.VERGIDAIRESI());
    QCOMPARE(f.edit(u"vn")->text(), card.VERGINO());
    for (const char16_t *empty : { u"yetkili", u"sifre", u"mail", u"kargoambar" })
        QVERIFY(f.edit(empty)->text().isEmpty());
    QCOMPARE(
        m_server->dispatcher().lastArguments(u"MobilCariBilgisiGetir"_s).value(0).toInteger(), 0);
    // Reading the card left the connection closed.
    QVERIFY(!connection->isOpen());
    QCOMPARE(answers.count(), 0);
}

void TestWindows::requestWarnings_data()
{
    QTest::addColumn<QStringList>("cleared"); // fields left empty (or given as blanks)
    QTest::addColumn<QString>("blanks"); // what the cleared fields hold
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focused");

    // none, an empty string, leaves a cleared field empty; the blanks column fills it with
    // whitespace instead.
    const QString none;
    QStringList all;
    for (const char16_t *name : requestFields)
        all.append(QString::fromUtf16(name));
    // With every field cleared, the warning is about firmaadi. Fields are checked in form order
    // and only the first failure is shown.
    QTest::newRow("every field") << all << none << u"Firma Adı boş olamaz !"_s << u"firmaadi"_s;
    QTest::newRow("adres1") << QStringList { u"adres1"_s } << none << u"Adres boş olamaz !"_s
                            << u"adres1"_s;
    QTest::newRow("ilce") << QStringList { u"ilce"_s } << none << u"İlçe Adı boş olamaz !"_s
                          << u"ilce"_s;
    // mail and sehir are both empty, and sehir is warned about because it comes before mail.
    QTest::newRow("sehir before mail") << QStringList { u"mail"_s, u"sehir"_s } << none
                                       << u"Şehir Adı boş olamaz !"_s << u"sehir"_s;
    // fax is cleared as well, but it is optional, so only telefon is warned about.
    QTest::newRow("telefon") << QStringList { u"telefon"_s, u"fax"_s } << none
                             << u"Telefon  boş olamaz !"_s << u"telefon"_s;
    QTest::newRow("yetkili") << QStringList { u"yetkili"_s } << none << u"Yetkili  boş olamaz !"_s
                             << u"yetkili"_s;
    // A user name made only of whitespace counts as empty.
    QTest::newRow("user of blanks") << QStringList { u"kullaniciadi"_s } << u"  \t "_s
                                    << u"Kullanıcı  boş olamaz !"_s << u"kullaniciadi"_s;
    QTest::newRow("sifre") << QStringList { u"sifre"_s } << none << u"Şifre  boş olamaz !"_s
                           << u"sifre"_s;
    QTest::newRow("mail") << QStringList { u"mail"_s, u"kargoambar"_s } << none
                          << u"Mail  boş olamaz !"_s << u"mail"_s;
}

void TestWindows::requestWarnings()
{
    QFETCH(QStringList, cleared);
    QFETCH(QString, blanks);
    QFETCH(QString, warning);
    QFETCH(QString, focused);
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"BAYI"_s);
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    RequestFixture f(*connection, machine.bilgi);
    QApplication::setActiveWindow(f.window.get());
    f.fillAll();
    for (const QString &name : cleared)
        f.edit(name)->setText(blanks);
    const int sends = m_server->dispatcher().callCount(u"MailGonserCari"_s);
    f.send();
    QCOMPARE(answers.texts(), QStringList { warning });
    QCOMPARE(answers.requests().first().caption, u"Uyarı"_s);
    // The field warned about gets the focus with its content selected. For the blanks row that
    // selection is the whitespace; otherwise it is empty.
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(f.edit(focused)->selectedText(), blanks);
    // A warning stops the send, so no MailGonserCari call is made.
    QCOMPARE(m_server->dispatcher().callCount(u"MailGonserCari"_s), sends);
}

void TestWindows::requestSendsAsTyped()
{
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"BAYI"_s);
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    RequestFixture f(*connection, machine.bilgi);
    f.fillAll();
    // Leading, trailing and inner blanks are kept, and the optional fields are sent empty: texts
    // go out exactly as typed.
    f.edit(u"firmaadi")->setText(u"  Örnek Firma "_s);
    f.edit(u"sifre")->setText(u"gizli 123"_s);
    for (const char16_t *optional : { u"adres2", u"fax", u"vd", u"vn", u"kargoambar" })
        f.edit(optional)->clear();
    SampleDispatcher &log = m_server->dispatcher();
    const int sends = log.callCount(u"MailGonserCari"_s);
    f.send();
    // The sent arguments are the machine id, the title, then the fields in requestFields order.
    // That puts firmaadi at index 2 and sifre at index 13.
    QStringList expected { machine.id, u"Şifre Değiştirme İsteği"_s };
    for (const char16_t *name : requestFields)
        expected.append(f.edit(name)->text());
    QCOMPARE(expected.at(2), u"  Örnek Firma "_s);
    QCOMPARE(expected.at(13), u"gizli 123"_s);
    QCOMPARE(texts(log.lastArguments(u"MailGonserCari"_s)), expected);
    QCOMPARE(answers.texts(), QStringList { u"İsteğiniz Gönderildi!"_s });
    QCOMPARE(answers.requests().first().caption, u"Bilgi"_s);
    // The window stays; a second press sends again.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->findChild<QPushButton *>(u"Button2"_s)->isEnabled());
    f.send();
    QCOMPARE(log.callCount(u"MailGonserCari"_s), sends + 2);
    QCOMPARE(answers.count(), 2);
    // Both sends left the connection closed.
    QVERIFY(!connection->isOpen());
    QTest::mouseClick(f.window->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    // Button1 closes the window with result 2.
    QCOMPARE(f.window->result(), 2);
}

void TestWindows::requestFailures()
{
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"BAYI"_s);
    SampleDispatcher &log = m_server->dispatcher();
    std::unique_ptr<RpcConnection> connection = m_server->connection();

    // The card cannot be read: no window, the server's error reaches the opener.
    InjectedFault fault;
    // A failed card read throws ServerError out of Ac itself, so no window is made and the
    // connection is closed again afterwards.
    fault.message = u"kart yok"_s;
    fault.times = 1;
    log.setFault(u"MobilCariBilgisiGetir"_s, fault);
    QVERIFY_THROWS_EXCEPTION(ServerError, Tkullanicikayit::Ac(nullptr, *connection, machine.bilgi));
    log.clearFaults();
    QVERIFY(!connection->isOpen());

    // A failing send: the error box, and no "sent".
    RequestFixture f(*connection, machine.bilgi);
    f.fillAll();
    fault.message = u"gönderilemedi"_s;
    log.setFault(u"MailGonserCari"_s, fault);
    f.send();
    log.clearFaults();
    // One Error box with the server's text and no İsteğiniz Gönderildi box; Button2 stays enabled
    // for another try.
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.requests().first().icon, seams::MessageIcon::Error);
    QVERIFY(answers.texts().first().contains(u"gönderilemedi"_s));
    QVERIFY(f.window->findChild<QPushButton *>(u"Button2"_s)->isEnabled());

    // No server: the window comes with the names only; a send shows the retry's boxes only.
    answers.clear();
    auto gone = std::make_unique<ScriptedServer>();
    connection->setPort(QString::number(gone->server.port()));
    gone.reset();
    RequestFixture g(*connection, machine.bilgi);
    // Opening makes twelve boxes: the attempts, then the final Bağlantı Kurulamıyor box. The
    // window still opens, with the names from bilgi and an empty address.
    QCOMPARE(answers.count(), 12);
    QCOMPARE(answers.texts().last(), u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
    QCOMPARE(g.edit(u"firmaadi")->text(), machine.bilgi.CariAdi());
    QVERIFY(g.edit(u"adres1")->text().isEmpty());
    answers.clear();
    const int sends = log.callCount(u"MailGonserCari"_s);
    g.fillAll();
    g.send();
    // Sending repeats the twelve boxes. The shared server's log is unchanged because the
    // connection points elsewhere.
    QCOMPARE(answers.count(), 12);
    QVERIFY(!answers.texts().contains(u"İsteğiniz Gönderildi!"_s));
    QCOMPARE(log.callCount(u"MailGonserCari"_s), sends);
}

namespace {

// Opens the mail form through Ac and shows it. Button2 sends and Button1 is Kapat.
struct MailFixture {
    MailFixture(RpcConnection &connection, const TSonucBilgisi &bilgi)
        : form(Tmailform::Ac(nullptr, connection, bilgi))
    {
        form->show();
    }
    QLineEdit *baslik() { return form->findChild<QLineEdit *>(u"baslik"_s); }
    QPlainTextEdit *konu() { return form->findChild<QPlainTextEdit *>(u"konu"_s); }
    QPushButton *button(const char *name)
    {
        return form->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    void send() { QTest::mouseClick(button("Button2"), Qt::LeftButton); }

    std::unique_ptr<Tmailform> form;
};

} // namespace

void TestWindows::mailWarnings_data()
{
    QTest::addColumn<QString>("baslik");
    QTest::addColumn<QString>("konu");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focused");

    // The subject is checked before the text, and whitespace alone counts as empty in both. The
    // warning names the first empty one, and the focus moves to it.
    QTest::newRow("both empty") << u""_s << u""_s << u"Lütfen Başlık Giriniz !"_s << u"baslik"_s;
    QTest::newRow("subject of blanks")
        << u"   "_s << u"Merhaba"_s << u"Lütfen Başlık Giriniz !"_s << u"baslik"_s;
    QTest::newRow("text empty") << u"Konu"_s << u""_s << u"Lütfen Konu Giriniz !"_s << u"konu"_s;
    QTest::newRow("empty lines only")
        << u"Konu"_s << u"\n \n\t\n"_s << u"Lütfen Konu Giriniz !"_s << u"konu"_s;
}

void TestWindows::mailWarnings()
{
    QFETCH(QString, baslik);
    QFETCH(QString, konu);
    QFETCH(QString, warning);
    QFETCH(QString, focused);
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"MUSTERI"_s);
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    MailFixture f(*connection, machine.bilgi);
    QApplication::setActiveWindow(f.form.get());
    QCOMPARE(f.form->windowTitle(), u"Mail Gönder"_s);
    // The form opens with the focus on baslik.
    QTRY_COMPARE(QApplication::focusWidget(), f.baslik());
    f.baslik()->setText(baslik);
    f.konu()->setPlainText(konu);
    const int sends = m_server->dispatcher().callCount(u"MailGonserCariNormal"_s);
    f.send();
    QCOMPARE(answers.texts(), QStringList { warning });
    QCOMPARE(answers.requests().first().caption, u"Uyarı"_s);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // A warning starts no send.
    QVERIFY(!f.form->isSending());
    QCOMPARE(m_server->dispatcher().callCount(u"MailGonserCariNormal"_s), sends);
}

void TestWindows::mailSendsCardAndText()
{
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"MUSTERI"_s);
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    MailFixture f(*connection, machine.bilgi);
    SampleDispatcher &log = m_server->dispatcher();
    const TMobilCariBilgisi card = m_server->service().MobilCariBilgisiGetir(0, machine.id);
    QVERIFY(!card.CARIADI().isEmpty());
    f.baslik()->setText(u" Sipariş hakkında "_s);
    // Typed as two lines so that the sent text shows the comma join. "Merhaba dunya" contains a
    // blank, so it is quoted.
    QTest::keyClicks(f.konu(), u"Merhaba dunya"_s);
    QTest::keyClick(f.konu(), Qt::Key_Return);
    QTest::keyClicks(f.konu(), u"Tesekkurler"_s);
    // Sent twice to show the form stays usable. Each send disables Button2 until isSending turns
    // false.
    for (int round = 1; round <= 2; ++round) {
        const int sends = log.callCount(u"MailGonserCariNormal"_s);
        f.send();
        QVERIFY(!f.button("Button2")->isEnabled());
        QTRY_VERIFY(!f.form->isSending());
        QVERIFY(f.button("Button2")->isEnabled());
        QCOMPARE(log.callCount(u"MailGonserCariNormal"_s), sends + 1);
        // Seventeen arguments: the machine id, the subject as typed, the card's fields, an empty
        // text, and last the message as comma text.
        QCOMPARE(texts(log.lastArguments(u"MailGonserCariNormal"_s)),
            (QStringList { machine.id, u" Sipariş hakkında "_s, card.CARIADI(), card.ADRES1(),
                card.ADRES2(), card.ILCE(), card.SEHIR(), card.TEL1(), card.FAX1(),
                card.VERGIDAIRESI(), card.VERGINO(), card.YETKILI(), card.KULLANICIADI(),
                card.SIFRE(), card.MAIL(), QString(), u"\"Merhaba dunya\",Tesekkurler"_s }));
        QCOMPARE(answers.count(), round);
        QCOMPARE(answers.texts().last(), u"Mail Gönderildi !"_s);
        QCOMPARE(answers.requests().last().caption, u"Bilgi"_s);
        // The form stays with its subject and text.
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.baslik()->text(), u" Sipariş hakkında "_s);
    }
}

void TestWindows::mailCommaText_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("sent");

    // Lines are joined with commas. A line holding a blank, comma, quote or tab is quoted, with
    // inner quotes doubled. Only the final line break is dropped, so "bir\n\n" gives "bir,".
    QTest::newRow("one word") << u"Merhaba"_s << u"Merhaba"_s;
    QTest::newRow("blank, then a word") << u"iyi günler\ntamam"_s << u"\"iyi günler\",tamam"_s;
    QTest::newRow("empty middle line") << u"bir\n\niki"_s << u"bir,,iki"_s;
    QTest::newRow("ending in a line break") << u"bir\niki\n"_s << u"bir,iki"_s;
    QTest::newRow("two line breaks at the end") << u"bir\n\n"_s << u"bir,"_s;
    QTest::newRow("comma and quote") << u"a,b\nsay \"x\""_s << u"\"a,b\",\"say \"\"x\"\"\""_s;
    QTest::newRow("tab") << u"a\tb"_s << u"\"a\tb\""_s;
}

void TestWindows::mailCommaText()
{
    QFETCH(QString, memo);
    QFETCH(QString, sent);
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"MUSTERI"_s);
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    MailFixture f(*connection, machine.bilgi);
    f.baslik()->setText(u"Konu"_s);
    f.konu()->setPlainText(memo);
    f.send();
    QTRY_VERIFY(!f.form->isSending());
    QCOMPARE(answers.texts(), QStringList { u"Mail Gönderildi !"_s });
    // Argument 16 carries the message text.
    QCOMPARE(
        m_server->dispatcher().lastArguments(u"MailGonserCariNormal"_s).value(16).toText(), sent);
}

void TestWindows::mailFailures()
{
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"MUSTERI"_s);
    SampleDispatcher &log = m_server->dispatcher();
    std::unique_ptr<RpcConnection> connection = m_server->connection();
    MailFixture f(*connection, machine.bilgi);
    f.baslik()->setText(u"Konu"_s);
    f.konu()->setPlainText(u"Metin"_s);
    const QString failed = u"Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"_s;

    // A failing card or mail call, and a slow one during which "Kapat" is inert.
    const char *const methods[] = { "MobilCariBilgisiGetir", "MailGonserCariNormal" };
    // A fault of the default kind with times 1 fails one call. A failed card read and a failed
    // mail send give the same Hata box, and both leave Button2 enabled.
    for (const char *method : methods) {
        answers.clear();
        InjectedFault fault;
        fault.times = 1;
        log.setFault(QString::fromLatin1(method), fault);
        f.send();
        QTRY_VERIFY(!f.form->isSending());
        log.clearFaults();
        QCOMPARE(answers.texts(), QStringList { failed });
        QCOMPARE(answers.requests().first().caption, u"Hata"_s);
        QVERIFY(f.button("Button2")->isEnabled());
    }

    answers.clear();
    // Delaying the send by 300 ms keeps the form sending while Kapat is clicked. The click does
    // nothing, and the send then succeeds.
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(300);
    slow.times = 1;
    log.setFault(u"MailGonserCariNormal"_s, slow);
    f.send();
    QTest::mouseClick(f.button("Button1"), Qt::LeftButton);
    QVERIFY(f.form->isVisible());
    QTRY_VERIFY(!f.form->isSending());
    log.clearFaults();
    QCOMPARE(answers.texts(), QStringList { u"Mail Gönderildi !"_s });

    // No server: the retry's boxes, its final error, then the send's failure.
    answers.clear();
    auto gone = std::make_unique<ScriptedServer>();
    connection->setPort(QString::number(gone->server.port()));
    gone.reset();
    // A second form on the closed port gives eleven attempt boxes, the final Bağlantı Kurulamıyor
    // box at index 11, then the send's own failure: thirteen boxes in all.
    MailFixture g(*connection, machine.bilgi);
    g.baslik()->setText(u"Konu"_s);
    g.konu()->setPlainText(u"Metin"_s);
    g.send();
    // The 20-second timeout leaves room for every attempt to fail in turn.
    QTRY_VERIFY_WITH_TIMEOUT(!g.form->isSending(), 20000);
    QCOMPARE(answers.count(), 13);
    QCOMPARE(answers.texts().at(11), u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
    QCOMPARE(answers.texts().last(), failed);

    // The first form, idle again, closes on Kapat with result 2.
    QTest::mouseClick(f.button("Button1"), Qt::LeftButton);
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.form->result(), 2);
}

void TestWindows::mailClosedDuringSend()
{
    MessageBoxAnswers answers;
    Machine machine(*m_server, u"MUSTERI"_s);
    SampleDispatcher &log = m_server->dispatcher();
    // The card read is slowed so that the send is still running when the form is closed.
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    slow.delay = std::chrono::milliseconds(300);
    log.setFault(u"MobilCariBilgisiGetir"_s, slow);
    const int sends = log.callCount(u"MailGonserCariNormal"_s);
    {
        std::unique_ptr<RpcConnection> connection = m_server->connection();
        MailFixture f(*connection, machine.bilgi);
        f.baslik()->setText(u"Konu"_s);
        f.konu()->setPlainText(u"Metin"_s);
        f.send();
        // isSending is true right after the click, before the slowed card read returns.
        QVERIFY(f.form->isSending());
        // The window frame still closes the form; the opener then frees it and the connection.
        f.form->close();
        QCOMPARE(f.form->result(), 2);
    }
    // Waits for the send's worker and then delivers anything it posted after the form was freed.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    log.clearFaults();
    // The send finished on its own; its outcome went with the form.
    QCOMPARE(log.callCount(u"MailGonserCariNormal"_s), sends + 1);
    // No box appeared, because the send's outcome was dropped along with the form.
    QCOMPARE(answers.count(), 0);
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
