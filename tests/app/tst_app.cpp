/*
 * Drives the login dialog, the settings file, the page control's tab bar and the main window
 * against a sample server from AppTestEnv, or a scripted server, and judges each result by what
 * the environment records: the message boxes shown and answered (env.answers), the exit codes
 * (env.endedWith), programs launched and URLs opened. Each test builds its own environment; the
 * login tests connect an RpcConnection and a TSonucBilgisi record to a Tgirisform before showing
 * it. A dialog that opens during a login is handled by a callback registered with whenShown before
 * the click that opens it. init empties the fake web view's shared list before each test, so a
 * test sees only its own loads.
 */
#include "apptestenv.h"

#include "app/Unit1.h"
#include "app/girisformu.h"
#include "app/pagecontrol.h"
#include "dialogs/dosyaindiru.h"
#include "dialogs/formistekyeniu.h"
#include "dialogs/seccariu.h"
#include "dialogs/webview.h"
#include "platform/inifile.h"
#include "platform/widgets/gridview.h"
#include "portal.h"
#include "sampleserver.h"
#include "server/adresler.h"
#include "server/baglantiu.h"
#include "server/recordjson.h"
#include "support/scriptedserver.h"
#include "support/userinput.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records where each page window was sent instead of starting a browser.
class FakeWebView : public WebView {
public:
    using WebView::WebView;
    // Stores the URL as the current one and appends it to the shared list; no page is fetched.
    void load(const QUrl &url) override
    {
        m_url = url;
        loaded().append(url);
    }
    QUrl url() const override { return m_url; }
    // A function-local static shared by every FakeWebView and kept from one test to the next,
    // which is why init clears it.
    static QList<QUrl> &loaded()
    {
        static QList<QUrl> urls;
        return urls;
    }

private:
    QUrl m_url;
};

// Looks up a named child of type T; when there is none it logs the class and name and returns
// null, so the log shows which widget was missing.
template <class T> T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// Types the name and password and presses "Giriş".
void typeAndLogin(Tgirisform &form, const QString &name, const QString &password)
{
    // Both edits are emptied first so the typed letters replace anything the form already held,
    // such as a remembered name and password.
    child<QLineEdit>(&form, "adi")->setText(QString());
    child<QLineEdit>(&form, "sifre")->setText(QString());
    typeLetters(child<QLineEdit>(&form, "adi"), name);
    typeLetters(child<QLineEdit>(&form, "sifre"), password);
    QTest::mouseClick(child<QPushButton>(&form, "Button1"), Qt::LeftButton);
}

// The window stands in the middle of the screen, whatever its owner.
bool centredOnScreen(const QWidget *window)
{
    // Compares the frame's centre with the centre of the available area of the window's own
    // screen, allowing up to 4 pixels of Manhattan distance; an offset of 1 pixel on each axis
    // gives 2 and passes.
    const QPoint screen = window->screen()->availableGeometry().center();
    return (window->frameGeometry().center() - screen).manhattanLength() <= 4;
}

const QString wrongLogin = u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s;

} // namespace

class TestApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each loginUnregisteredMachine run counts only the URLs
    // it sent.
    void init() { FakeWebView::loaded().clear(); }

    void settingsFile();
    void loginWithoutServer();
    void loginCredentials_data();
    void loginCredentials();
    void loginStaffChooses();
    void loginStaffCancels_data();
    void loginStaffCancels();
    void loginOldVersionDownloadsInstaller();
    void loginUnregisteredMachine();
    void loginMalformedReply();
    void loginRemembered_data();
    void loginRemembered();
    void loginSettingsNotWritable();
    void loginEnterChecksEmptyFields();
    void mainWindowLayoutByCustomerType_data();
    void mainWindowLayoutByCustomerType();
    void layoutForOtherCustomerTypes();
    void pageTabsWrapIntoRows();
    void pageTabsFollowEveryResize();
    void mainWindowOtherAccountAndExit();
};

