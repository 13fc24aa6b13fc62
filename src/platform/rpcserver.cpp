#include "platform/rpcserver.h"

#include "platform/rpcerrors.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>

using namespace Qt::Literals::StringLiterals;

namespace {

// How often blocked threads look at the stop flag.
constexpr int kPollMs = 50;

class Acceptor : public QTcpServer {
public:
    explicit Acceptor(std::function<void(qintptr)> onConnection)
        : m_onConnection(std::move(onConnection))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_onConnection(descriptor); }

private:
    std::function<void(qintptr)> m_onConnection;
};

} // namespace

struct RpcServer::Worker {
    std::unique_ptr<QThread> thread;
    std::atomic<bool> done { false };
};

RpcServer::RpcServer(RpcDispatcher &dispatcher)
    : m_dispatcher(dispatcher)
{
}

RpcServer::~RpcServer()
{
    close();
}

bool RpcServer::listen(const QHostAddress &address, quint16 port)
{
    if (m_acceptor) {
        m_error = u"already listening"_s;
        return false;
    }
    m_stopping = false;
    std::promise<std::pair<quint16, QString>> bound;
    auto result = bound.get_future();
    // The listening socket lives on its own thread, which polls for connections and the stop flag,
    // so a client on the thread that started the server can block without starving it.
    m_acceptor.reset(QThread::create([this, address, port, &bound] {
        Acceptor acceptor([this](qintptr descriptor) { accept(descriptor); });
        if (!acceptor.listen(address, port)) {
            bound.set_value({ 0, acceptor.errorString() });
            return;
        }
        bound.set_value({ acceptor.serverPort(), QString() });
        while (!m_stopping.load())
            acceptor.waitForNewConnection(kPollMs);
        acceptor.close();
    }));
    m_acceptor->start();
    const auto [boundPort, error] = result.get();
    if (boundPort == 0) {
        m_acceptor->wait();
        m_acceptor.reset();
        m_error = error;
        return false;
    }
    m_port = boundPort;
    m_error.clear();
    return true;
}

void RpcServer::close()
{
    m_stopping = true;
    if (m_acceptor) {
        m_acceptor->wait();
        m_acceptor.reset();
    }
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(m_workersMutex);
        workers.swap(m_workers);
    }
    for (const auto &w : workers)
        w->thread->wait();
}

void RpcServer::reapFinished()
{
    std::lock_guard lock(m_workersMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if ((*it)->done.load()) {
            (*it)->thread->wait();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void RpcServer::accept(qintptr descriptor)
{
    reapFinished();
    auto worker = std::make_unique<Worker>();
    Worker *w = worker.get();
    const quint64 id = m_nextConnectionId++;
    worker->thread.reset(QThread::create([this, descriptor, id, w] {
        serve(descriptor, id);
        w->done = true;
    }));
    // Counted before the thread starts so that a test sees the connection as soon as it is made.
    ++m_connections;
    std::lock_guard lock(m_workersMutex);
    worker->thread->start();
    m_workers.push_back(std::move(worker));
}

void RpcServer::serve(qintptr descriptor, quint64 connectionId)
{
    QTcpSocket socket;
    if (socket.setSocketDescriptor(descriptor)) {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        while (!m_stopping.load()) {
            if (socket.bytesAvailable() <= 0 && !socket.waitForReadyRead(kPollMs)) {
                if (socket.state() != QAbstractSocket::ConnectedState)
                    break;
                continue;
            }
            rpc::Request request;
            try {
                request = rpc::decodeRequest(rpc::readFrame(socket, m_readTimeout.load()));
            } catch (const RpcError &) {
                break; // nothing sensible can be answered to a request we cannot read
            }
            if (!answer(socket, request, connectionId))
                break;
        }
        socket.abort();
    }
    --m_connections;
}

bool RpcServer::answer(QTcpSocket &socket, const rpc::Request &request, quint64 connectionId)
{
    RpcCall call;
    call.command = request.command;
    if (request.command.startsWith(rpc::kCommandPrefix))
        call.method = request.command.mid(rpc::kCommandPrefix.size());
    call.params = request.params;
    call.connectionId = connectionId;

    rpc::Reply reply;
    reply.id = request.id;
    RpcAnswer answer;
    try {
        answer = m_dispatcher.dispatch(call);
    } catch (const std::exception &e) {
        reply.error = QString::fromUtf8(e.what());
    } catch (...) {
        reply.error = u"internal server error"_s;
    }
    if (answer.drop == RpcAnswer::Drop::BeforeReply)
        return false;
    if (!reply.error) {
        reply.result = std::move(answer.result);
        reply.outs = std::move(answer.outs);
        bool sizeGiven = false;
        for (qsizetype i = 0; i < call.params.size(); ++i) {
            const RpcValue &p = call.params[i];
            if (p.kind() != RpcKind::Out || reply.outs.contains(int(i)))
                continue;
            if (!sizeGiven && p.outKind() == RpcKind::Int64
                && reply.result.kind() == RpcKind::Stream) {
                reply.outs.insert(int(i), RpcValue::int64(reply.result.toStream().size()));
                sizeGiven = true;
            } else {
                reply.outs.insert(int(i), RpcValue::zero(p.outKind()));
            }
        }
    }
    QByteArray framed;
    try {
        framed = rpc::frame(rpc::encodeReply(reply));
    } catch (const RpcError &e) {
        rpc::Reply refusal;
        refusal.id = request.id;
        refusal.error = u"the reply cannot be sent: "_s + QString::fromUtf8(e.what());
        framed = rpc::frame(rpc::encodeReply(refusal));
    }
    try {
        if (answer.drop == RpcAnswer::Drop::MidReply) {
            rpc::writeFrame(socket, framed.left(framed.size() / 2), m_readTimeout.load());
            return false;
        }
        rpc::writeFrame(socket, framed, m_readTimeout.load());
    } catch (const RpcError &) {
        return false;
    }
    return true;
}
