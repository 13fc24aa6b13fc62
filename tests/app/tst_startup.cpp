// The start-up job after the login (header, ticker, banners, advert count, tab counts), the
// opening advert after it, and where an advert's or announcement's search text leads.
//
// The window talks to a scripted server that logs every call in order and passes it on to the
// sample server, unless the test answers a method itself (banners, tab counts, ticker text).

#include "apptestenv.h"

#include "app/Unit1.h"
#include "app/pagecontrol.h"
#include "app/pages/page.h"
#include "controls/RealTimeMarquee.h"
#include "dialogs/acilisreklamu.h"
#include "dialogs/seccariu.h"
#include "dialogs/zoompicture.h"
#include "media.h"
#include "platform/widgets/gridview.h"
#include "server/utils.h"
#include "support/closedport.h"
#include "support/messageboxanswers.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"
#include "support/whenmodal.h"

#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the main window's start-up job against a fresh scripted server for each test function and
// checks what each step leaves on screen, in the call log and in the recorded message boxes. init
// points the window at that server, whose script first looks up an override in m_answers under
// m_mutex and otherwise hands the call to the TestServer shared by the whole case. Tests register
// overrides with answer() or inject faults into the shared dispatcher, then call runJob().
// closeAdvertsWhenShown keeps closing opening adverts and notes how many boxes existed at that
// moment, so a test can tell whether an error box came before or after the advert. cleanup waits
// for the job and any search to settle, then tears down the watcher, window, boxes and server in
// that order and clears faults and overrides.
const QStringList jobCalls = { u"KayanYaziGetir"_s, u"BannerResimVer"_s, u"BannerResimVer2"_s,
    u"BannerResimVer3"_s, u"AcilisReklamAdet"_s, u"BalonGetir"_s };
// The text shown for each connection that cannot be made; serverDown counts how often it appears
// among the boxes.
const QString noConnection = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

// Announced banner sizes beside real ones: the stream's own length, or a failing call.
constexpr qint64 ownLength = -1;
// Both are negative, so neither can be mistaken for a real announced byte count, which is never
// below zero.
constexpr qint64 failingCall = -2;

// Builds a banner reply: the bytes go out as the stream result and, unless ownLength is given, the
// announced size goes out as out parameter 0, which the window can compare with the stream.
// failingCall throws instead of answering, so the call fails.
RpcAnswer streamAnswer(const QByteArray &bytes, qint64 announced)
{
    if (announced == failingCall)
        throw std::runtime_error("banner unavailable");
    RpcAnswer answer;
    answer.result = RpcValue::stream(bytes);
    if (announced != ownLength)
        answer.outs.insert(0, RpcValue::int64(announced));
    return answer;
}

// Builds the tab-count table. The columns follow the caption order the tests check (basket, new,
// campaign, announcements, balance), and BAKIYE is a float so fractional and negative balances can
// be sent. An empty row list gives a table with no rows, which is the "no row" case.
RpcAnswer balloonAnswer(const QList<QVariantList> &rows)
{
    DataSet table({ { u"SEPET"_s, FieldType::Integer }, { u"YENI"_s, FieldType::Integer },
        { u"KAMPANYA"_s, FieldType::Integer }, { u"DUYURU"_s, FieldType::Integer },
        { u"BAKIYE"_s, FieldType::Float } });
    for (const QVariantList &row : rows)
        table.appendRow(row);
    return answerWith(RpcValue::table(table));
}

// Blue (0,70,140) and orange (230,120,0) differ by 140 and 230 between red and blue.
// bannerStripKeepsItsShape relies on this to tell the picture's pixels from the grey window around
// it.
QByteArray gif(int width, int height)
{
    return media::bannerGif(width, height, { QColor(0, 70, 140), QColor(230, 120, 0) });
}

// The red here (180,20,30) differs by 150 between red and blue, so the bitmap stands apart from
// grey just as the GIF does.
QByteArray bitmap(int width, int height)
{
    return media::bannerBitmap(width, height, { QColor(0, 70, 140), QColor(180, 20, 30) });
}

} // namespace

// Each test function gets its own window, scripted server and box recorder; only the TestServer
// lives from initTestCase to the end.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void jobRunsItsStepsInOrder();
    void failures_data();
    void failures();
    void serverDown();
    void ticker_data();
    void ticker();
    void banners_data();
    void banners();
    void bannerStripKeepsItsShape_data();
    void bannerStripKeepsItsShape();
    void tabCounts_data();
    void tabCounts();
    void tabCountsOfPreviousAccountDropped();
    void windowGoneWhileJobRuns();
    void advertClickRoutes_data();
    void advertClickRoutes();
    void searchTextRouting_data();
    void searchTextRouting();

