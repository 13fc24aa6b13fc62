/*
 * Each showing of the page, once the tab switch has settled, reads the account's balance over a
 * cloned connection. It builds the payment address from the login record and that balance, then
 * starts the browser whose path ChromeYolu gives, with that address. The show handler set in the
 * constructor is the only way in. A missing balance sends the user back to the stock list page; a
 * missing browser path or a failed start only shows a box.
 */
#include "app/pages/virtualpospage.h"

#include "app/order/session.h"
#include "platform/seams.h"
#include "server/adresler.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_virtualpospage.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

VirtualPosPage::VirtualPosPage(Session &session, Page &sstoklistesi, QWidget *parent)
    : Page(session, u"ss"_s, u"Sanal Pos"_s, parent)
    , m_ui(std::make_unique<Ui::VirtualPosPage>())
    , m_sstoklistesi(sstoklistesi)
{
    m_ui->setupUi(this);
    setShowHandler(&VirtualPosPage::ssShow);
}

VirtualPosPage::~VirtualPosPage() = default;

void VirtualPosPage::ssShow()
{
    // The page control is still switching pages while this runs: the messages and the switch
    // back to the stock list wait until it has finished.
    QTimer::singleShot(0, this, [this] {
        // The deferred call does nothing when the user has already left the page before it runs.
        if (isVisible())
            guarded([this] { odemeSayfasiniAc(); });
    });
}

QString VirtualPosPage::CariDurumAl()
{
    // The clone leaves the main connection untouched; it is owned here and released when the
    // method returns.
    const std::unique_ptr<RpcConnection> klon = session().bagc().clone();
    const qint32 carino = session().sbilgi().CARINO();
    try {
        // sunucuCagir gives an empty optional when the connection could not be opened, and
        // value_or turns that into empty text, as the catch does for a thrown call. Callers
        // therefore test only for empty.
        return sunucuCagir(*klon, 0, [carino](TServerMethods1Client &proxy) {
            return proxy.CariDurumVer(carino);
        }).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

QString VirtualPosPage::odemeAdresi(qint32 carino, const QString &cariAdi, const QString &bakiye)
{
    return UrlKodla(guvenliPortalAdresi() + u"Damorelkit.html"_s,
        { { u"carino"_s, QString::number(carino) }, { u"sube"_s, u"MERKEZ"_s },
            { u"firmasi"_s, cariAdi }, { u"bakiye"_s, bakiye } });
}

void VirtualPosPage::odemeSayfasiniAc()
{
    const QString bakiye = CariDurumAl();
    // Empty text stands for every failure of CariDurumAl, so one box covers them all.
    if (bakiye.isEmpty()) {
        MesajGoster(
            u"Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"_s, mtError, { mbOK }, mbOK);
        m_sstoklistesi.bringToFront();
        return;
    }
    const TSonucBilgisi &sbilgi = session().sbilgi();
    const QString adres = odemeAdresi(sbilgi.CARINO(), sbilgi.CariAdi(), bakiye);
    const QString chrome = ChromeYolu().trimmed();
    if (chrome.isEmpty()) {
        MesajGoster(
            u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_s,
            mtWarning, { mbOK }, mbOK);
        return;
    }
    // Started directly, no shell: the address is one argument whatever it holds.
    const auto &launch = seams::current().launchProcess;
    // A launch seam that is not set counts the same as a start that failed.
    if (!launch || !launch(chrome, { u"--start-maximized"_s, adres }))
        MesajGoster(u"Tarayıcı Başlatılamadı !"_s, mtWarning, { mbOK }, mbOK);
}
