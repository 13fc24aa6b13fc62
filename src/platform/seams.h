#pragma once

// The places where the program meets the user's desktop and the operating system, each one
// replaceable so that tests can answer a message box, choose a file name, see a process end or a
// launch, or fake the clock and the machine's identity sources.
//
// The defaults are real: the non-widget ones are installed here, the widget ones (message box,
// file dialog, shell open) by the widget layer at start-up (installWidgetSeams).
// Tests replace entries through ScopedSeams, which puts the previous set back when it goes out of
// scope. Replaced on the UI thread only, and not while background work runs. The widget entries
// (message box, file dialog, shell open) are called on the UI thread only: a worker
// goes through showMessageBox; the others (retry pause, clock, identity root) may be read anywhere.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

namespace seams {

enum class MessageIcon { None, Warning, Error, Information, Question };

// The buttons of the platform's message dialogs; the value is what a dialog returns (callers of
// the message dialog compare it with 6 and 7). None: closed without a button.
enum class MessageButton {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    Close = 8,
    Help = 9,
    All = 12,
    NoToAll = 13,
    YesToAll = 14,
};

struct MessageRequest {
    QObject *owner = nullptr; // the window to centre on, when there is one
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    QList<MessageButton> buttons { MessageButton::Ok };
    MessageButton defaultButton = MessageButton::Ok;
    // Texts in place of the platform's own, for the buttons named here.
    QMap<MessageButton, QString> buttonTexts;
    // Sound the beep of the icon's kind before the box shows.
    bool beep = false;
};

struct FileDialogRequest {
    QObject *owner = nullptr;
    QString caption;
    QString directory;
    QString filter; // e.g. "Excel|*.xls*": description, "|", pattern
    QString defaultExtension; // without the point
};

struct Seams {
    // Shows a modal message box and returns the button pressed.
    std::function<MessageButton(const MessageRequest &)> messageBox;
    // Asks for a file name to save to; empty when cancelled.
    std::function<QString(const FileDialogRequest &)> saveFileName;
    // Ends the process at once with the exit code (never returns in production).
    std::function<void(int exitCode)> endProcess;
    // Starts a program detached; false when it could not be started.
    std::function<bool(const QString &program, const QStringList &arguments)> launchProcess;
    // The shell's "open" for a URL or a file; false when nothing could open it.
    std::function<bool(const QUrl &url)> openUrl;
    // The full path of the Chrome browser, empty when none is installed.
    std::function<QString()> browserPath;
    // The pause between connection attempts. The default keeps the UI thread's windows painting.
    std::function<void(std::chrono::milliseconds)> retryPause;
    // The UI thread waits for the server in a local event loop: called with true when such a wait
    // begins and with false when it ends (waits nest; each true is paired with one false). The
    // widget layer holds the user's input off and shows the busy sign meanwhile. May be unset.
    std::function<void(bool waiting)> serverWait;
    // Wall clock, for what is stamped with a date.
    std::function<QDateTime()> now;
    // Root under which /sys and /etc are read for the machine identity ("/" in production).
    QString identityRoot = QStringLiteral("/");
};

// The process-wide set.
Seams &current();

// Shows a box through current().messageBox from any thread: on the UI thread directly, from a
// worker through a blocking queued call, the worker waiting until the box is answered. The UI
// thread must not be waiting on that worker.
MessageButton showMessageBox(const MessageRequest &request);

// True on the thread of the application object while it has an event loop to spin: a wait for the
// server there runs a local event loop (under a ServerWaitScope) instead of blocking the thread.
bool isUiThread();

// Reports a wait of the UI thread to current().serverWait for its lifetime; on any other thread it
// does nothing. Wraps each server exchange and the pause between connection attempts.
class ServerWaitScope {
public:
    ServerWaitScope();
    ~ServerWaitScope();
    ServerWaitScope(const ServerWaitScope &) = delete;
    ServerWaitScope &operator=(const ServerWaitScope &) = delete;

private:
    std::function<void(bool)> m_hook; // the hook that heard the begin hears the end
};

// Replaces the whole set for its lifetime (tests), restoring the previous set afterwards.
class ScopedSeams {
public:
    ScopedSeams();
    ~ScopedSeams();
    ScopedSeams(const ScopedSeams &) = delete;
    ScopedSeams &operator=(const ScopedSeams &) = delete;

    Seams *operator->() { return &current(); }

private:
    Seams m_saved;
};

} // namespace seams
