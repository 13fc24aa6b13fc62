#include "app/Unit1.h"

#include "app/bannerstrip.h"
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
#include "controls/RealTimeMarquee.h"
#include "controls/SimpleHTML.h"
#include "dialogs/acilisreklamu.h"
#include "dialogs/kullanicikayitu.h"
#include "dialogs/mailformu.h"
#include "dialogs/raporformu.h"
#include "dialogs/seccariu.h"
#include "platform/processend.h"
#include "platform/rpcerrors.h"
#include "platform/seams.h"
#include "platform/widgets/accessiblenames.h"
#include "platform/widgets/buttonkeys.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/gridcolumn.h"
#include "platform/widgets/pictures.h"
#include "server/adresler.h"
#include "server/beklesinu.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QImageReader>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString applicationTitle = u"Tovrane B2B"_s;

// The links of a ticker text in their order, each with the words it shows (its address when it
// shows none).
QList<std::pair<QString, QString>> kayanYaziBaglantilari(const TSimpleHTMLNode &dugum)
{
    QList<std::pair<QString, QString>> baglantilar;
    if (dugum.TagName().compare(u"a"_s, Qt::CaseInsensitive) == 0
        && dugum.HasAttribute(u"href"_s)) {
        const QString adres = dugum.GetAttributes(u"href"_s);
        const QString yazi = dugum.InnerText().simplified();
        baglantilar.append({ yazi.isEmpty() ? adres : yazi, adres });
    }
    for (int i = 0; i < dugum.ChildCount(); ++i)
        baglantilar += kayanYaziBaglantilari(*dugum.GetChildren(i));
    return baglantilar;
}
// The bottom panel's height without a bottom banner: the ticker alone, its 24-pixel letters
// with a little air.
constexpr int kayanYaziYuksekligi = 32;
// The server's banners are shown at their own height up to these, a taller one scaled down in
// proportion (the strip's also to the window's width): a picture is untrusted input, and the
// lists need the room on a 1024 × 700 window (four stock rows) and a 1366 × 768 screen (eight).
constexpr int seritEnYuksek = 24; // the strip above the pages
constexpr int altBannerEnYuksek = 32; // the bottom banner

// Runs `show` with the window on the UI thread, unless the window is gone by then. What one
// worker posts runs in the order it was posted, and before that worker's completion.
template <class Show> void pencerede(const QPointer<TForm1> &pencere, Show &&show)
{
    QMetaObject::invokeMethod(
        qApp,
        [pencere, show = std::forward<Show>(show)]() mutable {
            if (pencere)
                guarded([&] { show(*pencere); });
        },
        Qt::QueuedConnection);
}

// A banner as the server sends it: nothing when it could not be had whole (no connection, a
// failing call, fewer or more bytes than announced), empty when the server has none (size 0),
// else its bytes. Failures are no news for the user: the window keeps what it shows.
std::optional<QByteArray> bannerAl(const RpcConnection &ornek,
    QByteArray (TServerMethods1Client::*yontem)(qint64 &), const char *ad)
{
    const std::unique_ptr<RpcConnection> baglanti = ornek.clone();
    try {
        auto sonuc = sunucuCagir(*baglanti, 1, [&](TServerMethods1Client &proxy) {
            qint64 boy = 0;
            QByteArray veri = (proxy.*yontem)(boy);
            return std::pair(boy, std::move(veri));
        });
        if (!sonuc)
            return std::nullopt;
        auto &[boy, veri] = *sonuc;
        if (boy == 0)
            return QByteArray();
        if (veri.size() != boy) {
            qWarning("%s: %lld bytes announced, %lld sent", ad, static_cast<long long>(boy),
                static_cast<long long>(veri.size()));
            return std::nullopt;
        }
        return std::move(veri);
    } catch (const std::exception &error) {
        qWarning("%s: %s", ad, error.what());
        return std::nullopt;
    }
}

// The size of a GIF's first picture; empty when the bytes are not a GIF that decodes. Any thread.
QSize gifBoyutu(const QByteArray &veri)
{
    QBuffer buffer;
    buffer.setData(veri);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QImage ilk = reader.read();
    return ilk.isNull() ? QSize() : ilk.size();
}

// Removes the animation a label shows (the movie belongs to the label).
void gifKaldir(QLabel *label)
{
    QMovie *eski = label->movie();
    label->clear();
    if (eski && eski->parent() == label)
        delete eski;
}

