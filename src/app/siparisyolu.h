#pragma once

// The main window's part of the road of one order, apart from its pages: the stock item dialog's
// openers, the item's picture from the server, the "Gönder" button and the order call. Each takes
// what it needs of the main window (connection, login record, data sets) as arguments, so the
// main window's handlers stay one line. UI thread; server failures other than a connection that
// cannot be opened reach the caller as exceptions (the handlers run them guarded).

#include "server/baglantiu.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>

class DataSet;
class QAbstractButton;
class QWidget;
class RpcConnection;
class Tstokayarinti;

// The lists a stock item dialog can be opened from.
enum class StokKaynagi { StokListesi, Yeniler, Kampanya };

// What the user confirmed in the stock item dialog.
struct StokSecimi {
    int miktar = 1;
    double birimfiyat = 0;
    std::array<double, 4> indirimler {};
};

// Staff (customer types 1 and 2) set prices and discounts.
bool personelMi(const TSonucBilgisi &sbilgi);

// The item's JPEG picture from the application server (ResimVer5); null when there is none, when
// the connection cannot be opened (after the retry's messages) or when the stream is short or
// does not decode. A failing call is shown in the plain box; it never throws.
QImage ResimGetir(RpcConnection &bagc, int stokno);

// Fills a dialog from row `satir` of a stock, new items or campaign items list.
void StokDialogunuDoldur(Tstokayarinti &form, const DataSet &liste, int satir, StokKaynagi kaynak,
    const TSonucBilgisi &sbilgi);
// Fills a dialog from basket line `satir`.
void SepetDialogunuDoldur(
    Tstokayarinti &form, const DataSet &sepet, int satir, const TSonucBilgisi &sbilgi);

// The add opener: the dialog for list row `satir` with its server picture; on confirmation
// `ekle` receives the values. Nothing happens for a row that is not in the list.
void ListedenSepeteEkle(QWidget *owner, RpcConnection &bagc, const TSonucBilgisi &sbilgi,
    const DataSet &liste, int satir, StokKaynagi kaynak,
    const std::function<void(const StokSecimi &)> &ekle);
// The change opener: the dialog for basket line `satir`; on confirmation `guncelle` receives the
// line's SIRANO, the quantity and the unit price (the line keeps its stored discount rates).
void SepetSatirDegistir(QWidget *owner, RpcConnection &bagc, const TSonucBilgisi &sbilgi,
    const DataSet &sepet, int satir,
    const std::function<void(int sirano, int miktar, double birimfiyat)> &guncelle);

// The order call (SiparisKaydet) for the ticked basket lines the server holds: carrier KN, cargo
// type kt, delivery type td and the note. False when the connection cannot be opened or the
// server refuses; a failing call throws and is never repeated.
bool SiparisGonder(RpcConnection &bagc, const TSonucBilgisi &sbilgi, int KN, int kt, int td,
    const QString &aciklama);

// "Gönder": refuses a basket with no ticked line, else asks for the confirmation (with the
// overdue-balance warning and the total text) and sends. On success "Siparişiniz Gönderildi !"
// and `sepetAl` reloads the basket; on refusal "Sipariş Göndermede Hata". `gonderTusu`, when
// given, stays disabled until the road ends, so a second click cannot start a second order.
// True when the order was sent.
bool SiparisGonderTusu(QWidget *owner, RpcConnection &bagc, const TSonucBilgisi &sbilgi,
    const DataSet &sepet, const std::function<QString()> &uyari, const QString &toplam,
    const std::function<void()> &sepetAl, QAbstractButton *gonderTusu = nullptr);
