/*
 * Runs the login on three steps. The constructor styles the window and fills the remembered name
 * and password from ayar.ini; Enter in the name moves to the password, and Enter there presses the
 * login button. Button1Click disables the button and gets the external address on a worker,
 * Devamet then fetches this machine's user record on a second worker through a clone of the main
 * connection, and girisKarari judges the result on the UI thread. No connection, a wrong login or
 * a failed account count re-enables the button through yenidenEtkinlestir; Button2, an
 * unregistered machine or a closed account choice end the process.
 */
#include "app/girisformu.h"

#include "app/order/customerlayout.h"
#include "platform/widgets/fonts.h"

#include "dialogs/dosyaindiru.h"
#include "dialogs/formistekyeniu.h"
#include "dialogs/seccariu.h"
#include "dialogs/uppercasevalidator.h"
#include "dialogs/webview.h"
#include "platform/inifile.h"
#include "platform/processend.h"
#include "platform/rpcconnection.h"
#include "server/adresler.h"
#include "server/baglantiu.h"
#include "server/beklesinu.h"
#include "server/guarded.h"
#include "server/proxim.h"
#include "server/recordjson.h"
#include "server/utils.h"
#include "ui_girisformu.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

// A record whose Version differs from this opens the download window, after which the login goes
// on as before.
constexpr int clientVersion = 1;
const QString section = u"kullanici"_s;
// Shown both for a name or password that does not match and for a matching record whose AKTIF is
// not 1.
const QString wrongLogin = u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s;

// The external address the record carries: the loopback address, as no outside service is asked.
QString DisIpAl()
{
    return u"127.0.0.1"_s;
}

} // namespace

Tgirisform::Tgirisform(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tgirisform>())
{
    m_ui->setupUi(this);
    // Its own taskbar entry: the main window is not shown yet.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setCentredOnScreen(true);
    setFont(tahomaFont(13, true));

    // Label1 and Label2 get white text on this red; the checkbox gets only the white text, over
    // the painted background.
    const QColor red = QColor(0xe2, 0x0a, 0x17); // the accent red
    for (QLabel *label : { m_ui->Label1, m_ui->Label2 }) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, red);
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }
    QPalette checkPalette = m_ui->benihatirla->palette();
    checkPalette.setColor(QPalette::WindowText, Qt::white);
    m_ui->benihatirla->setPalette(checkPalette);
    m_ui->RxLabel1->setFont(pixelFont(u"Arial"_s, 15, true));

    // Plain upper case, not Turkish: the records hold "BAYI", so a typed "bayi" must match it.
    for (QLineEdit *edit : { m_ui->adi, m_ui->sifre }) {
        edit->setValidator(new UpperCaseValidator(UpperCaseValidator::Rules::Plain, edit));
        // Enter in either edit reaches eventFilter first, so adiKeyDown and sifreKeyDown handle
        // it.
        edit->installEventFilter(this);
    }

    connect(m_ui->Button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);

    // FormCreate
    idsi = BilgisayarIdAl();
    AyarOku();
    m_ui->adi->setFocus();
}

Tgirisform::~Tgirisform() = default;

QString Tgirisform::ayarDosyasi()
{
    return UygulamaKlasoru() + u"/ayar.ini"_s;
}

// Only the background is painted here: a vertical gradient and the two title lines, with the
// designed child widgets drawn over it.
void Tgirisform::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x1f, 0x6f, 0xb2));
    background.setColorAt(0.55, QColor(0x2b, 0x4f, 0x7a));
    background.setColorAt(1, QColor(0xdc, 0xe3, 0xec));
    p.fillRect(rect(), background);
    p.setFont(pixelFont(u"DejaVu Sans"_s, 38, true));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 30, width(), 60), Qt::AlignCenter, u"TOVRANE"_s);
    p.setFont(pixelFont(u"DejaVu Sans"_s, 15, true));
    p.drawText(QRect(0, 88, width(), 24), Qt::AlignCenter, u"B2B Sipariş"_s);
}

bool Tgirisform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_ui->adi)
                adiKeyDown();
            else if (watched == m_ui->sifre)
                sifreKeyDown();
            // Enter is swallowed for both edits, so they never see it, whether or not the step it
            // started went on.
            return true;
        }
    }
    return FormDialog::eventFilter(watched, event);
}

