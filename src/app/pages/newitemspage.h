#pragma once

// The new items page: the items new to the range, with the account's prices, reloaded each time
// the page is shown; a chosen row goes into the basket through the stock item dialog.

#include "app/pages/stoksayfasi.h"

#include <memory>

namespace Ui {
class NewItemsPage;
}

class NewItemsPage : public StokSayfasi {
    Q_OBJECT

public:
    // `sepet`: where a double click or Enter puts an item.
    NewItemsPage(Session &session, BasketPage &sepet, QWidget *parent);
    ~NewItemsPage() override;

    // The staff columns for staff, the campaign columns for all but customer type 4.
    void applyCustomerLayout() override;

    void syenilerShow();
    // The loader, on a worker: the new items of the load's account.
    static std::optional<DataSet> YenilerAl(PageLoadInput &in);
    void YenilerKolonlariniAyarla();
    void cxGridDBTableView5DblClick(int satir);

private:
    static QList<GridColumn> yeniKolonlari();
    void cxGrid6Resize();

    const std::unique_ptr<Ui::NewItemsPage> m_ui;
};
