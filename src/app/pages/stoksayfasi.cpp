/*
 * Shared base for stock-based list pages. Construction names the grid view and sets up the grid
 * from the columns the caller gives; kimlikKolonlari and ayrintiKolonlari are ready-made sets to
 * build them from. listeyiYukle runs a loader job whose work is a plain function, such as one
 * wrapping stokListesiAl around its own server call. The job installs the rows and captions the
 * page with the row count. sepeteKoy hands a row to the basket with the page's own source tag, and
 * kolonlariDuzeneGore applies the customer layout to the columns it is given.
 */
#include "app/pages/stoksayfasi.h"

#include "app/order/session.h"
#include "app/order/siparisyolu.h"
#include "app/pages/basketpage.h"
#include "app/pages/gridgorunumu.h"
#include "app/pages/pageloader.h"
#include "dialogs/listepenceresi.h"
#include "platform/datasetmodel.h"
#include "server/sunucucagrisi.h"

#include <QTableView>

using namespace Qt::Literals::StringLiterals;

StokSayfasi::StokSayfasi(Session &session, BasketPage &sepet, const Tanim &tanim,
    QList<GridColumn> kolonlar, QWidget *parent)
    : DataPage(session, tanim.names, parent)
    , m_sepet(sepet)
    , m_baslik(tanim.baslik)
    , m_kaynak(tanim.kaynak)
{
    GridView *liste = grid();
    // The grid and its inner view both take the caption as their accessible name.
    liste->view()->setObjectName(tanim.view);
    liste->setAccessibleName(tanim.names.caption);
    liste->view()->setAccessibleName(tanim.names.caption);
    listeGridiniKur(*liste, std::move(kolonlar));
    gridGorunumunuAyarla(*liste, GridSatirDuzeni::CiftSatirGri);
}

StokSayfasi::~StokSayfasi() = default;

QList<GridColumn> StokSayfasi::kimlikKolonlari()
{
    // OEM1 carries the footer's row count; STOK_STOKNO stays in the rows but is hidden and not
    // offered.
    return {
        GridColumn(u"OEM1"_s, u"Oem1"_s).hide().total(SummaryKind::Count),
        GridColumn(u"OEM2"_s, u"Oem2"_s).hide(),
        GridColumn(u"OEM3"_s, u"Oem3"_s).hide(),
        GridColumn(u"BARKOD"_s, u"Barkod"_s),
        GridColumn(u"ADI"_s, u"Açıklama"_s),
        GridColumn(u"OEM4"_s, u"Oem4"_s).hide(),
        GridColumn(u"STOK_STOKNO"_s).hide().notOffered(),
    };
}

QList<GridColumn> StokSayfasi::ayrintiKolonlari()
{
    return {
        GridColumn(u"FINISHKOD"_s, u"Finish Kod"_s),
        GridColumn(u"URETICIKODU"_s, u"Üretici Kod"_s).hide(),
        GridColumn(u"BARKOD_BARKODNO"_s).hide().notOffered(),
        GridColumn(u"DIGERADI"_s, u"Diğer Adı"_s).hide().as(ColumnRole::Name),
        GridColumn(u"DPKOD"_s).hide().notOffered(),
        GridColumn(u"OEMNO"_s, u"Oem No"_s).hide(),
        GridColumn(u"BIRIM"_s, u"Birim"_s),
        GridColumn(u"MARKA"_s, u"Marka"_s).as(ColumnRole::Name),
        GridColumn(u"MODEL"_s, u"Model"_s).as(ColumnRole::Name),
        GridColumn(u"ANAGRUP"_s, u"Ana Grup"_s).hide(),
        GridColumn(u"OZELKOD"_s, u"Özel Kod"_s).hide(),
        GridColumn(u"KALAN"_s).hide().notOffered().as(ColumnRole::Extra),
        GridColumn(u"PKOD"_s).hide().notOffered(),
        GridColumn(u"KDV"_s).hide(),
        GridColumn(u"ALINANSIPARIS"_s).hide().notOffered().as(ColumnRole::Extra),
        GridColumn(u"VERILENSIPARIS"_s).hide().notOffered().as(ColumnRole::Extra),
    };
}

// The rows are formatted inside the call's callback, so they arrive formatted. Nothing is caught
// here: an exception from the call leaves this function.
std::optional<DataSet> StokSayfasi::stokListesiAl(
    PageLoadInput &in, const std::function<DataSet(TServerMethods1Client &)> &cagri)
{
    return sunucuCagir(*in.baglanti, 0, [&](TServerMethods1Client &proxy) {
        DataSet rows = cagri(proxy);
        FormatFloatFields(rows);
        return rows;
    });
}

void StokSayfasi::listeyiYukle(std::optional<DataSet> (*al)(PageLoadInput &))
{
    PageLoader::Job<DataSet> job;
    // A plain function pointer captures nothing, so whatever the load needs must come through
    // PageLoadInput.
    job.work = al;
    job.install = [this](DataSet &&rows) { model().setDataSet(std::move(rows)); };
    // A dropped load does nothing. On failure nothing here clears the rows or the caption.
    job.finished = [this](PageLoadOutcome outcome) {
        if (outcome == PageLoadOutcome::Loaded)
            setCaption(QString::number(rows().rowCount()) + m_baslik);
        else if (outcome == PageLoadOutcome::Failed)
            PageLoader::showFailure();
    };
    loader().start(std::move(job));
}

void StokSayfasi::sepeteKoy(int satir)
{
    // The row is passed on as given, with the source tag fixed at construction.
    m_sepet.stokSatiriniAc(rows(), satir, m_kaynak);
}

void StokSayfasi::kolonlariDuzeneGore(std::initializer_list<DuzenKolonu> kolonlar)
{
    const CustomerLayout &duzen = session().layout();
    // Each entry's column name is the layout key and its field is the grid field. A shown column
    // is both visible and customizable; a hidden one is neither.
    for (const DuzenKolonu &kolon : kolonlar) {
        const QString field = QString::fromUtf16(kolon.field);
        const bool shown = duzen.columnShown(QString::fromUtf16(kolon.column));
        grid()->setColumnVisible(field, shown);
        grid()->setColumnCustomizable(field, shown);
    }
}