void TestApp::settingsFile()
{
    // The temporary folder is removed when the test ends; "sub" does not exist yet, so write has
    // to create the folder as well as the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/ayar.ini"_s);
    IniFile ini;
    ini.setValue(u"kullanici"_s, u"isim"_s, u"AHMET"_s);
    // Leading and trailing spaces and an '=' inside the value check that values are written and
    // read back unchanged.
    ini.setValue(u"kullanici"_s, u"sifre"_s, u" a=b "_s);
    ini.setBool(u"kullanici"_s, u"hatırla"_s, false);
    QString error;
    QVERIFY2(ini.write(path, &error), qPrintable(error));
    // Owner read and write, nothing for group and others.
    QCOMPARE(QFile::permissions(path) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exact bytes: a section line, then key=value with nothing around '=', and the Boolean
    // written as 0.
    QCOMPARE(file.readAll(), "[kullanici]\nisim=AHMET\nsifre= a=b \nhatırla=0\n"_ba);

    // Sections and keys without regard to case, values verbatim, Boolean with its fallback.
    const IniFile back = IniFile::read(path);
    QVERIFY(back.exists());
    QCOMPARE(back.value(u"KULLANICI"_s, u"Isim"_s), u"AHMET"_s);
    QCOMPARE(back.value(u"kullanici"_s, u"sifre"_s), u" a=b "_s);
    QCOMPARE(back.boolValue(u"kullanici"_s, u"hatırla"_s, true), false);
    QCOMPARE(back.boolValue(u"kullanici"_s, u"yok"_s, true), true);
    // A file that was never written reads as an IniFile that does not exist, not as an error.
    QVERIFY(!IniFile::read(dir.filePath(u"none.ini"_s)).exists());
}

void TestApp::loginWithoutServer()
{
    // With false the environment provides no server to answer, so every connection attempt to
    // rpcPort fails.
    AppTestEnv env(false);
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();
    typeAndLogin(form, u"bayi"_s, u"1234"_s);

    auto *button = child<QPushButton>(&form, "Button1");
    // The button is enabled again once the login attempt has given up, which marks the point where
    // the messages can be counted.
    QTRY_VERIFY(button->isEnabled());
    // Eleven attempts, each with its own box, then the login's own word for it.
    QCOMPARE(env.answers.count(), 12);
    QCOMPARE(env.answers.texts().last(), u"Bağlantı Kurulamadı !"_s);
    QCOMPARE(env.answers.requests().last().caption, u"Hata"_s);
    QCOMPARE(button->text(), u"Giriş!"_s);
    // The name typed in lower case is shown selected in upper case, ready to be typed over.
    QCOMPARE(child<QLineEdit>(&form, "adi")->selectedText(), u"BAYI"_s);
    QVERIFY(form.isVisible());
    // An empty endedWith means the failed login did not end the program.
    QVERIFY(env.endedWith.isEmpty());
}

void TestApp::loginCredentials_data()
{
    QTest::addColumn<QString>("user"); // the sample user this machine belongs to
    QTest::addColumn<QString>("userPassword"); // that user's password on the server
    QTest::addColumn<QString>("name"); // as typed
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shownName"); // as the name's edit shows it
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("settingsWritten");
    QTest::addColumn<int>("customerType");

    // One row per case: the machine is registered to `user`, whose password is set to
    // `userPassword`, then `name` and `password` are typed.
    QTest::newRow("customer type 3")
        << u"BAYI"_s << u"1234"_s << u"BAYI"_s << u"1234"_s << u"BAYI"_s << true << true << 3;
    QTest::newRow("customer type 4") << u"MUSTERI"_s << u"1234"_s << u"MUSTERI"_s << u"1234"_s
                                     << u"MUSTERI"_s << true << true << 4;
    // Plain upper case, as the records hold the names: "i" and "ı" both become "I".
    QTest::newRow("typed in lower case")
        << u"BAYI"_s << u"1234"_s << u"bayı"_s << u"1234"_s << u"BAYI"_s << true << true << 3;
    QTest::newRow("dotted i is the same letter")
        << u"BAYI"_s << u"1234"_s << u"bayi"_s << u"1234"_s << u"BAYI"_s << true << true << 3;
    QTest::newRow("password in lower case")
        << u"BAYI"_s << u"GIZLI"_s << u"BAYI"_s << u"gizli"_s << u"BAYI"_s << true << true << 3;
    QTest::newRow("wrong name") << u"BAYI"_s << u"1234"_s << u"MUSTERI"_s << u"1234"_s
                                << u"MUSTERI"_s << false << false << 3;
    QTest::newRow("wrong password")
        << u"BAYI"_s << u"1234"_s << u"BAYI"_s << u"4321"_s << u"BAYI"_s << false << false << 3;
    // The inactive account is refused with the same message as a wrong name or password, yet
    // unlike those rows the settings file is still written.
    QTest::newRow("inactive account")
        << u"PASIF"_s << u"1234"_s << u"PASIF"_s << u"1234"_s << u"PASIF"_s << false << true << 3;
}

void TestApp::loginCredentials()
{
    QFETCH(QString, user);
    QFETCH(QString, userPassword);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, shownName);
    QFETCH(bool, accepted);
    QFETCH(bool, settingsWritten);
    QFETCH(int, customerType);

    // The server's own rules: the login needs no hello.
    AppTestEnv env;
    env.registerAs(user);
    // Sets the chosen user's password in the server's table before the login, so a row can pair an
    // upper-case stored password with lower-case typing.
    env.sql(u"UPDATE kullanici SET sifre = '%1' WHERE adi = '%2'"_s.arg(userPassword, user));
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();
    typeAndLogin(form, name, password);
    // Checked right after typing: the edit shows the name upper-cased whatever was typed.
    QCOMPARE(child<QLineEdit>(&form, "adi")->text(), shownName);

    if (accepted) {
        // A result of 1 marks an accepted login; the refused branch below expects 0 with the form
        // still visible.
        QTRY_COMPARE(form.result(), 1);
        QVERIFY(env.answers.texts().isEmpty());
        QCOMPARE(bilgi.ADI(), user);
        QCOMPARE(bilgi.MusteriTipi(), customerType);
        QVERIFY(bilgi.CARINO() > 0);
        // The machine's own fields are this machine's, not the server's.
        QCOMPARE(bilgi.BILGISAYARID(), QString::fromLatin1(AppTestEnv::machineId));
        QCOMPARE(bilgi.Disip(), u"127.0.0.1"_s);
        // The main connection presents the record from now on.
        QCOMPARE(bagc.hello(), QByteArray::fromStdString(recordjson::toJsonText(bilgi)));
    } else {
        // After a refused login the connection presents no record.
        QCOMPARE(bagc.hello(), std::nullopt);
        QTRY_VERIFY(child<QPushButton>(&form, "Button1")->isEnabled());
        QCOMPARE(env.answers.texts(), QStringList { wrongLogin });
        QCOMPARE(env.answers.requests().first().caption, u"Uyarı"_s);
        QCOMPARE(form.result(), 0);
        QVERIFY(form.isVisible());
    }
    QCOMPARE(QFile::exists(env.settingsFile()), settingsWritten);
    QVERIFY(env.endedWith.isEmpty());
}

