/*
 * snapshot copies the login record and asks the main connection for a clone. The source keeps only
 * references, so both must outlive it.
 */
#include "app/order/pageloadsource.h"

PageLoadSource::PageLoadSource(const RpcConnection &connection, const TSonucBilgisi &login)
    : m_connection(connection)
    , m_login(login)
{
}

PageLoadInput PageLoadSource::snapshot() const
{
    PageLoadInput input;
    input.bilgi = m_login;
    // The account number is read from the same record that is copied.
    input.carino = m_login.CARINO();
    input.baglanti = m_connection.clone();
    return input;
}
