#pragma once

// The sample application server as one object: the data (SampleService), the remote methods on
// the transport's RpcServer, and the web portal. Used by the executable and, in-process, by the
// tests (tests/support/testserver.h).

#include "platform/rpcserver.h"
#include "sampledispatcher.h"
#include "sampleservice.h"

#include <QHostAddress>

#include <memory>

class Portal;

struct SampleServerOptions {
    QString databasePath = QStringLiteral(":memory:");
    SeedOptions seed;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 rpcPort = 0; // 0: an ephemeral port
    bool portal = true;
    quint16 portalPort = 0;
    RpcServerLimits limits;
    CallerPolicy callers; // who is answered, and the budgets per address and caller
};

class SampleServer {
public:
    // Opens and, when new, seeds the database; throws when it cannot.
    explicit SampleServer(const SampleServerOptions &options);
    ~SampleServer();
    SampleServer(const SampleServer &) = delete;
    SampleServer &operator=(const SampleServer &) = delete;

    // Starts listening; false with errorString() set when a port cannot be bound.
    bool start();
    void stop();
    QString errorString() const { return m_error; }

    quint16 rpcPort() const;
    quint16 portalPort() const;
    int openConnections() const;
    RpcServer &rpc() { return *m_rpc; }

    SampleService &service() { return *m_service; }
    SampleDispatcher &dispatcher() { return *m_dispatcher; }

private:
    SampleServerOptions m_options;
    QString m_error;
    std::unique_ptr<SampleService> m_service;
    std::unique_ptr<SampleDispatcher> m_dispatcher;
    std::unique_ptr<RpcServer> m_rpc;
    std::unique_ptr<Portal> m_portal;
};
