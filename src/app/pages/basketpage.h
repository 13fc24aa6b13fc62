#pragma once

// The basket page: its loading on show, ticks, totals, line deletion, export and "Gönder", and
// the basket operations of the order road: the stock item dialog opened from a list ends here,
// as an added line or a changed one.

#include "app/order/siparisyolu.h"
#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class BasketPage;
}

class BasketPage : public DataPage {
    Q_OBJECT

public:
    BasketPage(Session &session, QWidget *parent);
    ~BasketPage() override;

    void applyCustomerLayout() override;
    // Empties the page, its warning and totals too; the window then reloads the basket.
    void accountChanged() override;

    // The basket as last loaded, with the user's ticks; no columns until first loaded.
    const DataSet &sepet() const;
    bool sepetAcik() const;

    void ssepetShow();
    // Reloads the basket on the UI thread, then its count caption and totals. Connection failures
    // are reported by the retry routine; a failing server call throws.
    void SepetAl();
    // Puts row `satir` of `kaynak` (a stock, new or campaign items list) into the basket and
    // reloads it when the server took it. Returns the server's answer (1 added), nothing when the
    // connection could not be opened.
    SepetCevabi SepeteEkle(const DataSet &kaynak, int satir, double miktar, double birimfiyat,
        double oran1, double oran2, double oran3, double oran4);
    // Changes quantity and unit price of the basket line `sirano`, keeping its discount rates,
    // and reloads the basket when the server took it. Returns the server's answer (1 changed);
    // nothing for a line the basket no longer holds: nothing is sent, the user is told and the
    // basket reloaded.
    SepetCevabi SepetSatiriGuncelle(int sirano, double miktar, double birimfiyat);
    void SepetToplamHesapla();
    bool SepetSecimKaydet(int sirano, int secim);
    // The basket line the change dialog opens on (double click or "Satır Değiştir" off "Seç").
    void SepetSatirDegistir();
    // A double click or "Sepete Ekle" on row `satir` of a list: the change dialog when the item
    // already has a basket line, else the add dialog (the basket is loaded first when needed).
    void stokSatiriniAc(const DataSet &liste, int satir, StokKaynagi kaynak);
    // "Gönder".
    void Button1Click();

private:
    void CariBakiyeUyariBak();
    void SepetKolonlariniAyarla();
    void sepetBaslikVeToplam();
    int odakliSepetSatiri();
    void Deitir1Click();
    void secimleriAyarla(int secim);
    void SatrSil1Click();
    void HepsiniSil1Click();
    void Button2Click();
    void sepetSatiriniDegistir(int satir);

    const std::unique_ptr<Ui::BasketPage> m_ui;
    quint64 m_uyariNesli = 0; // the newest overdue-balance check
};
