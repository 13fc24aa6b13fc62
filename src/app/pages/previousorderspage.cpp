/*
 * Lists the account's previous orders and opens the order tools from the row menu. Each showing
 * starts a background load of OncekiSiparisler for the load's account; install puts the rows in
 * the model, and finished refits the columns and shows the failure message. Opening an order
 * fetches its lines and footer on the UI thread through the session's connection, fills a detail
 * dialog and runs it modally. The other two menu items open the balances and all-orders windows.
 */
#include "app/pages/previousorderspage.h"

#include "app/order/session.h"
#include "app/pages/balancespage.h"
#include "app/pages/pageloader.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/listepenceresi.h"
#include "dialogs/tumsiparislerU.h"
#include "platform/datasetmodel.h"
#include "server/guarded.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_previousorderspage.h"

#include <QAction>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<GridColumn> oncekiSutunlari()
{
    // Hidden columns stay in the data set; CARIKOD and CARIADI are hidden without notOffered,
    // unlike the other four.
    return {
        GridColumn(u"CARINO"_s).hide().notOffered(),
        { u"IDNO"_s, u"Sipariş No"_s },
        { u"TARIH"_s, u"Tarih"_s },
        GridColumn(u"KUR"_s, u"Kur"_s).hide().notOffered(),
        GridColumn(u"KURTL"_s, u"Kur TL"_s).hide().notOffered(),
        GridColumn(u"VERENIDNO"_s).hide().notOffered(),
        { u"KARGO"_s, u"Kargo Türü"_s },
        { u"TESLIM"_s, u"Teslim"_s },
        { u"VEREN"_s, u"Veren"_s },
        GridColumn(u"CARIKOD"_s, u"Cari Kod"_s).hide(),
        GridColumn(u"CARIADI"_s, u"Cari Adı"_s).hide(),
        { u"VERGI"_s, u"Vergi Tutarı"_s },
        { u"NETTUTAR"_s, u"Net Tutar"_s },
        { u"TUTAR"_s, u"Tutar"_s },
        { u"DURUM"_s, u"Durum"_s },
        { u"KARGOADI"_s, u"Kargo Adı"_s },
        GridColumn(u"VERENINNOTU"_s, u"Verenin Notu"_s).wrapped(),
        GridColumn(u"ALANNOTU"_s, u"Alanın Notu"_s).wrapped(),
    };
}

} // namespace

PreviousOrdersPage::PreviousOrdersPage(Session &session, QWidget *parent)
    : DataPage(
        session, { u"sonceki"_s, u"Önceki Siparişler"_s, u"cxGrid3"_s, u"gifoncekiler"_s }, parent)
    , m_ui(std::make_unique<Ui::PreviousOrdersPage>())
{
    m_ui->setupUi(this);
    m_ui->soncekiLayout->addWidget(grid());
    GridView &cxGrid3 = *grid();
    cxGrid3.setAccessibleName(u"Önceki Siparişler"_s);
    // The same read-only list as the detail windows', with an empty footer row.
    listeGridiniKur(cxGrid3, oncekiSutunlari());
    // The page's own model is bound after listeGridiniKur has set up the columns.
    cxGrid3.setDataSetModel(&model());

    // The three actions come back in this order, and the at() indices below rely on it.
    const QList<QAction *> poponceki = setRowMenu(u"poponceki"_s,
        { { u"S1", u"Siparişi İncele" }, { u"SipariBakiyeleriniz1", u"Sipariş Bakiyeleriniz" },
            { u"T1", u"Tüm Siparişler" } });
    connect(poponceki.at(0), &QAction::triggered, this, [this] { guarded([this] { S1Click(); }); });
    connect(poponceki.at(1), &QAction::triggered, this,
        [this] { guarded([this] { SipariBakiyeleriniz1Click(); }); });
    connect(poponceki.at(2), &QAction::triggered, this, [this] { guarded([this] { T1Click(); }); });
    // Double click and Enter both ignore the row they report: S1Click reads the focused row
    // itself.
    connect(
        &cxGrid3, &GridView::rowDoubleClicked, this, [this] { guarded([this] { S1Click(); }); });
    connect(&cxGrid3, &GridView::rowActivated, this, [this] { guarded([this] { S1Click(); }); });
    setShowHandler(&PreviousOrdersPage::soncekiShow);
}

