#pragma once

// Where every background load of a page starts from: copies of the login record and a closed
// clone of the main connection, taken on the UI thread, and the account changes that make a
// running load stale.

#include "platform/rpcconnection.h"
#include "server/baglantiu.h"

#include <QtGlobal>

#include <memory>

// What a load starts from, copied on the UI thread.
struct PageLoadInput {
    TSonucBilgisi bilgi; // a copy of the login record
    qint32 carino = 0; // its account number
    std::unique_ptr<RpcConnection> baglanti; // a closed clone of the main connection
};

// The session's side of every load: where the copies come from, and the account changes
// that make a running load stale. UI thread only.
class PageLoadSource {
public:
    PageLoadSource(const RpcConnection &connection, const TSonucBilgisi &login);

    PageLoadInput snapshot() const;
    quint64 accountEpoch() const { return m_epoch; }
    // The login record now names another account: every load running now is dropped.
    void accountChanged() { ++m_epoch; }

private:
    const RpcConnection &m_connection;
    const TSonucBilgisi &m_login;
    quint64 m_epoch = 0;
};
