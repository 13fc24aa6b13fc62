/*
 * Builds the new items page on StokSayfasi: the column list, the names handed to the base, and the
 * show, resize and row-choice hookups. Each showing reloads through listeyiYukle with YenilerAl,
 * which calls YenilerVer2 for the load's account on a worker. A chosen row goes to sepeteKoy, and
 * applyCustomerLayout hands kolonlariDuzeneGore the field and design-column pairs it governs.
 */
#include "app/pages/newitemspage.h"

#include "app/order/pageloadsource.h"
#include "app/order/siparisyolu.h"
#include "app/pages/gridgorunumu.h"
#include "dialogs/listepenceresi.h"
#include "server/proxim.h"
#include "ui_newitemspage.h"

using namespace Qt::Literals::StringLiterals;

QList<GridColumn> NewItemsPage::yeniKolonlari()
{
    // The identity and detail columns come first, then the price columns. In K, value 0 shows
    // "Hayır" with no picture and 1 the yes picture. INDIRIM stays in the data but hidden and not
    // offered, while INDIRIMYAZI shows the discount centred.
    return kimlikKolonlari() + ayrintiKolonlari()
        + QList<GridColumn> {
              GridColumn(u"FIYAT"_s, u"Liste Fiyatı2"_s).hide(),
              GridColumn(u"K"_s, u"Kampanyalı"_s)
                  .imageCombo({ { 0, {}, u"Hayır"_s }, { 1, evetResmi(), u"Evet"_s } }, false),
              GridColumn(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s),
              GridColumn(u"KAMPFIYAT"_s, u"Kampanyalı Fiyatı"_s),
              GridColumn(u"INDIRIMYAZI"_s, u"Indirim Oran"_s)
                  .align(Qt::AlignCenter)
                  .as(ColumnRole::Name),
              GridColumn(u"INDIRIM"_s, u"İndirim Oran"_s).hide().notOffered(),
              GridColumn(u"NETFIYAT"_s, u"Net Fiyatı"_s),
              GridColumn(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s),
          };
}

NewItemsPage::NewItemsPage(Session &session, BasketPage &sepet, QWidget *parent)
    : StokSayfasi(session, sepet,
        { { u"syeniler"_s, u"Yeni Stoklar"_s, u"cxGrid6"_s, u"gifyeniler"_s },
            u"cxGridDBTableView5"_s, u"=Yeni Stoklar"_s, StokKaynagi::Yeniler },
        yeniKolonlari(), parent)
    , m_ui(std::make_unique<Ui::NewItemsPage>())
{
    m_ui->setupUi(this);
    // The grid goes into the place the .ui keeps for it.
    m_ui->syenilerLayout->addWidget(grid());
    setShowHandler(&NewItemsPage::syenilerShow);
    // Every resize of the grid fits the columns to their contents again.
    connect(grid(), &GridView::resized, this, &NewItemsPage::cxGrid6Resize);
    satirSecilince(*grid(), this, [this](int satir) { cxGridDBTableView5DblClick(satir); });
}

NewItemsPage::~NewItemsPage() = default;

void NewItemsPage::applyCustomerLayout()
{
    // Each pair names a data field and the design column the layout governs for it.
    kolonlariDuzeneGore({ { u"KALAN", u"cxGridDBColumn19" },
        { u"ALINANSIPARIS", u"cxGridDBColumn22" }, { u"VERILENSIPARIS", u"cxGridDBColumn23" },
        { u"K", u"cxGridDBTableView5K" }, { u"KAMPFIYAT", u"cxGridDBTableView5KAMPFIYAT" } });
}

void NewItemsPage::syenilerShow()
{
    listeyiYukle(&NewItemsPage::YenilerAl);
}

std::optional<DataSet> NewItemsPage::YenilerAl(PageLoadInput &in)
{
    // The account number comes from the copies taken on the UI thread when the load started, not
    // from the session.
    return stokListesiAl(
        in, [&in](TServerMethods1Client &proxy) { return proxy.YenilerVer2(in.carino); });
}

void NewItemsPage::cxGrid6Resize()
{
    YenilerKolonlariniAyarla();
}

void NewItemsPage::YenilerKolonlariniAyarla()
{
    icerigeGoreSigdir(*grid());
}

void NewItemsPage::cxGridDBTableView5DblClick(int satir)
{
    sepeteKoy(satir);
}
