#pragma once

// The base of our modal windows: result 1 confirms, 2 cancels. The title-bar close button gives
// 2; Escape does nothing, because our windows close only through their own buttons. Enter presses
// the focused button (buttonkeys.h); elsewhere it does only what the window's own handlers say.

#include <QDialog>

class FormDialog : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;

    static constexpr int Confirmed = 1;
    static constexpr int Cancelled = 2;

    void reject() override { done(Cancelled); }

    // Opens in the middle of the screen rather than over its owner (which may not be shown yet).
    void setCentredOnScreen(bool centred) { m_centredOnScreen = centred; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_centredOnScreen = false;
};
