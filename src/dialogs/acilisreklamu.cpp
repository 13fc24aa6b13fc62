#include "dialogs/acilisreklamu.h"

#include "dialogs/degeradlari.h"
#include "platform/rpcconnection.h"
#include "server/beklesinu.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "server/widgets/jpegresim.h"
#include "ui_acilisreklamu.h"

#include <QKeyEvent>
#include <QStyle>

#include <optional>

using namespace Qt::Literals::StringLiterals;

// What one load brought back, filled on the worker and read by the completion.
struct Tacilisreklam::Yukleme {
    std::optional<qint32> adet;
    std::optional<TAcilisEkran> reklam;
    QImage resim; // null when the advert's picture is not a valid JPEG in hexadecimal text
};

Tacilisreklam::Tacilisreklam(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tacilisreklam>())
{
    m_ui->setupUi(this);
    setWindowTitle(QString());
    m_ui->Label1->setContentsMargins(0, 10, 0, 10);
    m_ui->Button1->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_ui->Button2->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // Every key reaches the window first: nothing inside takes the focus.
    setFocusPolicy(Qt::StrongFocus);

    connect(m_ui->Button1, &QPushButton::clicked, this, &Tacilisreklam::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &Tacilisreklam::Button2Click);
    connect(m_ui->Button1xxx, &QPushButton::clicked, this, &Tacilisreklam::Button1xxxClick);
    connect(m_ui->cxImage1, &ZoomPicture::clicked, this, &Tacilisreklam::cxImage1Click);
}

Tacilisreklam::~Tacilisreklam() = default;

void Tacilisreklam::Ac(const RpcConnection &connection, const TSonucBilgisi &bilgi)
{
    m_con = connection.clone();
    m_Bilgim.Kopyala(bilgi);
    m_sirasi = 1;
    REsimGoster(1);
}

void Tacilisreklam::REsimGoster(int n)
{
    if (m_yukleniyor || !m_con)
        return;
    m_yukleniyor = true;
    m_ui->Button1->setEnabled(false);
    m_ui->Button2->setEnabled(false);
    m_ui->gifstokara->show();

    auto sonuc = std::make_shared<Yukleme>();
    AsyncBaslat([con = m_con, n, sonuc] {
        const std::unique_ptr<RpcConnection> baglanti = con->clone();
        try {
            sunucuCagir(*baglanti, 1, [&](TServerMethods1Client &proxy) {
                sonuc->adet = proxy.AcilisReklamAdet();
                sonuc->reklam = proxy.AcilisREklamVer(n - 1);
            });
        } catch (const std::exception &error) {
            // An advert that cannot be had is no news for the user: the window keeps what it shows.
            qWarning("advert %d could not be loaded: %s", n, error.what());
        }
        if (sonuc->reklam)
            sonuc->resim = hexJpegResmi(sonuc->reklam->Resim());
    })->Await([this, n, sonuc] { yuklemeBitti(n, *sonuc); }, this);
}

void Tacilisreklam::yuklemeBitti(int n, const Yukleme &sonuc)
{
    m_yukleniyor = false;
    m_ui->Button1->setEnabled(true);
    m_ui->Button2->setEnabled(true);
    m_ui->gifstokara->hide();

    if (sonuc.adet)
        m_adet = *sonuc.adet;
    // Title, picture, counter and search text always belong to one advert. An advert whose
    // picture does not decode is still that advert, shown with an empty picture: keeping the
    // previous one would hold paging on it for ever. Only an advert that never came leaves the
    // previous one, and its number, as they were.
    if (sonuc.reklam) {
        m_ui->Label1->setText(sonuc.reklam->Baslik());
        m_ui->cxImage1->setPicture(
            sonuc.resim.isNull() ? QPixmap() : QPixmap::fromImage(sonuc.resim));
        m_arama = sonuc.reklam->Arama();
        m_gosterilen = n;
        m_sirasi = n;
    } else if (m_gosterilen > 0) {
        m_sirasi = m_gosterilen;
    }
    sayacYaz();
}

void Tacilisreklam::sayacYaz()
{
    if (m_gosterilen == 0 && !m_yukleniyor)
        m_ui->Label2->clear();
    else
        m_ui->Label2->setText(QString::number(m_sirasi) + u" / "_s + QString::number(m_adet));
    degerAdlariniYenile(*this);
}

void Tacilisreklam::Button1Click()
{
    if (m_yukleniyor || m_sirasi <= 1)
        return;
    --m_sirasi;
    REsimGoster(m_sirasi);
    sayacYaz();
}

void Tacilisreklam::Button2Click()
{
    // Only below the count: a count of 0 (none received yet) or one that shrank never pages past
    // the last advert.
    if (m_yukleniyor || m_sirasi >= m_adet)
        return;
    ++m_sirasi;
    REsimGoster(m_sirasi);
    sayacYaz();
}

void Tacilisreklam::Button1xxxClick()
{
    done(Cancelled);
}

void Tacilisreklam::cxImage1Click()
{
    done(trimControls(m_arama).isEmpty() ? Cancelled : Confirmed);
}

void Tacilisreklam::FormKeyDown(int key)
{
    if (key == Qt::Key_Left)
        Button1Click();
    else if (key == Qt::Key_Right)
        Button2Click();
    else
        done(Cancelled);
}

bool Tacilisreklam::event(QEvent *event)
{
    // Seen before the dialog's own handling of Tab, Enter and Escape.
    if (event->type() == QEvent::KeyPress) {
        event->accept();
        FormKeyDown(static_cast<QKeyEvent *>(event)->key());
        return true;
    }
    return FormDialog::event(event);
}
