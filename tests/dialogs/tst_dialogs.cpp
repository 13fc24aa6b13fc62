/*
 * Tests the account selection dialog Tseccari and the installer download dialog Tdosyaindir.
 * Selection tests run against a shared TestServer through SeccariFixture, or against a
 * ScriptedServer whose dispatcher answers every call with one fixed table. Their results are
 * compared with what the service returns for the same arguments, and message boxes are captured by
 * MessageBoxAnswers. Download tests serve the installer from a local HttpResponder and point HOME
 * at a temporary folder. They also replace the process launch and exit seams, so an exit is
 * recorded instead of taken.
 */
#include "dialogs/dosyaindiru.h"
#include "dialogs/seccariu.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/plaintooltip.h"
#include "support/gridcheck.h"
#include "support/httpresponder.h"
#include "support/messageboxanswers.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"
#include "support/userinput.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

// Lets HttpResponder::Response travel through a QTest data column.
Q_DECLARE_METATYPE(HttpResponder::Response)

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void customerSelectionSearch_data();
    void customerSelectionSearch();
    void customerCardWithoutBalance();
    void customerSelectionStatusButtons();
    void customerSelectionChooses();
    void customerSelectionAtScreenSizes_data();
    void customerSelectionAtScreenSizes();
    void downloadRefusesBadAnswers_data();
    void downloadRefusesBadAnswers();
    void downloadSavesAndStarts();

private:
    // Created once in initTestCase and shared by every slot.
    std::unique_ptr<TestServer> m_server;
};

namespace {

// The window gets raw pointers to connection and bilgi. Both are declared before window, so they
// are built before it and destroyed after it. Choosing an account writes back into bilgi, which
// tests read as f.bilgi.
struct SeccariFixture {
    explicit SeccariFixture(TestServer &server)
        : connection(server.connection())
        , bilgi(server.loginRecord(u"YONETICI"_s))
    {
        window.bag = connection.get();
        window.bilgim = &bilgi;
        window.show();
    }
    // Finds a child of the window by object name; null when no child of that type and name exists.
    template <class T> T *child(const char *name)
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }

    std::unique_ptr<RpcConnection> connection;
    TSonucBilgisi bilgi;
    Tseccari window;
};

// Where a button draws its count and where its picture. The count is red on a light face: what
// is dark and not red is the picture.
struct Ink {
    // Bounding box of the strongly red pixels.
    QRect count;
    // Bounding box of the other dark pixels.
    QRect picture;
};
// Grabs the button as painted and unions each matching pixel into a bounding rectangle. Red pixels
// go to count, other pixels with red below 128 go to picture, and light pixels go to neither. A
// button without such pixels leaves both rectangles empty.
Ink inkOf(QWidget &button)
{
    const QImage image = button.grab().toImage();
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Red above 200 with green and blue under 100 is taken as the count's red, and it is
            // tested first so that these pixels never join the picture.
            if (colour.red() > 200 && colour.green() < 100 && colour.blue() < 100)
                ink.count |= QRect(x, y, 1, 1);
            else if (colour.red() < 128)
                ink.picture |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

void TestDialogs::initTestCase()
{
    m_server = std::make_unique<TestServer>(40);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestDialogs::customerSelectionSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // upper-cased by Turkish rules as the keys arrive
    QTest::addColumn<QString>("sent"); // what the server is asked for

    QTest::newRow("everything") << u""_s << u""_s << u""_s;
    QTest::newRow("blanks around") << u"  anadolu "_s << u"  ANADOLU "_s << u"ANADOLU"_s;
    QTest::newRow("dotted and dotless i")
        << u"şimşek kardeşler"_s << u"ŞİMŞEK KARDEŞLER"_s << u"ŞİMŞEK KARDEŞLER"_s;
    QTest::newRow("dotless i typed") << u"çınar"_s << u"ÇINAR"_s << u"ÇINAR"_s;
    QTest::newRow("nothing found")
        << u"YOKBOYLEBIRCARI"_s << u"YOKBOYLEBIRCARI"_s << u"YOKBOYLEBIRCARI"_s;
}

void TestDialogs::customerSelectionSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    QCOMPARE(Tseccari::NormalizeDotlessI(u"ışık ıI"_s), u"işik iI"_s);
    MessageBoxAnswers answers;
    SeccariFixture f(*m_server);
    auto *edit = f.child<QLineEdit>("NEdit1");
    edit->setFocus();
    typeLetters(edit, typed);
    QCOMPARE(edit->text(), shown);
    // Return starts the search with the edit's text.
    QTest::keyClick(edit, Qt::Key_Return);

    // The second argument of CariAra carries the text searched for.
    QCOMPARE(m_server->dispatcher().lastArguments(u"CariAra"_s).value(1).toText(), sent);
    const DataSet expected = m_server->service().CariAra(f.bilgi, sent);
    QCOMPARE(f.window.CARILER().rowCount(), expected.rowCount());
    QCOMPARE(answers.count(), 0);
    // After the search the whole entry is selected, so the next typing replaces it.
    QCOMPARE(edit->selectedText(), edit->text());
    auto *card = f.child<QGroupBox>("GroupBox1");
    // The account card shows only when something was found.
    QCOMPARE(card->isVisible(), expected.rowCount() > 0);
    if (expected.rowCount() == 0)
        return;
    if (!sent.isEmpty())
        QVERIFY(expected.value(0, u"CARIADI").toString().contains(sent));
    // The first row is focused and its card filled.
    QCOMPARE(f.child<GridView>("cxGrid1")->currentDataRow(), 0);
    QCOMPARE(f.child<QLabel>("carikod")->text(), expected.value(0, u"CARIKOD").toString());
    QCOMPARE(f.child<QLabel>("ilce")->text(),
        expected.value(0, u"ILCE").toString() + u'/' + expected.value(0, u"IL").toString());
    // The balance label ends with the row's DURUM text and contains a decimal comma.
    QVERIFY(f.child<QLabel>("bakiye")->text().endsWith(expected.value(0, u"DURUM").toString()));
    QVERIFY(f.child<QLabel>("bakiye")->text().contains(u','));
}

