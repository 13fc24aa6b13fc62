/*
 * The basket page's grid of order lines, loaded from the server when the page is shown and
 * reloaded on the UI thread after each change, with its count caption and five total labels. Ticks
 * in the "Seç" column are written to the server line by line and put back on screen when the
 * server does not take them. Adding and changing lines go through the order road's dialogs; an
 * answer of 1 reloads the basket, and a refused change reloads it too. An overdue-balance check
 * runs with each showing, and a generation counter with the account epoch keeps a stale answer off
 * its label.
 */
#include "app/pages/basketpage.h"

#include "app/order/sepettoplam.h"
#include "app/order/session.h"
#include "app/order/siparisyolu.h"
#include "app/pages/busyindicator.h"
#include "app/pages/gridgorunumu.h"
#include "app/pages/pageloader.h"
#include "dialogs/degeradlari.h"
#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/excelexport.h"
#include "platform/widgets/fonts.h"
#include "server/beklesinu.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_basketpage.h"

#include <QMenu>
#include <QScopeGuard>
#include <QTableView>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Follows the line count in the tab caption, e.g. three lines give "3=Sepet".
const QString sepetBasligi = u"=Sepet"_s;
// The tick column's caption; Deitir1Click compares the focused column's caption with it to tell a
// tick from a line change, so renaming it changes that choice.
const QString secBasligi = u"Seç"_s;

// The grid's columns in display order; Deitir1Click looks up the view's column index in this list
// to find a caption.
QList<GridColumn> sepetKolonlari()
{
    auto gizli = [](const char16_t *field, const char16_t *caption = u"") {
        return GridColumn(QString::fromUtf16(field), QString::fromUtf16(caption)).hide();
    };
    return {
        GridColumn(u"SEC"_s, secBasligi).as(ColumnKind::CheckBox).notOffered(),
        GridColumn(u"VERILISTARIHI"_s, u"Sipariş Tarihi"_s).total(SummaryKind::Count),
        gizli(u"SIRANO").notOffered(),
        gizli(u"SIPARISNO", u"Sipariş No"),
        gizli(u"CARINO").notOffered(),
        gizli(u"TARIH", u"Tarih"),
        gizli(u"AKTAR").notOffered(),
        gizli(u"STOKNO").notOffered(),
        GridColumn(u"BARKOD"_s, u"Barkod"_s),
        GridColumn(u"FINISHKOD"_s, u"FinishKod"_s),
        GridColumn(u"OEMNO"_s, u"OEMNo"_s),
        GridColumn(u"STOKADI"_s, u"Stok Açıklama"_s),
        GridColumn(u"MIKTAR"_s, u"Miktar"_s).total(SummaryKind::Sum),
        GridColumn(u"BIRIMFIYAT"_s, u"Birim Fiyat"_s),
        GridColumn(u"TUTAR"_s, u"Tutar"_s),
        GridColumn(u"INDIRIMYAZI"_s, u"İndirim Oran"_s).align(Qt::AlignCenter).as(ColumnRole::Name),
        gizli(u"INDIRIMORANI1", u"İndirim Oranı %").notOffered(),
        gizli(u"INDIRIMORANI2").notOffered(),
        gizli(u"INDIRIMORANI3").notOffered(),
        gizli(u"INDIRIMTUTAR", u"İndirim Tutar").notOffered(),
        GridColumn(u"NETBIRIMFIYAT"_s, u"Net Fiyat"_s),
        GridColumn(u"KDV"_s),
        GridColumn(u"VERGITUTARI"_s, u"Vergi Tutarı"_s),
        GridColumn(u"NETTUTAR"_s, u"Net Tutar"_s).total(SummaryKind::Sum),
        gizli(u"KUR", u"Kur"),
        gizli(u"KURTL").notOffered(),
        gizli(u"VERENIDNO").notOffered(),
        gizli(u"SAAT", u"Saat"),
        gizli(u"TESLIMID").notOffered(),
        gizli(u"KARGOID").notOffered(),
        gizli(u"ACIKLAMA", u"Açıklama"),
        gizli(u"IDNO").notOffered(),
        gizli(u"VERENSIRANO").notOffered(),
        GridColumn(u"VEREN"_s, u"Veren"_s).as(ColumnRole::Name),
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
        GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status),
        gizli(u"KALAN", u"Kalan").notOffered().as(ColumnRole::Extra),
        gizli(u"INDIRIMORANI4"),
    };
}

