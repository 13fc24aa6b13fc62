#pragma once

// The main window: header, search bar, the ten pages, legend and bottom panel, the main menu, the
// layout by customer type, the change of customer account and the exit question. The pages'
// contents, the start-up data and the dialogs of the menu are filled in by their own units.

#include "app/customerlayout.h"
#include "platform/rpcconnection.h"
#include "server/baglantiu.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}
class PageControl;
class QAction;
class QMenu;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The creation steps before the login: title and caption, message font, the login record
    // with this machine's identity, the server address and the web-site menu item.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The login, then the layout for the user's customer type. False when the login did not
    // end with a user: the process has then been ended (this returns only in tests).
    bool GirisYap();
    // Starts the background job that fills the header, ticker, banners, advert count and tab
    // counts, and shows the opening advert after it.
    void BaslangicIsiniBaslat();

    TSonucBilgisi &sbilgi() { return m_sbilgi; }
    RpcConnection &bagc() { return m_bagc; }
    const CustomerLayout &customerLayout() const { return m_duzen; }
    PageControl *sPageControl1() const;
    QMenu *Genelmenu() const { return m_Genelmenu.get(); }

    // "Başka Cari Seç": the customer selection, then the header, basket and stock list follow
    // the new account.
    void BaskaCariSec();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void musteriTipineGoreDuzenle();
    void basliklariYaz();
    void stokListesiniBosalt();
    void WebSitesi1Click();
    void G1Click();
    void musteritusClick();

    const std::unique_ptr<Ui::Form1> m_ui;
    const std::unique_ptr<QMenu> m_Genelmenu;
    QAction *m_M1 = nullptr; // actions owned by the menu
    QAction *m_N4 = nullptr;
    QAction *m_WebSitesi1 = nullptr;
    QAction *m_G1 = nullptr;
    QAction *m_R1 = nullptr;
    RpcConnection m_bagc;
    TSonucBilgisi m_sbilgi;
    int _acilisadet = 0;
    CustomerLayout m_duzen;
};
