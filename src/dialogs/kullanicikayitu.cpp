/*
 * Prefills a password change request from the login record and from the server's account card for
 * this machine, checks the required fields and sends them as one request. Ac fills the window in
 * this order: clone, record copy, machine ID, the two names, then the card. Button2Click checks
 * and sends with its button held off, and Button1 closes with Cancelled.
 */
#include "dialogs/kullanicikayitu.h"

#include "dialogs/bosalan.h"
#include "platform/rpcconnection.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_kullanicikayitu.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

Tkullanicikayit::Tkullanicikayit(QWidget *AOwner)
    : FormDialog(AOwner)
    , m_ui(std::make_unique<Ui::Tkullanicikayit>())
{
    m_ui->setupUi(this);
    connect(m_ui->Button1, &QPushButton::clicked, this, &Tkullanicikayit::Button1Click);
    // The send runs inside guarded, while "Kapat" is connected directly.
    connect(m_ui->Button2, &QPushButton::clicked, this,
        [this] { guarded([this] { Button2Click(); }); });
}

Tkullanicikayit::~Tkullanicikayit() = default;

std::unique_ptr<Tkullanicikayit> Tkullanicikayit::Ac(
    QWidget *AOwner, const RpcConnection &connection, const TSonucBilgisi &bilgi)
{
    std::unique_ptr<Tkullanicikayit> window(new Tkullanicikayit(AOwner));
    // Every later server call of the window goes through this clone, never through the caller's
    // connection.
    window->m_con = connection.clone();
    window->m_Bilgim.Kopyala(bilgi);
    window->m_idsi = BilgisayarIdAl();
    // The ID read here feeds the label and the card lookup; the send reads it anew.
    window->m_ui->lblid->setText(u"Bilgisayar ID: "_s + window->m_idsi);
    window->m_ui->kullaniciadi->setText(window->m_Bilgim.ADI());
    window->m_ui->firmaadi->setText(window->m_Bilgim.CariAdi());
    // Runs before the title is set. If it throws, the unique_ptr frees the half-built window and
    // Ac returns nothing.
    window->kartYukle();
    window->setWindowTitle(u"Şifre Değiştirme İsteği"_s);
    return window;
}

void Tkullanicikayit::kartYukle()
{
    const QString idsi = m_idsi;
    const std::optional<std::optional<TMobilCariBilgisi>> kart = sunucuCagir(*m_con, 1,
        [&](TServerMethods1Client &proxy) { return proxy.MobilCariBilgisiGetir(0, idsi); });
    // An empty outer optional means the call did not run. An empty inner one means the server
    // keeps no card for this ID. Either way the address and tax fields stay as designed.
    if (!kart || !*kart)
        return;
    const TMobilCariBilgisi &k = **kart;
    m_ui->adres1->setText(k.ADRES1());
    m_ui->adres2->setText(k.ADRES2());
    m_ui->ilce->setText(k.ILCE());
    m_ui->sehir->setText(k.SEHIR());
    m_ui->telefon->setText(k.TEL1());
    m_ui->fax->setText(k.FAX1());
    m_ui->vd->setText(k.VERGIDAIRESI());
    m_ui->vn->setText(k.VERGINO());
}

void Tkullanicikayit::Button1Click()
{
    done(Cancelled);
}

bool Tkullanicikayit::alanlarDolu()
{
    // Checked in this order, and only up to the first empty field, which gets the warning. The
    // second address, fax, tax office, tax number and cargo depot may stay empty.
    const std::pair<QLineEdit *, QString> zorunlu[] = {
        { m_ui->firmaadi, u"Firma Adı boş olamaz !"_s },
        { m_ui->adres1, u"Adres boş olamaz !"_s },
        { m_ui->ilce, u"İlçe Adı boş olamaz !"_s },
        { m_ui->sehir, u"Şehir Adı boş olamaz !"_s },
        { m_ui->telefon, u"Telefon  boş olamaz !"_s },
        { m_ui->yetkili, u"Yetkili  boş olamaz !"_s },
        { m_ui->kullaniciadi, u"Kullanıcı  boş olamaz !"_s },
        { m_ui->sifre, u"Şifre  boş olamaz !"_s },
        { m_ui->mail, u"Mail  boş olamaz !"_s },
    };
    for (const auto &[edit, uyari] : zorunlu) {
        if (bosAlanUyarisi(edit, uyari))
            return false;
    }
    return true;
}

void Tkullanicikayit::Button2Click()
{
    if (!alanlarDolu())
        return;
    // Off while the request is on its way (the retry routine's boxes let clicks through), so
    // one press sends one request.
    m_ui->Button2->setEnabled(false);
    // The guard turns the button back on when istekGonder returns or throws, so a failed send
    // never leaves it off.
    const auto yeniden = qScopeGuard([this] { m_ui->Button2->setEnabled(true); });
    istekGonder();
}

void Tkullanicikayit::istekGonder()
{
    // The fields as typed, untrimmed, in the server's parameter order.
    const QStringList alanlar
        = { m_ui->firmaadi->text(), m_ui->adres1->text(), m_ui->adres2->text(), m_ui->ilce->text(),
              m_ui->sehir->text(), m_ui->telefon->text(), m_ui->fax->text(), m_ui->vd->text(),
              m_ui->vn->text(), m_ui->yetkili->text(), m_ui->kullaniciadi->text(),
              m_ui->sifre->text(), m_ui->mail->text(), m_ui->kargoambar->text() };
    // gitti is true when the call went through, and only then is the success box shown.
    const bool gitti = sunucuCagir(*m_con, 1, [&](TServerMethods1Client &proxy) {
        // The subject is fixed, and the fourteen field values follow in the order of the list
        // above.
        proxy.MailGonserCari(BilgisayarIdAl(), u"Şifre Değiştirme İsteği"_s, alanlar[0], alanlar[1],
            alanlar[2], alanlar[3], alanlar[4], alanlar[5], alanlar[6], alanlar[7], alanlar[8],
            alanlar[9], alanlar[10], alanlar[11], alanlar[12], alanlar[13]);
    });
    if (gitti)
        MesajGoster(u"İsteğiniz Gönderildi!"_s, mtInformation, { mbOK }, mbOK);
}
