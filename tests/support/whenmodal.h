#pragma once

// Answering a modal window from a test: the window's own exec() blocks the test, so a timer looks
// for it once it is shown.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs `act` on the modal dialog of type W once it is shown; `act` closes it. Should a failed
// check end `act` early, the dialog is closed with "cancel" (2) so that the test fails instead of
// waiting for ever.
template <class W> void whenModal(std::function<void(W *)> act, int tries = 1000)
{
    QTimer::singleShot(5, qApp, [act = std::move(act), tries]() mutable {
        auto *dialog = qobject_cast<W *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            act(dialog);
            if (dialog->isVisible())
                dialog->done(2);
            return;
        }
        if (tries > 0)
            whenModal<W>(std::move(act), tries - 1);
    });
}
