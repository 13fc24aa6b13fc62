/*
 * Shows the lines and totals of one invoice in a grid dialog. The three column tables are merged
 * into the grid's column list once, in the constructor, with a count under the OEM number and a
 * sum under the quantity. EnIyile must run after the opener has filled both models, because it
 * reads the focused line for the header labels and the single totals row for the amount labels.
 * Nothing here watches the models, so a later change to either needs another EnIyile call.
 */
#include "dialogs/ayrinti_faturau.h"

#include "dialogs/degeradlari.h"
#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/widgets/gridview.h"
#include "ui_ayrinti_faturau.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each entry pairs a server field name with its column caption; this table is the first one passed
// to sutunListesi.
constexpr SutunTanimi gorunenler[] = {
    { u"OEMNO", u"Oem No" },
    { u"STOKADI", u"Açıklama" },
    { u"FINISHKOD", u"Finish Kod" },
    { u"MARKA", u"Marka" },
    { u"MODEL", u"Model" },
    { u"ANAGRUP", u"Ana Grup" },
    { u"BIRIM", u"Birim" },
    { u"STOKHAR_MIKTAR", u"Miktar" },
    { u"STOKHAR_TLBIRIMFIYATI", u"Birim Fiyat" },
    { u"STOKHAR_TLTUTAR", u"Tutar" },
    { u"STOKHAR_INDIRIM1", u"%İnd1 " },
    { u"STOKHAR_INDIRIM2", u"%İnd2" },
    { u"KDV", u"Kdv" },
    { u"STOKHAR_TOPLAMINDIRIM", u"İndirim Tutarı" },
    { u"STOKHAR_TOPLAMMASRAF", u"Masraf Toplamı" },
    { u"STOKHAR_NETTLBIRIMFIYATI", u"Net Birim Fiyat" },
    { u"STOKHAR_NETTLTUTAR", u"Net Tutar" },
};

constexpr SutunTanimi sunulanlar[] = {
    { u"OZELKOD", u"Özel Kod" },
    { u"BARKOD", u"Barkod" },
    { u"STOKHAR_HAREKETTARIHI", u"Tarih" },
    { u"STOKHAR_HAREKETTIPI2", u"Türü" },
    { u"EVRAKNO", u"Evrak No" },
    { u"STOKHAR_TLVERGI", u"Vergi" },
    { u"IRSALIYEEVRAKNO", u"İrsaliye No" },
    { u"STOKHAR_IRSTARIHI", u"İrsaliye Tarihi" },
    { u"SATIRACIKLMASI", u"Açıklama" },
    { u"STOKHAR_SAAT", u"Saat" },
    { u"STOKHAR_VADE", u"Vade(Gün)" },
    { u"SIPARISEVRAKNO", u"Sipariş EvrakNo" },
    { u"SIPARISTARIHI", u"Sipariş Tarihi" },
    { u"IRSALIYETIP2", u"İrsaliye Tipi" },
};

// This third table mixes captioned entries with ones that give only the field name, such as
// SIPARISTIPI.
constexpr SutunTanimi gizliler[] = {
    { u"STOKHAR_INDIRIM3", u"%İnd3" },
    { u"STOKHAR_INDIRIM4", u"%İnd4" },
    { u"STOKHAR_INDIRIM5", u"%İnd5" },
    { u"STOKHAR_INDIRIM6", u"%İnd6" },
    { u"STOKHAR_INDIRIM7", u"%İnd7" },
    { u"STOKHAR_INDIRIM8", u"%İnd8" },
    { u"STOKHAR_DOVIZBIRIMFIYATI", u"Döviz Birim Fiyat" },
    { u"STOKHAR_DOVIZVERGI", u"Döviz Vergi" },
    { u"STOKHAR_DOVIZTUTAR", u"Döviz Tutar" },
    { u"STOKHAR_PARTI", u"Parti" },
    { u"STOKHAR_BEDEN", u"Beden" },
    { u"STOKHAR_RENK", u"Renk" },
    { u"STOKHAR_MASRAF1", u"%Masraf1" },
    { u"STOKHAR_MASRAF2", u"%Masraf2" },
    { u"STOKHAR_DOVIZTOPLAMINDIRIM", u"Döviz İndirim Tutar" },
    { u"STOKHAR_DOVIZTOPLAMMASRAF", u"Döviz Masraf Tutarı" },
    { u"STOKHAR_NETDOVIZBIRIMFIYATI", u"Net Döviz Birim Fiyat" },
    { u"STOKHAR_NETDOVIZTUTAR", u"Net Döviz Tutar" },
    { u"STOKHAR_KURTL", u"KurTL" },
    {
        u"SIPARISTIPI",
    },
    {
        u"IRSALIYETIPINO",
    },
    {
        u"STOKCARIKOD",
    },
    {
        u"SUBE_NO",
    },
    {
        u"STOKHAR_CARINO",
    },
    {
        u"KUR_KURSIMGE",
    },
    { u"SATICIADI", u"Satıcısı" },
    {
        u"URETICIKODU",
    },
    {
        u"DPKOD",
    },
    {
        u"ENADI",
    },
    {
        u"PKOD",
    },
    {
        u"BELGENO",
    },
    {
        u"IDNO",
    },
};

