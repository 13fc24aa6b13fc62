#pragma once

// What the main window shows for a customer type, applied once after the login. Staff (1, 2)
// get the account change, the stock columns of remaining, received and given orders and the
// reports menu; customers of type 3 lose the basket's status column, type 4 the campaign page
// and columns. Any other type keeps the window as designed.

#include <QStringView>

struct CustomerLayout {
    bool staffButton = false; // "Başka Cari Seç"
    bool staffColumns = false; // remaining, received and given orders; the basket's "Kalan"
    bool reportsMenu = false; // "Raporlar"
    bool basketStatusColumn = true; // the basket's "Durum"
    bool campaignPage = true; // the tab "Kampanyalı Stoklar"
    bool campaignColumns = true; // campaign price and flag of the stock and new items lists

    static CustomerLayout forCustomerType(int customerType);

    // Whether a grid column, named by its object name, is shown (visible and offered in the
    // column customisation) under this layout. Columns the layout does not govern are shown.
    bool columnShown(QStringView columnName) const;
};
