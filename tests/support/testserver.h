#pragma once

// The sample application server in-process for tests: 127.0.0.1, ephemeral ports, a fresh
// in-memory database seeded with the sample data. Real frames over a real socket.

#include "sampleserver.h"

#include "platform/rpcconnection.h"
#include "server/baglantiu.h"

#include <memory>

class TestServer {
public:
    // The full sample has 20,000 stock items; tests that do not need them may ask for fewer
    // (the seed then takes a few milliseconds). Without a database file, the data is in memory.
    explicit TestServer(int stockCount = 20000, bool portal = true,
        const RpcServerLimits &limits = {}, const QString &databasePath = {});
    ~TestServer();

    bool isListening() const { return m_listening; }
    QString errorString() const { return m_server->errorString(); }
    quint16 port() const { return m_server->rpcPort(); }
    quint16 portalPort() const { return m_server->portalPort(); }
    // "http://127.0.0.1:<port>/"
    QString portalUrl() const;

    SampleServer &server() { return *m_server; }
    SampleService &service() { return m_server->service(); }
    SampleDispatcher &dispatcher() { return m_server->dispatcher(); }

    // A closed connection to this server with short timeouts, and the same opened.
    std::unique_ptr<RpcConnection> connection() const;
    std::unique_ptr<RpcConnection> openConnection() const;

    // The login record of a sample user (YONETICI, TEMSILCI, BAYI, MUSTERI, PASIF) as the login
    // would hold it: its machine registered as "TEST-<user>" and the record the server answers.
    TSonucBilgisi loginRecord(const QString &user);

private:
    std::unique_ptr<SampleServer> m_server;
    bool m_listening = false;
};
