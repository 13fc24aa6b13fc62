#include "dialogs/ayrinti_siparisu.h"

#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"
#include "platform/widgets/gridview.h"
#include "server/utils.h"
#include "ui_ayrinti_siparisu.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr SutunTanimi gorunenler[] = {
    { u"VERILISTARIHI", u"Sipariş Tarihi", 1 },
    { u"BARKOD", u"Barkod", 2 },
    { u"FINISHKOD", u"FinishKod", 2 },
    { u"OEMNO", u"OEMNo", 2 },
    { u"STOKADI", u"Stok Açıklama", 3 },
    { u"MIKTAR", u"Miktar", 1 },
    { u"BIRIMFIYAT", u"Birim Fiyat", 1 },
    { u"TUTAR", u"Tutar", 1 },
    { u"INDIRIMYAZI", u"İn.Oranı%", 2 },
    { u"NETBIRIMFIYAT", u"Net Fiyat", 1 },
    { u"KDV", u"", 1 },
    { u"VERGITUTARI", u"Vergi Tutarı", 1 },
    { u"NETTUTAR", u"Net Tutar", 1 },
    { u"VEREN", u"Veren", 1 },
    { u"TESLIMEDILEN", u"Teslim Edilen", 1 },
    { u"KALAN", u"Kalan Bakiye", 1 },
};

constexpr SutunTanimi sunulanlar[] = {
    // No weight: shown by the user, it gets no width at the next fitting.
    { u"SIPARISNO", u"Sipariş No", 0 },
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

QList<GridColumn> siparisSutunlari()
{
    QList<GridColumn> sutunlar = sutunListesi(gorunenler, sunulanlar, gizliler);
    ozetKoy(sutunlar, u"VERILISTARIHI", SummaryKind::Count);
    ozetKoy(sutunlar, u"MIKTAR", SummaryKind::Sum);
    ozetKoy(sutunlar, u"KALAN", SummaryKind::Sum);
    // The discount text stands centred, as a label.
    for (GridColumn &sutun : sutunlar) {
        if (sutun.field == u"INDIRIMYAZI")
            sutun.alignment = Qt::AlignCenter;
    }
    return sutunlar;
}

// "#,###,##00.00": at least two digits before the decimal comma, so 5 shows as "05,00".
QString ikiBasamakliTutar(double value)
{
    QString text = formatAmount(value);
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    const qsizetype comma = text.indexOf(u',');
    if (comma - sign == 1)
        text.insert(sign, u'0');
    return text;
}

// Trims blanks and control characters at both ends, as the seller note's test does.
QString kenarlariKirp(const QString &text)
{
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
    connect(m_ui->cxGrid2, &GridView::resized, this, &Tayrinti_siparis::cxGrid2Resize);
}

Tayrinti_siparis::~Tayrinti_siparis() = default;

void Tayrinti_siparis::cxGrid2Resize()
{
    m_ui->cxGrid2->fitColumnsByWeight(m_ui->cxGrid2->width());
}

void Tayrinti_siparis::SepetHesapla()
{
    m_ui->cxGrid2->beginUpdate();
    const DataSet &satirlar = m_sepet->dataSet();
    const int tutarSutunu = satirlar.columnIndex(u"TUTAR");
    const int indirimSutunu = satirlar.columnIndex(u"INDIRIMTUTAR");
    // Each running sum is rounded after every addition, so the totals match the lines as shown.
    double toplam = 0;
    double indirim = 0;
    for (int satir = 0; satir < satirlar.rowCount(); ++satir) {
        toplam = Round2(toplam + satirlar.value(satir, tutarSutunu).toDouble());
        indirim = Round2(indirim + satirlar.value(satir, indirimSutunu).toDouble());
    }
    const double net = Round2(toplam - indirim);
    // The tax is a fixed 20 percent of the net amount, whatever the lines' own rates.
    const double vergi = Round2(net * 1.2) - net;
    const double genel = Round2(net + vergi);
    m_ui->aratoplaml->setText(formatAmount(toplam));
    m_ui->indiriml->setText(formatAmount(indirim));
    m_ui->vergil->setText(formatAmount(vergi));
    m_ui->nettutarl->setText(formatAmount(net));
    m_ui->geneltoplaml->setText(ikiBasamakliTutar(genel));
    m_ui->cxGrid2->endUpdate();

    dipGoster();

    ekranaGoreBoyutla(*this, 100, 150);
}

void Tayrinti_siparis::dipGoster()
{
    m_ui->_sipdurun->setText(asagi.Durumu());
    m_ui->_teslimcinsi->setText(asagi.TeslimCinsi());
    m_ui->_kargocinsi->setText(asagi.KargoCinsi());
    m_ui->_kargo->setText(asagi.Kargo());
    m_ui->_veren->setText(asagi.Veren());
    m_ui->_sizin->setPlainText(asagi.SizinMesaj());
    m_ui->_bizim->setPlainText(asagi.BizimMesaj());
    if (!kenarlariKirp(asagi.SaticiNotu()).isEmpty()) {
        m_ui->_bizim->appendPlainText(u"----------------------"_s);
        m_ui->_bizim->appendPlainText(u"Satıcı Notu:"_s);
        m_ui->_bizim->appendPlainText(asagi.SaticiNotu());
    }
}