// An account the server sends without a balance owes nothing: its card says so in numbers.
void TestDialogs::customerCardWithoutBalance()
{
    MessageBoxAnswers answers;
    ScriptedServer server;
    DataSet rows({ { u"CARINO"_s, FieldType::Integer }, { u"CARIKOD"_s, FieldType::Text },
        { u"CARIADI"_s, FieldType::Text }, { u"TLBAKIYE"_s, FieldType::Float },
        { u"DURUM"_s, FieldType::Text } });
    rows.appendRow({ 7, u"120.07"_s, u"YENİ CARİ"_s, QVariant(), u"(B)"_s });
    server.dispatcher.script
        = [&rows](const RpcCall &) { return answerWith(RpcValue::table(rows)); };
    const std::unique_ptr<RpcConnection> connection = server.connection();
    TSonucBilgisi bilgi;
    bilgi.setMusteriTipi(1);
    Tseccari window;
    window.bag = connection.get();
    window.bilgim = &bilgi;
    window.show();
    QTest::keyClick(window.findChild<QLineEdit *>(u"NEdit1"_s), Qt::Key_Return);
    QCOMPARE(window.findChild<QLabel *>(u"bakiye"_s)->text(), u"0,00 (B)"_s);
    QCOMPARE(answers.count(), 0);
}

void TestDialogs::customerSelectionStatusButtons()
{
    MessageBoxAnswers answers;
    SeccariFixture f(*m_server);
    f.window.SepetSayisiYaz();
    f.window.TusSonuclari();

    SampleService &service = m_server->service();
    const qint32 baskets = service.SepetSayisi(f.bilgi);
    QCOMPARE(f.child<QToolButton>("sepettus")->text(),
        baskets < 1 ? QString() : QString::number(baskets));
    const TTusSonuclari counts = service.TusSonuclariVer(f.bilgi);
    QCOMPARE(f.child<QToolButton>("alinditus")->text(), QString::number(counts.Alindi()));
    QCOMPARE(f.child<QToolButton>("onaylanditus")->text(), QString::number(counts.Onaylandi()));
    QCOMPARE(f.child<QToolButton>("goruldutus")->text(), QString::number(counts.Goruldu()));
    QCOMPARE(f.child<QToolButton>("parcalihazirlandi")->text(),
        QString::number(counts.ParcaliHazirlandi()));
    QCOMPARE(f.child<QToolButton>("hazirlanditus")->text(), QString::number(counts.Hazirlandi()));
    QCOMPARE(f.child<QToolButton>("sevktus")->text(), QString::number(counts.SevkEdildi()));

    // Each button is paired with the number passed to CariSepetVer for its list, and a click must
    // list as many rows as the service returns for that number.
    const std::pair<const char *, int> buttons[]
        = { { "sepettus", 1 }, { "alinditus", 2 }, { "onaylanditus", 3 }, { "goruldutus", 4 },
              { "parcalihazirlandi", 5 }, { "hazirlanditus", 6 }, { "sevktus", 7 } };
    for (const auto &[name, n] : buttons) {
        QTest::mouseClick(f.child<QToolButton>(name), Qt::LeftButton);
        QCOMPARE(f.window.CARILER().rowCount(), service.CariSepetVer(f.bilgi, n).rowCount());
    }
    // The connection is closed again after every operation.
    QVERIFY(!f.connection->isOpen());

    // A failed call keeps the list and reports the failure in the error box.
    const int before = f.window.CARILER().rowCount();
    // With port 1 nothing answers, and the previous list must stay as it was.
    f.connection->setPort(u"1"_s);
    QTest::mouseClick(f.child<QToolButton>("alinditus"), Qt::LeftButton);
    QCOMPARE(f.window.CARILER().rowCount(), before);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.requests().first().icon, seams::MessageIcon::Error);
}

