// The basket page: its loading, ticks, totals, line deletion and export, and the basket
// operations the stock item dialog calls.

#include "app/Unit1.h"

#include "app/busyindicator.h"
#include "app/gridgorunumu.h"
#include "app/pagecontrol.h"
#include "app/pageloader.h"
#include "app/sepettoplam.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/seams.h"
#include "platform/widgets/excelexport.h"
#include "platform/widgets/gridview.h"
#include "server/beklesinu.h"
#include "server/guarded.h"
#include "server/proxim.h"
#include "server/utils.h"
#include "ui_Unit1.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared with the screen width that seams reports, not with the window's width. At 1152 or
// below, each column is best-fitted to its content instead of being shared out by weight.
constexpr int kGenisEkran = 1152; // wider screens fit the basket's columns by weight
// The basket tab shows the row count followed by this text. For example, a basket of 3 lines gives
// "3=Sepet".
const QString sepetBasligi = u"=Sepet"_s;
// This caption is also how Deitir1Click tells a click on the tick column from any other click. The
// caption here and that test must change together.
const QString secBasligi = u"Seç"_s;

// The order of this list is the grid's column order, and Deitir1Click maps the view's current
// column index onto it by position. Columns built by gizli start hidden. The footer counts order
// dates and sums the quantity and the net amount.
QList<GridColumn> sepetKolonlari()
{
    // By default a hidden column has an empty caption and weight 1. The key columns pass weight 0,
    // so they take no share when fitColumnsByWeight divides the width.
    auto gizli = [](const char16_t *field, const char16_t *caption = u"", int weight = 1) {
        return GridColumn(QString::fromUtf16(field), QString::fromUtf16(caption), weight).hide();
    };
    return {
        GridColumn(u"SEC"_s, secBasligi, 1).as(ColumnKind::CheckBox).notOffered(),
        GridColumn(u"VERILISTARIHI"_s, u"Sipariş Tarihi"_s, 1).total(SummaryKind::Count),
        gizli(u"SIRANO", u"", 0).notOffered(),
        gizli(u"SIPARISNO", u"Sipariş No", 0),
        gizli(u"CARINO", u"", 0).notOffered(),
        gizli(u"TARIH", u"Tarih"),
        gizli(u"AKTAR", u"", 0).notOffered(),
        gizli(u"STOKNO", u"", 0).notOffered(),
        GridColumn(u"BARKOD"_s, u"Barkod"_s, 2),
        GridColumn(u"FINISHKOD"_s, u"FinishKod"_s, 2),
        GridColumn(u"OEMNO"_s, u"OEMNo"_s, 2),
        GridColumn(u"STOKADI"_s, u"Stok Açıklama"_s, 3),
        GridColumn(u"MIKTAR"_s, u"Miktar"_s, 1).total(SummaryKind::Sum),
        GridColumn(u"BIRIMFIYAT"_s, u"Birim Fiyat"_s, 1),
        GridColumn(u"TUTAR"_s, u"Tutar"_s, 1),
        GridColumn(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2).align(Qt::AlignCenter),
        gizli(u"INDIRIMORANI1", u"İndirim Oranı %").notOffered(),
        gizli(u"INDIRIMORANI2").notOffered(),
        gizli(u"INDIRIMORANI3").notOffered(),
        gizli(u"INDIRIMTUTAR", u"İndirim Tutar").notOffered(),
        GridColumn(u"NETBIRIMFIYAT"_s, u"Net Fiyat"_s, 1),
        GridColumn(u"KDV"_s, {}, 1),
        GridColumn(u"VERGITUTARI"_s, u"Vergi Tutarı"_s, 1),
        GridColumn(u"NETTUTAR"_s, u"Net Tutar"_s, 1).total(SummaryKind::Sum),
        gizli(u"KUR", u"Kur"),
        gizli(u"KURTL").notOffered(),
        gizli(u"VERENIDNO").notOffered(),
        gizli(u"SAAT", u"Saat"),
        gizli(u"TESLIMID").notOffered(),
        gizli(u"KARGOID").notOffered(),
        gizli(u"ACIKLAMA", u"Açıklama"),
        gizli(u"IDNO").notOffered(),
        gizli(u"VERENSIRANO").notOffered(),
        GridColumn(u"VEREN"_s, u"Veren"_s, 1),
        gizli(u"CARIKOD", u"Cari Kod").notOffered(),
        gizli(u"CARIADI", u"Cari Adı").notOffered(),
        gizli(u"OEM1"),
        gizli(u"OEM2"),
        gizli(u"OEM3"),
        gizli(u"OEM4"),
        gizli(u"STOK_STOKNO").notOffered(),
        gizli(u"URETICIKODU").notOffered(),
        gizli(u"DIGERADI"),
        gizli(u"DPKOD"),
        gizli(u"MARKA", u"Marka"),
        gizli(u"MODEL", u"Model"),
        gizli(u"ANAGRUP", u"Ana Grup"),
        gizli(u"OZELKOD", u"Özel Kod"),
        gizli(u"PKOD"),
        GridColumn(u"DURUM"_s, u"Durum"_s, 1).as(ColumnKind::Status),
        gizli(u"KALAN", u"Kalan").notOffered(),
        gizli(u"INDIRIMORANI4", u"", 0),
    };
}

