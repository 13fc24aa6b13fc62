/*
 * Shows one earlier order: its lines in a grid, totals computed here from those lines, and its
 * footer text. The opener fills the basket model and the footer record, then calls SepetHesapla,
 * which shows the totals, writes the footer with any seller note, refreshes the value names and
 * sizes the window, in that order. The grid refits its columns on every resize through
 * cxGrid2Resize.
 */
#include "dialogs/ayrinti_siparisu.h"

#include "dialogs/degeradlari.h"
#include "dialogs/listepenceresi.h"
#include "dialogs/siparistoplami.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridview.h"
#include "ui_ayrinti_siparisu.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr SutunTanimi gorunenler[] = {
    { u"VERILISTARIHI", u"Sipariş Tarihi" },
    { u"BARKOD", u"Barkod" },
    { u"FINISHKOD", u"FinishKod" },
    { u"OEMNO", u"OEMNo" },
    { u"STOKADI", u"Stok Açıklama" },
    { u"MIKTAR", u"Miktar" },
    { u"BIRIMFIYAT", u"Birim Fiyat" },
    { u"TUTAR", u"Tutar" },
    { u"INDIRIMYAZI", u"İn.Oranı%" },
    { u"NETBIRIMFIYAT", u"Net Fiyat" },
    { u"KDV" },
    { u"VERGITUTARI", u"Vergi Tutarı" },
    { u"NETTUTAR", u"Net Tutar" },
    { u"VEREN", u"Veren" },
    { u"TESLIMEDILEN", u"Teslim Edilen" },
    { u"KALAN", u"Kalan Bakiye" },
};

constexpr SutunTanimi sunulanlar[] = {
    { u"SIPARISNO", u"Sipariş No" },
    { u"TARIH", u"Tarih" },
    { u"INDIRIMORANI1", u"İn.Oranı%" },
    { u"INDIRIMORANI2" },
    { u"INDIRIMORANI3" },
    { u"INDIRIMORANI4" },
    { u"KUR", u"Kur" },
    { u"SAAT", u"Saat" },
    { u"ACIKLAMA", u"Açıklama" },
    { u"OEM1" },
    { u"OEM2" },
    { u"OEM3" },
    { u"OEM4" },
    { u"DIGERADI" },
    { u"DPKOD" },
    { u"MARKA", u"Marka" },
    { u"MODEL", u"Model" },
    { u"ANAGRUP", u"Ana Grup" },
    { u"OZELKOD", u"Özel Kod" },
    { u"PKOD" },
};

constexpr SutunTanimi gizliler[] = {
    { u"SIRANO" },
    { u"CARINO" },
    { u"AKTAR" },
    { u"STOKNO" },
    { u"INDIRIMTUTAR", u"İndirim Tutar" },
    { u"KURTL" },
    { u"VERENIDNO" },
    { u"TESLIMID" },
    { u"KARGOID" },
    { u"IDNO" },
    { u"VERENSIRANO" },
    { u"CARIKOD", u"Cari Kod" },
    { u"CARIADI", u"Cari Adı" },
    { u"STOK_STOKNO" },
    { u"URETICIKODU" },
    { u"TESLIM" },
    { u"KARGO" },
};

// Adds a count under the order date and sums under the quantity and the remaining balance, then
// restyles the discount text column.
QList<GridColumn> siparisSutunlari()
{
    QList<GridColumn> sutunlar = sutunListesi(gorunenler, sunulanlar, gizliler);
    ozetKoy(sutunlar, u"VERILISTARIHI", SummaryKind::Count);
    ozetKoy(sutunlar, u"MIKTAR", SummaryKind::Sum);
    ozetKoy(sutunlar, u"KALAN", SummaryKind::Sum);
    // The discount text stands centred, as a label, and is read whole as long as the names are.
    for (GridColumn &sutun : sutunlar) {
        // Matches the field name exactly; only INDIRIMYAZI, from the first table, is changed.
        if (sutun.field == u"INDIRIMYAZI") {
            sutun.alignment = Qt::AlignCenter;
            sutun.role = ColumnRole::Name;
        }
    }
    return sutunlar;
}

// Trims blanks and control characters at both ends, as the seller note's test does.
QString kenarlariKirp(const QString &text)
{
    // Any code point up to and including the space counts as blank, so tabs, line breaks and other
    // control characters go too: "\t note\n" becomes "note", and a text of blanks only becomes
    // empty because first meets last.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) <= u' ')
        ++first;
    while (last > first && text.at(last - 1) <= u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

Tayrinti_siparis::Tayrinti_siparis(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tayrinti_siparis>())
    , m_sepet(std::make_unique<DataSetModel>())
{
    m_ui->setupUi(this);
    listeGridiniKur(*m_ui->cxGrid2, siparisSutunlari());
    m_ui->cxGrid2->setDataSetModel(m_sepet.get());
    listeDugmeleriniBagla(*this, m_ui->Button1, m_ui->Button2, *m_ui->cxGrid2);
    // Refits on each resize of the grid, not only once after loading.
    connect(m_ui->cxGrid2, &GridView::resized, this, &Tayrinti_siparis::cxGrid2Resize);
}

Tayrinti_siparis::~Tayrinti_siparis() = default;

void Tayrinti_siparis::cxGrid2Resize()
{
    icerigeGoreSigdir(*m_ui->cxGrid2);
}

void Tayrinti_siparis::SepetHesapla()
{
    // The totals are written between beginUpdate and endUpdate on the grid, and the pair must stay
    // balanced.
    m_ui->cxGrid2->beginUpdate();
    siparisToplaminiGoster(*m_ui, siparisToplami(m_sepet->dataSet()));
    m_ui->cxGrid2->endUpdate();

    dipGoster();
    degerAdlariniYenile(*this);

    ekranaGoreBoyutla(*this, 100, 150);
}

void Tayrinti_siparis::dipGoster()
{
    siparisDibiniGoster(*m_ui, asagi);
    // The blank test uses the trimmed text, but the note is appended as received, with its own
    // blanks and line breaks.
    if (!kenarlariKirp(asagi.SaticiNotu()).isEmpty()) {
        // The separator and heading are appended only when there is a note, after whatever the
        // footer call left in the box.
        m_ui->_bizim->appendPlainText(u"----------------------"_s);
        m_ui->_bizim->appendPlainText(u"Satıcı Notu:"_s);
        m_ui->_bizim->appendPlainText(asagi.SaticiNotu());
    }
}