// An empty size lets the window place itself; otherwise the window is resized to it. At design
// size, names and buttons are whole. At 924x600 the buttons narrow but everything stays in view.
// On the 800-pixel screen the list may scroll.
void TestDialogs::customerSelectionAtScreenSizes_data()
{
    QTest::addColumn<QSize>("size"); // empty: as the window places itself on this screen
    QTest::addColumn<bool>("namesWhole"); // the account names shown whole, not only the codes
    QTest::addColumn<bool>("designButtons"); // the status buttons as wide as designed
    // The codes and balances lie in view; on a screen narrower still the list may scroll.
    QTest::addColumn<bool>("onScreen");

    QTest::newRow("design size") << QSize(1300, 700) << true << true << true;
    // On a screen of 1024 by 700 the window takes all but 100 pixels of each side.
    QTest::newRow("screen of 1024x700") << QSize(924, 600) << false << false << true;
    // The test platform's screen, 800 pixels wide.
    QTest::newRow("this screen") << QSize() << false << false << false;
}

// Staff choose an account by its code and name: at the window's design size both are whole and
// the status counts' captions give way (whole in their tooltips). On a smaller screen the status
// buttons narrow, so that the whole window, its buttons and the account card lie on the screen.
void TestDialogs::customerSelectionAtScreenSizes()
{
    QFETCH(QSize, size);
    QFETCH(bool, namesWhole);
    QFETCH(bool, designButtons);
    QFETCH(bool, onScreen);
    MessageBoxAnswers answers;
    SeccariFixture f(*m_server);
    f.window.SepetSayisiYaz();
    f.window.TusSonuclari();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // A given size is applied and waited for; with an empty one the test only checks that the
    // window's frame fits the available screen.
    if (size.isValid()) {
        f.window.resize(size);
        QTRY_COMPARE(f.window.size(), size);
    } else {
        const QRect screen = f.window.screen()->availableGeometry();
        QTRY_VERIFY(screen.contains(f.window.frameGeometry()));
    }
    // sBitBtn2 lists accounts so the grid has rows to measure.
    QTest::mouseClick(f.child<QToolButton>("sBitBtn2"), Qt::LeftButton);
    auto *grid = f.child<GridView>("cxGrid1");
    QVERIFY(grid->rowCount() > 0);

    ReadWholeList whole { { u"CARIKOD"_s }, { u"TLBAKIYE"_s } };
    if (namesWhole)
        whole.append({ u"CARIADI"_s });
    QTRY_NOTHING_CUT(*grid, whole, onScreen);
    if (namesWhole) {
        // A status count's caption cut short shows whole in its tooltip.
        QHeaderView *header = grid->view()->horizontalHeader();
        const int column = grid->columnOf(u"PARCALIHAZIRLANDI");
        // Aims the tooltip request at the middle of PARCALIHAZIRLANDI's header section and sends
        // it straight to the header's viewport.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
            header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), plainToolTip(u"PARCALIHAZIRLANDI"_s));
        QToolTip::hideText();
    }

    const QRect window = f.window.rect();
    const auto inWindow = [&](const QWidget *widget) {
        return window.contains(QRect(widget->mapTo(&f.window, QPoint(0, 0)), widget->size()));
    };
    // previous holds the last button's area, so each button is checked for overlap only against
    // its neighbour in this order.
    QRect previous;
    QList<QImage> pictures;
    for (const char *name : { "sBitBtn2", "sepettus", "alinditus", "onaylanditus", "goruldutus",
             "parcalihazirlandi", "hazirlanditus", "sevktus" }) {
        auto *button = f.child<QToolButton>(name);
        const QRect area(button->mapTo(&f.window, QPoint(0, 0)), button->size());
        QVERIFY2(inWindow(button), name);
        QVERIFY2(!area.intersects(previous), name);
        previous = area;
        // Its picture and its count shown whole, never wider than designed.
        QVERIFY2(button->width() >= button->sizeHint().width(), name);
        // Exactly 155 pixels wide at design size, and narrower than that otherwise.
        QVERIFY2(designButtons ? button->width() == 155 : button->width() < 155, name);
        // A count alone does not say what it counts: each button draws a picture of its own,
        // clear of its count, and the count's digits whole.
        const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
        // Each icon must exist and differ from every earlier one.
        QVERIFY2(!picture.isNull() && !pictures.contains(picture), name);
        pictures.append(picture);
        const Ink ink = inkOf(*button);
        // At least half the icon's height must show as dark ink.
        QVERIFY2(ink.picture.height() >= button->iconSize().height() / 2, name);
        // Buttons without count text, such as sepettus with no baskets, skip the count checks.
        if (button->text().isEmpty())
            continue;
        const QRect digits = button->fontMetrics().tightBoundingRect(button->text());
        // One pixel below the digits' tight bounds is allowed in each direction.
        QVERIFY2(ink.count.height() >= digits.height() - 1, name);
        QVERIFY2(ink.count.width() >= digits.width() - 1, name);
        QVERIFY2(!ink.count.intersects(ink.picture), name);
    }
    auto *card = f.child<QGroupBox>("GroupBox1");
    QVERIFY(card->isVisible());
    QVERIFY(inWindow(card));
    QVERIFY(inWindow(grid));
    for (const char *name : { "NEdit1", "Button1", "Button2" })
        QVERIFY2(inWindow(f.child<QWidget>(name)), name);
    QCOMPARE(answers.count(), 0);
}

