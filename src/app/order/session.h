#pragma once

// What every page and every opener of the order road works with, handed to them by the window:
// the main connection, the login record, the source the background loads copy from, and the
// layout for the user's customer type. The window owns the one session for its whole life; a
// test builds one over the test server. UI thread only.

#include "app/order/customerlayout.h"
#include "app/order/pageloadsource.h"
#include "platform/rpcconnection.h"
#include "server/baglantiu.h"

class Session {
public:
    Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    RpcConnection &bagc() { return m_bagc; }
    TSonucBilgisi &sbilgi() { return m_sbilgi; }
    const TSonucBilgisi &sbilgi() const { return m_sbilgi; }
    PageLoadSource &loadSource() { return m_loadSource; }
    const CustomerLayout &layout() const { return m_layout; }

    // After the login: the layout for the login record's customer type.
    void applyCustomerLayout();
    // The login record now names another account (the customer selection wrote it): every
    // background load running now fetches the previous account's rows and is dropped.
    void accountChanged() { m_loadSource.accountChanged(); }

private:
    RpcConnection m_bagc;
    TSonucBilgisi m_sbilgi;
    PageLoadSource m_loadSource { m_bagc, m_sbilgi };
    CustomerLayout m_layout;
};
