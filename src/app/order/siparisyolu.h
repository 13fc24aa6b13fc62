#pragma once

// The road of one order that the pages share: the stock item dialog's openers, the item's picture
// from the server, the "Gönder" button and the order call. Each takes the session (connection,
// login record, customer layout) and the rows it works on, so the pages' handlers stay short.
// UI thread; server failures other than a connection that
// cannot be opened reach the caller as exceptions (the handlers run them guarded).

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class DataSet;
class QAbstractButton;
class QWidget;
class RpcConnection;
class Session;
class Tstokayarinti;

// The lists a stock item dialog can be opened from.
enum class StokKaynagi { StokListesi, Yeniler, Kampanya };

// What the user confirmed in the stock item dialog.
struct StokSecimi {
    int miktar = 1;
    double birimfiyat = 0;
    std::array<double, 4> indirimler {};
};

// The item's JPEG picture from the application server (ResimVer5); null when there is none, when
// the connection cannot be opened (after the retry's messages) or when the stream is short or
// does not decode. A failing call is shown in the plain box; it never throws.
QImage ResimGetir(RpcConnection &bagc, int stokno);

// Fills a dialog from row `satir` of a stock, new items or campaign items list.
// `personel`: staff type prices and discounts by hand.
void stokDialogunuDoldur(
    Tstokayarinti &form, const DataSet &liste, int satir, StokKaynagi kaynak, bool personel);
// Fills a dialog from basket line `satir`.
void sepetDialogunuDoldur(Tstokayarinti &form, const DataSet &sepet, int satir, bool personel);

// The server's answer to an add or a change (1: taken); nothing when no answer came: the
// connection could not be opened (the retry routine has said so) or there was nothing to send
// (the sender has said so).
using SepetCevabi = std::optional<int>;

// The add opener: the dialog for list row `satir` with its server picture; on confirmation
// `ekle` receives the values and sends them while the dialog is still open. Any answer but 1
// keeps the dialog open, after a message when the server refused. Nothing happens for a row that
// is not in the list.
void listedenSepeteEkle(QWidget *owner, Session &oturum, const DataSet &liste, int satir,
    StokKaynagi kaynak, const std::function<SepetCevabi(const StokSecimi &)> &ekle);
// The change opener: the dialog for basket line `satir`; on confirmation `guncelle` receives the
// line's SIRANO, the quantity and the unit price (the line keeps its stored discount rates), as
// the add opener does.
void SepetSatirDegistir(QWidget *owner, Session &oturum, const DataSet &sepet, int satir,
    const std::function<SepetCevabi(int sirano, int miktar, double birimfiyat)> &guncelle);

// The order call (SiparisKaydet) for the ticked basket lines the server holds: carrier KN, cargo
// type kt, delivery type td and the note. False when the connection cannot be opened or the
// server refuses; a failing call throws and is never repeated.
bool SiparisGonder(Session &oturum, int KN, int kt, int td, const QString &aciklama);

// "Gönder": refuses a basket with no ticked line, else asks for the confirmation (with the
// overdue-balance warning and the total text) and sends. On success "Siparişiniz Gönderildi !"
// and `sepetAl` reloads the basket; on refusal "Sipariş Göndermede Hata". When the answer is lost
// after the order went out, the user is told to check the previous orders and the basket is
// reloaded, so that the lines the server may have ordered are not offered again. `gonderTusu`, when
// given, stays disabled until the road ends, so a second click cannot start a second order.
// True when the order was sent.
bool siparisGonderTusu(QWidget *owner, Session &oturum, const DataSet &sepet,
    const std::function<QString()> &uyari, const QString &toplam,
    const std::function<void()> &sepetAl, QAbstractButton *gonderTusu = nullptr);
