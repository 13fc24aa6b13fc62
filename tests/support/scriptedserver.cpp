/*
 * ScriptedDispatcher logs each call under a mutex and answers through the script. ScriptedServer
 * binds its RpcServer to it and hands out connections to its port with five-second timeouts.
 */
#include "support/scriptedserver.h"

using namespace Qt::Literals::StringLiterals;

RpcAnswer ScriptedDispatcher::dispatch(const RpcCall &call)
{
    {
        // The lock covers only the log, so a script may call calls() or lastCall() without
        // deadlocking on this non-recursive mutex.
        std::lock_guard lock(m_mutex);
        m_calls.append(call);
    }
    return script ? script(call) : RpcAnswer {};
}

QList<RpcCall> ScriptedDispatcher::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

RpcCall ScriptedDispatcher::lastCall() const
{
    std::lock_guard lock(m_mutex);
    return m_calls.isEmpty() ? RpcCall {} : m_calls.last();
}

ScriptedServer::ScriptedServer()
{
    // Port 0 lets the system pick a free port, which server.port() then reports.
    server.listen(QHostAddress::LocalHost, 0);
}

ScriptedServer::~ScriptedServer()
{
    server.close();
}

std::unique_ptr<RpcConnection> ScriptedServer::connection() const
{
    auto c = std::make_unique<RpcConnection>();
    c->setHost(u"127.0.0.1"_s);
    c->setPort(QString::number(server.port()));
    c->setConnectTimeout(std::chrono::seconds(5));
    c->setReadTimeout(std::chrono::seconds(5));
    return c;
}

std::unique_ptr<RpcConnection> ScriptedServer::openConnection() const
{
    auto c = connection();
    c->open();
    return c;
}

RpcAnswer answerWith(RpcValue result)
{
    RpcAnswer a;
    a.result = std::move(result);
    return a;
}
