#pragma once

// The campaign items page: the items on campaign for the account and its customer type, reloaded
// each time the page is shown; a chosen row goes into the basket through the campaign variant of
// the stock item dialog.

#include "app/pages/stoksayfasi.h"

#include <memory>

namespace Ui {
class CampaignItemsPage;
}

class CampaignItemsPage : public StokSayfasi {
    Q_OBJECT

public:
    // `sepet`: where a double click or Enter puts an item.
    CampaignItemsPage(Session &session, BasketPage &sepet, QWidget *parent);
    ~CampaignItemsPage() override;

    // The staff columns for staff.
    void applyCustomerLayout() override;

    void skampanyaliShow();
    // The loader, on a worker: the campaign items of the load's account and customer type.
    static std::optional<DataSet> KampanyalilarAl(PageLoadInput &in);
    void KampanyaKolonlariniAyarla();
    void cxGridDBTableViewkampanyaliDblClick(int satir);

private:
    static QList<GridColumn> kampanyaKolonlari();
    void cxkampanyaliResize();

    const std::unique_ptr<Ui::CampaignItemsPage> m_ui;
};