private:
    TForm1 &form() { return *m_form; }
    PageControl *pages() { return m_form->sPageControl1(); }
    // Looks the widget up by object name anywhere under the window. findChild gives nullptr when
    // the name or type does not match, so a wrong name shows up as a crash rather than a failed
    // comparison.
    template <class T> T *child(const char *name)
    {
        return m_form->findChild<T *>(QLatin1StringView(name));
    }
    // A tab page's windowTitle is the caption its tab shows, which is where the counts appear as
    // "count=name".
    QString caption(const char *page) { return child<QWidget>(page)->windowTitle(); }
    QString currentPage() { return pages()->currentWidget()->objectName(); }
    QLineEdit *araedit() { return child<QLineEdit>("araedit"); }
    // Gives the method names in the order the scripted server logged them, over all connections,
    // advert and search calls included.
    QStringList calledMethods() const
    {
        QStringList methods;
        for (const RpcCall &call : m_server->dispatcher.calls())
            methods.append(call.method);
        return methods;
    }
    // The test's own answer to a method; the sample server answers the others.
    void answer(const QString &method, std::function<RpcAnswer(const RpcCall &)> reply)
    {
        // The server's script reads m_answers under the same mutex, so an override may be added
        // while calls are being served.
        std::lock_guard lock(m_mutex);
        m_answers.insert(method, std::move(reply));
    }
    // Starts the job and waits until it and the opening advert are done.
    void runJob()
    {
        form().baslangicIsiniBaslat();
        // Checked right after the start, so the job must still be running when
        // baslangicIsiniBaslat returns; it works in the background. The 20-second limit leaves
        // room for slow steps such as those in serverDown.
        QVERIFY(form().baslangicIsiSuruyor());
        QTRY_VERIFY_WITH_TIMEOUT(!form().baslangicIsiSuruyor(), 20000);
    }
    // Closes every opening advert with "Kapat" once it has loaded, until the test ends; counts
    // them.
    void closeAdvertsWhenShown()
    {
        // Owned by the test and reset first in cleanup, so it never fires at a window that is
        // being destroyed.
        m_advertWatch = std::make_unique<QTimer>();
        m_advertWatch->setInterval(10);
        connect(m_advertWatch.get(), &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *advert = qobject_cast<Tacilisreklam *>(widget);
                // The advert is clicked away only once it has finished loading, so its own first
                // load call always reaches the log before it closes.
                if (advert && advert->isVisible() && !advert->isLoading()) {
                    ++m_adverts;
                    // Taken when the advert is closed; a value of 0 in failures proves that the
                    // error box came only after the advert.
                    m_boxesBeforeAdvert = m_boxes->count();
                    advert->findChild<QPushButton *>(u"Button1xxx"_s)->click();
                }
            }
        });
        m_advertWatch->start();
    }

    // Shared by every test function. Faults set on its dispatcher outlive a test unless cleanup
    // clears them.
    std::unique_ptr<TestServer> m_sample;
    std::unique_ptr<ScriptedServer> m_server;
    // Guards m_answers and, in searchTextRouting, the list of searches that the server-side
    // override fills.
    std::mutex m_mutex;
    QHash<QString, std::function<RpcAnswer(const RpcCall &)>> m_answers;
    std::unique_ptr<MessageBoxAnswers> m_boxes;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<QTimer> m_advertWatch;
    int m_adverts = 0;
    // -1 means that no advert has been closed yet in this test.
    qsizetype m_boxesBeforeAdvert = -1;
};

void TestStartup::initTestCase()
{
    // One sample server for the whole case; each test reaches it only through the ScriptedServer
    // that init creates.
    m_sample = std::make_unique<TestServer>(200, false);
    QVERIFY2(m_sample->isListening(), qPrintable(m_sample->errorString()));
}

void TestStartup::init()
{
    // A call log of this test's own.
    m_server = std::make_unique<ScriptedServer>();
    QVERIFY(m_server->server.isListening());
    // The override is copied out under the lock and then called without it. Overrides sleep for up
    // to 1.5 s, and the StokAraGetir override locks m_mutex itself, which a non-recursive
    // std::mutex would deadlock on if the lock were still held.
    m_server->dispatcher.script = [this](const RpcCall &call) {
        std::function<RpcAnswer(const RpcCall &)> own;
        {
            std::lock_guard lock(m_mutex);
            own = m_answers.value(call.method);
        }
        return own ? own(call) : m_sample->dispatcher().dispatch(call);
    };
    m_boxes = std::make_unique<MessageBoxAnswers>();
    m_form = std::make_unique<TForm1>();
    // The window reaches only the scripted server, so every call it makes is logged.
    form().bagc().setHost(u"127.0.0.1"_s);
    form().bagc().setPort(QString::number(m_server->server.port()));
    // Logged in as the sample's BAYI account, so the header and counts come from that record
    // unless a test replaces it.
    form().sbilgi() = m_sample->loginRecord(u"BAYI"_s);
    form().resize(1300, 800);
    form().show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Reset on every run, since a data-driven test function calls init once for each row.
    m_adverts = 0;
    m_boxesBeforeAdvert = -1;
}

