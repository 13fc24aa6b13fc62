/*
 * Shows one item's stock movements in a list. The opener fetches the rows on a cloned connection,
 * Ac builds the window and loads the rows into its model, and the opener runs the window modally.
 * The columns come from two tables: those shown at first and those the user may add from the
 * header menu.
 */
#include "dialogs/hareket_stoku.h"

#include "dialogs/gridrenkleri.h"
#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridview.h"
#include "server/sunucucagrisi.h"
#include "ui_hareket_stoku.h"

#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shown when the window opens, in this order. Their captions are empty, so the headers show these
// field names.
constexpr SutunTanimi gorunenler[] = {
    { u"TARIH" },
    { u"TURU" },
    { u"EVRAKSERI" },
    { u"EVRAKSIRA" },
    { u"MIKTAR" },
    { u"TLBIRIMFIYAT" },
    { u"TLVERGI" },
    { u"TLTUTAR" },
    { u"TOPLAMINDIRIM" },
    { u"NETBIRIMFIYAT" },
    { u"NETTLTUTAR" },
    { u"KDVDAHILBIRIMFIYAT" },
    { u"KDVDAHILTUTAR" },
};

// Hidden at first but offered in the header's column menu.
constexpr SutunTanimi sunulanlar[] = {
    { u"BARKOD" },
    { u"INDIRIM1" },
    { u"INDIRIM2" },
    { u"INDIRIM3" },
    { u"INDIRIM4" },
    { u"INDIRIM5" },
    { u"INDIRIM6" },
    { u"INDIRIM7" },
    { u"INDIRIM8" },
    { u"MASRAF1" },
    { u"MASRAF2" },
    { u"TOPLAMMASRAF" },
    { u"VADE" },
    { u"STOKCARIKOD" },
    { u"SATICI" },
};

QList<GridColumn> hareketSutunlari()
{
    // With no third table, every column is either shown or offered.
    QList<GridColumn> sutunlar = sutunListesi(gorunenler, sunulanlar, {});
    // MIKTAR gets a row count, and the four net and tax-included columns get an average.
    ozetKoy(sutunlar, u"MIKTAR", SummaryKind::Count);
    for (const char16_t *alan :
        { u"NETBIRIMFIYAT", u"NETTLTUTAR", u"KDVDAHILBIRIMFIYAT", u"KDVDAHILTUTAR" })
        ozetKoy(sutunlar, QStringView(alan), SummaryKind::Average);
    return sutunlar;
}

} // namespace

Thareket_stok::Thareket_stok(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Thareket_stok>())
    , m_har(std::make_unique<DataSetModel>())
{
    m_ui->setupUi(this);
    GridView &grid = *m_ui->cxGrid1;
    listeGridiniKur(grid, hareketSutunlari());
    grid.setIndicatorWidth(5);
    gridGorunumunuAyarla(grid, GridSatirDuzeni::CiftSatirGri);
    // Appended after gridGorunumunuAyarla, which sets the whole sheet; set before that call, this
    // rule would be lost.
    grid.view()->setStyleSheet(
        grid.view()->styleSheet() + u"QTableView { gridline-color: white; }"_s);
    grid.view()->setFrameShape(QFrame::NoFrame);
    grid.setDataSetModel(m_har.get());
    icerigeGoreSigdir(grid);
    // This window has no Excel button, so the null pointer leaves that connection out.
    listeDugmeleriniBagla(*this, m_ui->Button1, nullptr, grid);
    // Designed for a wide screen: on a smaller one "Kapat" would lie beyond its edge.
    ekranaSigdir(*this);
}

Thareket_stok::~Thareket_stok() = default;

std::unique_ptr<Thareket_stok> Thareket_stok::Ac(QWidget *owner, const DataSet &paket)
{
    std::unique_ptr<Thareket_stok> pencere(new Thareket_stok(owner));
    // The rows go in between beginUpdate and endUpdate, the same bracket the report window puts
    // around its loads.
    pencere->m_ui->cxGrid1->beginUpdate();
    pencere->m_har->setDataSet(paket);
    pencere->m_ui->cxGrid1->endUpdate();
    return pencere;
}

void StokHareketleriGoster(
    QWidget *owner, const RpcConnection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno)
{
    const std::unique_ptr<RpcConnection> klon = bagc.clone();
    const qint32 carino = sbilgi.CARINO();
    // The 0 leaves out the retry routine's final error box. An empty result means the clone could
    // not connect, and then no window opens.
    const std::optional<DataSet> paket = sunucuCagir(*klon, 0,
        [&](TServerMethods1Client &proxy) { return proxy.StokHareketVer(carino, stokno); });
    if (!paket)
        return;
    // The returned pointer is a temporary, so the window is freed as soon as exec returns.
    Thareket_stok::Ac(owner, *paket)->exec();
}
