#pragma once

// Turns the wire's calls into calls of SampleService: checks the method name, the number and
// kinds of the parameters, converts records from their JSON form, and packs the result. The 50
// methods the client calls run; the other 70 of the method set answer a server error.
//
// Test controls (for tests only): a fault per method (server error, dropped connection, delay, a
// stream announced with another size), and a log of each method's calls with their last
// arguments.

#include "platform/rpcserver.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

class SampleService;

struct InjectedFault {
    enum class Kind { ServerError, DropBeforeReply, DropMidReply, Delay, WrongStreamSize };
    Kind kind = Kind::ServerError;
    QString message = QStringLiteral("injected server error");
    std::chrono::milliseconds delay { 0 }; // Delay: then the call runs normally
    qint64 announcedSize = 0; // WrongStreamSize: the size sent with the stream's bytes
    int times = -1; // how many calls it hits; -1 for every call until cleared
};

class SampleDispatcher : public RpcDispatcher {
public:
    explicit SampleDispatcher(SampleService &service);
    RpcAnswer dispatch(const RpcCall &call) override;

    // The names of the methods that run and of those that answer "not available".
    static QStringList availableMethods();
    static QStringList unavailableMethods();

    void setFault(const QString &method, const InjectedFault &fault);
    void clearFaults();
    // How often a method was called (also when it failed), and the arguments of its last call.
    int callCount(const QString &method) const;
    QList<RpcValue> lastArguments(const QString &method) const;

private:
    SampleService &m_service;
    mutable std::mutex m_mutex;
    QHash<QString, InjectedFault> m_faults;
    QHash<QString, int> m_calls;
    QHash<QString, QList<RpcValue>> m_lastArguments;
};
