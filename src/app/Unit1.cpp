#include "app/Unit1.h"

#include "app/girisformu.h"
#include "app/pagecontrol.h"
#include "app/pages/announcementspage.h"
#include "app/pages/balancespage.h"
#include "app/pages/basketpage.h"
#include "app/pages/busyindicator.h"
#include "app/pages/campaignitemspage.h"
#include "app/pages/contactpage.h"
#include "app/pages/newitemspage.h"
#include "app/pages/previousorderspage.h"
#include "app/pages/statementpage.h"
#include "app/pages/stocklistpage.h"
#include "app/pages/virtualpospage.h"
#include "dialogs/seccariu.h"
#include "platform/processend.h"
#include "platform/seams.h"
#include "platform/widgets/accessiblenames.h"
#include "platform/widgets/buttonkeys.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/gridcolumn.h"
#include "platform/widgets/pictures.h"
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

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::Form1>())
    , m_Genelmenu(std::make_unique<QMenu>())
{
    m_ui->setupUi(this);
    exposeAsFrame(*this);
    enterPressesFocusedButton(*this);
    setFont(tahomaFont(13, true));
    m_ui->araedit->setFont(tahomaFont(20));
    m_ui->araedit->setFocus();

    m_ui->Image1->setPixmap(svgPicture(u"logo"_s, m_ui->Image1->size()));
    m_ui->RxGIFAnimator1->setPixmap(svgPicture(u"afis"_s, m_ui->RxGIFAnimator1->size()));
    m_ui->Button3->setIcon(svgIcon(u"menu"_s));
    m_ui->Button3->setMenu(m_Genelmenu.get());
    m_ui->Image2->setPixmap(svgPicture(u"ara"_s, QSize(22, 22)));
    m_ui->SpeedButton2->setIcon(svgIcon(u"ara"_s));
    m_ui->SpeedButton1->setIcon(svgIcon(u"temizle"_s));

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
    // The header's values are read with their captions ("Kullanıcı: BAYI"), named anew with
    // each new text; the other names stand in the form.
    basliklariAdlandir();
    for (QLabel *label : { m_ui->durumBaslik, m_ui->durumVar, m_ui->durumTelefon, m_ui->durumYolda,
             m_ui->durumTedarik, m_ui->durumOzel, m_ui->durumYok })
        label->setFont(tahomaFont(11, true));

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

    _acilisadet = 0;
    QCoreApplication::setApplicationName(applicationTitle);
    setWindowTitle(u"Tovrane B2B Programı"_s);
    QFont messageFont = QApplication::font("QMessageBox");
    messageFont.setPointSize(15);
    QApplication::setFont(messageFont, "QMessageBox");

    TSonucBilgisi &sbilgi = m_session.sbilgi();
    sbilgi = TSonucBilgisi();
    sbilgi.setBilgiSayarAdi(BilgisayarAdiAl());
    sbilgi.setBilgisayarKullanici(KullaniciAdiAl());
    sbilgi.setIcip(YerelIpAl());
    sbilgi.setBILGISAYARID(BilgisayarIdAl());
    m_session.bagc().setHost(sunucuHost());
    m_session.bagc().setPort(sunucuPort());
    m_WebSitesi1->setText(portalAdresi());
    sayfalariKur();
}

TForm1::~TForm1() = default;