// Builds the column list from the three tables, then adds the two footer summaries by field name;
// both fields are in the first table.
QList<GridColumn> faturaSutunlari()
{
    QList<GridColumn> sutunlar = sutunListesi(gorunenler, sunulanlar, gizliler);
    ozetKoy(sutunlar, u"OEMNO", SummaryKind::Count);
    ozetKoy(sutunlar, u"STOKHAR_MIKTAR", SummaryKind::Sum);
    return sutunlar;
}

// A total of the server's row; an invoice without a totals row, or an empty total, shows 0,00.
QString toplamYazisi(const DataSet &alt, QStringView alan)
{
    return formatAmount(alt.rowCount() > 0 ? alt.value(0, alan).toDouble() : 0.0);
}

} // namespace

Tayrinti_fatura::Tayrinti_fatura(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tayrinti_fatura>())
    , m_fatura(std::make_unique<DataSetModel>())
    , m_alt(std::make_unique<DataSetModel>())
{
    m_ui->setupUi(this);
    // The columns are set before the model is attached, and EnIyile fits them again after the
    // opener has filled the rows.
    listeGridiniKur(*m_ui->cxGrid2, faturaSutunlari());
    m_ui->cxGrid2->setDataSetModel(m_fatura.get());
    icerigeGoreSigdir(*m_ui->cxGrid2);
    listeDugmeleriniBagla(*this, m_ui->Kapat, m_ui->Button2, *m_ui->cxGrid2);
}

Tayrinti_fatura::~Tayrinti_fatura() = default;

void Tayrinti_fatura::EnIyile()
{
    icerigeGoreSigdir(*m_ui->cxGrid2);

    const DataSet &alt = m_alt->dataSet();
    m_ui->aratoplaml->setText(toplamYazisi(alt, u"TOPLAM"));
    m_ui->indiriml->setText(toplamYazisi(alt, u"TOPLAMINDIRIM"));
    m_ui->nettutarl->setText(toplamYazisi(alt, u"MATRAH"));
    m_ui->geneltoplaml->setText(toplamYazisi(alt, u"KDVDAHIL"));
    m_ui->vergil->setText(toplamYazisi(alt, u"KDVTUTAR"));

    // The header comes from the focused line: the first one, as the lines have just arrived.
    const DataSet &satirlar = m_fatura->dataSet();
    // A negative row means no line is focused; an invoice with no lines keeps it negative, and
    // every header label then gets an empty text.
    int satir = m_ui->cxGrid2->currentDataRow();
    if (satir < 0 && satirlar.rowCount() > 0)
        satir = 0;
    // Looks the field up by name on each call, so a header field the server did not send yields an
    // empty label rather than a failure; the text is formatted by the field's declared type.
    const auto yazi = [&](QStringView alan) {
        const int sutun = satirlar.columnIndex(alan);
        if (satir < 0 || sutun < 0)
            return QString();
        return DataSetModel::displayText(
            satirlar.fields().at(sutun).type, satirlar.value(satir, sutun));
    };
    m_ui->_tarih->setText(yazi(u"STOKHAR_HAREKETTARIHI"));
    m_ui->_evrakcinsi->setText(yazi(u"STOKHAR_HAREKETTIPI2"));
    m_ui->_saticiadi->setText(yazi(u"SATICIADI"));
    m_ui->_evrakno->setText(yazi(u"EVRAKNO"));
    m_ui->_vadegun->setText(yazi(u"STOKHAR_VADE"));
    // Runs after every label above has its text.
    degerAdlariniYenile(*this);

    // Sizing comes last, once the columns are fitted and every label holds its final text.
    ekranaGoreBoyutla(*this, 80, 150);
    // The floating-point columns already show as amounts ("#,###,##0.00"): DataSetModel.
}
