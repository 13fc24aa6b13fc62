/*
 * The layout is read from the login record, so call applyCustomerLayout after the login fills it.
 */
#include "app/order/session.h"

Session::Session() = default;

void Session::applyCustomerLayout()
{
    m_layout = CustomerLayout::forLogin(m_sbilgi);
}