PreviousOrdersPage::~PreviousOrdersPage() = default;

void PreviousOrdersPage::soncekiShow()
{
    PageLoader::Job<DataSet> job;
    // Every failure of the load, of the connection or of the call, ends in the one message.
    job.work = [](PageLoadInput &in) -> std::optional<DataSet> {
        // The work runs on a worker with the cloned connection. Catching here turns a thrown
        // std::exception into Failed rather than Raised, so the user sees the connection message
        // instead of the exception.
        try {
            return sunucuCagir(*in.baglanti, 0, [&](TServerMethods1Client &proxy) {
                DataSet rows = proxy.OncekiSiparisler(in.carino);
                FormatFloatFields(rows);
                return rows;
            });
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    job.install = [this](DataSet &&rows) { model().setDataSet(std::move(rows)); };
    job.finished = [this](PageLoadOutcome outcome) {
        // A dropped load is followed by a newer one or belongs to a previous account, so neither
        // the refit nor the message applies.
        if (outcome == PageLoadOutcome::Dropped)
            return;
        // The columns are refitted after Loaded, Failed and Raised alike.
        icerigeGoreSigdir(*grid());
        if (outcome == PageLoadOutcome::Failed)
            PageLoader::showFailure();
    };
    loader().start(std::move(job));
}

void PreviousOrdersPage::S1Click()
{
    // The focused line's data row, whatever the user's filter and sort.
    const int satir = grid()->currentDataRow();
    // With no focused row nothing opens.
    if (satir < 0)
        return;
    // IDNO is read from the data set's row, so the order number matches the line the user sees.
    const qint32 siparisNo = satirNumarasi(rows(), satir, u"IDNO");
    Tayrinti_siparis pencere(window());
    // The lines fill the dialog's basket and the footer fills asagi; SepetHesapla runs after both
    // fetches and before the dialog is shown modally.
    SiparisAyrintiAl(pencere.sepet(), siparisNo);
    SiparisDipAl(pencere.asagi, siparisNo);
    pencere.SepetHesapla();
    pencere.exec();
}

void PreviousOrdersPage::SiparisAyrintiAl(DataSetModel &sepet, qint32 siparisNo)
{
    // The account comes from the session's login record at click time, not from a load's copies.
    const qint32 carino = session().sbilgi().CARINO();
    std::optional<DataSet> satirlar = sunucuCagir(session().bagc(), 1,
        [&](TServerMethods1Client &proxy) { return proxy.SiparisAyrintisi2(carino, siparisNo); });
    // Without a result the basket is left as it was and the dialog still opens.
    if (!satirlar)
        return;
    FormatFloatFields(*satirlar);
    sepet.setDataSet(std::move(*satirlar));
}

void PreviousOrdersPage::SiparisDipAl(TSiparisDipAyrinti &asagi, qint32 siparisNo)
{
    // The footer is asked for with account number 0, whoever the user acts for.
    const auto dip = sunucuCagir(session().bagc(), 1,
        [&](TServerMethods1Client &proxy) { return proxy.SiparisAytintisiDip(0, siparisNo); });
    // Without a footer asagi keeps what it had.
    if (dip)
        asagi.Kopyala(*dip);
}

void PreviousOrdersPage::SipariBakiyeleriniz1Click()
{
    // The balances are shown over this page's window with the session handed on.
    BakiyeSiparisleriGoster(session(), window());
}

void PreviousOrdersPage::T1Click()
{
    // The all-orders window gets the session's connection and login record, with this page's
    // window as parent.
    SiparisHareketleriGoster(window(), session().bagc(), session().sbilgi(), 0);
}