void TestStartup::cleanup()
{
    // windowGoneWhileJobRuns destroys the window itself, so there may be nothing left to wait for.
    if (m_form) {
        QTRY_VERIFY(!form().baslangicIsiSuruyor());
        // An enabled search box and grid mean that no search is still in flight when the server is
        // destroyed.
        QTRY_VERIFY(araedit()->isEnabled());
        QTRY_VERIFY(child<GridView>("cxGrid3")->isEnabled());
    }
    m_advertWatch.reset();
    m_form.reset();
    m_boxes.reset();
    m_server.reset();
    // Clears faults so that one not used up, such as the delay in windowGoneWhileJobRuns, cannot
    // leak into the next test.
    m_sample->dispatcher().clearFaults();
    std::lock_guard lock(m_mutex);
    m_answers.clear();
}

void TestStartup::jobRunsItsStepsInOrder()
{
    closeAdvertsWhenShown();
    runJob();

    // Six server steps, each on a connection of its own, then the advert window's first load.
    const QStringList advertLoad = { u"AcilisReklamAdet"_s, u"AcilisREklamVer"_s };
    // The advert window asks for the count again and then for its first advert, after the job's
    // six calls.
    QCOMPARE(calledMethods(), jobCalls + advertLoad);
    QSet<quint64> connections;
    // Six distinct connection ids among the first six calls show that no two steps share a
    // connection.
    for (const RpcCall &call : m_server->dispatcher.calls().mid(0, jobCalls.size()))
        connections.insert(call.connectionId);
    QCOMPARE(connections.size(), jobCalls.size());
    // The tab counts are asked for the account logged in.
    const RpcCall balloons = m_server->dispatcher.calls().at(jobCalls.indexOf(u"BalonGetir"_s));
    // The parameter arrives as a serialised record, so the account number is looked for as its
    // "FCARINO": field text.
    QVERIFY(balloons.params.at(0).toRecord()->contains(
        QByteArray("\"FCARINO\":" + QByteArray::number(form().sbilgi().CARINO()))));

    const TSonucBilgisi &sbilgi = form().sbilgi();
    QCOMPARE(child<QLabel>("kullanicilbl")->text(), sbilgi.ADI());
    QCOMPARE(child<QLabel>("cariadilbl")->text(), sbilgi.CariAdi());
    QCOMPARE(child<QLabel>("saticilbl")->text(),
        sbilgi.SaticiAdi() + u" Telefonu: "_s + sbilgi.SaticiTelefon() + u" email: "_s
            + sbilgi.SaticiMail());
    QCOMPARE(child<TRealTimeMarquee>("kayanyazi")->Items()->Count(), 1);
    QVERIFY(child<QLabel>("RxGIFAnimator1")->movie());
    // Three is the number of opening adverts in the sample, the same three that advertClickRoutes
    // steps through.
    QCOMPARE(form().acilisadet(), 3);
    QCOMPARE(m_adverts, 1);
    QCOMPARE(m_boxes->count(), 0);
    // The expected captions are computed from the sample service for the same login: column 0 is
    // the basket count and column 3 the announcements count.
    const DataSet balon = m_sample->service().BalonGetir(sbilgi);
    QCOMPARE(caption("ssepet"), balon.value(0, 0).toString() + u"=Sepet"_s);
    QCOMPARE(caption("sTabSheetduyuru"), balon.value(0, 3).toString() + u"=Duyurular"_s);
}

void TestStartup::failures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<InjectedFault::Kind>("fault");
    QTest::addColumn<QStringList>("calls"); // the job's calls
    QTest::addColumn<bool>("advert");
    QTest::addColumn<bool>("errorBox"); // the failure shown after the completion

    // Returns jobCalls up to and including the named method. For example, upTo("KayanYaziGetir")
    // is just the first call, because a failed ticker ends the job there.
    const auto upTo = [](const char *last) {
        return jobCalls.mid(0, jobCalls.indexOf(QLatin1StringView(last)) + 1);
    };
    QTest::newRow("ticker fails") << u"KayanYaziGetir"_s << InjectedFault::Kind::ServerError
                                  << upTo("KayanYaziGetir") << false << true;
    QTest::newRow("ticker connection lost")
        << u"KayanYaziGetir"_s << InjectedFault::Kind::DropMidReply << upTo("KayanYaziGetir")
        << false << true;
    // A failing banner is silent and leaves the advert, while failing tab counts keep the advert
    // and add an error box.
    QTest::newRow("banner fails") << u"BannerResimVer2"_s << InjectedFault::Kind::ServerError
                                  << jobCalls << true << false;
    QTest::newRow("advert count fails")
        << u"AcilisReklamAdet"_s << InjectedFault::Kind::ServerError << jobCalls << false << false;
    QTest::newRow("tab counts fail")
        << u"BalonGetir"_s << InjectedFault::Kind::ServerError << jobCalls << true << true;
}

