#pragma once

// The login record of the machine BENCH (registered by ServerProcess) as the client holds it,
// asked of the server itself.

#include "platform/rpcconnection.h"
#include "server/proxim.h"

namespace bench {

inline TSonucBilgisi benchLogin(quint16 port)
{
    using namespace Qt::Literals::StringLiterals;
    RpcConnection c;
    c.setHost(u"127.0.0.1"_s);
    c.setPort(QString::number(port));
    c.open();
    return *TServerMethods1Client(c).BuyukGetir(u"BENCH"_s);
}

} // namespace bench
