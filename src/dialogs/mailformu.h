#pragma once

// The mail form: a subject and a text sent to the distributor with the account card the server
// keeps for this machine. The send runs in the background; "Gönder" stays off and "Kapat" inert
// until its outcome has been shown.
//
// The form keeps its own clone of the connection for its life. A connection belongs to the thread
// that opens it and each send runs on a pool thread, so a send opens a copy of that clone on its
// own thread; the send holds the clone itself by a shared pointer, so closing and freeing the form
// mid-send frees nothing under the worker, and the send's outcome is dropped with the form.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <memory>

namespace Ui {
class Tmailform;
}
class RpcConnection;

class Tmailform : public FormDialog {
    Q_OBJECT

public:
    // The form over a clone of `connection` and a copy of `bilgi`.
    static std::unique_ptr<Tmailform> Ac(
        QWidget *AOwner, const RpcConnection &connection, const TSonucBilgisi &bilgi);
    ~Tmailform() override;

    bool isSending() const { return m_gonderiliyor; }

    // The memo's lines joined by commas; a line holding a blank, a control character, a comma or
    // a double quote is put in double quotes with its quotes doubled. The empty line after a
    // final line break is no line of its own.
    static QString virgulMetni(const QString &memoText);

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit Tmailform(QWidget *AOwner);

    void Button1Click();
    void Button2Click();
    void gonder();

    const std::unique_ptr<Ui::Tmailform> m_ui;
    std::shared_ptr<const RpcConnection> m_con;
    TSonucBilgisi m_Bilgim;
    bool m_gonderiliyor = false;
};