// The basket line of `sirano`, -1 when the basket has none.
int sepetSatiri(const DataSet &sepet, int sirano)
{
    // The column is looked up only so that a basket without SIRANO, such as one never loaded and
    // so without columns, is not scanned at all.
    const int column = sepet.columnIndex(u"SIRANO");
    for (int row = 0; column >= 0 && row < sepet.rowCount(); ++row) {
        if (satirNumarasi(sepet, row, u"SIRANO") == sirano)
            return row;
    }
    // Also the answer for an empty basket and for one without a SIRANO column.
    return -1;
}

// A whole number read from a float or integer cell, as the server's basket expects the VAT rate
// and the campaign flag.
double tamSayi(const QVariant &value)
{
    // Rounds half away from zero: a cell of 17.6 sends 18, and 2.5 sends 3.
    return std::round(value.toDouble());
}

// The campaign flag as the server's basket takes it, a whole number; a flag beyond 32 bits is
// no flag the server sent in earnest (and converting it would be undefined).
qint32 kampanyaBayragi(const QVariant &value)
{
    const double k = tamSayi(value);
    // Written as a negated comparison so that a NaN also fails and throws, as do infinity and,
    // say, 3e9; a flag of 1 or 0 passes.
    if (!(std::abs(k) <= double(INT32_MAX)))
        throw ProtocolError(
            u"Sunucudan gelen K değeri geçerli bir numara değil: %1"_s.arg(value.toString())
                .toStdString());
    // Only reached within ±INT32_MAX, so the conversion is defined.
    return static_cast<qint32>(k);
}

} // namespace

BasketPage::BasketPage(Session &session, QWidget *parent)
    : DataPage(session, { u"ssepet"_s, u"Sepet"_s, u"cxGrid2"_s, u"gifsepet"_s }, parent)
    , m_ui(std::make_unique<Ui::BasketPage>())
{
    m_ui->setupUi(this);
    // The DataPage's grid goes before the designer's widgets and takes all spare height (stretch
    // 1).
    m_ui->ssepetLayout->insertWidget(0, grid(), 1);
    m_ui->lbluyarbakiye->setFont(tahomaFont(16, true));
    m_ui->geneltoplamBaslik->setFont(tahomaFont(13, true));

    GridView *cxGrid2 = grid();
    cxGrid2->setFont(tahomaFont(13));
    cxGrid2->setColumns(sepetKolonlari());
    gridGorunumunuAyarla(*cxGrid2, GridSatirDuzeni::TekSatirGri);
    // Set after the 13-point font, so the row height comes from that font.
    cxGrid2->setRowHeight(cxGrid2->contentRowHeight());
    cxGrid2->setHeaderHeight(40);
    cxGrid2->setFooterVisible(true);
    cxGrid2->setGroupingAllowed(false);

    const QList<QAction *> PopupMenu1 = setRowMenu(u"PopupMenu1"_s,
        { { u"Deitir1", u"Satır Değiştir" }, { u"SatrSil1", u"Satır Sil" },
            { u"HepsiniSil1", u"Hepsini Sil" } });
    // Wraps a member function so that each menu action, button and grid signal runs it under
    // guarded, and a thrown failure stays inside the slot.
    const auto handler = [this](void (BasketPage::*method)()) {
        return [this, method] { guarded([this, method] { (this->*method)(); }); };
    };
    // Double click, Enter, Space on a tick and "Satır Değiştir" all go to Deitir1Click, which
    // chooses by the focused column between toggling the tick and opening the change dialog.
    connect(PopupMenu1.at(0), &QAction::triggered, this, handler(&BasketPage::Deitir1Click));
    connect(cxGrid2, &GridView::rowDoubleClicked, this, handler(&BasketPage::Deitir1Click));
    // Enter on a line and Space on its tick: as a double click on that cell.
    connect(cxGrid2, &GridView::rowActivated, this, handler(&BasketPage::Deitir1Click));
    connect(cxGrid2, &GridView::tickToggleRequested, this, handler(&BasketPage::Deitir1Click));
    cxGrid2->setAccessibleName(u"Sepet"_s);
    connect(PopupMenu1.at(1), &QAction::triggered, this, handler(&BasketPage::SatrSil1Click));
    connect(PopupMenu1.at(2), &QAction::triggered, this, handler(&BasketPage::HepsiniSil1Click));
    connect(m_ui->Button1, &QPushButton::clicked, this, handler(&BasketPage::Button1Click));
    connect(m_ui->Button2, &QPushButton::clicked, this, handler(&BasketPage::Button2Click));
    // Button4 ticks every line and Button5 clears every tick, each through secimleriAyarla.
    connect(m_ui->Button4, &QPushButton::clicked, this,
        [this] { guarded([this] { secimleriAyarla(1); }); });
    connect(m_ui->Button5, &QPushButton::clicked, this,
        [this] { guarded([this] { secimleriAyarla(0); }); });
    // Resizes during a load, while the grid is disabled, are ignored; the widths follow the next
    // resize.
    connect(cxGrid2, &GridView::resized, this, [this] {
        if (grid()->isEnabled())
            SepetKolonlariniAyarla();
    });
    setShowHandler(&BasketPage::ssepetShow);
}

