#pragma once

// The main window as a frame: header, search bar, the page control with its ten pages, legend
// and bottom panel, the main menu, the layout by customer type (passed on to the pages), the
// change of customer account (each page told) and the exit question. What a page shows and does
// is its own unit's (src/app/pages); the window only creates, places and tells them.

#include "app/order/session.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}
class BasketPage;
class DataSet;
class Page;
class PageControl;
class QAction;
class QMenu;
class StockListPage;
class TMarqueeItem;
class TRealTimeMarquee;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The smallest size at which nothing of the window overlaps (two rows of page tabs) and the
    // lists still show their prices and a few rows (four of the stock list, three basket lines).
    static constexpr QSize kEnKucukBoyut { 1024, 700 };

    // The creation steps before the login: title and caption, message font, the login record
    // with this machine's identity, the server address and the web-site menu item.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The login, then the layout for the user's customer type. False when the login did not
    // end with a user: the process has then been ended (this returns only in tests).
    bool GirisYap();
    // Starts the background job that fills the header, ticker, banners, advert count and tab
    // counts, and shows the opening advert after it. Once per program start; returns at once.
    void baslangicIsiniBaslat();
    // True from the start of that job until the opening advert has been dealt with.
    bool baslangicIsiSuruyor() const { return m_baslangicIsiSuruyor; }
    // The number of opening adverts the job received (0 until then, or when the count failed).
    int acilisadet() const { return _acilisadet; }

    // Follows the search text the user picked on an advert or an announcement: "#KAMPANYA#"
    // shows the campaign items page (also when its tab is hidden), "#YENİ#" the new items page,
    // any other non-blank text goes into the search box and is searched, unless a search is
    // running (then the box is left as it is).
    void aramaMetniniIzle(const QString &arama);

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
    bool event(QEvent *event) override;

private:
    // The smallest size, but never more than the screen's work area leaves inside the window's
    // frame: a window manager honours the minimum over the work area, and a window taller than
    // the screen hides its bottom (the ticker) below the edge, where no one can reach it.
    void enKucukBoyutuEkranaUydur();

    // What the start-up job works on: copies taken on the UI thread when it starts.
    struct BaslangicIsi;

    // The start-up job's steps, in this order, on its worker thread. Each server step calls the
    // server on its own clone of the connection and hands what it shows to the window on the UI
    // thread; static, because the window may be gone while they run.
    static void AnaBilgiAl(const BaslangicIsi &is);
    static void KayanYaziAl(const BaslangicIsi &is);
    static void BannerREsimAl(const BaslangicIsi &is);
    static void BannerREsimAlUst(const BaslangicIsi &is);
    static void BannerREsimAlAlt(const BaslangicIsi &is);
    static void AcilisReklamAdetAl(const BaslangicIsi &is);
    static void BalonYaz(const BaslangicIsi &is);
    // The job's completion, on the UI thread.
    void AcilisReklamGoster();
    // Paints the bottom banner's one item; runs on the marquee's stepping thread.
    void RealTimeMarquee1DrawItem(TRealTimeMarquee *sender, TMarqueeItem *item, QImage &bitmap);

    // What the steps show, on the UI thread.
    void kayanYaziyiKur(const QString &metin);
    void altBanneriKur(const QImage &resim);
    void bosAltBanner();
    void balonlariYaz(const DataSet &balonlar, quint64 hesapDonemi);

    void sayfalariKur();
    void musteriTipineGoreDuzenle();
    void basliklariYaz();
    void basliklariAdlandir(); // the header's value labels, after each new text
    void aramaKutusunaDon();
    void WebSitesi1Click();
    // "Mail Gönder", "Şifre Değiştirme İsteği" and, for staff, "Raporlar": each a modal window.
    void M1Click();
    void KullaniciKayitAc();
    void R1Click();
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
    bool m_baslangicIsiSuruyor = false;
    // The bottom banner's picture: set on the UI thread before its marquee starts, read by the
    // marquee's thread under the marquee's lock.
    QImage m_altBannerResmi;

    // Children of the page control, in tab order.
    QList<Page *> m_sayfalar;
    StockListPage *m_stokSayfasi = nullptr;
    BasketPage *m_sepetSayfasi = nullptr;
    Page *m_yenilerSayfasi = nullptr;
    Page *m_kampanyaSayfasi = nullptr;
    Page *m_duyuruSayfasi = nullptr;
    Page *m_bakiyeSayfasi = nullptr;
};
