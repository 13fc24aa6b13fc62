/*
 * Builds a SampleServer from the test's options, starts it at construction and keeps whether it
 * listens. It also hands out RPC connections to it with ten-second timeouts, and the login records
 * of sample users.
 */
#include "support/testserver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

SampleServerOptions testOptions(
    int stockCount, bool portal, const RpcServerLimits &limits, const QString &databasePath)
{
    SampleServerOptions options;
    // An empty path leaves the options' default database in place.
    if (!databasePath.isEmpty())
        options.databasePath = databasePath;
    options.limits = limits;
    options.seed.stockCount = stockCount;
    options.portal = portal;
    options.callers = CallerPolicy::withoutHellos();
    return options;
}

} // namespace

TestServer::TestServer(
    int stockCount, bool portal, const RpcServerLimits &limits, const QString &databasePath)
    : m_server(
        std::make_unique<SampleServer>(testOptions(stockCount, portal, limits, databasePath)))
{
    m_listening = m_server->start();
}

TestServer::~TestServer() = default;

QString TestServer::portalUrl() const
{
    return u"http://127.0.0.1:%1/"_s.arg(portalPort());
}

std::unique_ptr<RpcConnection> TestServer::connection() const
{
    auto c = std::make_unique<RpcConnection>();
    c->setHost(u"127.0.0.1"_s);
    c->setPort(QString::number(port()));
    c->setConnectTimeout(std::chrono::seconds(10));
    c->setReadTimeout(std::chrono::seconds(10));
    return c;
}

std::unique_ptr<RpcConnection> TestServer::openConnection() const
{
    auto c = connection();
    c->open();
    return c;
}

// For user "bayi" the machine "TEST-BAYI" is registered for that user. If registration fails, for
// an unknown user, it throws invalid_argument; otherwise it returns the record BuyukGetir answers
// for that machine.
TSonucBilgisi TestServer::loginRecord(const QString &user)
{
    const QString id = u"TEST-"_s + user.toUpper();
    if (!service().registerMachine(id, user))
        throw std::invalid_argument("no sample user " + user.toStdString());
    return service().BuyukGetir(id).value();
}