// With an empty list, Button1 leaves the window open and bilgi untouched.
void TestDialogs::customerSelectionChooses()
{
    MessageBoxAnswers answers;
    SeccariFixture f(*m_server);
    const TSonucBilgisi before = f.bilgi;

    // Nothing listed yet: "Seç" does nothing.
    QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.bilgi, before);

    QTest::mouseClick(f.child<QToolButton>("sBitBtn2"), Qt::LeftButton);
    const DataSet &rows = f.window.CARILER();
    QVERIFY(rows.rowCount() > 2);
    // Row 2 is chosen, so the list must hold at least three rows.
    f.child<GridView>("cxGrid1")->setCurrentDataRow(2);
    QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
    // Choosing ends the dialog with result 1.
    QCOMPARE(f.window.result(), 1);
    QCOMPARE(f.bilgi.CARINO(), rows.value(2, u"CARINO").toInt());
    QCOMPARE(f.bilgi.carikod(), rows.value(2, u"CARIKOD").toString());
    QCOMPARE(f.bilgi.CariAdi(), rows.value(2, u"CARIADI").toString());
    // The representative for the header: the list's name only, no stale telephone or e-mail.
    QVERIFY(!rows.value(2, u"SATICISI").toString().isEmpty());
    QCOMPARE(f.bilgi.SaticiAdi(), rows.value(2, u"SATICISI").toString());
    QCOMPARE(f.bilgi.SaticiTelefon(), QString());
    QCOMPARE(f.bilgi.SaticiMail(), QString());
    // No other field changes.
    TSonucBilgisi rest = f.bilgi;
    rest.setCARINO(before.CARINO());
    rest.setcarikod(before.carikod());
    rest.setCariAdi(before.CariAdi());
    rest.setSaticiAdi(before.SaticiAdi());
    rest.setSaticiTelefon(before.SaticiTelefon());
    rest.setSaticiMail(before.SaticiMail());
    QCOMPARE(rest, before);
}