void TestStartup::failures()
{
    QFETCH(QString, method);
    QFETCH(InjectedFault::Kind, fault);
    QFETCH(QStringList, calls);
    QFETCH(bool, advert);
    QFETCH(bool, errorBox);

    InjectedFault injected;
    injected.kind = fault;
    // Only the first call to the method fails; later calls to it are answered normally.
    injected.times = 1;
    m_sample->dispatcher().setFault(method, injected);
    closeAdvertsWhenShown();
    runJob();

    // Only the prefix is compared, because advert calls may follow the job's own calls.
    QCOMPARE(calledMethods().mid(0, calls.size()), calls);
    QCOMPARE(m_adverts, advert ? 1 : 0);
    // The advert count stays 0 whenever no advert was shown.
    QCOMPARE(form().acilisadet(), advert ? 3 : 0);
    // The header comes first and always.
    QCOMPARE(child<QLabel>("cariadilbl")->text(), form().sbilgi().CariAdi());
    if (errorBox) {
        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->requests().at(0).icon, seams::MessageIcon::Error);
        // The server's own words stand under a Turkish line, never alone.
        if (fault == InjectedFault::Kind::ServerError) {
            QCOMPARE(m_boxes->requests().at(0).text,
                u"Sunucu isteği yerine getiremedi:\n"_s + injected.message);
        }
        // With an advert, the tab-count error may appear only after the advert has been closed.
        if (advert)
            QCOMPARE(m_boxesBeforeAdvert, 0); // shown after the advert, not before it
    } else {
        QCOMPARE(m_boxes->count(), 0);
    }
    if (method == u"KayanYaziGetir") {
        // Nothing after the ticker was loaded.
        QVERIFY(!child<QLabel>("RxGIFAnimator1")->movie());
        QCOMPARE(caption("ssepet"), u"Sepet"_s);
    }
    if (method == u"AcilisReklamAdet") // the tab counts still came
        QCOMPARE(caption("sTabSheetduyuru"), u"4=Duyurular"_s);
}

void TestStartup::serverDown()
{
    // closedPort returns 0 when it finds no port, so that is checked first.
    const quint16 port = closedPort(); // nothing answers there
    QVERIFY(port != 0);
    form().bagc().setPort(QString::number(port));
    closeAdvertsWhenShown();
    runJob();

    // Each of the six server steps tries on its own and says so; the job goes on to the end.
    QCOMPARE(m_boxes->texts().count(noConnection), 6);
    // Every box not carrying the connection text comes from the kBaglantiDenemeSayisi further
    // boxes each step shows, so six steps give 6 × (kBaglantiDenemeSayisi + 1) boxes in all.
    QCOMPARE(m_boxes->count(), 6 * (kBaglantiDenemeSayisi + 1));
    QCOMPARE(m_adverts, 0);
    QCOMPARE(child<QLabel>("kullanicilbl")->text(), form().sbilgi().ADI());
    // The ticker step got no text, so the marquee stays empty.
    QCOMPARE(child<TRealTimeMarquee>("kayanyazi")->Items()->Count(), 0);
}

void TestStartup::ticker_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("items");

    // The leading and trailing blanks are kept on purpose, because the item must carry the text
    // unchanged.
    QTest::newRow("html") << u"  <B>Kış</B> <A HREF=\"https://x.example/\">kampanya</A> "_s << 1;
    // Text made only of whitespace counts as no text, just like a null string.
    QTest::newRow("blanks only") << u" \t  \r\n"_s << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestStartup::ticker()
{
    QFETCH(QString, text);
    QFETCH(int, items);

    answer(
        u"KayanYaziGetir"_s, [text](const RpcCall &) { return answerWith(RpcValue::text(text)); });
    closeAdvertsWhenShown();
    runJob();

    auto *kayanyazi = child<TRealTimeMarquee>("kayanyazi");
    QCOMPARE(kayanyazi->Items()->Count(), items);
    // The marquee is started even when it holds no item.
    QVERIFY(kayanyazi->Active());
    if (items > 0) {
        TMarqueeItem *item = kayanyazi->Items()->Items(0);
        QCOMPARE(item->Text(), text); // as it came, blanks and all
        QCOMPARE(item->Style(), TMarqueeStyle::msHTML);
    }
}