// Shows an animated GIF in a label, in place of what it showed; the label owns the movie and
// the movie its bytes.
void gifGoster(QLabel *label, const QByteArray &gif)
{
    auto movie = std::make_unique<QMovie>();
    auto *bytes = new QBuffer(movie.get());
    bytes->setData(gif);
    bytes->open(QIODevice::ReadOnly);
    movie->setDevice(bytes);
    movie->setFormat("gif");
    gifKaldir(label);
    movie->setParent(label);
    label->setMovie(movie.get());
    movie.release()->start();
}

// A number in the general form: up to 15 significant digits, a decimal comma, no thousands
// separator and no trailing zeros ("1250", "1250,5", "-3,25").
QString genelSayi(double x)
{
    if (!std::isfinite(x))
        x = 0;
    return QString::number(x, 'g', 15).replace(u'.', u',');
}

} // namespace

struct TForm1::BaslangicIsi {
    QPointer<TForm1> pencere; // dereferenced on the UI thread only
    std::unique_ptr<RpcConnection> baglanti; // closed; every step works on a clone of it
    TSonucBilgisi bilgi; // the login record as it was when the job started
    quint64 hesapDonemi = 0; // the account epoch when the job started
};

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::Form1>())
    , m_Genelmenu(std::make_unique<QMenu>())
{
    m_ui->setupUi(this);
    // Below this the header's banner runs over the menu button and the page tabs over the
    // lists; the window never gets smaller.
    setMinimumSize(kEnKucukBoyut);
    exposeAsFrame(*this);
    enterPressesFocusedButton(*this);
    setFont(tahomaFont(13, true));
    m_ui->araedit->setFont(tahomaFont(20));
    m_ui->araedit->setFocus();

    m_ui->Image1->setPixmap(svgPicture(u"logo"_s, m_ui->Image1->size()));
    m_ui->RxGIFAnimator1->setPixmap(svgPicture(u"afis"_s, m_ui->RxGIFAnimator1->size()));
    m_ui->Button3->setIcon(svgIcon(u"menu"_s));
    m_ui->Button3->setMenu(m_Genelmenu.get());
    menuOpensByKeys(*m_ui->Button3);
    m_ui->Image2->setPixmap(svgPicture(u"ara"_s, QSize(22, 22)));
    m_ui->SpeedButton2->setIcon(svgIcon(u"ara"_s));
    m_ui->SpeedButton1->setIcon(svgIcon(u"temizle"_s));

    showStatusLegend({ m_ui->durumVarResim, m_ui->durumTelefonResim, m_ui->durumYoldaResim,
        m_ui->durumTedarikResim, m_ui->durumOzelResim, m_ui->durumYokResim });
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
    connect(m_M1, &QAction::triggered, this, [this] { guarded([this] { M1Click(); }); });
    connect(m_N4, &QAction::triggered, this, [this] { guarded([this] { KullaniciKayitAc(); }); });
    connect(m_R1, &QAction::triggered, this, [this] { guarded([this] { R1Click(); }); });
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

    for (TRealTimeMarquee *marquee : { m_ui->kayanyazi, m_ui->RealTimeMarquee1 }) {
        marquee->setFont(pixelFont(u"Arial"_s, 24));
        marquee->setSpacing(5);
    }
    m_ui->RealTimeMarquee1->Items()->Add()->setStyle(TMarqueeStyle::msOwnerDraw);
    m_ui->RealTimeMarquee1->setOnDrawItem(
        [this](TRealTimeMarquee *sender, TMarqueeItem *item, QImage &bitmap) {
            RealTimeMarquee1DrawItem(sender, item, bitmap);
        });
}

TForm1::~TForm1()
{
    // The marquee's thread may still prepare the banner until the handler is gone; the picture
    // it reads goes before the marquee does.
    m_ui->RealTimeMarquee1->setOnDrawItem(nullptr);
}