BasketPage::~BasketPage() = default;

void BasketPage::applyCustomerLayout()
{
    // KALAN and DURUM are shown and customizable only when the customer layout shows
    // "cxGridDBTableView1" plus the field, e.g. "cxGridDBTableView1KALAN".
    for (const char16_t *alan : { u"KALAN", u"DURUM" }) {
        const QString field = QString::fromUtf16(alan);
        const bool shown = session().layout().columnShown(QString(u"cxGridDBTableView1"_s + field));
        grid()->setColumnVisible(field, shown);
        grid()->setColumnCustomizable(field, shown);
    }
}

void BasketPage::accountChanged()
{
    DataPage::accountChanged();
    // The warning and the totals were the previous account's too; a check still running is
    // stale.
    ++m_uyariNesli;
    m_ui->lbluyarbakiye->clear();
    degerAdiniYenile(*m_ui->lbluyarbakiye);
    SepetToplamHesapla();
}

const DataSet &BasketPage::sepet() const
{
    return rows();
}

bool BasketPage::sepetAcik() const
{
    return rows().columnCount() > 0;
}

void BasketPage::ssepetShow()
{
    // Cleared first so the previous showing's warning does not stay up while the new check runs.
    m_ui->lbluyarbakiye->clear();
    degerAdiniYenile(*m_ui->lbluyarbakiye);
    CariBakiyeUyariBak();
    PageLoader::Job<DataSet> job;
    // No failure flag: the retry routine's own final dialog reports a connection that failed.
    job.work = [](PageLoadInput &in) {
        return sunucuCagir(*in.baglanti, 1, [&](TServerMethods1Client &proxy) {
            DataSet rows = proxy.SepetVer2(in.carino);
            FormatFloatFields(rows);
            return rows;
        });
    };
    job.install = [this](DataSet &&rows) { model().setDataSet(std::move(rows)); };
    job.finished = [this](PageLoadOutcome outcome) {
        // A dropped load leaves the caption and totals as they were.
        if (outcome == PageLoadOutcome::Dropped)
            return;
        sepetBaslikVeToplam();
    };
    loader().start(std::move(job));
}

// The overdue-balance warning above the buttons; silent on any failure. Only the newest check
// of the current account writes the label.
void BasketPage::CariBakiyeUyariBak()
{
    // Each check takes a new generation and notes the account epoch at its start; the answer is
    // written only if both still match on arrival, so neither an earlier, slower check nor one for
    // a previous account can overwrite a newer answer.
    const quint64 nesil = ++m_uyariNesli;
    const quint64 hesap = session().loadSource().accountEpoch();
    // The snapshot is taken here and moved into the worker; the shared pointers let the worker and
    // the continuation share the input and the answer.
    auto input = std::make_shared<PageLoadInput>(session().loadSource().snapshot());
    auto uyari = std::make_shared<QString>();
    AsyncBaslat([input, uyari] {
        PageLoadInput in = std::move(*input);
        try {
            *uyari = sunucuCagir(*in.baglanti, 0, [&](TServerMethods1Client &proxy) {
                return proxy.CariVadeGunGecmismiBul(in.carino);
            }).value_or(QString());
        } catch (...) {
            uyari->clear();
        }
    })
        ->Await(
            [this, nesil, hesap, uyari] {
                if (nesil != m_uyariNesli || hesap != session().loadSource().accountEpoch())
                    return;
                m_ui->lbluyarbakiye->setText(*uyari);
                degerAdiniYenile(*m_ui->lbluyarbakiye);
            },
            this);
}