void TestStartup::banners_data()
{
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<qint64>("topSize");
    QTest::addColumn<QByteArray>("strip");
    QTest::addColumn<qint64>("stripSize");
    QTest::addColumn<QByteArray>("bottom");
    QTest::addColumn<qint64>("bottomSize");
    QTest::addColumn<bool>("headerAnimated");
    QTest::addColumn<int>("stripHeight");
    QTest::addColumn<int>("bottomPanelHeight");
    QTest::addColumn<QSize>("bottomPicture"); // as the marquee scrolls it

    // The ticker alone is 32 high; the strip shows at most 24 pixels and the bottom banner 32,
    // a taller picture scaled down in proportion.
    const QByteArray junk(50, 'x');
    // Empty streams announced as 0 bytes long: no banner at all, so only the 32-high ticker
    // remains in the bottom panel.
    QTest::newRow("none") << QByteArray() << 0LL << QByteArray() << 0LL << QByteArray() << 0LL
                          << false << 0 << 32 << QSize();
    // The strip of 1000×40 is cut to 24 high. The bottom bitmap of 1600×60 is scaled to 32 high,
    // and 1600 × 32 / 60 = 853.3 gives a width of 853. The panel is 32 + 32 = 64.
    QTest::newRow("all three, taller than their room")
        << gif(300, 90) << ownLength << gif(1000, 40) << ownLength << bitmap(1600, 60) << ownLength
        << true << 24 << 64 << QSize(853, 32);
    // An 18-high strip stays at 18. The 20-high bottom bitmap stays at 1600×20, so the panel is 32
    // + 20 = 52. With no top banner the header is not animated.
    QTest::newRow("low banners at their own height")
        << QByteArray() << 0LL << gif(1000, 18) << ownLength << bitmap(1600, 20) << ownLength
        << false << 18 << 52 << QSize(1600, 20);
    // When an announced size is one byte off, or arbitrary, the picture is rejected, so none of
    // the three is shown.
    QTest::newRow("size differs") << gif(300, 90) << qint64(gif(300, 90).size() + 1)
                                  << gif(1000, 40) << qint64(gif(1000, 40).size() - 1)
                                  << bitmap(1600, 60) << 99LL << false << 0 << 32 << QSize();
    QTest::newRow("broken pictures") << junk << ownLength << junk << ownLength << junk << ownLength
                                     << false << 0 << 32 << QSize();
    // Bitmaps cut to ten and to eleven bytes must both leave the bottom banner out.
    QTest::newRow("bottom of ten bytes")
        << QByteArray() << 0LL << QByteArray() << 0LL << bitmap(1600, 60).left(10) << ownLength
        << false << 0 << 32 << QSize();
    QTest::newRow("bottom 11 bytes, no bitmap")
        << QByteArray() << 0LL << QByteArray() << 0LL << bitmap(1600, 60).left(11) << ownLength
        << false << 0 << 32 << QSize();
    QTest::newRow("calls fail") << QByteArray() << failingCall << QByteArray() << failingCall
                                << QByteArray() << failingCall << false << 0 << 32 << QSize();
}

void TestStartup::banners()
{
    QFETCH(QByteArray, top);
    QFETCH(qint64, topSize);
    QFETCH(QByteArray, strip);
    QFETCH(qint64, stripSize);
    QFETCH(QByteArray, bottom);
    QFETCH(qint64, bottomSize);
    QFETCH(bool, headerAnimated);
    QFETCH(int, stripHeight);
    QFETCH(int, bottomPanelHeight);
    QFETCH(QSize, bottomPicture);
    // The height of the ticker marquee alone; the bottom banner's room is whatever the panel has
    // beyond it.
    constexpr int ticker = 32;

    answer(u"BannerResimVer"_s, [=](const RpcCall &) { return streamAnswer(top, topSize); });
    answer(u"BannerResimVer2"_s, [=](const RpcCall &) { return streamAnswer(strip, stripSize); });
    answer(u"BannerResimVer3"_s, [=](const RpcCall &) { return streamAnswer(bottom, bottomSize); });
    auto *header = child<QLabel>("RxGIFAnimator1");
    // The header's design-time picture is recorded so the test can check that a rejected top
    // banner leaves it untouched.
    const qint64 storedPicture = header->pixmap().cacheKey();
    closeAdvertsWhenShown();
    runJob();

    // Whatever the banners did, the job went on to its end, silently.
    QCOMPARE(calledMethods().mid(0, jobCalls.size()), jobCalls);
    QCOMPARE(m_adverts, 1);
    QCOMPARE(m_boxes->count(), 0);

    QCOMPARE(header->movie() != nullptr, headerAnimated);
    if (!headerAnimated)
        QCOMPARE(header->pixmap().cacheKey(), storedPicture);
    auto *stripLabel = child<QLabel>("RxGIFAnimator2");
    QCOMPARE(stripLabel->maximumHeight(), stripHeight);
    QCOMPARE(stripLabel->movie() != nullptr, stripHeight > 0);
    QCOMPARE(child<QWidget>("Panel5")->maximumHeight(), bottomPanelHeight);
    // Waited for, because the layout applies the new maximum to the actual height later.
    QTRY_COMPARE(child<QWidget>("Panel5")->height(), bottomPanelHeight);
    auto *banner = child<TRealTimeMarquee>("RealTimeMarquee1");
    // A bottom banner exists only when the panel is taller than the ticker alone.
    const bool bottomBanner = bottomPanelHeight > ticker;
    QCOMPARE(banner->isVisible(), bottomBanner);
    QCOMPARE(banner->Active(), bottomBanner);
    QCOMPARE(child<TRealTimeMarquee>("kayanyazi")->height(), ticker);
    if (bottomBanner) {
        QCOMPARE(banner->height(), bottomPanelHeight - ticker);
        // The marquee scrolls the picture the server sent, at the height it is given.
        QTRY_VERIFY(banner->Items()->Items(0)->Prepared());
        QCOMPARE(banner->Items()->Items(0)->Bitmap().size(), bottomPicture);
    }
}

