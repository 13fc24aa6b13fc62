#include "app/Unit1.h"

#include "app/girisformu.h"
#include "app/pagecontrol.h"
#include "app/pageloader.h"
#include "app/resimler.h"
#include "dialogs/seccariu.h"
#include "platform/datasetmodel.h"
#include "platform/processend.h"
#include "platform/seams.h"
#include "platform/widgets/gridcolumn.h"
#include "server/adresler.h"
#include "server/guarded.h"
#include "server/utils.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString applicationTitle = u"Tovrane B2B"_s;

// Tab icons in page order; the pages' own pictures come with their contents.
QFont tahoma(int pixelSize, bool bold)
{
    QFont font(u"Tahoma"_s);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::Form1>())
    , m_Genelmenu(std::make_unique<QMenu>())
{
    m_ui->setupUi(this);
    setFont(tahoma(13, true));
    m_ui->araedit->setFont(tahoma(20, false));
    m_ui->araedit->setFocus();

    m_ui->Image1->setPixmap(logoResmi(m_ui->Image1->size()));
    m_ui->RxGIFAnimator1->setPixmap(varsayilanAfis(m_ui->RxGIFAnimator1->size()));
    m_ui->Button3->setIcon(menuSimgesi());
    m_ui->Button3->setMenu(m_Genelmenu.get());
    m_ui->Image2->setPixmap(aramaSimgesi().pixmap(22, 22));
    m_ui->SpeedButton2->setIcon(aramaSimgesi());
    m_ui->SpeedButton1->setIcon(temizleSimgesi());

    const std::pair<QLabel *, int> legend[] = {
        { m_ui->durumVarResim, 1 },
        { m_ui->durumTelefonResim, 2 },
        { m_ui->durumYoldaResim, 3 },
        { m_ui->durumTedarikResim, 5 },
        { m_ui->durumOzelResim, 4 },
        { m_ui->durumYokResim, 0 },
    };
    for (const auto &[picture, status] : legend)
        picture->setPixmap(statusPicture(status, 16)); // the pictures of the status columns
    for (QLabel *label : m_ui->Panel3->findChildren<QLabel *>())
        label->setFont(tahoma(11, true));

    m_M1 = m_Genelmenu->addAction(u"Mail Gönder"_s);
    m_M1->setObjectName(u"M1"_s);
    m_Genelmenu->addSeparator();
    m_N4 = m_Genelmenu->addAction(u"Şifre Değiştirme İsteği"_s);
    m_N4->setObjectName(u"N4"_s);
    m_Genelmenu->addSeparator();
    m_WebSitesi1 = m_Genelmenu->addAction(QString());
    m_WebSitesi1->setObjectName(u"WebSitesi1"_s);
    m_Genelmenu->addSeparator();
    m_G1 = m_Genelmenu->addAction(u"Çıkış"_s);
    m_G1->setObjectName(u"G1"_s);
    m_Genelmenu->addSeparator();
    m_R1 = m_Genelmenu->addAction(u"Raporlar"_s);
    m_R1->setObjectName(u"R1"_s);
    m_R1->setVisible(false);
    m_Genelmenu->setObjectName(u"Genelmenu"_s);

    connect(m_WebSitesi1, &QAction::triggered, this, &TForm1::WebSitesi1Click);
    connect(m_G1, &QAction::triggered, this, &TForm1::G1Click);
    connect(m_ui->musteritus, &QPushButton::clicked, this, &TForm1::musteritusClick);

    // 1. and 2.
    _acilisadet = 0;
    QCoreApplication::setApplicationName(applicationTitle);
    setWindowTitle(u"Tovrane B2B Programı"_s);
    QFont messageFont = QApplication::font("QMessageBox");
    messageFont.setPointSize(15);
    QApplication::setFont(messageFont, "QMessageBox");

    // 3. to 5.
    m_sbilgi = TSonucBilgisi();
    m_sbilgi.setBilgiSayarAdi(BilgisayarAdiAl());
    m_sbilgi.setBilgisayarKullanici(KullaniciAdiAl());
    m_sbilgi.setIcip(YerelIpAl());
    m_sbilgi.setBILGISAYARID(BilgisayarIdAl());
    m_bagc.setHost(sunucuHost());
    m_bagc.setPort(sunucuPort());
    m_WebSitesi1->setText(portalAdresi());
    sayfalariKur();
    siparisYolunuKur();
}

TForm1::~TForm1() = default;

PageControl *TForm1::sPageControl1() const
{
    return m_ui->sPageControl1;
}

bool TForm1::GirisYap()
{
    {
        Tgirisform girisform(this);
        girisform.bagim = &m_bagc;
        girisform.Bilgim = &m_sbilgi;
        if (girisform.exec() != FormDialog::Confirmed) {
            endProcessNow();
            return false;
        }
    }
    musteriTipineGoreDuzenle();
    return true;
}

void TForm1::BaslangicIsiniBaslat()
{
    // The start-up data job (header labels, ticker, banners, advert count, tab counts, then the
    // opening advert) starts here once it exists; until then the window opens with its design.
}

void TForm1::musteriTipineGoreDuzenle()
{
    m_duzen = CustomerLayout::forCustomerType(m_sbilgi.MusteriTipi());
    m_ui->musteritus->setVisible(m_duzen.staffButton);
    m_R1->setVisible(m_duzen.reportsMenu);
    m_ui->sPageControl1->setTabVisible(
        m_ui->sPageControl1->indexOf(m_ui->skampanyali), m_duzen.campaignPage);
    sayfalarMusteriTipineGore();
}

void TForm1::basliklariYaz()
{
    m_ui->kullanicilbl->setText(m_sbilgi.ADI());
    m_ui->cariadilbl->setText(m_sbilgi.CariAdi());
    m_ui->saticilbl->setText(m_sbilgi.SaticiAdi() + u" Telefonu: "_s + m_sbilgi.SaticiTelefon()
        + u" email: "_s + m_sbilgi.SaticiMail());
}

void TForm1::stokListesiniBosalt()
{
    stokBosalt();
    m_ui->sPageControl1->setTabText(
        m_ui->sPageControl1->indexOf(m_ui->sstoklistesi), u"0=Stok Listesi"_s);
}

void TForm1::BaskaCariSec()
{
    {
        Tseccari seccari(this);
        seccari.bag = &m_bagc;
        seccari.bilgim = &m_sbilgi;
        seccari.SepetSayisiYaz();
        seccari.TusSonuclari();
        seccari.exec();
    }
    basliklariYaz();
    // Loads still running fetch the previous account's rows.
    m_yuklemeKaynagi->accountChanged();
    SepetAl();
    stokListesiniBosalt();
    if (m_ui->sPageControl1->currentWidget() != m_ui->sstoklistesi)
        m_ui->sPageControl1->setCurrentWidget(m_ui->sstoklistesi);
    m_ui->araedit->selectAll();
    m_ui->araedit->setFocus();
}

void TForm1::musteritusClick()
{
    guarded([this] { BaskaCariSec(); });
}

void TForm1::WebSitesi1Click()
{
    seams::current().openUrl(QUrl(m_WebSitesi1->text()));
    m_ui->araedit->selectAll();
    m_ui->araedit->setFocus();
}

void TForm1::G1Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Refused first: should the process end return (tests), the window still stays.
    event->ignore();
    if (MesajGoster(
            u"Programdan Çıkmak İstiyor musunuz ?"_s, mtConfirmation, { mbYes, mbNo }, mbYes)
        == mrYes)
        endProcessNow();
}
