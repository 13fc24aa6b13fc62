/*
 * Turns a customer type number into a CustomerLayout and answers, by a grid column's object name,
 * whether that column is shown under it. forCustomerType sets the flags through one switch, and
 * forLogin only passes it the login record's customer type. columnShown looks the name up in the
 * staff, campaign and basket status name lists and returns that group's flag.
 */
#include "app/order/customerlayout.h"

#include "server/baglantiu.h"

#include <QString>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stock list, new items list, campaign items list, and the basket's remaining quantity.
const std::array staffColumnNames {
    u"cxGrid1DBTableView1KALAN"_s,
    u"cxGrid1DBTableView1ALINANSIPARIS"_s,
    u"cxGrid1DBTableView1VERILENSIPARIS"_s,
    u"cxGridDBColumn19"_s,
    u"cxGridDBColumn22"_s,
    u"cxGridDBColumn23"_s,
    u"cxGridDBColumnKALAN"_s,
    u"cxGridDBColumn49"_s,
    u"cxGridDBColumn50"_s,
    u"cxGridDBTableView1KALAN"_s,
};

const std::array campaignColumnNames {
    u"cxGrid1DBTableView1KAMPFIYAT"_s,
    u"cxGrid1DBTableView1K"_s,
    u"cxGridDBTableView5K"_s,
    u"cxGridDBTableView5KAMPFIYAT"_s,
};

const QString basketStatusColumnName = u"cxGridDBTableView1DURUM"_s;

template <typename Names> bool contains(const Names &names, QStringView name)
{
    // QString and QStringView compare by content, so the list entries match names passed in as
    // views.
    return std::any_of(names.begin(), names.end(), [&](const QString &n) { return n == name; });
}

} // namespace

CustomerLayout CustomerLayout::forCustomerType(int customerType)
{
    CustomerLayout layout;
    // Type 2 sets priceChange and then falls through into type 1, so it also gets every staff
    // flag. Types 3 and 4 each clear only their own flags, and any other number, 0 included, keeps
    // the defaults.
    switch (customerType) {
    case 2:
        layout.priceChange = true;
        [[fallthrough]];
    case 1:
        layout.staff = true;
        layout.staffButton = true;
        layout.staffColumns = true;
        layout.reportsMenu = true;
        break;
    case 3:
        layout.basketStatusColumn = false;
        break;
    case 4:
        layout.campaignPage = false;
        layout.campaignColumns = false;
        break;
    default:
        break;
    }
    return layout;
}

CustomerLayout CustomerLayout::forLogin(const TSonucBilgisi &login)
{
    return forCustomerType(login.MusteriTipi());
}

bool CustomerLayout::columnShown(QStringView columnName) const
{
    // No name is in more than one of the lists, so the order of these checks does not change the
    // answer.
    if (contains(staffColumnNames, columnName))
        return staffColumns;
    if (contains(campaignColumnNames, columnName))
        return campaignColumns;
    if (columnName == basketStatusColumnName)
        return basketStatusColumn;
    return true;
}
