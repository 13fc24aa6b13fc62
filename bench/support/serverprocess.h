#pragma once

// The sample server as a process of its own on a fresh database file, with BENCH registered for
// BAYI: for benchmarks whose figures must not include the server's own work or memory.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

#include <unistd.h>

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
        QStringList args { u"--db"_s, db, u"--port"_s, QString::number(m_port), u"--portal-port"_s,
            QString::number(freePort()), u"--register-machine"_s, u"BENCH:BAYI"_s };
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
    // The server's process id, for reading its memory and CPU from /proc.
    qint64 pid() const { return m_process.processId(); }

    // The user and system time process `pid` has spent so far, in milliseconds; 0 when unknown.
    static double cpuMs(qint64 pid)
    {
        using namespace Qt::Literals::StringLiterals;
        if (pid <= 0)
            return 0;
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        // The fields after the command's closing parenthesis, from the state on: utime and stime
        // are the twelfth and thirteenth.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0
            / double(::sysconf(_SC_CLK_TCK));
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
};

} // namespace bench
