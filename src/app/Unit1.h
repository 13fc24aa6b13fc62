#pragma once

// The main window as a frame: header, search bar, the page control with its ten pages, legend
// and bottom panel, the main menu, the layout by customer type (passed on to the pages), the
// change of customer account (each page told) and the exit question. What a page shows and does
// is its own unit's (src/app/pages); the window only creates, places and tells them.

#include "app/order/session.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}
class BasketPage;
class Page;
class PageControl;
class QAction;
class QMenu;
class StockListPage;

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
    void baslangicIsiniBaslat();

    Session &session() { return m_session; }
    TSonucBilgisi &sbilgi() { return m_session.sbilgi(); }
    RpcConnection &bagc() { return m_session.bagc(); }
    const CustomerLayout &customerLayout() const { return m_session.layout(); }
    PageControl *sPageControl1() const;
    QMenu *Genelmenu() const { return m_Genelmenu.get(); }

    // "Başka Cari Seç": the customer selection, then the header and every page follow the new
    // account.
    void BaskaCariSec();
    // Reloads the basket (the start-up job and the account change ask for it by this name).
    void SepetAl();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void sayfalariKur();
    void musteriTipineGoreDuzenle();
    void basliklariYaz();
    void basliklariAdlandir(); // the header's value labels, after each new text
    void aramaKutusunaDon();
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
    Session m_session;
    int _acilisadet = 0;

    // Children of the page control, in tab order.
    QList<Page *> m_sayfalar;
    StockListPage *m_stokSayfasi = nullptr;
    BasketPage *m_sepetSayfasi = nullptr;
    Page *m_kampanyaSayfasi = nullptr;
};