void TForm1::sayfalariKur()
{
    PageControl *pages = m_ui->sPageControl1;
    m_sepetSayfasi = new BasketPage(m_session, pages);
    m_stokSayfasi = new StockListPage(m_session, *m_sepetSayfasi,
        { m_ui->araedit, m_ui->SpeedButton2, m_ui->SpeedButton1 }, pages);
    auto *oncekiler = new PreviousOrdersPage(m_session, pages);
    auto *ekstre = new StatementPage(m_session, pages);
    auto *yeniler = new NewItemsPage(m_session, pages);
    auto *kampanyali = new CampaignItemsPage(m_session, pages);
    auto *duyurular = new AnnouncementsPage(m_session, pages);
    m_kampanyaSayfasi = kampanyali;
    m_sayfalar = { m_stokSayfasi, m_sepetSayfasi, oncekiler, ekstre, yeniler, kampanyali, duyurular,
        new BalancesPage(m_session, pages), new VirtualPosPage(m_session, *m_stokSayfasi, pages),
        new ContactPage(m_session, pages) };
    const QString simgeler[]
        = { u"stoklistesi"_s, u"sepet"_s, u"oncekiler"_s, u"ekstre"_s, u"yeniler"_s,
              u"kampanyali"_s, u"duyurular"_s, u"bakiyeler"_s, u"sanalpos"_s, u"iletisim"_s };
    for (int i = 0; i < m_sayfalar.size(); ++i) {
        Page *page = m_sayfalar.at(i);
        pages->addWidget(page);
        pages->setTabIcon(i, svgIcon(u"sekme_"_s + simgeler[i]));
        connect(page, &Page::searchFocusWanted, this, [this] {
            if (m_ui->araedit->isEnabled())
                aramaKutusunaDon();
        });
    }
    pages->setCurrentWidget(m_stokSayfasi);
    // The stock list opening, by key or by click, gives the keys to the search box; queued, so
    // that it comes after the page control has placed the focus in the page.
    connect(pages, &QStackedWidget::currentChanged, this, [this] {
        if (m_ui->sPageControl1->currentWidget() == m_stokSayfasi && m_ui->araedit->isEnabled())
            QMetaObject::invokeMethod(
                this, [this] { aramaKutusunaDon(); }, Qt::QueuedConnection);
    });

    // The busy signs sit in the search bar, in this order, after "Başka Cari Seç".
    int at = m_ui->Panel2Layout->indexOf(m_ui->musteritus) + 1;
    for (DataPage *page : std::initializer_list<DataPage *> {
             m_stokSayfasi, yeniler, kampanyali, duyurular, oncekiler, m_sepetSayfasi, ekstre })
        m_ui->Panel2Layout->insertWidget(at++, page->busySign());
}

PageControl *TForm1::sPageControl1() const
{
    return m_ui->sPageControl1;
}

bool TForm1::GirisYap()
{
    {
        Tgirisform girisform(this);
        girisform.bagim = &m_session.bagc();
        girisform.Bilgim = &m_session.sbilgi();
        if (girisform.exec() != FormDialog::Confirmed) {
            endProcessNow();
            return false;
        }
    }
    musteriTipineGoreDuzenle();
    return true;
}

void TForm1::baslangicIsiniBaslat()
{
    // The start-up data job (header labels, ticker, banners, advert count, tab counts, then the
    // opening advert) starts here once it exists; until then the window opens with its design.
}

void TForm1::musteriTipineGoreDuzenle()
{
    m_session.applyCustomerLayout();
    const CustomerLayout &duzen = m_session.layout();
    m_ui->musteritus->setVisible(duzen.staffButton);
    m_R1->setVisible(duzen.reportsMenu);
    m_ui->sPageControl1->setTabVisible(
        m_ui->sPageControl1->indexOf(m_kampanyaSayfasi), duzen.campaignPage);
    for (Page *page : std::as_const(m_sayfalar))
        page->applyCustomerLayout();
}

void TForm1::basliklariYaz()
{
    const TSonucBilgisi &sbilgi = m_session.sbilgi();
    m_ui->kullanicilbl->setText(sbilgi.ADI());
    m_ui->cariadilbl->setText(sbilgi.CariAdi());
    m_ui->saticilbl->setText(sbilgi.SaticiAdi() + u" Telefonu: "_s + sbilgi.SaticiTelefon()
        + u" email: "_s + sbilgi.SaticiMail());
    basliklariAdlandir();
}

void TForm1::basliklariAdlandir()
{
    nameValueLabel(*m_ui->kullanicilbl, *m_ui->baslik1);
    nameValueLabel(*m_ui->cariadilbl, *m_ui->baslik2);
    nameValueLabel(*m_ui->saticilbl, *m_ui->baslik3);
}

void TForm1::aramaKutusunaDon()
{
    m_ui->araedit->selectAll();
    m_ui->araedit->setFocus();
}

void TForm1::SepetAl()
{
    m_sepetSayfasi->SepetAl();
}

void TForm1::BaskaCariSec()
{
    {
        Tseccari seccari(this);
        seccari.bag = &m_session.bagc();
        seccari.bilgim = &m_session.sbilgi();
        seccari.SepetSayisiYaz();
        seccari.TusSonuclari();
        seccari.exec();
    }
    basliklariYaz();
    // Loads still running fetch the previous account's rows.
    m_session.accountChanged();
    for (Page *page : std::as_const(m_sayfalar))
        page->accountChanged();
    m_stokSayfasi->bringToFront();
    aramaKutusunaDon();
}

void TForm1::musteritusClick()
{
    guarded([this] { BaskaCariSec(); });
}

void TForm1::WebSitesi1Click()
{
    seams::current().openUrl(QUrl(m_WebSitesi1->text()));
    aramaKutusunaDon();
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