void BasketPage::SepetAl()
{
    // The page's busy sign turns while the call waits, unless a background load already turns it.
    BusyIndicator *mesgul = loader().isLoading() ? nullptr : busySign();
    if (mesgul)
        mesgul->start();
    // Stops the sign on every exit, the early return and a throwing server call included.
    const auto bitti = qScopeGuard([mesgul] {
        if (mesgul)
            mesgul->stop();
    });
    const std::unique_ptr<RpcConnection> baglanti = session().bagc().clone();
    std::optional<DataSet> rows = sunucuCagir(*baglanti, 1, [this](TServerMethods1Client &proxy) {
        return proxy.SepetVer2(session().sbilgi().CARINO());
    });
    // Nothing came back: the retry routine has already reported it, and the rows on screen stay as
    // they were.
    if (!rows)
        return;
    FormatFloatFields(*rows);
    // Newer than whatever a background load of the page is fetching.
    loader().invalidate();
    model().setDataSet(std::move(*rows));
    sepetBaslikVeToplam();
}

void BasketPage::sepetBaslikVeToplam()
{
    // Before the first load the caption reads "0=Sepet" and no totals are computed; a loaded empty
    // basket also reads "0=Sepet" but gets its totals.
    const int satir = sepetAcik() ? rows().rowCount() : 0;
    setCaption(QString::number(satir) + sepetBasligi);
    if (sepetAcik())
        SepetToplamHesapla();
}

void BasketPage::SepetToplamHesapla()
{
    const SepetToplamlari t = sepetToplamlari(rows());
    const std::pair<QLabel *, double> etiketler[] = {
        { m_ui->aratoplaml, t.toplam },
        { m_ui->indiriml, t.indirim },
        { m_ui->vergil, t.vergi },
        { m_ui->nettutarl, t.aratoplam },
        { m_ui->geneltoplaml, t.geneltoplam },
    };
    for (const auto &[label, value] : etiketler)
        label->setText(formatAmount(value));
}

void BasketPage::SepetKolonlariniAyarla()
{
    icerigeGoreSigdir(*grid());
}

bool BasketPage::SepetSecimKaydet(int sirano, int secim)
{
    // Returns false both when the connection could not be opened and when the call throws, so
    // callers put the tick back without an error leaving here.
    const std::unique_ptr<RpcConnection> baglanti = session().bagc().clone();
    try {
        return sunucuCagir(*baglanti, 1,
            [&](TServerMethods1Client &proxy) { proxy.SepetSecimGuncelle(sirano, secim); });
    } catch (...) {
        return false;
    }
}

int BasketPage::odakliSepetSatiri()
{
    // The focused data row, or a negative value when there is none, which the callers check before
    // going on.
    return grid()->currentDataRow();
}

void BasketPage::Deitir1Click()
{
    const int row = odakliSepetSatiri();
    if (row < 0)
        return;
    const QModelIndex current = grid()->view()->currentIndex();
    // Only a focused cell in the "Seç" column toggles the tick; any other cell, or no valid
    // current index, opens the change dialog on the line.
    const int column = current.isValid() ? current.column() : -1;
    if (column < 0 || column >= grid()->columns().size()
        || grid()->columns().at(column).caption != secBasligi) {
        SepetSatirDegistir();
        return;
    }
    const DataSet &satirlar = rows();
    const int sec = satirlar.columnIndex(u"SEC");
    const QVariant eski = satirlar.value(row, sec);
    // Any nonzero tick counts as ticked: 0 becomes 1, while 1 or 2 becomes 0.
    const int yeni = eski.toInt() == 0 ? 1 : 0;
    const int sirano = satirNumarasi(satirlar, row, u"SIRANO");
    // The screen changes first, then the server is told; when the server refuses, the old value is
    // put back as it was read.
    model().setValue(row, sec, yeni);
    if (!SepetSecimKaydet(sirano, yeni)) {
        // The server did not take the tick: the screen must not show a choice the order lacks.
        model().setValue(row, sec, eski);
        MesajGoster(
            u"Seçim sunucuya iletilemedi, satırın seçimi geri alındı !"_s, mtError, { mbOK }, mbOK);
    }
    SepetToplamHesapla();
}

