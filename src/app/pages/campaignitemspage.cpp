/*
 * The campaign items list: the shared stock page with campaign price, flag and discount columns,
 * loaded on each showing from the server's campaign list for the account and customer type. The
 * new-item flag is drawn as a yes or no picture over the cell's styled background, while its
 * formatter gives the text Evet, Hayır or nothing. Text columns wrap, except the list price, the
 * discount text and the drawn flag. Choosing a row goes to sepeteKoy with its row number.
 */
#include "app/pages/campaignitemspage.h"

#include "app/order/pageloadsource.h"
#include "app/order/siparisyolu.h"
#include "app/pages/gridgorunumu.h"
#include "dialogs/listepenceresi.h"
#include "platform/dataset.h"
#include "server/proxim.h"
#include "ui_campaignitemspage.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace Qt::Literals::StringLiterals;

namespace {

// "Yeni": the yes flag for 1, the no flag for 0 and for anything else the server sends.
QString yeniYazisi(const QVariant &value)
{
    // Compared as text; any other value, an empty cell included, gives no text.
    const QString text = value.toString();
    if (text == u"1")
        return u"Evet"_s;
    if (text == u"0")
        return u"Hayır"_s;
    return {};
}

void yeniBayragiCiz(
    QPainter &painter, const QStyleOptionViewItem &option, const DataSet &data, int row)
{
    // The style draws the cell's background with its text removed, so selection and focus still
    // show under the centred picture.
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, &painter, widget);
    // Only "1" gets the yes picture; anything else, blank included, gets the no picture, though
    // its text is empty.
    const QPixmap resim = data.value(row, u"Y").toString() == u"1" ? evetResmi() : hayirResmi();
    painter.drawPixmap(QStyle::alignedRect(option.direction, Qt::AlignCenter,
                           resim.deviceIndependentSize().toSize(), option.rect),
        resim);
}

} // namespace

QList<GridColumn> CampaignItemsPage::kampanyaKolonlari()
{
    QList<GridColumn> kolonlar = kimlikKolonlari();
    // A value of 1 shows the stock-picture icon with the text Var, and 0 no icon with the text
    // Yok.
    kolonlar.append(
        GridColumn(u"RESIM"_s, u"Resim"_s)
            .imageCombo({ { 1, stokResmiVar(), u"Var"_s }, { 0, {}, u"Yok"_s } }, false));
    kolonlar += ayrintiKolonlari();
    kolonlar += QList<GridColumn> {
        GridColumn(u"ESKIFIYAT"_s, u"Liste Fiyatı"_s),
        GridColumn(u"FIYAT"_s, u"Kampanyalı Fiyatı"_s),
        GridColumn(u"Y"_s, u"Yeni"_s)
            .formatted(yeniYazisi)
            .drawnBy(yeniBayragiCiz)
            .as(ColumnRole::Flag),
        GridColumn(u"K"_s, u"Kampanyalı"_s)
            .imageCombo({ { 0, hayirResmi(), {} }, { 1, evetResmi(), u"Evet"_s } }, false),
        GridColumn(u"INDIRIM"_s, u"İndirim Oran"_s).hide().notOffered(),
        GridColumn(u"INDIRIMYAZI"_s, u"İndirim Oran"_s).align(Qt::AlignCenter).as(ColumnRole::Name),
        GridColumn(u"NETFIYAT"_s, u"Net Fiyatı"_s),
        GridColumn(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s),
        GridColumn(u"DURUM"_s, u"Durum"_s).as(ColumnKind::Status).align(Qt::AlignCenter),
    };
    // Every text cell breaks its lines where its column is narrow, but for the list price and
    // the discount text, which stay on one line.
    for (GridColumn &kolon : kolonlar) {
        // Non-text columns and columns with their own painter keep one line.
        if (kolon.kind == ColumnKind::Text && !kolon.painter && kolon.field != u"ESKIFIYAT"
            && kolon.field != u"INDIRIMYAZI")
            kolon.wrap = true;
    }
    return kolonlar;
}

CampaignItemsPage::CampaignItemsPage(Session &session, BasketPage &sepet, QWidget *parent)
    : StokSayfasi(session, sepet,
        { { u"skampanyali"_s, u"Kampanyalı Stoklar"_s, u"cxkampanyali"_s, u"gifkampanyali"_s },
            u"cxGridDBTableViewkampanyali"_s, u"=Kampanyalı"_s, StokKaynagi::Kampanya },
        kampanyaKolonlari(), parent)
    , m_ui(std::make_unique<Ui::CampaignItemsPage>())
{
    m_ui->setupUi(this);
    m_ui->skampanyaliLayout->addWidget(grid());
    // The new-item flag is drawn here, a picture whatever its text: as wide as the picture.
    grid()->setColumnContentWidth(u"Y", int(evetResmi().deviceIndependentSize().width()) + 10);
    setShowHandler(&CampaignItemsPage::skampanyaliShow);
    connect(grid(), &GridView::resized, this, &CampaignItemsPage::cxkampanyaliResize);
    satirSecilince(
        *grid(), this, [this](int satir) { cxGridDBTableViewkampanyaliDblClick(satir); });
}

CampaignItemsPage::~CampaignItemsPage() = default;

void CampaignItemsPage::applyCustomerLayout()
{
    // Each field is paired with the name the customer layout knows it by.
    kolonlariDuzeneGore({ { u"KALAN", u"cxGridDBColumnKALAN" },
        { u"ALINANSIPARIS", u"cxGridDBColumn49" }, { u"VERILENSIPARIS", u"cxGridDBColumn50" } });
}

void CampaignItemsPage::skampanyaliShow()
{
    listeyiYukle(&CampaignItemsPage::KampanyalilarAl);
}

std::optional<DataSet> CampaignItemsPage::KampanyalilarAl(PageLoadInput &in)
{
    return stokListesiAl(in, [&in](TServerMethods1Client &proxy) {
        // Asks for the snapshot's account and the customer type from its login record.
        return proxy.KampanyaliVer2(in.carino, in.bilgi.MusteriTipi());
    });
}

// Never while a load runs (the grid is disabled then): the widths follow the next resize.
void CampaignItemsPage::cxkampanyaliResize()
{
    if (grid()->isEnabled())
        KampanyaKolonlariniAyarla();
}

void CampaignItemsPage::KampanyaKolonlariniAyarla()
{
    icerigeGoreSigdir(*grid());
}

void CampaignItemsPage::cxGridDBTableViewkampanyaliDblClick(int satir)
{
    sepeteKoy(satir);
}