void TForm1::sayfalariKur()
{
    PageControl *pages = m_ui->sPageControl1;
    m_sepetSayfasi = new BasketPage(m_session, pages);
    m_stokSayfasi = new StockListPage(m_session, *m_sepetSayfasi,
        { m_ui->araedit, m_ui->SpeedButton2, m_ui->SpeedButton1 }, pages);
    auto *oncekiler = new PreviousOrdersPage(m_session, pages);
    auto *ekstre = new StatementPage(m_session, pages);
    auto *yeniler = new NewItemsPage(m_session, *m_sepetSayfasi, pages);
    auto *kampanyali = new CampaignItemsPage(m_session, *m_sepetSayfasi, pages);
    auto *duyurular = new AnnouncementsPage(m_session, pages);
    m_yenilerSayfasi = yeniler;
    m_kampanyaSayfasi = kampanyali;
    m_duyuruSayfasi = duyurular;
    m_bakiyeSayfasi = new BalancesPage(m_session, pages);
    m_sayfalar = { m_stokSayfasi, m_sepetSayfasi, oncekiler, ekstre, yeniler, kampanyali, duyurular,
        m_bakiyeSayfasi, new VirtualPosPage(m_session, *m_stokSayfasi, pages),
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
        connect(page, &Page::searchTextChosen, this,
            [this](const QString &arama) { guarded([&] { aramaMetniniIzle(arama); }); });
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
    auto is = std::make_shared<BaslangicIsi>();
    is->pencere = this;
    is->baglanti = m_session.bagc().clone();
    is->bilgi = m_session.sbilgi();
    is->hesapDonemi = m_session.loadSource().accountEpoch();
    m_baslangicIsiSuruyor = true;
    // A failing ticker or tab-count call ends the job there; its failure is shown after the
    // completion, which still runs.
    AsyncBaslat([is] {
        AnaBilgiAl(*is);
        KayanYaziAl(*is);
        BannerREsimAl(*is);
        BannerREsimAlUst(*is);
        BannerREsimAlAlt(*is);
        AcilisReklamAdetAl(*is);
        BalonYaz(*is);
    })->Await([this] { AcilisReklamGoster(); }, this);
}

void TForm1::AnaBilgiAl(const BaslangicIsi &is)
{
    pencerede(is.pencere, [](TForm1 &form) { form.basliklariYaz(); });
}

void TForm1::KayanYaziAl(const BaslangicIsi &is)
{
    const std::unique_ptr<RpcConnection> baglanti = is.baglanti->clone();
    const std::optional<QString> metin = sunucuCagir(
        *baglanti, 1, [](TServerMethods1Client &proxy) { return proxy.KayanYaziGetir(); });
    if (metin)
        pencerede(is.pencere, [metin = *metin](TForm1 &form) { form.kayanYaziyiKur(metin); });
}

void TForm1::kayanYaziyiKur(const QString &metin)
{
    TRealTimeMarquee *kayanyazi = m_ui->kayanyazi;
    kayanyazi->setActive(false);
    kayanyazi->Items()->Clear();
    if (!trimControls(metin).isEmpty()) {
        TMarqueeItem *item = kayanyazi->Items()->Add();
        item->setText(metin); // as it came: the blanks belong to the ticker's look
        item->setStyle(TMarqueeStyle::msHTML);
    }
    // What the ticker says, for a screen reader that cannot follow it scrolling.
    const TSimpleHTML belge(metin);
    kayanyazi->setAccessibleDescription(belge.InnerText().simplified());
    // Its links for the keyboard: Tab reaches a ticker that has any, and its menu (the Menu key
    // or a right click) opens one as a click on it does.
    for (QAction *eski : kayanyazi->actions()) {
        kayanyazi->removeAction(eski);
        delete eski;
    }
    for (const auto &[yazi, adres] : kayanYaziBaglantilari(belge)) {
        auto *baglanti = new QAction(QString(yazi).replace(u'&', u"&&"_s), kayanyazi);
        connect(baglanti, &QAction::triggered, kayanyazi,
            [kayanyazi, adres] { kayanyazi->openLink(adres); });
        kayanyazi->addAction(baglanti);
    }
    const bool baglantiVar = !kayanyazi->actions().isEmpty();
    kayanyazi->setContextMenuPolicy(baglantiVar ? Qt::ActionsContextMenu : Qt::DefaultContextMenu);
    kayanyazi->setFocusPolicy(baglantiVar ? Qt::TabFocus : Qt::NoFocus);
    kayanyazi->setActive(true);
}

void TForm1::BannerREsimAl(const BaslangicIsi &is)
{
    const std::optional<QByteArray> gif
        = bannerAl(*is.baglanti, &TServerMethods1Client::BannerResimVer, "BannerResimVer");
    // None from the server: the header keeps the picture it was designed with.
    if (!gif || gif->isEmpty() || gifBoyutu(*gif).isEmpty())
        return;
    pencerede(
        is.pencere, [gif = *gif](TForm1 &form) { gifGoster(form.m_ui->RxGIFAnimator1, gif); });
}

void TForm1::BannerREsimAlUst(const BaslangicIsi &is)
{
    const std::optional<QByteArray> gif
        = bannerAl(*is.baglanti, &TServerMethods1Client::BannerResimVer2, "BannerResimVer2");
    if (!gif)
        return;
    if (gif->isEmpty()) {
        pencerede(is.pencere, [](TForm1 &form) {
            gifKaldir(form.m_ui->RxGIFAnimator2);
            form.m_ui->RxGIFAnimator2->fitPicture(QSize(), seritEnYuksek);
        });
        return;
    }
    const QSize boyut = gifBoyutu(*gif);
    if (boyut.isEmpty())
        return;
    pencerede(is.pencere, [gif = *gif, boyut](TForm1 &form) {
        gifGoster(form.m_ui->RxGIFAnimator2, gif);
        form.m_ui->RxGIFAnimator2->fitPicture(boyut, seritEnYuksek);
    });
}

void TForm1::BannerREsimAlAlt(const BaslangicIsi &is)
{
    const std::optional<QByteArray> bmp
        = bannerAl(*is.baglanti, &TServerMethods1Client::BannerResimVer3, "BannerResimVer3");
    if (!bmp)
        return;
    if (bmp->isEmpty()) {
        pencerede(is.pencere, [](TForm1 &form) { form.bosAltBanner(); });
        return;
    }
    // A few bytes are no picture the server meant to show.
    if (bmp->size() <= 10)
        return;
    const QImage resim = QImage::fromData(*bmp, "BMP");
    if (resim.isNull()) {
        qWarning("BannerResimVer3: not a bitmap");
        return;
    }
    pencerede(is.pencere, [resim](TForm1 &form) { form.altBanneriKur(resim); });
}

void TForm1::bosAltBanner()
{
    m_ui->Panel5->setFixedHeight(kayanYaziYuksekligi);
}

void TForm1::altBanneriKur(const QImage &gelen)
{
    const QImage resim = gelen.height() > altBannerEnYuksek
        ? gelen.scaledToHeight(altBannerEnYuksek, Qt::SmoothTransformation)
        : gelen;
    m_ui->Image3->setPixmap(QPixmap::fromImage(resim));
    TRealTimeMarquee *banner = m_ui->RealTimeMarquee1;
    banner->Lock();
    m_altBannerResmi = resim;
    banner->Items()->UnprepareAll();
    banner->Unlock();
    banner->setVisible(true);
    banner->setActive(true);
    banner->setFixedHeight(resim.height());
    m_ui->Panel5->setFixedHeight(resim.height() + kayanYaziYuksekligi);
}

void TForm1::RealTimeMarquee1DrawItem(TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap)
{
    // Under the marquee's lock, which the picture is changed under.
    bitmap = m_altBannerResmi;
}

void TForm1::AcilisReklamAdetAl(const BaslangicIsi &is)
{
    std::optional<qint32> adet;
    const std::unique_ptr<RpcConnection> baglanti = is.baglanti->clone();
    try {
        adet = sunucuCagir(
            *baglanti, 1, [](TServerMethods1Client &proxy) { return proxy.AcilisReklamAdet(); });
    } catch (const std::exception &error) {
        // No count, no advert: the job goes on.
        qWarning("AcilisReklamAdet: %s", error.what());
    }
    pencerede(is.pencere, [adet](TForm1 &form) {
        form._acilisadet = adet.value_or(0);
        if (adet)
            form.m_duyuruSayfasi->setCaption(QString::number(*adet) + u"=Duyurular"_s);
    });
}

void TForm1::BalonYaz(const BaslangicIsi &is)
{
    const std::unique_ptr<RpcConnection> baglanti = is.baglanti->clone();
    const std::optional<DataSet> balonlar = sunucuCagir(
        *baglanti, 1, [&](TServerMethods1Client &proxy) { return proxy.BalonGetir(is.bilgi); });
    if (!balonlar)
        return;
    if (balonlar->rowCount() > 0 && balonlar->columnCount() < 5)
        throw ProtocolError("BalonGetir: 5 columns expected, "
            + std::to_string(balonlar->columnCount()) + " given");
    pencerede(is.pencere, [balonlar = *balonlar, donem = is.hesapDonemi](TForm1 &form) {
        form.balonlariYaz(balonlar, donem);
    });
}

void TForm1::balonlariYaz(const DataSet &balonlar, quint64 hesapDonemi)
{
    // Counts of the account chosen before "Başka Cari Seç" belong to no page any more.
    if (hesapDonemi != m_session.loadSource().accountEpoch())
        return;
    // One row in practice; of several the last one stands.
    for (int row = 0; row < balonlar.rowCount(); ++row) {
        const auto sayi
            = [&](int column) { return QString::number(balonlar.value(row, column).toInt()); };
        m_sepetSayfasi->setCaption(sayi(0) + u"=Sepet"_s);
        m_yenilerSayfasi->setCaption(sayi(1) + u"=Yeni Stoklar"_s);
        m_kampanyaSayfasi->setCaption(sayi(2) + u"=Kampanyalı"_s);
        m_duyuruSayfasi->setCaption(sayi(3) + u"=Duyurular"_s);
        m_bakiyeSayfasi->setCaption(genelSayi(balonlar.value(row, 4).toDouble()) + u"=Bakiyeler"_s);
    }
}

void TForm1::AcilisReklamGoster()
{
    const auto bitti = qScopeGuard([this] { m_baslangicIsiSuruyor = false; });
    if (_acilisadet <= 0)
        return;
    QString arama;
    {
        Tacilisreklam acilisreklam(this);
        acilisreklam.Ac(m_session.bagc(), m_session.sbilgi());
        if (acilisreklam.exec() != FormDialog::Confirmed)
            return;
        arama = acilisreklam.arama();
    }
    aramaMetniniIzle(arama);
}

void TForm1::aramaMetniniIzle(const QString &arama)
{
    if (arama == u"#KAMPANYA#"_s) {
        m_kampanyaSayfasi->bringToFront(); // also for a customer whose campaign tab is hidden
        return;
    }
    if (arama == u"#YENİ#"_s) {
        m_yenilerSayfasi->bringToFront();
        return;
    }
    // A running search owns the box until its rows are in.
    if (trimControls(arama).isEmpty() || !m_ui->araedit->isEnabled())
        return;
    m_ui->araedit->setText(arama);
    m_stokSayfasi->SpeedButton2Click();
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
    // A part that is not known (staff learn only the representative's name from the customer
    // selection) is left out, not shown as a caption with nothing after it.
    QStringList temsilci;
    if (!sbilgi.SaticiAdi().isEmpty())
        temsilci.append(sbilgi.SaticiAdi());
    if (!sbilgi.SaticiTelefon().isEmpty())
        temsilci.append(u"Telefonu: "_s + sbilgi.SaticiTelefon());
    if (!sbilgi.SaticiMail().isEmpty())
        temsilci.append(u"email: "_s + sbilgi.SaticiMail());
    m_ui->saticilbl->setText(temsilci.join(u' '));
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
    // Nothing here needs the server, so it is all done whatever the basket's reload meets: the
    // page shown goes first (the embedded balances with it), then every page drops what it
    // holds of the previous account.
    m_stokSayfasi->bringToFront();
    for (Page *page : std::as_const(m_sayfalar))
        page->accountChanged();
    aramaKutusunaDon();
    // Last: a failing call throws out of here and is reported by the button's handler.
    SepetAl();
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

void TForm1::M1Click()
{
    const std::unique_ptr<Tmailform> mailform = Tmailform::Ac(this, bagc(), sbilgi());
    mailform->exec();
}

void TForm1::KullaniciKayitAc()
{
    // A failing account-card call throws out of Ac: then there is no window, only the error box.
    const std::unique_ptr<Tkullanicikayit> kayit = Tkullanicikayit::Ac(this, bagc(), sbilgi());
    kayit->exec();
}

void TForm1::R1Click()
{
    // The window's own clone, closed and freed after the window.
    const std::unique_ptr<RpcConnection> bag = bagc().clone();
    {
        Traporform raporform(this);
        raporform.bag = bag.get();
        raporform.sbilgi = &sbilgi();
        raporform.exec();
    }
    bag->close();
}

void TForm1::G1Click()
{
    close();
}

bool TForm1::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The frame's size is known once the window manager has framed the window, which moves it.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
        enKucukBoyutuEkranaUydur();
        break;
    default:
        break;
    }
    return handled;
}

void TForm1::enKucukBoyutuEkranaUydur()
{
    if (!isWindow() || !isVisible())
        return;
    const QScreen *ekran = screen();
    if (!ekran)
        return;
    const QSize cerceve = frameGeometry().size() - geometry().size();
    const QSize sinir = ekran->availableGeometry().size() - cerceve;
    const QSize enKucuk = kEnKucukBoyut.boundedTo(sinir.expandedTo(QSize(1, 1)));
    if (minimumSize() != enKucuk)
        setMinimumSize(enKucuk);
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
