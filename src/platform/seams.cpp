/*
 * Holds the process-wide Seams set, which is filled with defaults on first access, and the helpers
 * that route calls through it. showMessageBox moves a message box onto the application thread when
 * called from another thread. isUiThread decides whether a wait may run a local event loop.
 * ServerWaitScope brackets such a wait with begin and end calls to the serverWait hook.
 * ScopedSeams copies the whole set and writes it back when destroyed.
 */
#include "platform/seams.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <thread>

#include <unistd.h>

namespace seams {

namespace {

Seams makeDefaults()
{
    Seams s;
    // Widget defaults (message box, file dialog, shell open) come from the widget layer; until
    // then a message box answers its default button and a file dialog is cancelled.
    s.messageBox = [](const MessageRequest &request) { return request.defaultButton; };
    s.saveFileName = [](const FileDialogRequest &) { return QString(); };
    // _exit ends the process without running static destructors or atexit handlers.
    s.endProcess = [](int exitCode) { ::_exit(exitCode); };
    s.launchProcess = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    s.openUrl = [](const QUrl &) { return false; };
    // The first name found on the search path wins, in the order listed.
    s.browserPath = [] {
        for (const char *name :
            { "google-chrome-stable", "google-chrome", "chromium", "chromium-browser" }) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!path.isEmpty())
                return path;
        }
        return QString();
    };
    // Off the UI thread the pause simply sleeps. On it, a local event loop runs until the timer
    // quits it, so windows keep painting while the scope reports the wait.
    s.retryPause = [](std::chrono::milliseconds pause) {
        if (!isUiThread()) {
            std::this_thread::sleep_for(pause);
            return;
        }
        const ServerWaitScope waiting;
        QEventLoop loop;
        QTimer::singleShot(pause, &loop, &QEventLoop::quit);
        loop.exec();
    };
    s.now = [] { return QDateTime::currentDateTime(); };
    return s;
}

} // namespace

Seams &current()
{
    // A function-local static is initialised once, on the first call, even when threads race to
    // make it.
    static Seams instance = makeDefaults();
    return instance;
}

MessageButton showMessageBox(const MessageRequest &request)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, or when already on its thread, the hook runs directly.
    // Otherwise it runs on that thread through a blocking queued call. Capturing locals by
    // reference holds because this thread waits until the lambda has finished.
    if (app == nullptr || QThread::currentThread() == app->thread())
        return current().messageBox(request);
    MessageButton answer = MessageButton::None;
    QMetaObject::invokeMethod(
        app, [&answer, &request] { answer = current().messageBox(request); },
        Qt::BlockingQueuedConnection);
    return answer;
}

bool isUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // An event dispatcher is also required, because without one the local event loop of a wait
    // could not run.
    return app != nullptr && QThread::currentThread() == app->thread()
        && QAbstractEventDispatcher::instance() != nullptr;
}

ServerWaitScope::ServerWaitScope()
{
    if (isUiThread() && current().serverWait) {
        // The hook is copied, so the end reaches the same hook that heard the begin even if the
        // entry is replaced or cleared meanwhile.
        m_hook = current().serverWait;
        m_hook(true);
    }
}

ServerWaitScope::~ServerWaitScope()
{
    if (m_hook)
        m_hook(false);
}

ScopedSeams::ScopedSeams()
    : m_saved(current())
{
}

ScopedSeams::~ScopedSeams()
{
    // Writes back every entry, identityRoot included.
    current() = m_saved;
}

} // namespace seams
