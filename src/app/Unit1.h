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
class DataSet;
class DataSetModel;
class GridView;
class PageControl;
class PageLoadSource;
class PageLoader;
class QAction;
class QKeyEvent;
class QImage;
class QMenu;
enum class StokKaynagi;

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

    // ---- Stock list (Unit1_stok.cpp) and basket (Unit1_sepet.cpp) ----------------------------
    // "Ara": searches the search box's text when no search runs.
    void SpeedButton2Click();
    void SpeedButton1Click();
    const DataSet &stok() const;
    GridView *cxGrid1() const;
    // The basket as last loaded, with the user's ticks; no columns until first loaded.
    const DataSet &sepet() const;
    bool sepetAcik() const;
    GridView *cxGrid2() const;
    // Reloads the basket on the UI thread, then its count caption and totals. Connection failures
    // are reported by the retry routine; a failing server call throws.
    void SepetAl();
    // Puts row `satir` of `kaynak` (a stock, new or campaign items list) into the basket and
    // reloads it when the server took it. Returns the server's answer (1 added), 0 when the
    // connection could not be opened.
    int SepeteEkle(const DataSet &kaynak, int satir, double miktar, double birimfiyat, double oran1,
        double oran2, double oran3, double oran4);
    // Changes quantity and unit price of the basket line `sirano`, keeping its discount rates,
    // and reloads the basket when the server took it. Returns the server's answer (1 changed).
    int SepetSatiriGuncelle(int sirano, double miktar, double birimfiyat);
    void SepetToplamHesapla();
    bool SepetSecimKaydet(int sirano, int secim);
    // The basket line the change dialog opens on (double click or "Satır Değiştir" off "Seç").
    void SepetSatirDegistir();

    // ---- Stock item dialog and order sending (Unit1_stokayarinti.cpp) ------------------------
    // A double click or "Sepete Ekle" on row `satir` of a list: the change dialog when the item
    // already has a basket line, else the add dialog (the basket is loaded first when needed).
    void StokSatiriniAc(const DataSet &liste, int satir, StokKaynagi kaynak);
    QImage ResimGetir(int stokno);
    bool SiparisGonder(int KN, int kt, int td, const QString &aciklama);
    // "Gönder" of the basket page.
    void Button1Click();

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

    // Stock list and basket.
    void sayfalariKur();
    void sayfalarMusteriTipineGore();
    void stokSayfasiniKur();
    void sepetSayfasiniKur();
    bool araeditKeyPress(QKeyEvent *event);
    void aramaBaslat();
    void StokKolonlariniAyarla();
    void cxGrid1Resize();
    void stokBosalt();
    void ssepetShow();
    void CariBakiyeUyariBak();
    void SepetKolonlariniAyarla();
    void sepetBaslikVeToplam();
    int odakliSepetSatiri();
    void Deitir1Click();
    void secimleriAyarla(int secim);
    void SatrSil1Click();
    void HepsiniSil1Click();
    void Button2Click();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void siparisYolunuKur();
    void sepetSatiriniDegistir(int satir);

    std::unique_ptr<PageLoadSource> m_yuklemeKaynagi;
    std::unique_ptr<DataSetModel> m_stok;
    std::unique_ptr<DataSetModel> m_sepet;
    std::unique_ptr<PageLoader> m_stokYukleyici;
    std::unique_ptr<PageLoader> m_sepetYukleyici;
    std::unique_ptr<QMenu> m_popstok;
    std::unique_ptr<QMenu> m_PopupMenu1;
    GridView *m_cxGrid1 = nullptr; // children of their pages
    GridView *m_cxGrid2 = nullptr;
    bool m_stokDuzeniBekliyor = false; // the window was resized during a search
    quint64 m_uyariNesli = 0; // the newest overdue-balance check
};
