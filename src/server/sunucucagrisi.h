#pragma once

// One server operation: open the connection, make a proxy over it, run one or a few calls, and
// close the connection however the calls end (a throwing call included), so no window leaves a
// connection open behind it. The proxy lives only inside `call`; results leave it as values.
//
// Two ways to open, as the windows need them:
// - sunucuCagir: through the retry routine (BaglantiAc). When every attempt failed, nothing runs
//   and the result is empty (the retry routine has shown its boxes).
// - sunucuCagirTekDeneme: one plain attempt; a failure to connect reaches the caller as the
//   connection's exception, like a failing call.
// Exceptions from `call` reach the caller after the close. The thread that owns the connection.

#include "platform/rpcconnection.h"
#include "server/proxim.h"
#include "server/utils.h"

#include <optional>
#include <type_traits>
#include <utility>

// Closes a connection when the scope ends, whatever way it ends.
class BaglantiKapatici {
public:
    explicit BaglantiKapatici(RpcConnection &connection)
        : m_connection(connection)
    {
    }
    ~BaglantiKapatici() { m_connection.close(); }
    BaglantiKapatici(const BaglantiKapatici &) = delete;
    BaglantiKapatici &operator=(const BaglantiKapatici &) = delete;

private:
    RpcConnection &m_connection;
};

// `call(TServerMethods1Client &)`. For a call that returns nothing the result is true when it ran;
// otherwise the call's value, or nothing when the connection could not be opened.
template <class Call> auto sunucuCagir(RpcConnection &connection, int sonHataGoster, Call &&call)
{
    using Sonuc = std::invoke_result_t<Call &, TServerMethods1Client &>;
    using Donen = std::conditional_t<std::is_void_v<Sonuc>, bool, std::optional<Sonuc>>;
    if (!BaglantiAc(connection, sonHataGoster))
        return Donen {};
    const BaglantiKapatici kapatici(connection);
    TServerMethods1Client proxy(connection);
    if constexpr (std::is_void_v<Sonuc>) {
        call(proxy);
        return true;
    } else {
        return Donen(call(proxy));
    }
}

template <class Call> auto sunucuCagirTekDeneme(RpcConnection &connection, Call &&call)
{
    connection.open();
    const BaglantiKapatici kapatici(connection);
    TServerMethods1Client proxy(connection);
    return call(proxy);
}
