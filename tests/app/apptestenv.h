#pragma once

// What the start-up and login tests share: a home folder of their own (settings and Downloads),
// a machine identity they choose, the sample server in-process on ephemeral ports with its
// database in a file they can change, the message boxes answered and the process end and program
// launches recorded instead of done.

#include "sampledispatcher.h"
#include "support/messageboxanswers.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class SampleServer;

class AppTestEnv {
public:
    static constexpr const char *machineId = "TESTMAKINE42";

    // `withServer` false leaves nothing listening on the server's port. `callers`: who the server
    // answers; by default the real server's rules, so the client logs in and presents its hello
    // as it does against the real server. `stockCount` is the number of stock items the sample
    // database is seeded with.
    explicit AppTestEnv(
        bool withServer = true, const CallerPolicy &callers = {}, int stockCount = 40);
    ~AppTestEnv();

    SampleServer &server() { return *m_server; }
    quint16 rpcPort() const { return m_rpcPort; }
    QString home() const { return m_home.path(); }
    QString settingsFile() const;

    // Gives this machine's identifier to the sample user `userName`.
    void registerAs(const QString &userName);
    // Runs one SQL statement on the sample database (another version, type or state of a user).
    void sql(const QString &statement);

    MessageBoxAnswers answers;
    QList<int> endedWith; // exit codes of the process ends asked for
    QList<QStringList> launches; // program followed by its arguments

private:
    QTemporaryDir m_home;
    QByteArray m_savedHome;
    QString m_databasePath;
    std::unique_ptr<SampleServer> m_server;
    quint16 m_rpcPort = 0;
};

// Runs `action` once on the first visible window of type T, from the event loop: the way to
// reach a modal window that the code under test shows while the test waits. Gives up after a
// minute, so that a window that never came cannot be answered in a later test.
template <class T> void whenShown(std::function<void(T *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, ticks] {
        if (++*ticks > 6000) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<T *>(widget);
            if (window && window->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(window);
                return;
            }
        }
    });
    timer->start();
}