void TestApp::loginStaffChooses()
{
    // The server's own rules: the customer selection is authorised by the records it sends.
    AppTestEnv env;
    env.registerAs(u"YONETICI"_s);
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();

    QString chosenCode;
    // The callback pulls the full list with sBitBtn2, requires more than one account, notes the
    // code of row 0 and presses "Seç" without moving, so the first row is the account chosen.
    whenShown<Tseccari>([&chosenCode](Tseccari *seccari) {
        QTest::mouseClick(seccari->findChild<QToolButton *>(u"sBitBtn2"_s), Qt::LeftButton);
        QVERIFY(seccari->CARILER().rowCount() > 1);
        chosenCode = seccari->CARILER().value(0, u"CARIKOD").toString();
        QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    });
    typeAndLogin(form, u"yonetici"_s, u"1234"_s); // in lower case: the edit upper-cases it

    QTRY_COMPARE(form.result(), 1);
    // The staff user YONETICI logs in with customer type 1, and the chosen account's number, code
    // and name fill the record.
    QCOMPARE(bilgi.MusteriTipi(), 1);
    QVERIFY(bilgi.CARINO() > 0);
    QCOMPARE(bilgi.carikod(), chosenCode);
    QVERIFY(!bilgi.CariAdi().isEmpty());
    QVERIFY(env.endedWith.isEmpty());
}

void TestApp::loginStaffCancels_data()
{
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("Vazgeç") << false;
    QTest::newRow("title-bar close") << true;
}

void TestApp::loginStaffCancels()
{
    QFETCH(bool, byCloseButton);
    AppTestEnv env;
    env.registerAs(u"TEMSILCI"_s);
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();

    // Either path cancels the customer selection: the "Vazgeç" button (Button2) or closing the
    // window.
    whenShown<Tseccari>([byCloseButton](Tseccari *seccari) {
        if (byCloseButton)
            seccari->close();
        else
            QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
    });
    typeAndLogin(form, u"TEMSILCI"_s, u"1234"_s);

    // Waits until at least one exit is recorded; the next line then requires every recorded exit
    // code to be 0.
    QTRY_VERIFY(!env.endedWith.isEmpty());
    QVERIFY(env.endedWith.count(0) == env.endedWith.size());
    QVERIFY(form.result() != 1);
    // Cancelling leaves the record without an account name.
    QCOMPARE(bilgi.CariAdi(), QString()); // staff have no account until they choose one
}