void TestStartup::bannerStripKeepsItsShape_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QSize>("shown"); // the picture on screen, centred in the strip

    // Scaled in proportion, at most 24 high and as wide as the window, never enlarged.
    QTest::newRow("wide picture, 1024") << QSize(1000, 40) << 1024 << QSize(600, 24);
    QTest::newRow("wide picture, 1920") << QSize(1000, 40) << 1920 << QSize(600, 24);
    QTest::newRow("low picture at its own size") << QSize(1000, 18) << 1024 << QSize(1000, 18);
    QTest::newRow("small picture not enlarged") << QSize(300, 20) << 1920 << QSize(300, 20);
    // 2000×30 in a 1024 window is limited by width: 30 × 1024 / 2000 = 15.36 gives 15 high. At
    // 1920 the 24-pixel limit applies instead: 2000 × 24 / 30 = 1600 wide. For 1000×40 the
    // 24-pixel limit gives 600 wide at both widths.
    QTest::newRow("wider than the window") << QSize(2000, 30) << 1024 << QSize(1024, 15);
    QTest::newRow("wider, in a wide window") << QSize(2000, 30) << 1920 << QSize(1600, 24);
}

void TestStartup::bannerStripKeepsItsShape()
{
    QFETCH(QSize, picture);
    QFETCH(int, windowWidth);
    QFETCH(QSize, shown);
    const QByteArray strip = gif(picture.width(), picture.height());
    answer(u"BannerResimVer2"_s, [=](const RpcCall &) { return streamAnswer(strip, ownLength); });
    closeAdvertsWhenShown();
    runJob();
    // Loaded in the window as it was, then the window takes its new width.
    form().resize(windowWidth, 700);
    auto *stripLabel = child<QLabel>("RxGIFAnimator2");
    QTRY_COMPARE(stripLabel->width(), windowWidth);
    QTRY_COMPARE(stripLabel->height(), shown.height());

    // The picture is blue and orange, the window beside it grey.
    const QImage screen = stripLabel->grab().toImage();
    QRect painted;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            // Grey has nearly equal red and blue, so only the banner's colours pass this
            // threshold.
            if (std::abs(c.red() - c.blue()) > 60)
                painted |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(painted.size(), shown);
    QCOMPARE(painted.top(), 0);
    // Centred within one pixel. For example, 600 pixels in 1024 leave 212 on each side: the left
    // edge is 212 and 1023 − 811 = 212.
    QVERIFY2(std::abs(painted.left() - (windowWidth - 1 - painted.right())) <= 1,
        qPrintable(u"drawn from %1 to %2"_s.arg(painted.left()).arg(painted.right())));
}

void TestStartup::tabCounts_data()
{
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QStringList>("captions"); // basket, new, campaign, announcements, balances

    // The balance shows with a decimal comma and no trailing zeros, so 1250.0 gives "1250" and
    // 1250.5 gives "1250,5".
    QTest::newRow("one row") << QList<QVariantList> { { 2, 5, 0, 7, 1250.0 } }
                             << QStringList { u"2=Sepet"_s, u"5=Yeni Stoklar"_s, u"0=Kampanyalı"_s,
                                    u"7=Duyurular"_s, u"1250=Bakiyeler"_s };
    QTest::newRow("fractional balance")
        << QList<QVariantList> { { 1, 1, 1, 1, 1250.5 } }
        << QStringList { u"1=Sepet"_s, u"1=Yeni Stoklar"_s, u"1=Kampanyalı"_s, u"1=Duyurular"_s,
               u"1250,5=Bakiyeler"_s };
    QTest::newRow("negative balance")
        << QList<QVariantList> { { 0, 0, 0, 0, -3.25 } }
        << QStringList { u"0=Sepet"_s, u"0=Yeni Stoklar"_s, u"0=Kampanyalı"_s, u"0=Duyurular"_s,
               u"-3,25=Bakiyeler"_s };
    // 0.1 + 0.2 is slightly above 0.3 as a double; rounded to fifteen significant digits it reads
    // "0,3".
    QTest::newRow("fifteen digits")
        << QList<QVariantList> { { 0, 0, 0, 0, 0.1 + 0.2 } }
        << QStringList { u"0=Sepet"_s, u"0=Yeni Stoklar"_s, u"0=Kampanyalı"_s, u"0=Duyurular"_s,
               u"0,3=Bakiyeler"_s };
    // Each row overwrites the captions, so only the last row's counts remain.
    QTest::newRow("later row wins")
        << QList<QVariantList> { { 9, 9, 9, 9, 9.0 }, { 3, 4, 5, 6, 7.0 } }
        << QStringList { u"3=Sepet"_s, u"4=Yeni Stoklar"_s, u"5=Kampanyalı"_s, u"6=Duyurular"_s,
               u"7=Bakiyeler"_s };
    // The advert count stays on the announcements tab.
    QTest::newRow("no row") << QList<QVariantList> {}
                            << QStringList { u"Sepet"_s, u"Yeni Stoklar"_s, u"Kampanyalı Stoklar"_s,
                                   u"3=Duyurular"_s, u"Bakiyeler"_s };
}