void Tgirisform::AyarOku()
{
    const IniFile ini = IniFile::read(ayarDosyasi());
    // With no file the checkbox keeps its designed state and both edits stay empty.
    if (!ini.exists())
        return;
    // A file without the key counts as remembered.
    m_ui->benihatirla->setChecked(ini.boolValue(section, u"hatırla"_s, true));
    if (m_ui->benihatirla->isChecked()) {
        m_ui->adi->setText(ini.value(section, u"isim"_s));
        m_ui->sifre->setText(ini.value(section, u"sifre"_s));
    }
}

bool Tgirisform::AyarKaydet()
{
    const QString path = ayarDosyasi();
    // Read and changed in place, so the write starts from the file's present contents rather than
    // from an empty one.
    IniFile ini = IniFile::read(path);
    // Name and password stay on disk only when the user asked to be remembered.
    const bool remember = m_ui->benihatirla->isChecked();
    ini.setValue(section, u"isim"_s, remember ? m_ui->adi->text() : QString());
    ini.setValue(section, u"sifre"_s, remember ? m_ui->sifre->text() : QString());
    ini.setBool(section, u"hatırla"_s, remember);
    QString error;
    if (ini.write(path, &error))
        return true;
    // The path goes out with native separators plus the writer's error text; girisKarari goes on
    // with the login whatever this returns.
    MesajGoster(
        u"Giriş bilgileri kaydedilemedi.\n%1\n%2"_s.arg(QDir::toNativeSeparators(path), error),
        mtWarning, { mbOK }, mbOK);
    return false;
}

bool Tgirisform::bosAlanUyarisi(QLineEdit *edit, const QString &text)
{
    // Only blanks count as empty: "  " brings the warning, " a " does not.
    if (!edit->text().trimmed().isEmpty())
        return false;
    // The platform's own warning box, not the Turkish dialog; its caption as a Turkish desktop
    // words it.
    QApplication::beep();
    seams::MessageRequest box;
    box.owner = this;
    box.caption = u"Uyarı"_s;
    box.text = text;
    box.icon = seams::MessageIcon::Warning;
    seams::current().messageBox(box);
    // The text is selected so that the next key replaces the blanks.
    edit->selectAll();
    edit->setFocus();
    return true;
}

void Tgirisform::adiKeyDown()
{
    if (bosAlanUyarisi(m_ui->adi, u"Lütfen kullanıcı adını giriniz !"_s))
        return;
    m_ui->sifre->selectAll();
    m_ui->sifre->setFocus();
}

void Tgirisform::sifreKeyDown()
{
    if (bosAlanUyarisi(m_ui->sifre, u"Lütfen kullanıcı şifresini giriniz !"_s))
        return;
    // Button1 stays disabled while a login runs, so Enter in the password during one starts no
    // second login.
    if (m_ui->Button1->isEnabled())
        Button1Click();
}

void Tgirisform::Button2Click()
{
    // Cancel ends the process at once; the Cancelled result is set after that call.
    endProcessNow();
    done(Cancelled);
}

void Tgirisform::Button1Click()
{
    m_ui->Button1->setText(u"Bağlanıyor..."_s);
    m_ui->Button1->setEnabled(false);
    m_ui->RxGIFAnimator1->start();
    // The string is shared by the worker, which writes it, and the completion, which reads it, so
    // each holds it alive.
    auto disIp = std::make_shared<QString>();
    AsyncBaslat([disIp] { *disIp = DisIpAl(); })
        ->Await(
            [this, disIp] {
                // The caption comes back but the button stays disabled until yenidenEtkinlestir,
                // which runs only when the login can be retried.
                m_ui->Button1->setText(u"Giriş!"_s);
                m_ui->RxGIFAnimator1->stop();
                Devamet(*disIp);
            },
            this);
}

