#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/rpcserver.h"

#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers every call with what the test scripted, and keeps the calls it saw.
class ScriptedDispatcher : public RpcDispatcher {
public:
    std::function<RpcAnswer(const RpcCall &)> script;
    QList<RpcCall> calls;
    std::mutex mutex;

    RpcAnswer dispatch(const RpcCall &call) override
    {
        {
            std::lock_guard lock(mutex);
            calls.append(call);
        }
        return script ? script(call) : RpcAnswer {};
    }
};

} // namespace

class TestRpc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void roundTrip();

private:
    std::unique_ptr<ScriptedDispatcher> m_dispatcher;
    std::unique_ptr<RpcServer> m_server;
    std::unique_ptr<RpcConnection> m_connection;
};

void TestRpc::init()
{
    m_dispatcher = std::make_unique<ScriptedDispatcher>();
    m_server = std::make_unique<RpcServer>(*m_dispatcher);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_connection = std::make_unique<RpcConnection>();
    m_connection->setHost(u"127.0.0.1"_s);
    m_connection->setPort(QString::number(m_server->port()));
    m_connection->open();
}

void TestRpc::cleanup()
{
    m_connection.reset();
    m_server.reset();
    m_dispatcher.reset();
}

void TestRpc::roundTrip()
{
    m_dispatcher->script = [](const RpcCall &call) {
        RpcAnswer a;
        a.result = RpcValue::text(call.params.at(0).toText() + u"!"_s);
        return a;
    };
    const auto result = m_connection->call(
        u"TServerMethods1.EchoString"_s, { RpcValue::text(u"Ağaç"_s) }, RpcKind::Text);
    QCOMPARE(result.result.toText(), u"Ağaç!"_s);
    QCOMPARE(m_dispatcher->calls.size(), 1);
    QCOMPARE(m_dispatcher->calls[0].method, u"EchoString"_s);
}

QTEST_GUILESS_MAIN(TestRpc)
#include "tst_rpc.moc"