void TestStartup::tabCounts()
{
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QStringList, captions);

    answer(u"BalonGetir"_s, [rows](const RpcCall &) { return balloonAnswer(rows); });
    closeAdvertsWhenShown();
    runJob();

    QCOMPARE(QStringList({ caption("ssepet"), caption("syeniler"), caption("skampanyali"),
                 caption("sTabSheetduyuru"), caption("sTabbakiyeler") }),
        captions);
    // Every caption paints, a balance that is no whole number too.
    QVERIFY(!pages()->grab().isNull());
}

void TestStartup::tabCountsOfPreviousAccountDropped()
{
    // The manager login is pinned to account 1, so the delayed counts belong to that account.
    form().sbilgi() = m_sample->loginRecord(u"YONETICI"_s);
    form().sbilgi().setCARINO(1);
    // The counts of account 1 come back after the user has chosen account 2.
    answer(u"BalonGetir"_s, [](const RpcCall &) {
        QThread::msleep(1500);
        return balloonAnswer({ { 91, 92, 93, 94, 95.0 } });
    });
    closeAdvertsWhenShown();
    form().baslangicIsiniBaslat();
    // The switch starts only once the request for account 1 is in flight.
    QTRY_VERIFY(calledMethods().contains(u"BalonGetir"_s));

    // Return in the search field loads the account list; the row with CARINO 2 is made current and
    // the choice confirmed.
    whenModal<Tseccari>([&](Tseccari *seccari) {
        QTest::keyClick(seccari->findChild<QLineEdit *>(u"NEdit1"_s), Qt::Key_Return);
        const DataSet &cariler = seccari->CARILER();
        for (int row = 0; row < cariler.rowCount(); ++row) {
            if (cariler.value(row, u"CARINO").toInt() == 2)
                seccari->findChild<GridView *>(u"cxGrid1"_s)->setCurrentDataRow(row);
        }
        seccari->findChild<QPushButton *>(u"Button1"_s)->click();
    });
    // Runs the account dialog modally; the handler above drives it to completion before
    // BaskaCariSec returns.
    form().BaskaCariSec();
    QCOMPARE(form().sbilgi().CARINO(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!form().baslangicIsiSuruyor(), 20000);

    QCOMPARE(m_adverts, 1);
    // Only the basket count is filled, and from account 2's basket. The stale 91–95 never appear,
    // and the announcements tab keeps the advert count of 3.
    QTRY_COMPARE(caption("ssepet"),
        QString::number(m_sample->service().SepetVer2(2).rowCount()) + u"=Sepet"_s);
    QCOMPARE(caption("syeniler"), u"Yeni Stoklar"_s);
    QCOMPARE(caption("skampanyali"), u"Kampanyalı Stoklar"_s);
    QCOMPARE(caption("sTabSheetduyuru"), u"3=Duyurular"_s);
    QCOMPARE(caption("sTabbakiyeler"), u"Bakiyeler"_s);
}

void TestStartup::windowGoneWhileJobRuns()
{
    InjectedFault slow;
    slow.kind = InjectedFault::Kind::Delay;
    // The 300 ms delay holds the strip banner step long enough for the window to be destroyed
    // mid-job.
    slow.delay = std::chrono::milliseconds(300);
    m_sample->dispatcher().setFault(u"BannerResimVer2"_s, slow);
    closeAdvertsWhenShown();
    form().baslangicIsiniBaslat();
    QTRY_VERIFY(calledMethods().contains(u"BannerResimVer2"_s));
    m_form.reset();

    // The job runs to its end on its own copies; nothing it had for the window is shown.
    QTRY_COMPARE(calledMethods().mid(0, jobCalls.size()), jobCalls);
    // All pool work must finish, and a short wait lets any queued results arrive, before the test
    // checks that nothing was shown.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    QCOMPARE(m_adverts, 0);
    QCOMPARE(m_boxes->count(), 0);
}

void TestStartup::advertClickRoutes_data()
{
    QTest::addColumn<int>("advert"); // the sample's adverts in order
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("searched");

    QTest::newRow("#KAMPANYA#") << 1 << u"skampanyali"_s << QString();
    QTest::newRow("#YENİ#") << 2 << u"syeniler"_s << QString();
    // The sample's third advert carries a part name, so clicking it searches instead of switching
    // to a fixed page.
    QTest::newRow("part name") << 3 << u"sstoklistesi"_s << u"FREN BALATASI"_s;
}

void TestStartup::advertClickRoutes()
{
    QFETCH(int, advert);
    QFETCH(QString, page);
    QFETCH(QString, searched);

    // The advert is driven here instead of closed: Right steps to the next advert, each one is
    // checked after loading, and a click near the top centre of the picture follows its search
    // text.
    whenShown<Tacilisreklam>([this, advert](Tacilisreklam *window) {
        ++m_adverts;
        for (int n = 1; n <= advert; ++n) {
            if (n > 1)
                QTest::keyClick(window, Qt::Key_Right);
            QTRY_VERIFY(!window->isLoading());
            QCOMPARE(window->sirasi(), n);
        }
        auto *picture = window->findChild<ZoomPicture *>(u"cxImage1"_s);
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(picture->width() / 2, 20));
    });
    runJob();

    QCOMPARE(m_adverts, 1);
    QCOMPARE(currentPage(), page);
    QCOMPARE(araedit()->text(), searched);
    QTRY_VERIFY(araedit()->isEnabled());
    const QStringList calls = calledMethods();
    // A search runs only when the advert's text is not a page marker.
    QCOMPARE(calls.count(u"StokAraGetir"_s), searched.isEmpty() ? 0 : 1);
    if (!searched.isEmpty())
        QCOMPARE(m_server->dispatcher.lastCall().params.at(0).toText(), searched);
}

