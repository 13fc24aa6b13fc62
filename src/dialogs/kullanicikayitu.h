#pragma once

// The password change request: the user's company and user data, prefilled from the login record
// and from the account card the server keeps for this machine, checked and sent to the
// distributor as one request. Every server call runs on the UI thread on the window's own clone
// of the connection.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <memory>

namespace Ui {
class Tkullanicikayit;
}
class RpcConnection;

class Tkullanicikayit : public FormDialog {
    Q_OBJECT

public:
    // Makes the window over a clone of `connection` and a copy of `bilgi` and fills it, the
    // account card included. When the connection cannot be opened the window comes with only the
    // user and company names; a failing server call throws, and then there is no window.
    static std::unique_ptr<Tkullanicikayit> Ac(
        QWidget *AOwner, const RpcConnection &connection, const TSonucBilgisi &bilgi);
    ~Tkullanicikayit() override;

private:
    explicit Tkullanicikayit(QWidget *AOwner);

    void kartYukle();
    void Button1Click();
    void Button2Click();
    bool alanlarDolu();
    void istekGonder();

    const std::unique_ptr<Ui::Tkullanicikayit> m_ui;
    QString m_idsi;
    std::unique_ptr<RpcConnection> m_con;
    TSonucBilgisi m_Bilgim;
};