QFont tahomaYazi(int pixelSize, bool bold)
{
    QFont font(u"Tahoma"_s);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Each total label starts at "0,00". SepetToplamHesapla later finds it by this object name, so the
// names passed here must match that method's table.
QLabel *tutarEtiketi(QWidget *parent, const char16_t *name)
{
    auto *label = new QLabel(u"0,00"_s, parent);
    label->setObjectName(QString::fromUtf16(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The basket line of `sirano`, -1 when the basket has none.
int sepetSatiri(const DataSet &sepet, int sirano)
{
    // When there is no SIRANO column, columnIndex gives a negative index and the loop ends at
    // once, so the result is -1. When two lines share a sirano, the first one wins.
    const int column = sepet.columnIndex(u"SIRANO");
    for (int row = 0; column >= 0 && row < sepet.rowCount(); ++row) {
        if (sepet.value(row, column).toInt() == sirano)
            return row;
    }
    return -1;
}

// A whole number read from a float or integer cell, as the server's basket expects the VAT rate
// and the campaign flag.
double tamSayi(const QVariant &value)
{
    // For example, 17.9999 becomes 18 and 0.5 becomes 1, since std::round rounds halves away from
    // zero. A null or non-numeric cell reads as 0.
    return std::round(value.toDouble());
}

} // namespace

// Top to bottom, the page holds the grid, which takes all spare height, then the selection panel,
// then the bottom panel with the hidden totals and the send and export buttons. m_yuklemeKaynagi
// must already exist when this runs, because the page loader at the end is built on it;
// sayfalariKur creates it first for that reason.
void TForm1::sepetSayfasiniKur()
{
    m_sepet = std::make_unique<DataSetModel>();
    QWidget *page = m_ui->ssepet;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_cxGrid2 = new GridView(page);
    m_cxGrid2->setObjectName(u"cxGrid2"_s);
    m_cxGrid2->setFont(tahomaYazi(13, false));
    m_cxGrid2->setColumns(sepetKolonlari());
    gridGorunumunuAyarla(*m_cxGrid2, GridSatirDuzeni::TekSatirGri);
    m_cxGrid2->setRowHeight(60);
    m_cxGrid2->setHeaderHeight(40);
    m_cxGrid2->setFooterVisible(true);
    m_cxGrid2->setGroupingAllowed(false);
    m_cxGrid2->setDataSetModel(m_sepet.get());
    layout->addWidget(m_cxGrid2, 1);

    auto *panelsec = new QFrame(page);
    panelsec->setObjectName(u"panelsec"_s);
    panelsec->setFixedHeight(41);
    auto *secLayout = new QHBoxLayout(panelsec);
    secLayout->setContentsMargins(4, 2, 4, 2);
    auto *Button4 = new QPushButton(u"Hepsini Seç"_s, panelsec);
    Button4->setObjectName(u"Button4"_s);
    auto *Button5 = new QPushButton(u"Seçimleri Kaldır"_s, panelsec);
    Button5->setObjectName(u"Button5"_s);
    auto *lbluyarbakiye = new QLabel(panelsec);
    lbluyarbakiye->setObjectName(u"lbluyarbakiye"_s);
    lbluyarbakiye->setTextFormat(Qt::PlainText);
    lbluyarbakiye->setFont(tahomaYazi(16, true));
    lbluyarbakiye->setStyleSheet(u"color: red;"_s);
    lbluyarbakiye->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    secLayout->addWidget(Button4);
    secLayout->addWidget(Button5);
    secLayout->addWidget(lbluyarbakiye, 1);
    layout->addWidget(panelsec);

    auto *Panel4 = new QFrame(page);
    Panel4->setObjectName(u"Panel4"_s);
    Panel4->setFixedHeight(131);
    auto *altLayout = new QHBoxLayout(Panel4);
    auto *GroupBox2 = new QGroupBox(u"Mesaj"_s, Panel4);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    auto *toplamlar = new QFormLayout(GroupBox2);
    toplamlar->addRow(u"Toplam:"_s, tutarEtiketi(GroupBox2, u"aratoplaml"));
    toplamlar->addRow(u"İndirim Toplam:"_s, tutarEtiketi(GroupBox2, u"indiriml"));
    toplamlar->addRow(u"Ara Toplam:"_s, tutarEtiketi(GroupBox2, u"nettutarl"));
    toplamlar->addRow(u"Vergi:"_s, tutarEtiketi(GroupBox2, u"vergil"));
    auto *genelBaslik = new QLabel(u"Genel Toplam:"_s, GroupBox2);
    genelBaslik->setFont(tahomaYazi(13, true));
    toplamlar->addRow(genelBaslik, tutarEtiketi(GroupBox2, u"geneltoplaml"));
    GroupBox2->setVisible(false); // the totals reach the user through the order confirmation
    altLayout->addWidget(GroupBox2);
    altLayout->addStretch(1);
    auto *dugmeler = new QVBoxLayout();
    auto *Button1 = new QPushButton(u"Gönder"_s, Panel4);
    Button1->setObjectName(u"Button1"_s);
    auto *Button2 = new QPushButton(u"Excel Kaydet"_s, Panel4);
    Button2->setObjectName(u"Button2"_s);
    // Button4 and Button5 belong to panelsec, but they get the same width and no auto-default
    // here. This way Enter in the page does not press any of them.
    for (QPushButton *button : { Button1, Button2, Button4, Button5 }) {
        button->setAutoDefault(false);
        button->setMinimumWidth(140);
    }
    Button1->setMinimumHeight(50);
    Button2->setMinimumHeight(50);
    dugmeler->addWidget(Button1);
    dugmeler->addWidget(Button2);
    altLayout->addLayout(dugmeler);
    layout->addWidget(Panel4);

    m_PopupMenu1 = std::make_unique<QMenu>();
    m_PopupMenu1->setObjectName(u"PopupMenu1"_s);
    gridMenusuKur(*m_cxGrid2, *m_PopupMenu1,
        { { u"Deitir1", u"Satır Değiştir" }, { u"SatrSil1", u"Satır Sil" },
            { u"HepsiniSil1", u"Hepsini Sil" } });
    auto *Deitir1 = m_PopupMenu1->findChild<QAction *>(u"Deitir1"_s);
    auto *SatrSil1 = m_PopupMenu1->findChild<QAction *>(u"SatrSil1"_s);
    auto *HepsiniSil1 = m_PopupMenu1->findChild<QAction *>(u"HepsiniSil1"_s);

    // Turns a member function into a slot that runs it inside guarded. Each menu item and button
    // therefore gets the same wrapping from a single place.
    const auto handler = [this](void (TForm1::*method)()) {
        return [this, method] { guarded([this, method] { (this->*method)(); }); };
    };
    connect(Deitir1, &QAction::triggered, this, handler(&TForm1::Deitir1Click));
    // A double-click goes to the same handler as "Satır Değiştir". That handler toggles the tick
    // when the current cell is in the tick column, and otherwise edits the line.
    connect(m_cxGrid2, &GridView::rowDoubleClicked, this, handler(&TForm1::Deitir1Click));
    connect(SatrSil1, &QAction::triggered, this, handler(&TForm1::SatrSil1Click));
    connect(HepsiniSil1, &QAction::triggered, this, handler(&TForm1::HepsiniSil1Click));
    connect(Button2, &QPushButton::clicked, this, handler(&TForm1::Button2Click));
    connect(
        Button4, &QPushButton::clicked, this, [this] { guarded([this] { secimleriAyarla(1); }); });
    connect(
        Button5, &QPushButton::clicked, this, [this] { guarded([this] { secimleriAyarla(0); }); });
    // Fitting is skipped while the grid is disabled, and that skipped resize is not replayed
    // later. This differs from the stock list, which keeps a pending flag.
    connect(m_cxGrid2, &GridView::resized, this, [this] {
        if (m_cxGrid2->isEnabled())
            SepetKolonlariniAyarla();
    });

    // The loader is given the page's busy animation and the grid, and it runs its jobs against the
    // shared load source.
    m_sepetYukleyici = std::make_unique<PageLoader>(
        *m_yuklemeKaynagi, PageLoader::Controls { m_ui->gifsepet, m_cxGrid2, m_cxGrid2 }, this);
    // Through eventFilter, each non-spontaneous Show of the page calls ssepetShow. Every visit to
    // the tab therefore reloads the basket and rechecks the balance warning.
    page->installEventFilter(this);
}

const DataSet &TForm1::sepet() const
{
    return m_sepet->dataSet();
}

bool TForm1::sepetAcik() const
{
    // A basket that was never loaded has no columns and counts as closed. A loaded but empty
    // basket has columns and zero rows, so it counts as open.
    return m_sepet->dataSet().columnCount() > 0;
}

GridView *TForm1::cxGrid2() const
{
    return m_cxGrid2;
}

void TForm1::ssepetShow()
{
    // Cleared first so that the warning from the last visit, or from another account, does not
    // stay up while the new check runs.
    findChild<QLabel *>(u"lbluyarbakiye"_s)->clear();
    CariBakiyeUyariBak();
    PageLoader::Job<DataSet> job;
    // No failure flag: the retry routine's own final dialog reports a connection that failed.
    job.work = [](PageLoadInput &in) -> std::optional<DataSet> {
        if (!BaglantiAc(*in.baglanti, 1))
            return std::nullopt;
        TServerMethods1Client proxy(*in.baglanti);
        DataSet rows = proxy.SepetVer2(in.carino);
        FormatFloatFields(rows);
        in.baglanti->close();
        return rows;
    };
    // Replaces the model's whole data set with the fetched rows.
    job.install = [this](DataSet &&rows) { m_sepet->setDataSet(std::move(rows)); };
    // A Dropped load leaves the tab text and the totals as they were, because a newer load (for
    // example one started by SepetAl) has already set them. Loaded and Failed both recount.
    job.finished = [this](PageLoadOutcome outcome) {
        if (outcome != PageLoadOutcome::Dropped)
            sepetBaslikVeToplam();
    };
    m_sepetYukleyici->start(std::move(job));
}

// The overdue-balance warning above the buttons; silent on any failure. Only the newest check
// of the current account writes the label.
void TForm1::CariBakiyeUyariBak()
{
    // Each call raises the generation number. A reply writes the label only when no newer check
    // has started and the account epoch is unchanged. For example, if checks 5 and 6 overlap and 5
    // answers last, reply 5 is thrown away.
    const quint64 nesil = ++m_uyariNesli;
    const quint64 hesap = m_yuklemeKaynagi->accountEpoch();
    // The snapshot is held in a shared_ptr so the worker can move it out. uyari is shared so that
    // the worker writes, and the Await callback reads, the same string.
    auto input = std::make_shared<PageLoadInput>(m_yuklemeKaynagi->snapshot());
    auto uyari = std::make_shared<QString>();
    AsyncBaslat([input, uyari] {
        PageLoadInput in = std::move(*input);
        if (!BaglantiAc(*in.baglanti, 0))
            return;
        try {
            TServerMethods1Client proxy(*in.baglanti);
            *uyari = proxy.CariVadeGunGecmismiBul(in.carino);
        } catch (...) {
            // A failed call leaves the warning text empty, so the label is blanked rather than
            // keeping an older text.
            uyari->clear();
        }
        in.baglanti->close();
    })
        ->Await(
            [this, nesil, hesap, uyari] {
                if (nesil != m_uyariNesli || hesap != m_yuklemeKaynagi->accountEpoch())
                    return;
                findChild<QLabel *>(u"lbluyarbakiye"_s)->setText(*uyari);
            },
            this);
}

// Runs synchronously on a clone of the connection, so it never touches m_bagc. SepetEkle and
// SepetSatiriGuncelle call it while m_bagc is still open. When connecting fails, the basket, tab
// text and totals stay as they were.
void TForm1::SepetAl()
{
    const std::unique_ptr<RpcConnection> baglanti = m_bagc.clone();
    if (!BaglantiAc(*baglanti, 1))
        return;
    DataSet rows;
    {
        TServerMethods1Client proxy(*baglanti);
        rows = proxy.SepetVer2(m_sbilgi.CARINO());
    }
    baglanti->close();
    FormatFloatFields(rows);
    // Newer than whatever a background load of the page is fetching.
    m_sepetYukleyici->invalidate();
    m_sepet->setDataSet(std::move(rows));
    sepetBaslikVeToplam();
}

void TForm1::sepetBaslikVeToplam()
{
    // A basket that was never loaded shows "0=Sepet", and its totals are not touched.
    const int satir = sepetAcik() ? m_sepet->dataSet().rowCount() : 0;
    m_ui->sPageControl1->setTabText(
        m_ui->sPageControl1->indexOf(m_ui->ssepet), QString::number(satir) + sepetBasligi);
    if (sepetAcik())
        SepetToplamHesapla();
}

void TForm1::SepetToplamHesapla()
{
    // Note how the labels map. aratoplaml ("Toplam") shows t.toplam, while nettutarl ("Ara
    // Toplam") shows t.aratoplam.
    const SepetToplamlari t = sepetToplamlari(m_sepet->dataSet());
    const std::pair<const char16_t *, double> etiketler[] = {
        { u"aratoplaml", t.toplam },
        { u"indiriml", t.indirim },
        { u"vergil", t.vergi },
        { u"nettutarl", t.aratoplam },
        { u"geneltoplaml", t.geneltoplam },
    };
    for (const auto &[name, value] : etiketler)
        findChild<QLabel *>(QString::fromUtf16(name))->setText(formatAmount(value));
}

void TForm1::SepetKolonlariniAyarla()
{
    // When no screen-width seam is set, the width counts as 0 and best fit is used.
    const int ekran = seams::current().screenWidth ? seams::current().screenWidth() : 0;
    if (ekran > kGenisEkran)
        m_cxGrid2->fitColumnsByWeight(m_cxGrid2->width());
    else
        m_cxGrid2->bestFit();
}

// Saves one line's tick on the server. Returns false when connecting fails or the call throws, and
// the caller then takes the tick back on screen.
bool TForm1::SepetSecimKaydet(int sirano, int secim)
{
    const std::unique_ptr<RpcConnection> baglanti = m_bagc.clone();
    if (!BaglantiAc(*baglanti, 1))
        return false;
    try {
        TServerMethods1Client proxy(*baglanti);
        proxy.SepetSecimGuncelle(sirano, secim);
    } catch (...) {
        return false;
    }
    baglanti->close();
    return true;
}

int TForm1::odakliSepetSatiri()
{
    // The data row of the grid's current position. Callers treat a negative value as "no line" and
    // do nothing.
    return m_cxGrid2->currentDataRow();
}

void TForm1::Deitir1Click()
{
    const int row = odakliSepetSatiri();
    if (row < 0)
        return;
    const QModelIndex current = m_cxGrid2->view()->currentIndex();
    const int column = current.isValid() ? current.column() : -1;
    // An invalid index, or one past the column list, falls through to line editing just like any
    // column that is not the tick column.
    if (column < 0 || column >= m_cxGrid2->columns().size()
        || m_cxGrid2->columns().at(column).caption != secBasligi) {
        SepetSatirDegistir();
        return;
    }
    const DataSet &satirlar = m_sepet->dataSet();
    const int sec = satirlar.columnIndex(u"SEC");
    const QVariant eski = satirlar.value(row, sec);
    // Any nonzero tick becomes 0, and a zero or null tick becomes 1.
    const int yeni = eski.toInt() == 0 ? 1 : 0;
    const int sirano = satirlar.value(row, u"SIRANO").toInt();
    // The model is changed before the server call so the tick shows at once. It is put back below
    // if the server refuses it.
    m_sepet->setValue(row, sec, yeni);
    if (!SepetSecimKaydet(sirano, yeni)) {
        // The server did not take the tick: the screen must not show a choice the order lacks.
        m_sepet->setValue(row, sec, eski);
        MesajGoster(
            u"Seçim sunucuya iletilemedi, satırın seçimi geri alındı !"_s, mtError, { mbOK }, mbOK);
    }
    // Recalculated after either outcome, because the line's tick may have changed.
    SepetToplamHesapla();
}

void TForm1::secimleriAyarla(int secim)
{
    const DataSet &satirlar = m_sepet->dataSet();
    const int sec = satirlar.columnIndex(u"SEC");
    for (int row = 0; sec >= 0 && row < satirlar.rowCount(); ++row) {
        const QVariant eski = satirlar.value(row, sec);
        m_sepet->setValue(row, sec, secim);
        if (!SepetSecimKaydet(satirlar.value(row, u"SIRANO").toInt(), secim)) {
            m_sepet->setValue(row, sec, eski);
            MesajGoster(u"Seçim sunucuya iletilemedi, satırın seçimi geri alındı !"_s, mtError,
                { mbOK }, mbOK);
            break;
        }
    }
    SepetToplamHesapla();
    // Focus goes back to the search box only when it is enabled; it may not be during a stock
    // search.
    if (m_ui->araedit->isEnabled()) {
        m_ui->araedit->selectAll();
        m_ui->araedit->setFocus();
    }
}

// Adds row satir of a stock-list data set to the basket. The fields are read by the stock list's
// names (STOK_STOKNO, ADI, K), with K rounded to a whole campaign flag. Returns the server's
// reply, or 0 when connecting fails. Only a reply of 1 reloads the basket, and that reload happens
// while m_bagc is still open.
int TForm1::SepeteEkle(const DataSet &kaynak, int satir, double miktar, double birimfiyat,
    double oran1, double oran2, double oran3, double oran4)
{
    const TSonucBilgisi kopya = m_sbilgi;
    if (!BaglantiAc(m_bagc, 1))
        return 0;
    qint32 cevap = 0;
    {
        TServerMethods1Client proxy(m_bagc);
        cevap = proxy.SepetEkle2(kopya, m_sbilgi.CARINO(),
            kaynak.value(satir, u"STOK_STOKNO").toInt(), kaynak.value(satir, u"BARKOD").toString(),
            kaynak.value(satir, u"ADI").toString(), miktar, tamSayi(kaynak.value(satir, u"KDV")),
            birimfiyat, oran1, m_sbilgi.Sirano(),
            static_cast<qint32>(tamSayi(kaynak.value(satir, u"K"))), oran2, oran3, oran4);
    }
    if (cevap == 1)
        SepetAl();
    m_bagc.close();
    return cevap;
}

// Changes the quantity and unit price of basket line sirano. The line's VAT and its four discount
// rates are kept, the stock number is sent as 0, and sirano names the line. Returns 0 when no line
// has that sirano or connecting fails; otherwise it returns the server's reply, and a reply of 1
// reloads the basket.
int TForm1::SepetSatiriGuncelle(int sirano, double miktar, double birimfiyat)
{
    const DataSet &satirlar = m_sepet->dataSet();
    const int row = sepetSatiri(satirlar, sirano);
    if (row < 0)
        return 0;
    const TSonucBilgisi kopya = m_sbilgi;
    if (!BaglantiAc(m_bagc, 1))
        return 0;
    qint32 cevap = 0;
    {
        TServerMethods1Client proxy(m_bagc);
        cevap = proxy.SepetGuncelle2(kopya, m_sbilgi.CARINO(), 0,
            satirlar.value(row, u"BARKOD").toString(), satirlar.value(row, u"STOKADI").toString(),
            miktar, tamSayi(satirlar.value(row, u"KDV")), birimfiyat,
            satirlar.value(row, u"INDIRIMORANI1").toDouble(), m_sbilgi.Sirano(), sirano,
            satirlar.value(row, u"INDIRIMORANI2").toDouble(),
            satirlar.value(row, u"INDIRIMORANI3").toDouble(),
            satirlar.value(row, u"INDIRIMORANI4").toDouble());
    }
    if (cevap == 1)
        SepetAl();
    m_bagc.close();
    return cevap;
}

void TForm1::SatrSil1Click()
{
    // Everything the delete sends is read before the question. The description is the barcode, a
    // dash and the stock name, for example "123-FILTRE". The call's result is not checked: the
    // basket is reloaded and "Satır silindi" is shown afterwards.
    const int row = odakliSepetSatiri();
    if (row < 0)
        return;
    const DataSet &satirlar = m_sepet->dataSet();
    const int sirano = satirlar.value(row, u"SIRANO").toInt();
    const QString aciklama = satirlar.value(row, u"BARKOD").toString() + u"-"_s
        + satirlar.value(row, u"STOKADI").toString();
    if (MesajGoster(u"Satırı silmek istiyor musunuz "_s, mtConfirmation, { mbYes, mbNo }, mbNo)
        != mrYes)
        return;
    if (!BaglantiAc(m_bagc, 1))
        return;
    {
        TServerMethods1Client proxy(m_bagc);
        proxy.SepetSatirSil(m_sbilgi, sirano, aciklama);
    }
    m_bagc.close();
    SepetAl();
    MesajGoster(u"Satır silindi !"_s, mtInformation, { mbOK }, mbOK);
}

void TForm1::HepsiniSil1Click()
{
    // With no basket data, nothing is asked and no call is made.
    if (!VeriVarmi(m_sepet->dataSet()))
        return;
    if (MesajGoster(u"Tüm Sepeti Silmek İstiyor musunuz "_s, mtConfirmation, { mbYes, mbNo }, mbNo)
        != mrYes)
        return;
    if (!BaglantiAc(m_bagc, 1))
        return;
    {
        TServerMethods1Client proxy(m_bagc);
        proxy.SepetHepsiniSil(m_sbilgi);
        // The message is shown while m_bagc is still open; the basket is reloaded only after it is
        // closed.
        MesajGoster(u"Sepet Silindi !"_s, mtInformation, { mbOK }, mbOK);
    }
    m_bagc.close();
    SepetAl();
}

void TForm1::Button2Click()
{
    // Exports the grid as it is shown.
    ExcelExport::save(*m_cxGrid2, this);
}