void BasketPage::secimleriAyarla(int secim)
{
    const DataSet &satirlar = rows();
    const int sec = satirlar.columnIndex(u"SEC");
    // Lines are written one at a time in row order; the first refusal restores that line, is
    // reported once and stops the loop, so earlier lines keep the new tick on screen and on the
    // server, and later lines are not touched.
    for (int row = 0; sec >= 0 && row < satirlar.rowCount(); ++row) {
        const QVariant eski = satirlar.value(row, sec);
        const int sirano = satirNumarasi(satirlar, row, u"SIRANO");
        model().setValue(row, sec, secim);
        if (!SepetSecimKaydet(sirano, secim)) {
            model().setValue(row, sec, eski);
            MesajGoster(u"Seçim sunucuya iletilemedi, satırın seçimi geri alındı !"_s, mtError,
                { mbOK }, mbOK);
            break;
        }
    }
    SepetToplamHesapla();
    Q_EMIT searchFocusWanted();
}

SepetCevabi BasketPage::SepeteEkle(const DataSet &kaynak, int satir, double miktar,
    double birimfiyat, double oran1, double oran2, double oran3, double oran4)
{
    // One copy of the login record supplies the record itself, its CARINO and its Sirano.
    const TSonucBilgisi kopya = session().sbilgi();
    const qint32 stokno = satirNumarasi(kaynak, satir, u"STOK_STOKNO");
    // The flag is read before the call, so a bad K throws before anything is sent.
    const qint32 kampanya = kampanyaBayragi(kaynak.value(satir, u"K"));
    const SepetCevabi cevap = sunucuCagir(session().bagc(), 1, [&](TServerMethods1Client &proxy) {
        return proxy.SepetEkle2(kopya, kopya.CARINO(), stokno,
            kaynak.value(satir, u"BARKOD").toString(), kaynak.value(satir, u"ADI").toString(),
            miktar, tamSayi(kaynak.value(satir, u"KDV")), birimfiyat, oran1, kopya.Sirano(),
            kampanya, oran2, oran3, oran4);
    });
    // Only an answer of 1 reloads; any other answer, or none when the connection failed, leaves
    // the basket as shown.
    if (cevap == 1)
        SepetAl();
    return cevap;
}

SepetCevabi BasketPage::SepetSatiriGuncelle(int sirano, double miktar, double birimfiyat)
{
    const DataSet &satirlar = rows();
    // The line is looked up again by SIRANO, because a reload while the dialog was open may have
    // moved it or taken it away.
    const int row = sepetSatiri(satirlar, sirano);
    if (row < 0) {
        // Nothing to send: the server gave no answer, so none is quoted.
        MesajGoster(
            u"Bu satır artık sepette yok, sepet yeniden yüklendi !"_s, mtWarning, { mbOK }, mbOK);
        SepetAl();
        return std::nullopt;
    }
    const TSonucBilgisi kopya = session().sbilgi();
    const SepetCevabi cevap = sunucuCagir(session().bagc(), 1, [&](TServerMethods1Client &proxy) {
        // The discount rates are sent as the line holds them, so only quantity and unit price
        // change; 0 goes where SepeteEkle sends the stock number, and the line is named by
        // `sirano`.
        return proxy.SepetGuncelle2(kopya, kopya.CARINO(), 0,
            satirlar.value(row, u"BARKOD").toString(), satirlar.value(row, u"STOKADI").toString(),
            miktar, tamSayi(satirlar.value(row, u"KDV")), birimfiyat,
            satirlar.number(row, u"INDIRIMORANI1"), kopya.Sirano(), sirano,
            satirlar.number(row, u"INDIRIMORANI2"), satirlar.number(row, u"INDIRIMORANI3"),
            satirlar.number(row, u"INDIRIMORANI4"));
    });
    if (cevap == 1)
        SepetAl();
    return cevap;
}

