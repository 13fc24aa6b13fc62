/*
 * Shows the server's announcements as a one-column grid of pictures, one 405-pixel row each. Each
 * time the page is shown, DuyurularAl fetches the list through the page loader, and
 * duyuruSatirlari turns it into rows of picture bytes, title and search text. The install step
 * puts the rows in the model and keeps the first picture error, which the finish step reports.
 * Choosing a row sends its search text out through searchTextChosen.
 */
#include "app/pages/announcementspage.h"

#include "app/order/pageloadsource.h"
#include "app/pages/gridgorunumu.h"
#include "app/pages/pageloader.h"
#include "platform/datasetmodel.h"
#include "server/guarded.h"
#include "server/hexstream.h"
#include "server/mobilstokunit.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"
#include "ui_announcementspage.h"

#include <QHeaderView>
#include <QTableView>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString resimAlani = u"duyuru"_s;
const QString baslikAlani = u"baslik"_s;
const QString aramaAlani = u"arama"_s;

} // namespace

AnnouncementsPage::AnnouncementsPage(Session &session, QWidget *parent)
    : DataPage(session, { u"sTabSheetduyuru"_s, u"Duyurular"_s, u"cxGridduyuru"_s, u"gifduyuru"_s },
        parent)
    , m_ui(std::make_unique<Ui::AnnouncementsPage>())
{
    m_ui->setupUi(this);
    m_ui->sTabSheetduyuruLayout->addWidget(grid());

    GridView *cxGridduyuru = grid();
    QTableView *view = cxGridduyuru->view();
    view->setObjectName(u"cxGridduyuruBandedDuyuru"_s);
    cxGridduyuru->setAccessibleName(u"Duyurular"_s);
    view->setAccessibleName(u"Duyurular"_s);
    // Title and search text are kept as hidden columns the user is not offered; the search text is
    // read back when a row is chosen.
    cxGridduyuru->setColumns({
        GridColumn(resimAlani, u"Duyuru"_s).as(ColumnKind::Picture),
        GridColumn(baslikAlani, u"Başlık"_s).hide().notOffered(),
        GridColumn(aramaAlani, u"Arama"_s).hide().notOffered(),
    });
    cxGridduyuru->setWholeRowSelection(true);
    cxGridduyuru->setFilterButtons(false);
    cxGridduyuru->setColumnCustomisation(false);
    cxGridduyuru->setGroupingAllowed(false);
    cxGridduyuru->setSortingAllowed(false);
    cxGridduyuru->setIndicatorWidth(0);
    cxGridduyuru->setRowHeight(405);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setVisible(false);
    view->setShowGrid(false);
    view->setStyleSheet(u"QTableView { outline: 0; background: white; "
                        "selection-background-color: %1; }"_s.arg(gridRenkleri::secili.name()));
    cxGridduyuru->setColumnWidth(resimAlani, 605);

    setShowHandler(&AnnouncementsPage::sTabSheetduyuruShow);
    satirSecilince(
        *cxGridduyuru, this, [this](int satir) { cxGridduyuruBandedDuyuruDblClick(satir); });
}

AnnouncementsPage::~AnnouncementsPage() = default;

AnnouncementsPage::Duyurular AnnouncementsPage::duyuruSatirlari(
    const std::optional<TAcilisEkranlariki> &liste)
{
    Duyurular sonuc { DataSet({ { resimAlani, FieldType::Bytes }, { baslikAlani, FieldType::Text },
                          { aramaAlani, FieldType::Text } }),
        nullptr };
    // The column set is the same with or without a list, so the grid's columns stay valid when it
    // is empty.
    if (!liste)
        return sonuc; // no list: no announcements
    for (const TAcilisEkran &ekran : liste->Ekranlar()) {
        QVariant resim;
        // A row without a picture gets a null value, and no decoding is tried.
        if (!ekran.Resim().isEmpty()) {
            try {
                resim = HexToStream(ekran.Resim());
            } catch (const HexHatasi &) {
                // Only the first decoding error is kept. The row is still added, with no picture.
                if (!sonuc.resimHatasi)
                    sonuc.resimHatasi = std::current_exception();
            }
        }
        sonuc.satirlar.appendRow({ resim, ekran.Baslik(), ekran.Arama() });
    }
    return sonuc;
}

void AnnouncementsPage::sTabSheetduyuruShow()
{
    PageLoader::Job<Duyurular> job;
    job.work = &AnnouncementsPage::DuyurularAl;
    // The rows replace the model's data set as a whole; the error waits for the finish step.
    job.install = [this](Duyurular &&duyurular) {
        model().setDataSet(std::move(duyurular.satirlar));
        m_resimHatasi = duyurular.resimHatasi;
    };
    // Runs at the end of every load. std::exchange clears the stored error, so each error is
    // reported only once.
    job.finished = [this](PageLoadOutcome outcome) {
        if (outcome == PageLoadOutcome::Failed)
            PageLoader::showFailure();
        // A picture that would not decode is told once the page is back in use.
        if (const std::exception_ptr hata = std::exchange(m_resimHatasi, nullptr))
            reportException(hata);
    };
    loader().start(std::move(job));
}

std::optional<AnnouncementsPage::Duyurular> AnnouncementsPage::DuyurularAl(PageLoadInput &in)
{
    const auto liste = sunucuCagir(
        *in.baglanti, 0, [](TServerMethods1Client &proxy) { return proxy.AcilisEkranlarVer2(); });
    // Returns nothing when the server call returned nothing.
    if (!liste)
        return std::nullopt;
    return duyuruSatirlari(*liste);
}

void AnnouncementsPage::cxGridduyuruBandedDuyuruDblClick(int satir)
{
    // Row numbers outside the model are ignored.
    if (satir < 0 || satir >= rows().rowCount())
        return;
    const QString arama = rows().value(satir, aramaAlani).toString();
    // A search text that is empty after trimControls does nothing.
    if (trimControls(arama).isEmpty())
        return;
    Q_EMIT searchTextChosen(arama); // untrimmed: " #KAMPANYA#" is searched, not followed
}
