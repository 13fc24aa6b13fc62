#pragma once

// Acting on a modal window the code under test opens. Server calls on the UI thread spin a local
// event loop, so a timer may fire before the window is shown: the act waits for the window itself.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs `act` on the modal dialog of type W once it is shown; `act` closes it. Should a failed
// check end `act` early, the dialog is closed with "cancel" so that the test fails instead of
// waiting for ever.
template <class W> void whenModal(std::function<void(W *)> act, int tries = 1000)
{
    QTimer::singleShot(5, qApp, [act = std::move(act), tries]() mutable {
        auto *dialog = qobject_cast<W *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            act(dialog);
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
        if (tries > 0)
            whenModal<W>(std::move(act), tries - 1);
    });
}