void BasketPage::SatrSil1Click()
{
    const int row = odakliSepetSatiri();
    if (row < 0)
        return;
    const DataSet &satirlar = rows();
    const int sirano = satirNumarasi(satirlar, row, u"SIRANO");
    // "BARKOD-STOKADI" of the line, sent with the deletion; read before the question, so it names
    // the row the user chose.
    const QString aciklama = satirlar.value(row, u"BARKOD").toString() + u"-"_s
        + satirlar.value(row, u"STOKADI").toString();
    if (MesajGoster(u"Satırı silmek istiyor musunuz "_s, mtConfirmation, { mbYes, mbNo }, mbNo)
        != mrYes)
        return;
    // A connection that could not be opened returns without reloading; a throwing server call
    // leaves for the guarded handler.
    if (!sunucuCagir(session().bagc(), 1, [&](TServerMethods1Client &proxy) {
            proxy.SepetSatirSil(session().sbilgi(), sirano, aciklama);
        }))
        return;
    // Reloaded before the confirmation, so the line is already gone from the list when the message
    // appears.
    SepetAl();
    MesajGoster(u"Satır silindi !"_s, mtInformation, { mbOK }, mbOK);
}

void BasketPage::HepsiniSil1Click()
{
    // An empty basket gets no question at all.
    if (!VeriVarmi(rows()))
        return;
    if (MesajGoster(u"Tüm Sepeti Silmek İstiyor musunuz "_s, mtConfirmation, { mbYes, mbNo }, mbNo)
        != mrYes)
        return;
    if (!sunucuCagir(session().bagc(), 1, [this](TServerMethods1Client &proxy) {
            proxy.SepetHepsiniSil(session().sbilgi());
            // Shown only once the deletion call has returned inside the retry routine.
            MesajGoster(u"Sepet Silindi !"_s, mtInformation, { mbOK }, mbOK);
        }))
        return;
    SepetAl();
}

void BasketPage::Button2Click()
{
    ExcelExport::save(*grid(), this);
}

void BasketPage::stokSatiriniAc(const DataSet &liste, int satir, StokKaynagi kaynak)
{
    // A row outside the list is ignored.
    if (satir < 0 || satir >= liste.rowCount())
        return;
    // A copy: a search that ends while the dialog is open must not change the row being added.
    const DataSet satirlar = liste;
    const int stokno = satirNumarasi(satirlar, satir, u"STOK_STOKNO");
    // Used before the basket was ever shown: it is loaded here first, and nothing opens if it
    // still has no columns.
    if (!sepetAcik()) {
        SepetAl();
        if (!sepetAcik())
            return;
    }
    const DataSet &sepetSatirlari = sepet();
    // An item already in the basket, its STOKNO equal to the list's STOK_STOKNO, opens the change
    // dialog on that line instead of adding a second one; the first match wins.
    for (int row = 0; row < sepetSatirlari.rowCount(); ++row) {
        if (satirNumarasi(sepetSatirlari, row, u"STOKNO") == stokno) {
            sepetSatiriniDegistir(row);
            return;
        }
    }
    // The add callback uses the copied rows, so `satir` still names the item the dialog shows.
    listedenSepeteEkle(this, session(), satirlar, satir, kaynak, [&](const StokSecimi &secim) {
        return SepeteEkle(satirlar, satir, secim.miktar, secim.birimfiyat, secim.indirimler[0],
            secim.indirimler[1], secim.indirimler[2], secim.indirimler[3]);
    });
}

void BasketPage::SepetSatirDegistir()
{
    sepetSatiriniDegistir(odakliSepetSatiri());
}

void BasketPage::sepetSatiriniDegistir(int satir)
{
    // A copy for the dialog, since the reloads inside the callback replace rows().
    const DataSet satirlar = sepet();
    ::SepetSatirDegistir(
        this, session(), satirlar, satir, [this](int sirano, int miktar, double fiyat) {
            // An accepted change reloads the basket itself; a refusal reloads it here, so the
            // list always shows what the server holds.
            const SepetCevabi cevap = SepetSatiriGuncelle(sirano, miktar, fiyat);
            // Answer 1 has already reloaded, and no answer means the line was gone (already
            // reloaded) or the connection failed; any other answer, e.g. 0, reloads here.
            if (cevap && *cevap != 1)
                SepetAl();
            return cevap;
        });
}

void BasketPage::Button1Click()
{
    // The warning is passed as a function and read when it is needed, since the overdue check may
    // fill it later; the grand total's text is read now, and SepetAl is the reload to run
    // afterwards.
    siparisGonderTusu(
        this, session(), sepet(), [this] { return m_ui->lbluyarbakiye->text(); },
        m_ui->geneltoplaml->text(), [this] { SepetAl(); }, m_ui->Button1);
}