void TestStartup::searchTextRouting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("campaignTabHidden"); // as for customer type 4
    QTest::addColumn<bool>("searchRunning"); // "A" is being searched when the text comes
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("searches");

    QTest::newRow("campaign") << u"#KAMPANYA#"_s << false << false << u"skampanyali"_s << QString()
                              << QStringList();
    QTest::newRow("campaign, tab hidden")
        << u"#KAMPANYA#"_s << true << false << u"skampanyali"_s << QString() << QStringList();
    QTest::newRow("new items") << u"#YENİ#"_s << false << false << u"syeniler"_s << QString()
                               << QStringList();
    QTest::newRow("text") << u"SİLECEK"_s << false << false << u"sstoklistesi"_s << u"SİLECEK"_s
                          << QStringList { u"SİLECEK"_s };
    // Compared exactly; the box shows the text in upper case, as it shows typed text.
    QTest::newRow("compared exactly") << u"#kampanya#"_s << false << false << u"sstoklistesi"_s
                                      << u"#KAMPANYA#"_s << QStringList { u"#KAMPANYA#"_s };
    // Blank text changes nothing: the page stays where the test put it and no search starts.
    QTest::newRow("blank") << u"  \t"_s << false << false << u"sonceki"_s << QString()
                           << QStringList();
    // While "A" is still being searched, new text is dropped, but a page marker still switches the
    // page.
    QTest::newRow("search running")
        << u"FİLTRE"_s << false << true << u"sstoklistesi"_s << u"A"_s << QStringList { u"A"_s };
    QTest::newRow("page, search running")
        << u"#YENİ#"_s << false << true << u"syeniler"_s << u"A"_s << QStringList { u"A"_s };
}

void TestStartup::searchTextRouting()
{
    QFETCH(QString, text);
    QFETCH(bool, campaignTabHidden);
    QFETCH(bool, searchRunning);
    QFETCH(QString, page);
    QFETCH(QString, box);
    QFETCH(QStringList, searches);

    QStringList searched;
    // The 300 ms sleep keeps the typed search running while the text is emitted. The list is
    // captured by reference and filled under m_mutex from the server side.
    answer(u"StokAraGetir"_s, [&searched, this](const RpcCall &call) {
        QThread::msleep(300);
        {
            std::lock_guard lock(m_mutex);
            searched.append(call.params.at(0).toText());
        }
        return m_sample->dispatcher().dispatch(call);
    });
    if (campaignTabHidden)
        pages()->setTabVisible(pages()->indexOf(child<QWidget>("skampanyali")), false);
    // The test starts on another page so that any switch becomes visible.
    pages()->setCurrentWidget(child<QWidget>("sonceki"));
    QTRY_VERIFY(child<GridView>("cxGrid3")->isEnabled());
    if (searchRunning) {
        QTest::keyClicks(araedit(), u"A"_s);
        QTest::keyClick(araedit(), Qt::Key_Return);
        // The search box is disabled for as long as a search is in flight.
        QVERIFY(!araedit()->isEnabled());
    }

    // The announcements page hands the text over as the advert does.
    Q_EMIT child<Page>("sTabSheetduyuru")->searchTextChosen(text);

    QCOMPARE(currentPage(), page);
    QCOMPARE(araedit()->text(), box);
    QTRY_VERIFY(araedit()->isEnabled());
    // Taken because the override may still be appending on the server side.
    std::lock_guard lock(m_mutex);
    QCOMPARE(searched, searches);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
