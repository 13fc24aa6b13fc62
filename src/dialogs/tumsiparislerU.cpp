/*
 * Builds the order movements window from three column tables, a row model the grid shows, and an
 * opener that runs the whole sequence. The opener fills the public fields, adjusts the columns for
 * the customer type, fetches the rows, sizes the window and runs it modally. Getir needs bagim to
 * be set first, and it swaps the fetched rows into the model only after the server call has
 * returned.
 */
#include "dialogs/tumsiparislerU.h"

#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridview.h"
#include "server/sunucucagrisi.h"
#include "ui_tumsiparislerU.h"

#include <QScreen>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// The length of this table is the index at which hareketSutunlari inserts DURUM, so adding or
// removing an entry here moves that column too. An entry with only a field name carries no caption
// here.
constexpr SutunTanimi gorunenler[] = {
    { u"VERILISTARIHI", u"Sipariş Tarihi" },
    { u"BARKOD", u"Barkod" },
    { u"FINISHKOD", u"FinishKod" },
    { u"OEMNO", u"OEMNo" },
    { u"STOKADI", u"Stok Açıklama" },
    { u"MIKTAR", u"Miktar" },
    { u"BIRIMFIYAT", u"Birim Fiyat" },
    { u"TUTAR", u"Tutar" },
    { u"INDIRIMORANI1", u"İn.Oranı%" },
    { u"NETBIRIMFIYAT", u"Net Fiyat" },
    {
        u"KDV",
    },
    { u"VERGITUTARI", u"Vergi Tutarı" },
    { u"NETTUTAR", u"Net Tutar" },
    { u"VEREN", u"Veren" },
    { u"TESLIMEDILEN", u"Teslim Edilen" },
    { u"KALAN", u"Kalan Bakiye" },
};

constexpr SutunTanimi sunulanlar[] = {
    { u"TARIH", u"Tarih" },
    { u"KUR", u"Kur" },
    { u"SAAT", u"Saat" },
    { u"ACIKLAMA", u"Açıklama" },
    {
        u"OEM1",
    },
    {
        u"OEM3",
    },
    {
        u"OEM2",
    },
    {
        u"OEM4",
    },
    {
        u"DIGERADI",
    },
    {
        u"DPKOD",
    },
    { u"MARKA", u"Marka" },
    { u"MODEL", u"Model" },
    { u"ANAGRUP", u"Ana Grup" },
    { u"OZELKOD", u"Özel Kod" },
    {
        u"PKOD",
    },
};

// ELDEKI is listed here; musteriTipineGoreSutunlar makes it visible and customizable for types 1
// and 2.
constexpr SutunTanimi gizliler[] = {
    {
        u"SIRANO",
    },
    { u"SIPARISNO", u"Sipariş No" },
    {
        u"AKTAR",
    },
    {
        u"STOKNO",
    },
    { u"ILKFIYAT", u"İlk Fiyat" },
    {
        u"INDIRIMORANI2",
    },
    {
        u"INDIRIMORANI3",
    },
    { u"INDIRIMTUTAR", u"İndirim Tutar" },
    {
        u"KURTL",
    },
    {
        u"VERENIDNO",
    },
    {
        u"TESLIMID",
    },
    {
        u"KARGOID",
    },
    {
        u"IDNO",
    },
    {
        u"VERENSIRANO",
    },
    { u"CARIKOD", u"Cari Kod" },
    { u"CARIADI", u"Cari Adı" },
    {
        u"STOK_STOKNO",
    },
    {
        u"URETICIKODU",
    },
    {
        u"TESLIM",
    },
    {
        u"KARGO",
    },
    {
        u"STOKHAR_NO",
    },
    { u"ELDEKI", u"Eldeki" },
    {
        u"ALINANSIPARIS",
    },
    {
        u"VERILENSIPARIS",
    },
};

QList<GridColumn> hareketSutunlari()
{
    QList<GridColumn> sutunlar = sutunListesi(gorunenler, sunulanlar, gizliler);
    ozetKoy(sutunlar, u"VERILISTARIHI", SummaryKind::Count);
    ozetKoy(sutunlar, u"MIKTAR", SummaryKind::Sum);
    ozetKoy(sutunlar, u"KALAN", SummaryKind::Sum);
    // The line's stock status as a picture alone, after the shown columns.
    sutunlar.insert(
        std::size(gorunenler), GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status));
    return sutunlar;
}

} // namespace

Ttumsiparisler::Ttumsiparisler(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Ttumsiparisler>())
    , m_bakiyesepet(std::make_unique<DataSetModel>())
{
    m_ui->setupUi(this);
    listeGridiniKur(*m_ui->cxGrid1, hareketSutunlari());
    m_ui->cxGrid1->setDataSetModel(m_bakiyesepet.get());
    icerigeGoreSigdir(*m_ui->cxGrid1);
    listeDugmeleriniBagla(*this, m_ui->Button1, m_ui->Button2, *m_ui->cxGrid1);
}

Ttumsiparisler::~Ttumsiparisler() = default;

void Ttumsiparisler::musteriTipineGoreSutunlar(qint32 musteriTipi)
{
    GridView &grid = *m_ui->cxGrid1;
    // Types 1 and 2 gain ELDEKI, type 3 loses DURUM, and any other type keeps the columns as
    // hareketSutunlari set them.
    if (musteriTipi == 1 || musteriTipi == 2) {
        grid.setColumnVisible(u"ELDEKI", true);
        grid.setColumnCustomizable(u"ELDEKI", true);
    } else if (musteriTipi == 3) {
        grid.setColumnVisible(u"DURUM", false);
        grid.setColumnCustomizable(u"DURUM", false);
    }
}

void Ttumsiparisler::Getir()
{
    // bagim is null until the opener sets it, so an early call is reported as std::logic_error
    // instead of dereferencing null.
    if (!bagim)
        throw std::logic_error("Ttumsiparisler: no connection given");
    const qint32 carino = bilgi.CARINO();
    DataSet satirlar = sunucuCagirTekDeneme(*bagim,
        [&](TServerMethods1Client &proxy) { return proxy.TumSiparislerVer(carino, stokno); });
    FormatFloatFields(satirlar);
    // The model is touched only after the call has returned, so a throw above leaves the old rows
    // in place.
    m_ui->cxGrid1->beginUpdate();
    m_bakiyesepet->setDataSet(std::move(satirlar));
    m_ui->cxGrid1->endUpdate();
}

void Ttumsiparisler::Goster()
{
    // Without a screen the window falls back to a 1280 by 800 area, giving 50,50 with a size of
    // 1180 by 650; a 1920 by 1080 screen gives 1820 by 930.
    const QRect ekran = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    setGeometry(ekran.left() + 50, ekran.top() + 50, ekran.width() - 100, ekran.height() - 150);
}

void SiparisHareketleriGoster(
    QWidget *owner, const RpcConnection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno)
{
    // The window lives on the stack, so it is freed on return, together with its model and
    // connection clone, also when Getir throws.
    Ttumsiparisler pencere(owner);
    pencere.bilgi = sbilgi;
    pencere.stokno = stokno;
    pencere.bagim = bagc.clone();
    // Getir runs before Goster and exec, so a failed fetch throws out of here before the window is
    // ever shown.
    pencere.musteriTipineGoreSutunlar(sbilgi.MusteriTipi());
    pencere.Getir();
    pencere.Goster();
    pencere.exec();
}
