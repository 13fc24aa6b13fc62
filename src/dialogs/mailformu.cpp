/*
 * Sends a subject and a text to the distributor in the background. Button2Click checks the two
 * fields, and gonder turns off "Gönder", runs the send on a pool thread and shows the outcome on
 * the form. "Kapat" does nothing until then. The text travels as one comma-joined line built by
 * virgulMetni.
 */
#include "dialogs/mailformu.h"

#include "dialogs/bosalan.h"
#include "platform/rpcconnection.h"
#include "server/beklesinu.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_mailformu.h"

using namespace Qt::Literals::StringLiterals;

Tmailform::Tmailform(QWidget *AOwner)
    : FormDialog(AOwner)
    , m_ui(std::make_unique<Ui::Tmailform>())
{
    m_ui->setupUi(this);
    setWindowTitle(u"Mail Gönder"_s);
    connect(m_ui->Button1, &QPushButton::clicked, this, &Tmailform::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &Tmailform::Button2Click);
}

Tmailform::~Tmailform() = default;

std::unique_ptr<Tmailform> Tmailform::Ac(
    QWidget *AOwner, const RpcConnection &connection, const TSonucBilgisi &bilgi)
{
    std::unique_ptr<Tmailform> form(new Tmailform(AOwner));
    // The unique clone becomes the shared one that each send captures.
    form->m_con = connection.clone();
    form->m_Bilgim.Kopyala(bilgi);
    return form;
}

void Tmailform::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    // Called after the base handling, so the subject field has the focus whenever the form
    // appears.
    m_ui->baslik->setFocus();
}

QString Tmailform::virgulMetni(const QString &memoText)
{
    QStringList satirlar = memoText.split(u'\n');
    // split always yields at least one element. An empty memo therefore gives one empty line,
    // dropped here, and an empty result.
    if (satirlar.last().isEmpty())
        satirlar.removeLast();
    QStringList parcalar;
    for (QString satir : std::as_const(satirlar)) {
        satir.remove(u'\r');
        const bool tirnak = std::any_of(satir.cbegin(), satir.cend(),
            [](QChar c) { return c.unicode() <= 0x20 || c == u',' || c == u'"'; });
        // The memo a b, a line break, c, a line break gives "a b",c. The first line holds a blank
        // and is quoted, and the final break adds no line.
        parcalar.append(tirnak ? u'"' + satir.replace(u"\""_s, u"\"\""_s) + u'"' : satir);
    }
    return parcalar.join(u',');
}

void Tmailform::Button1Click()
{
    // "Gönder" is off exactly while a send runs, so this keeps the form open until the outcome
    // shows.
    if (!m_ui->Button2->isEnabled())
        return;
    done(Cancelled);
}

void Tmailform::Button2Click()
{
    if (bosAlanUyarisi(m_ui->baslik, u"Lütfen Başlık Giriniz !"_s))
        return;
    if (bosAlanUyarisi(m_ui->konu, u"Lütfen Konu Giriniz !"_s))
        return;
    gonder();
}

void Tmailform::gonder()
{
    m_ui->Button2->setEnabled(false);
    m_gonderiliyor = true;
    const QString baslik = m_ui->baslik->text();
    const QString konu = virgulMetni(m_ui->konu->toPlainText());
    // Shared by the worker, which sets it, and the callback, which reads it after the worker ends.
    auto gitti = std::make_shared<bool>(false);
    // The worker captures the shared clone, not the form, and opens its own copy on its thread.
    AsyncBaslat([con = m_con, baslik, konu, gitti] {
        const std::unique_ptr<RpcConnection> baglanti = con->clone();
        try {
            // The account data come from the server's card for this machine, never from the form.
            const bool acildi = sunucuCagir(*baglanti, 1, [&](TServerMethods1Client &proxy) {
                const QString idsi = BilgisayarIdAl();
                const std::optional<TMobilCariBilgisi> kart = proxy.MobilCariBilgisiGetir(0, idsi);
                // Without a card, the throw leaves before MailGonserCariNormal, so no mail goes
                // out and gitti stays false.
                if (!kart)
                    throw std::runtime_error("the server sent no account card");
                proxy.MailGonserCariNormal(idsi, baslik, kart->CARIADI(), kart->ADRES1(),
                    kart->ADRES2(), kart->ILCE(), kart->SEHIR(), kart->TEL1(), kart->FAX1(),
                    kart->VERGIDAIRESI(), kart->VERGINO(), kart->YETKILI(), kart->KULLANICIADI(),
                    kart->SIFRE(), kart->MAIL(), QString(), konu);
            });
            *gitti = acildi;
        } catch (const std::exception &error) {
            // A failure caught here leaves gitti false, so the callback shows the error box.
            qWarning("mail: the send failed: %s", error.what());
        }
    })
        ->Await(
            [this, gitti] {
                // Runs on the form as context and turns the button back on after either box.
                if (*gitti)
                    MesajGoster(u"Mail Gönderildi !"_s, mtInformation, { mbOK }, mbOK);
                else
                    MesajGoster(u"Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"_s, mtError,
                        { mbOK }, mbOK);
                m_gonderiliyor = false;
                m_ui->Button2->setEnabled(true);
            },
            this);
}
