#pragma once

// The sample server's real reply to a stock search, as its bytes arrive on the socket: what the
// client's decoder and the floors it is measured against read in the benchmarks.

#include "platform/rpccodec.h"
#include "sampleserver.h"
#include "server/recordjson.h"

#include <QTcpSocket>

#include <chrono>
#include <cstdio>
#include <memory>

namespace bench {

// A sample server on loopback with `rows` stock items, all of which the empty search answers, with
// the login of a customer registered for this run. Null (after a message) when it cannot start.
inline std::unique_ptr<SampleServer> startSearchServer(int rows, TSonucBilgisi *bilgi)
{
    using namespace Qt::Literals::StringLiterals;
    SampleServerOptions options;
    options.portal = false;
    options.seed.stockCount = rows;
    options.callers = CallerPolicy::withoutHellos();
    auto server = std::make_unique<SampleServer>(options);
    if (!server->start()) {
        std::fprintf(stderr, "sample server: %s\n", qPrintable(server->errorString()));
        return nullptr;
    }
    server->service().registerMachine(u"BENCH"_s, u"BAYI"_s);
    *bilgi = server->service().BuyukGetir(u"BENCH"_s).value();
    return server;
}

// One StokAraGetir call for `aranan` with the login `bilgi`, sent and read over a plain socket;
// the payload of the reply frame. Empty when the call fails.
inline QByteArray stockSearchReply(
    SampleServer &server, const QString &aranan, const TSonucBilgisi &bilgi)
{
    using namespace Qt::Literals::StringLiterals;
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, server.rpcPort());
    if (!socket.waitForConnected(5000))
        return {};
    rpc::Request request;
    request.id = 1;
    request.command = u"TServerMethods1.StokAraGetir"_s;
    request.params = { RpcValue::text(aranan),
        RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(bilgi))) };
    try {
        rpc::writeFrame(socket, rpc::frame(rpc::encodeRequest(request)), std::chrono::seconds(30));
        return rpc::readFrame(socket, std::chrono::seconds(30));
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace bench