void Tgirisform::Devamet(const QString &disIp)
{
    Bilgim->setDisip(disIp);
    // The host is set before the clone, so the clone and every copy the worker makes talk to the
    // portal host.
    bagim->setHost(sunucuHost());

    // The worker gets a closed clone to copy from, the machine identifier and a slot for the
    // record; the record reaches Bilgim only in the completion, on this thread.
    const std::shared_ptr<const RpcConnection> prototype = bagim->clone();
    // Stays empty when the connection does not open and when a call throws; the completion reads
    // emptiness as a failed connection.
    auto sonuc = std::make_shared<std::optional<TSonucBilgisi>>();
    const QString id = idsi;
    m_ui->RxGIFAnimator1->start();
    AsyncBaslat([prototype, id, sonuc] {
        const std::unique_ptr<RpcConnection> baglanti = prototype->clone();
        try {
            if (BaglantiAc([&] { baglanti->close(); }, [&] { baglanti->open(); }, 0)) {
                TServerMethods1Client proxy(*baglanti);
                TSonucBilgisi kayit;
                // The server's record for this machine, then overwritten with this machine's own
                // name, user, local address, identifier and external address.
                kayit.Kopyala(proxy.BuyukGetir(id));
                kayit.setBilgiSayarAdi(BilgisayarAdiAl());
                kayit.setBilgisayarKullanici(KullaniciAdiAl());
                kayit.setIcip(YerelIpAl());
                kayit.setBILGISAYARID(BilgisayarIdAl());
                kayit.setDisip(DisIpAl());
                *sonuc = kayit;
            }
        } catch (const std::exception &error) {
            qWarning("login: the user record could not be fetched: %s", error.what());
        }
        // Runs on every path, after a caught exception too.
        baglanti->close();
    })
        ->Await(
            [this, sonuc] {
                // Bilgim is only written here, on the UI thread; on failure it keeps what it held.
                if (*sonuc)
                    Bilgim->Kopyala(**sonuc);
                girisKarari(sonuc->has_value());
            },
            this);
}

void Tgirisform::girisKarari(bool dogrusonuc)
{
    m_ui->RxGIFAnimator1->stop();
    if (!dogrusonuc) {
        MesajGoster(u"Bağlantı Kurulamadı !"_s, mtError, { mbOK }, mbOK);
        yenidenEtkinlestir();
        return;
    }
    if (Bilgim->Version() != clientVersion)
        GuncellemeIndir(Bilgim->Version());
    // An unregistered machine gets the registration page and then ends the process instead of the
    // login.
    if (!Bilgim->Varmi()) {
        IstekFormuAc();
        endProcessNow();
        done(Cancelled);
        return;
    }
    // An exact match: the validator has already made both typed texts upper case, so a typed
    // "bayi" compares equal to "BAYI".
    if (m_ui->adi->text() == Bilgim->ADI() && m_ui->sifre->text() == Bilgim->SIFRE()) {
        AyarKaydet();
        if (Bilgim->AKTIF() == 1) {
            // From here on the main connection, and every clone taken of it, tells the server
            // who it is before its first call.
            bagim->setHello(QByteArray::fromStdString(recordjson::toJsonText(*Bilgim)));
            if (CustomerLayout::forLogin(*Bilgim).staff) {
                const int secim = CariSecimiAc();
                // 0 means the counts failed and the login can be tried again; Confirmed goes on,
                // and any other result ends the process.
                if (secim == 0) {
                    yenidenEtkinlestir();
                    return;
                }
                if (secim != Confirmed) {
                    endProcessNow();
                    done(Cancelled);
                    return;
                }
            }
            done(Confirmed);
            return;
        }
    }
    MesajGoster(wrongLogin, mtWarning, { mbOK }, mbOK);
    yenidenEtkinlestir();
}

void Tgirisform::yenidenEtkinlestir()
{
    m_ui->Button1->setEnabled(true);
    // The name is selected, so typing starts a fresh one.
    m_ui->adi->selectAll();
    m_ui->adi->setFocus();
}

void Tgirisform::GuncellemeIndir(int version)
{
    Tdosyaindir dosyaindir(this, version, QUrl(indirmeAdresi() + u"exe/TovraneSetup.exe"_s));
    // Modal: the login goes on only after the download window closes.
    dosyaindir.exec();
}

void Tgirisform::IstekFormuAc()
{
    Tformistekyeni formistekyeni(this);
    formistekyeni.setWindowTitle(u"Tovrane B2B İstek Formu"_s);
    // The machine identifier is sent as the id query value beside fixed carino and kullanici
    // values.
    const QString adres = UrlKodla(portalAdresi() + u"formmailgonder.aspx"_s,
        { { u"carino"_s, u"0"_s }, { u"kullanici"_s, u" "_s }, { u"id"_s, BilgisayarIdAl() } });
    formistekyeni.sitem()->load(QUrl(adres));
    formistekyeni.exec();
}

int Tgirisform::CariSecimiAc()
{
    Tseccari seccari(this);
    // Both pointers are handed over, not copied; the window works on the login's connection and
    // record.
    seccari.bag = bagim;
    seccari.bilgim = Bilgim;
    try {
        // The counts are fetched before the window is shown, so a failure returns 0 without
        // opening it.
        seccari.SepetSayisiYaz();
        seccari.TusSonuclari();
    } catch (...) {
        // The counts could not be fetched: the failure is shown and the user may try again,
        // instead of a login window left with its button disabled.
        reportException(std::current_exception());
        return 0;
    }
    return seccari.exec();
}