void TestApp::loginOldVersionDownloadsInstaller()
{
    AppTestEnv env;
    env.registerAs(u"BAYI"_s);
    // Setting the user's version column to 2 is what makes this login go to the installer
    // download.
    env.sql(u"UPDATE kullanici SET version = 2 WHERE adi = 'BAYI'"_s);
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    // Owned by the main window, which is not shown yet and stands elsewhere.
    QWidget main;
    main.setGeometry(0, 0, 200, 100);
    Tgirisform form(&main);
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();
    QVERIFY(centredOnScreen(&form));

    QString message;
    bool downloadCentred = false;
    // Reads the dialog's label and position at the moment it is shown, since the dialog is gone by
    // the time the program ends.
    whenShown<Tdosyaindir>([&message, &downloadCentred](Tdosyaindir *indir) {
        message = indir->findChild<QLabel *>(u"sLabel1"_s)->text();
        downloadCentred = centredOnScreen(indir);
    });
    // A wrong password: the download comes before any check of name and password.
    typeAndLogin(form, u"BAYI"_s, u"yanlis"_s);

    // The login, the download and the launch run through several event-loop turns: on a loaded
    // machine (the sanitizer suite beside this one) they take longer than QTRY's default.
    QTRY_COMPARE_WITH_TIMEOUT(env.endedWith, QList<int> { 0 }, 30000);
    QCOMPARE(message.split(u'\n').last(), u"Version: 2-1"_s);
    QVERIFY(downloadCentred);
    const QString installer = env.home() + u"/Downloads/TovraneSetup.exe"_s;
    // Exactly one launch: the downloaded installer with a single "/silent" argument.
    QCOMPARE(env.launches, (QList<QStringList> { { installer, u"/silent"_s } }));
    QFile file(installer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file holds the portal's installer bytes and is executable by its owner.
    QCOMPARE(file.readAll(), Portal::installerBytes());
    QVERIFY(file.permissions().testFlag(QFileDevice::ExeOwner));
}

void TestApp::loginUnregisteredMachine()
{
    AppTestEnv env; // the machine belongs to no user
    // Page windows made while `pages` exists are FakeWebView instances, so the request form's URL
    // is recorded instead of loaded.
    ScopedWebViewFactory pages(
        [](QWidget *parent) { return std::make_unique<FakeWebView>(parent); });
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();

    QString caption;
    bool pageCentred = false;
    // Notes the window's title and position, then presses Button1 to close the request form.
    whenShown<Tformistekyeni>([&caption, &pageCentred](Tformistekyeni *page) {
        caption = page->windowTitle();
        pageCentred = centredOnScreen(page);
        QTest::mouseClick(page->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    });
    typeAndLogin(form, u"BAYI"_s, u"1234"_s);

    QTRY_COMPARE(env.endedWith, QList<int> { 0 });
    QCOMPARE(caption, u"Tovrane B2B İstek Formu"_s);
    QVERIFY(pageCentred);
    QCOMPARE(FakeWebView::loaded().size(), 1);
    const QUrl page = FakeWebView::loaded().first();
    QCOMPARE(page.path(), u"/formmailgonder.aspx"_s);
    // With no user behind the machine the query carries account number 0, a single space as the
    // user name (encoded as %20), and the machine id.
    QCOMPARE(page.query(QUrl::FullyEncoded),
        u"carino=0&kullanici=%20&id="_s + QString::fromLatin1(AppTestEnv::machineId));
    // An unregistered machine leaves no settings file behind.
    QVERIFY(!QFile::exists(env.settingsFile()));
}

// A login reply the client cannot read is a failed login, never an unregistered machine: here a
// record nested far too deep in a member that would be ignored, which otherwise reads as a record
// of defaults, "not registered" among them.
void TestApp::loginMalformedReply()
{
    AppTestEnv env(false);
    ScriptedServer hostile;
    // Every call gets the same reply: a record with empty fields and an extra member "x" nested
    // 100000 brackets deep.
    hostile.dispatcher.script = [](const RpcCall &) {
        return answerWith(
            RpcValue::record(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{},"x":)"
                + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}"));
    };
    ScopedWebViewFactory pages(
        [](QWidget *parent) { return std::make_unique<FakeWebView>(parent); });
    RpcConnection bagc;
    bagc.setPort(QString::number(hostile.server.port()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();
    bool registrationShown = false;
    whenShown<Tformistekyeni>([&registrationShown](Tformistekyeni *page) {
        registrationShown = true;
        QTest::mouseClick(page->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    });
    typeAndLogin(form, u"BAYI"_s, u"1234"_s);

    // Waits for either end of the login, the button enabled again or a recorded exit, so the
    // checks below tell which one happened.
    QTRY_VERIFY(child<QPushButton>(&form, "Button1")->isEnabled() || !env.endedWith.isEmpty());
    QVERIFY(!registrationShown);
    // The last call the client made was BuyukGetir, and its unreadable reply is reported as a
    // connection failure.
    QCOMPARE(hostile.dispatcher.lastCall().method, u"BuyukGetir"_s);
    QCOMPARE(env.answers.texts(), QStringList { u"Bağlantı Kurulamadı !"_s });
    QVERIFY(env.endedWith.isEmpty());
    QCOMPARE(bagc.hello(), std::nullopt);
}

void TestApp::loginRemembered_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("Beni hatırla ticked") << true;
    QTest::newRow("Beni hatırla not ticked") << false;
}

void TestApp::loginRemembered()
{
    QFETCH(bool, remember);
    AppTestEnv env;
    env.registerAs(u"BAYI"_s);
    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    {
        // First start: nothing stored yet.
        Tgirisform form;
        form.bagim = &bagc;
        form.Bilgim = &bilgi;
        QCOMPARE(child<QLineEdit>(&form, "adi")->text(), QString());
        // With nothing stored, the name is empty and "Beni hatırla" starts ticked.
        QVERIFY(child<QCheckBox>(&form, "benihatirla")->isChecked());
        form.show();
        child<QCheckBox>(&form, "benihatirla")->setChecked(remember);
        typeAndLogin(form, u"bayi"_s, u"1234"_s);
        // The first form's block ends after the accepted login, and only then is the settings file
        // read.
        QTRY_COMPARE(form.result(), 1);
    }
    // What is remembered is the name as the edit held it, the record's own.
    const IniFile ini = IniFile::read(env.settingsFile());
    QCOMPARE(ini.value(u"kullanici"_s, u"isim"_s), remember ? u"BAYI"_s : QString());
    QCOMPARE(ini.value(u"kullanici"_s, u"sifre"_s), remember ? u"1234"_s : QString());
    QCOMPARE(ini.value(u"kullanici"_s, u"hatırla"_s), remember ? u"1"_s : u"0"_s);
    // The mask keeps the group and other bits; none may be set, so only the owner can read the
    // stored password.
    QCOMPARE(QFile::permissions(env.settingsFile()) & 0x0077, QFileDevice::Permissions());

    // The second form reads the settings when it is constructed, before it is ever shown.
    Tgirisform next;
    next.bagim = &bagc;
    next.Bilgim = &bilgi;
    QCOMPARE(child<QCheckBox>(&next, "benihatirla")->isChecked(), remember);
    QCOMPARE(child<QLineEdit>(&next, "adi")->text(), remember ? u"BAYI"_s : QString());
    QCOMPARE(child<QLineEdit>(&next, "sifre")->text(), remember ? u"1234"_s : QString());
    if (!remember)
        return;
    // The remembered login goes through as it stands, with a click on "Giriş".
    next.show();
    // No typing: the click logs in with the name and password filled in from the settings file.
    QTest::mouseClick(child<QPushButton>(&next, "Button1"), Qt::LeftButton);
    QTRY_COMPARE(next.result(), 1);
    QVERIFY(env.answers.texts().isEmpty());
}

void TestApp::loginSettingsNotWritable()
{
    AppTestEnv env;
    env.registerAs(u"BAYI"_s);
    // A file where the settings folder should be: neither folder nor file can be made.
    QDir().mkpath(env.home() + u"/.config"_s);
    QFile blocker(env.home() + u"/.config/tovrane"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RpcConnection bagc;
    bagc.setPort(QString::number(env.rpcPort()));
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();
    typeAndLogin(form, u"BAYI"_s, u"1234"_s);

    // The user hears about it, and the login itself goes on.
    QTRY_COMPARE(form.result(), 1);
    // Exactly one message box, and it reports that the login details could not be saved.
    QCOMPARE(env.answers.count(), 1);
    QVERIFY(env.answers.texts().first().startsWith(u"Giriş bilgileri kaydedilemedi."_s));
}

void TestApp::loginEnterChecksEmptyFields()
{
    // No server and no port are set; the test only checks messages that come before any
    // connection.
    AppTestEnv env(false);
    RpcConnection bagc;
    TSonucBilgisi bilgi;
    Tgirisform form;
    form.bagim = &bagc;
    form.Bilgim = &bilgi;
    form.show();
    auto *adi = child<QLineEdit>(&form, "adi");
    auto *sifre = child<QLineEdit>(&form, "sifre");

    // Two spaces count as an empty name.
    QTest::keyClicks(adi, u"  "_s);
    QTest::keyClick(adi, Qt::Key_Return);
    QCOMPARE(env.answers.texts(), QStringList { u"Lütfen kullanıcı adını giriniz !"_s });
    QCOMPARE(env.answers.requests().last().caption, u"Uyarı"_s);

    adi->setText(u"BAYI"_s);
    QTest::keyClick(adi, Qt::Key_Return);
    // Enter in the name field with a name but no password shows nothing new; only Enter in the
    // password field asks for the password.
    QCOMPARE(env.answers.count(), 1);
    QTest::keyClick(sifre, Qt::Key_Return);
    QCOMPARE(env.answers.texts().last(), u"Lütfen kullanıcı şifresini giriniz !"_s);
    // Neither started a login.
    QCOMPARE(child<QPushButton>(&form, "Button1")->text(), u"Giriş"_s);
    QVERIFY(child<QPushButton>(&form, "Button1")->isEnabled());
}

void TestApp::mainWindowLayoutByCustomerType_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("customerType"); // set on the user before the login
    QTest::addColumn<bool>("staff");
    QTest::addColumn<bool>("basketStatus");
    QTest::addColumn<bool>("campaign");

    // Types 1 and 2 are staff; type 3 hides the basket's status column and type 4 hides the
    // campaign page and columns.
    QTest::newRow("1 staff") << u"YONETICI"_s << 1 << true << true << true;
    QTest::newRow("2 staff") << u"TEMSILCI"_s << 2 << true << true << true;
    QTest::newRow("3 customer") << u"BAYI"_s << 3 << false << false << true;
    QTest::newRow("4 customer") << u"MUSTERI"_s << 4 << false << true << false;
}

void TestApp::mainWindowLayoutByCustomerType()
{
    QFETCH(QString, user);
    QFETCH(int, customerType);
    QFETCH(bool, staff);
    QFETCH(bool, basketStatus);
    QFETCH(bool, campaign);

    AppTestEnv env;
    env.registerAs(user);
    env.sql(
        u"UPDATE kullanici SET musteritipi = %1 WHERE adi = '%2'"_s.arg(customerType).arg(user));
    TForm1 form;
    QCOMPARE(QCoreApplication::applicationName(), u"Tovrane B2B"_s);
    QCOMPARE(form.windowTitle(), u"Tovrane B2B Programı"_s);

    whenShown<Tgirisform>([user](Tgirisform *login) { typeAndLogin(*login, user, u"1234"_s); });
    if (staff) {
        // For staff the callback opens the full list and presses "Seç" at once, taking the first
        // account.
        whenShown<Tseccari>([](Tseccari *seccari) {
            QTest::mouseClick(seccari->findChild<QToolButton *>(u"sBitBtn2"_s), Qt::LeftButton);
            QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
        });
    }
    QVERIFY(form.GirisYap());
    form.show();

    QCOMPARE(form.sbilgi().MusteriTipi(), customerType);
    QCOMPARE(child<QPushButton>(&form, "musteritus")->isVisible(), staff);
    QAction *raporlar = form.Genelmenu()->findChild<QAction *>(u"R1"_s);
    QVERIFY(raporlar);
    QCOMPARE(raporlar->isVisible(), staff);
    PageControl *pages = form.sPageControl1();
    // All 10 pages exist for every type; a hidden campaign tab reports an empty tab rectangle.
    QCOMPARE(pages->count(), 10);
    const int campaignPage = pages->indexOf(child<QWidget>(&form, "skampanyali"));
    QCOMPARE(pages->isTabVisible(campaignPage), campaign);
    QCOMPARE(pages->tabRect(campaignPage).isEmpty(), !campaign);

    const CustomerLayout &layout = form.customerLayout();
    // The column checks go through the window's CustomerLayout by column name; BARKOD stays shown
    // for every type.
    QCOMPARE(layout.columnShown(u"cxGrid1DBTableView1KALAN"), staff);
    QCOMPARE(layout.columnShown(u"cxGridDBColumn50"), staff);
    QCOMPARE(layout.columnShown(u"cxGridDBTableView1KALAN"), staff);
    QCOMPARE(layout.columnShown(u"cxGridDBTableView1DURUM"), basketStatus);
    QCOMPARE(layout.columnShown(u"cxGrid1DBTableView1KAMPFIYAT"), campaign);
    QCOMPARE(layout.columnShown(u"cxGridDBTableView5K"), campaign);
    QCOMPARE(layout.columnShown(u"BARKOD"), true);
    QVERIFY(env.endedWith.isEmpty());
}

void TestApp::layoutForOtherCustomerTypes()
{
    // A type outside 1 to 4 keeps the window as designed.
    for (int type : { 0, 5, -1 }) {
        // Types 0, 5 and -1 all give no staff button, staff columns or reports menu, while the
        // basket status column, campaign page and campaign columns stay on.
        const CustomerLayout layout = CustomerLayout::forCustomerType(type);
        QVERIFY(!layout.staffButton && !layout.staffColumns && !layout.reportsMenu);
        QVERIFY(layout.basketStatusColumn && layout.campaignPage && layout.campaignColumns);
    }
}

// Gives the page control `count` empty pages, captioned "0=Sayfa", "1=Sayfa" and so on.
void addPages(PageControl &pages, int count)
{
    for (int i = 0; i < count; ++i) {
        auto *page = new QWidget; // the page control takes it
        // The page's window title is the caption its tab shows.
        page->setWindowTitle(u"%1=Sayfa"_s.arg(i));
        pages.addWidget(page);
    }
}

void TestApp::pageTabsWrapIntoRows()
{
    PageControl pages;
    addPages(pages, 5);
    // Room for three tabs and 10 pixels, so five tabs make two rows: three on the first and two on
    // the second, with tab 3 opening the second row.
    pages.resize(3 * PageControl::tabWidth + 10, 300);
    pages.show();
    QCOMPARE(pages.tabRowCount(), 2);
    QCOMPARE(pages.tabRect(3), QRect(0, PageControl::tabHeight, 120, 45));
    // QTRY because the pages take their place under the bar only after the control is laid out.
    QTRY_COMPARE(pages.widget(0)->geometry().top(), 2 * PageControl::tabHeight);

    QWidget *tabBar = pages.findChild<QWidget *>(u"sekmeler"_s);
    QVERIFY(tabBar);
    // tabRect is in page control coordinates; subtracting the bar's position gives the click point
    // inside the bar.
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, pages.tabRect(4).center() - tabBar->pos());
    QCOMPARE(pages.currentIndex(), 4);
    // A hidden current tab gives way to the first visible one; the rows close up.
    pages.setTabVisible(4, false);
    // Hiding the current tab 4 moves the selection to tab 0.
    QCOMPARE(pages.currentIndex(), 0);
    pages.setTabVisible(3, false);
    // With tabs 3 and 4 hidden the three left fit on one row, and a hidden tab's rectangle is
    // empty.
    QCOMPARE(pages.tabRowCount(), 1);
    QVERIFY(pages.tabRect(3).isEmpty());
    pages.setTabText(1, u"7=Sepet"_s);
    QCOMPARE(pages.tabText(1), u"7=Sepet"_s);
}

void TestApp::pageTabsFollowEveryResize()
{
    // The bar is laid out while the page control is resized; each width shows every tab at once,
    // without a page change, and the pages start right under the last row.
    PageControl pages;
    // Ten tabs across a series of widths, each with the number of rows it should take, narrowing
    // and widening in turn.
    addPages(pages, 10);
    pages.resize(1366, 400);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    QWidget *tabBar = pages.findChild<QWidget *>(u"sekmeler"_s);
    QVERIFY(tabBar);
    const struct {
        int width;
        int rows;
    } steps[] = { { 1366, 1 }, { 1024, 2 }, { 1200, 1 }, { 700, 2 }, { 480, 3 }, { 1600, 1 } };
    for (const auto &step : steps) {
        pages.resize(step.width, 400);
        QCOMPARE(pages.tabRowCount(), step.rows);
        // The bar always spans the full width and is exactly as tall as its rows.
        QCOMPARE(tabBar->geometry(), QRect(0, 0, step.width, step.rows * PageControl::tabHeight));
        QCOMPARE(pages.currentWidget()->geometry().top(), step.rows * PageControl::tabHeight);
        for (int i = 0; i < pages.count(); ++i) {
            const QRect tab = pages.tabRect(i);
            // No tab may stick out of the bar at any width.
            QVERIFY2(tabBar->geometry().contains(tab),
                qPrintable(u"tab %1 at width %2"_s.arg(i).arg(step.width)));
        }
    }
}

void TestApp::mainWindowOtherAccountAndExit()
{
    AppTestEnv env;
    env.registerAs(u"YONETICI"_s);
    TForm1 form;
    whenShown<Tgirisform>(
        [](Tgirisform *login) { typeAndLogin(*login, u"YONETICI"_s, u"1234"_s); });
    QString representative;
    whenShown<Tseccari>([&representative](Tseccari *seccari) {
        QTest::mouseClick(seccari->findChild<QToolButton *>(u"sBitBtn2"_s), Qt::LeftButton);
        // Row 0's representative is taken from the list before "Seç", for the header check below.
        representative = seccari->CARILER().value(0, u"SATICISI").toString();
        QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    });
    QVERIFY(form.GirisYap());
    form.show();
    const qint32 first = form.sbilgi().CARINO();
    // Staff learn the account's representative from the list, for the header.
    QVERIFY(!representative.isEmpty());
    QCOMPARE(form.sbilgi().SaticiAdi(), representative);
    // Page 3 is made current first so that the return to page 0 after the change can be seen.
    child<PageControl>(&form, "sPageControl1")->setCurrentIndex(3);

    // "Başka Cari Seç": the second account of the full list.
    QString chosenName;
    whenShown<Tseccari>([&chosenName, &representative](Tseccari *seccari) {
        QTest::mouseClick(seccari->findChild<QToolButton *>(u"sBitBtn2"_s), Qt::LeftButton);
        auto *grid = seccari->findChild<GridView *>(u"cxGrid1"_s);
        QVERIFY(grid);
        // Row 1 of the full list is made current, so the account chosen differs from the first
        // login's row 0.
        grid->setCurrentDataRow(1);
        chosenName = seccari->CARILER().value(1, u"CARIADI").toString();
        representative = seccari->CARILER().value(1, u"SATICISI").toString();
        QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&form, "musteritus"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(&form, "cariadilbl")->text(), chosenName);
    // The name alone: no empty captions for the telephone and e-mail the list does not carry.
    QCOMPARE(child<QLabel>(&form, "saticilbl")->text(), representative);
    QVERIFY(form.sbilgi().CARINO() != first);
    // After the change the first page is current again and its caption counts 0 rows.
    QCOMPARE(form.sPageControl1()->currentIndex(), 0);
    QCOMPARE(form.sPageControl1()->tabText(0), u"0=Stok Listesi"_s);

    // "Vazgeç" of the customer selection ends the program here too.
    whenShown<Tseccari>([](Tseccari *seccari) {
        // "Vazgeç" in a later selection ends the program; endedWith is then cleared so the exit
        // question below is checked on its own.
        QTest::mouseClick(seccari->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&form, "musteritus"), Qt::LeftButton);
    QTRY_COMPARE(env.endedWith, QList<int> { 0 });
    env.endedWith.clear();

    // The web-site item opens the portal's home page and gives the search box back.
    QList<QUrl> opened;
    // The URL-opening seam is replaced to record the URL and report success, so nothing outside
    // the test is opened.
    seams::current().openUrl = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    child<QLineEdit>(&form, "araedit")->setText(u"FREN"_s);
    QAction *webSitesi = form.Genelmenu()->findChild<QAction *>(u"WebSitesi1"_s);
    QCOMPARE(webSitesi->text(), portalAdresi());
    webSitesi->trigger();
    QCOMPARE(opened, QList<QUrl> { QUrl(portalAdresi()) });
    // After the menu item, the search box holds its text selected.
    QCOMPARE(child<QLineEdit>(&form, "araedit")->selectedText(), u"FREN"_s);

    // The exit question: "Hayır" keeps the window, "Evet" ends the process.
    env.answers.clear();
    // Answers are queued before each close: "Hayır" first, which keeps the window shown, then
    // "Evet", which records exit code 0.
    env.answers.enqueue(seams::MessageButton::No);
    form.close();
    QCOMPARE(env.answers.texts(), QStringList { u"Programdan Çıkmak İstiyor musunuz ?"_s });
    QVERIFY(form.isVisible());
    QVERIFY(env.endedWith.isEmpty());
    env.answers.enqueue(seams::MessageButton::Yes);
    form.close();
    QCOMPARE(env.endedWith, QList<int> { 0 });
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
