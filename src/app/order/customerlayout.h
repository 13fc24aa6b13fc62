#pragma once

// What the window, its pages and the order road show for a customer type, applied once after the
// login; the only reader of the login record's customer type. Staff (1, 2) choose an account at
// the login, set prices and discounts in the stock item dialog, and get the account change, the
// stock columns of remaining, received and given orders and the reports menu; type 2 also changes
// prices in the open order balances. Customers of type 3 lose the status column of the basket and
// of the open order balances, type 4 the campaign page and columns. Any other type keeps the
// window as designed.

#include <QStringView>

class TSonucBilgisi;

struct CustomerLayout {
    bool staff = false; // account choice at the login, prices and discounts typed by hand
    bool staffButton = false; // "Başka Cari Seç"
    bool staffColumns = false; // remaining, received and given orders; the basket's "Kalan"
    bool reportsMenu = false; // "Raporlar"
    bool basketStatusColumn = true; // the basket's "Durum" (and that of the open order balances)
    bool priceChange = false; // the open order balances' "İlk Fiyat" and "Fiyat Değiştir"
    bool campaignPage = true; // the tab "Kampanyalı Stoklar"
    bool campaignColumns = true; // campaign price and flag of the stock and new items lists

    static CustomerLayout forCustomerType(int customerType);
    static CustomerLayout forLogin(const TSonucBilgisi &login);

    // Whether a grid column, named by its object name, is shown (visible and offered in the
    // column customisation) under this layout. Columns the layout does not govern are shown.
    bool columnShown(QStringView columnName) const;
};
