/*
 * Builds the server's parts in dependency order: the service, then the dispatcher over it, then
 * the RPC server over the dispatcher, with the portal made only on start. start binds the RPC port
 * first and the portal second, and undoes the RPC bind when the portal fails. stop closes both,
 * and the destructor runs it.
 */
#include "sampleserver.h"

#include "portal.h"

#include "platform/rpcserver.h"

using namespace Qt::Literals::StringLiterals;

// The members are declared as service, dispatcher, rpc, so each is built after what it refers to
// and destroyed before it.
SampleServer::SampleServer(const SampleServerOptions &options)
    : m_options(options)
    , m_service(std::make_unique<SampleService>(options.databasePath, options.seed))
    , m_dispatcher(std::make_unique<SampleDispatcher>(*m_service, options.callers))
    , m_rpc(std::make_unique<RpcServer>(*m_dispatcher, options.limits))
{
}

SampleServer::~SampleServer()
{
    stop();
}

bool SampleServer::start()
{
    if (!m_rpc->listen(m_options.address, m_options.rpcPort)) {
        m_error
            = u"application server port %1: %2"_s.arg(m_options.rpcPort).arg(m_rpc->errorString());
        return false;
    }
    if (m_options.portal) {
        m_portal = std::make_unique<Portal>(*m_service);
        if (!m_portal->listen(m_options.address, m_options.portalPort)) {
            m_error = u"portal port %1 cannot be bound"_s.arg(m_options.portalPort);
            // A failed start leaves nothing listening, and the reset portal makes portalPort()
            // answer 0 again.
            m_rpc->close();
            m_portal.reset();
            return false;
        }
    }
    return true;
}

void SampleServer::stop()
{
    m_rpc->close();
    m_portal.reset();
}

quint16 SampleServer::rpcPort() const
{
    return m_rpc->port();
}

quint16 SampleServer::portalPort() const
{
    // 0 when the portal is off, failed to bind, or has been stopped.
    return m_portal ? m_portal->port() : 0;
}

int SampleServer::openConnections() const
{
    return m_rpc->connectionCount();
}