// Three refusals: a 404 with a body, a default response with an empty body, and a 4096-byte body
// whose delivery is cut short.
void TestDialogs::downloadRefusesBadAnswers_data()
{
    QTest::addColumn<HttpResponder::Response>("response");
    HttpResponder::Response notFound;
    notFound.status = 404;
    notFound.body = "yok";
    QTest::newRow("404") << notFound;
    HttpResponder::Response empty;
    QTest::newRow("empty body") << empty;
    HttpResponder::Response shortBody;
    shortBody.body = QByteArray(4096, 'x');
    shortBody.delivery = HttpResponder::Delivery::Truncated;
    QTest::newRow("short body") << shortBody;
}

void TestDialogs::downloadRefusesBadAnswers()
{
    QFETCH(HttpResponder::Response, response);
    QTemporaryDir home;
    // HOME points at a temporary folder for the test and is set back at its end.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    MessageBoxAnswers answers;
    QList<int> ended;
    QList<QString> launched;
    // The dialog's process exit and launch go through these seams, so an exit is recorded rather
    // than taken.
    seams::current().endProcess = [&ended](int code) { ended.append(code); };
    seams::current().launchProcess = [&launched](const QString &program, const QStringList &) {
        launched.append(program);
        return true;
    };
    // An older installer is removed before the request, whatever the outcome.
    const QString target = Tdosyaindir::hedefYolu();
    QDir().mkpath(QFileInfo(target).path());
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski");
    old.close();

    HttpResponder responder;
    responder.setResponse("/exe/TovraneSetup.exe", response);
    // Version 3 is expected to appear in the label as 3-1.
    Tdosyaindir window(nullptr, 3, responder.url(u"/exe/TovraneSetup.exe"_s));
    QCOMPARE(
        window.findChild<QLabel *>(u"sLabel1"_s)->text().split(u'\n').last(), u"Version: 3-1"_s);
    window.show();
    // Even after a failure the dialog ends the process with code 0, following its one error box.
    QTRY_COMPARE(ended, QList<int> { 0 });

    QCOMPARE(answers.count(), 1);
    QVERIFY2(answers.texts().first().startsWith(u"Hata Oluştu !\nHata: "_s),
        qPrintable(answers.texts().first()));
    QCOMPARE(answers.requests().first().caption, u"Hata"_s);
    QVERIFY(launched.isEmpty());
    // The old installer is gone, and nothing has replaced it.
    QVERIFY(!QFile::exists(target));
    qputenv("HOME", savedHome);
}

// A 2 MiB body is served. The launch seam reports success only if the saved file has that full
// size and its owner may execute it, so starting a partial or non-executable file counts as a
// failed launch.
void TestDialogs::downloadSavesAndStarts()
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    MessageBoxAnswers answers;
    HttpResponder responder;
    HttpResponder::Response installer;
    installer.contentType = "application/octet-stream";
    installer.body = QByteArray(2 * 1024 * 1024, 'k');
    responder.setResponse("/exe/TovraneSetup.exe", installer);
    Tdosyaindir window(nullptr, 2, responder.url(u"/exe/TovraneSetup.exe"_s));
    // Before show nothing has been downloaded, and the progress label still reads bilgi.
    QCOMPARE(window.findChild<QLabel *>(u"bilgi"_s)->text(), u"bilgi"_s);

    QString progress;
    QStringList launched;
    seams::current().launchProcess = [&](const QString &program, const QStringList &arguments) {
        launched = QStringList { program } + arguments;
        // The file is complete and executable before it is started.
        QFile file(program);
        return file.size() == installer.body.size()
            && file.permissions().testFlag(QFileDevice::ExeOwner);
    };
    QList<int> ended;
    // The progress text is read when the dialog ends the process, so it holds the final state.
    seams::current().endProcess = [&](int code) {
        progress = window.findChild<QLabel *>(u"bilgi"_s)->text();
        ended.append(code);
    };
    window.show();
    // Activating the window again during the download starts nothing new.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    QTRY_COMPARE(ended, QList<int> { 0 });
    QCoreApplication::sendEvent(&window, &activate);
    QTest::qWait(50);
    QCOMPARE(answers.count(), 0);
    QCOMPARE(launched, (QStringList { Tdosyaindir::hedefYolu(), u"/silent"_s }));
    // A 2 MiB body shows as 2,00 of 2,00 Mb at %100,00.
    QCOMPARE(progress, u"Bilgi: %100,00  İndirilen: 2,00/2,00 Mb"_s);
    // Only one request arrived, so neither activation started a second download.
    QCOMPARE(responder.requests().size(), 1);
    qputenv("HOME", savedHome);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
