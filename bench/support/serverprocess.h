#pragma once

// The sample server as a process of its own on a fresh database file, with BENCH registered for
// BAYI: for benchmarks whose figures must not include the server's own work or memory.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

namespace bench {

class ServerProcess {
public:
    // Starts `exe`, through `launcher` (a program and its arguments, e.g. taskset) when given;
    // false when it does not answer within a minute.
    bool start(const QString &exe, const QString &db, const QStringList &more = {},
        const QStringList &launcher = {})
    {
        using namespace Qt::Literals::StringLiterals;
        m_port = freePort();
        m_portalPort = freePort();
        QStringList args { u"--db"_s, db, u"--port"_s, QString::number(m_port), u"--portal-port"_s,
            QString::number(m_portalPort), u"--register-machine"_s, u"BENCH:BAYI"_s };
        if (launcher.isEmpty())
            m_process.start(exe, args + more);
        else
            m_process.start(launcher.front(), launcher.mid(1) + QStringList { exe } + args + more);
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.waitForReadyRead(60000)) {
            if (m_process.readAllStandardOutput().contains("Uygulama sunucusu"))
                return true;
        }
        return false;
    }
    quint16 port() const { return m_port; }
    quint16 portalPort() const { return m_portalPort; }
    // The server's process id, for reading its memory and CPU from /proc.
    qint64 pid() const { return m_process.processId(); }

    // The CPU time the threads of process `pid` have run so far, in milliseconds, to the
    // nanosecond the scheduler counts (its user and system time in /proc/PID/stat come in clock
    // ticks of 10 ms, as much as one search costs); 0 when unknown. Threads that have ended are
    // not counted: the server's workers and its I/O thread live as long as it does.
    static double cpuMs(qint64 pid)
    {
        using namespace Qt::Literals::StringLiterals;
        if (pid <= 0)
            return 0;
        const QString tasks = u"/proc/%1/task"_s.arg(pid);
        qint64 ns = 0;
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile schedstat(tasks + u'/' + task + u"/schedstat"_s);
            if (schedstat.open(QIODevice::ReadOnly))
                ns += schedstat.readLine().split(' ').value(0).toLongLong();
        }
        return double(ns) / 1e6;
    }

    ~ServerProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    // A free port on 127.0.0.1 at this moment.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_portalPort = 0;
};

} // namespace bench
