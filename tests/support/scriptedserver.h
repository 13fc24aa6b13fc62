#pragma once

// An RpcServer on 127.0.0.1 with an ephemeral port whose answers a test scripts, and which keeps
// every call it saw.

#include "platform/rpcconnection.h"
#include "platform/rpcserver.h"

#include <functional>
#include <memory>
#include <mutex>

class ScriptedDispatcher : public RpcDispatcher {
public:
    // Answers a call; unset, every call is answered with no result.
    std::function<RpcAnswer(const RpcCall &)> script;

    RpcAnswer dispatch(const RpcCall &call) override;
    QList<RpcCall> calls() const;
    RpcCall lastCall() const;

private:
    mutable std::mutex m_mutex;
    QList<RpcCall> m_calls;
};

class ScriptedServer {
public:
    ScriptedServer(); // listening when constructed; QVERIFY on isListening() in the test
    ~ScriptedServer();

    ScriptedDispatcher dispatcher;
    RpcServer server { dispatcher };

    // A closed connection to this server with short timeouts.
    std::unique_ptr<RpcConnection> connection() const;
    // The same, opened.
    std::unique_ptr<RpcConnection> openConnection() const;
};

// An answer holding just a result.
RpcAnswer answerWith(RpcValue result);
