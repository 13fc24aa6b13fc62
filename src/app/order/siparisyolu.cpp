/*
 * Opens the stock item dialog from a list row or a basket line, fills it, and sends the confirmed
 * values while it is still open. It also fetches an item's picture and runs "Gönder" through the
 * confirmation dialog to SiparisKaydet. Server calls go through sunucuCagir. When the connection
 * cannot be opened it gives nothing, which the callers turn into a null image or false.
 */
#include "app/order/siparisyolu.h"

#include "app/order/ONAYSIPU.h"
#include "app/order/session.h"
#include "app/order/stokayarintiU.h"
#include "platform/dataset.h"
#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/currencyedit.h"
#include "server/proxim.h"
#include "server/sunucucagrisi.h"
#include "server/utils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Picks the label by the exception's dynamic type. Any exception that is not one of the three
// named kinds is shown as "Exception".
QString hataSinifi(const std::exception &e)
{
    if (dynamic_cast<const ConnectionError *>(&e))
        return u"ConnectionError"_s;
    if (dynamic_cast<const ServerError *>(&e))
        return u"ServerError"_s;
    if (dynamic_cast<const ProtocolError *>(&e))
        return u"ProtocolError"_s;
    return u"Exception"_s;
}

QString yazi(const DataSet &rows, int satir, QStringView alan)
{
    return rows.value(satir, alan).toString();
}

// The name column differs by source: lists use ADI, basket lines STOKADI.
void etiketleriDoldur(Tstokayarinti &form, const DataSet &rows, int satir, QStringView adAlani)
{
    form.barkod()->setText(yazi(rows, satir, u"BARKOD"));
    form.adi()->setText(yazi(rows, satir, adAlani));
    form.finishkod()->setText(yazi(rows, satir, u"FINISHKOD"));
    form.marka()->setText(yazi(rows, satir, u"MARKA"));
    form.model()->setText(yazi(rows, satir, u"MODEL"));
}

// Sends through `gonder` at the dialog's confirmation: the dialog closes only on the server's 1.
void onaydaGonder(
    Tstokayarinti &form, const QString &reddedildi, const std::function<SepetCevabi()> &gonder)
{
    // Runs at the dialog's confirmation, and returning true lets the dialog close. The message and
    // the sender are copied into the handler, so it does not depend on this function's arguments
    // staying alive.
    form.setOnay([&form, reddedildi, gonder] {
        const SepetCevabi cevap = gonder();
        if (cevap == 1)
            return true;
        // An empty answer has already been reported by the retry routine or the sender, so only a
        // refusal gets a message here. In both cases focus returns to the quantity so the user can
        // try again.
        if (cevap) {
            MesajGoster(
                reddedildi + u" (sunucunun cevabı: %1)"_s.arg(*cevap), mtError, { mbOK }, mbOK);
        }
        form.adet()->setFocus();
        return false;
    });
}

void fiyatlariDoldur(Tstokayarinti &form, double fiyat, const std::array<double, 4> &indirimler)
{
    form.birimfiyat()->setValue(fiyat);
    const auto edits = form.edindirimler();
    // Each discount edit gets the rate at its own index.
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setValue(indirimler[i]);
}

} // namespace

QImage ResimGetir(RpcConnection &bagc, int stokno)
{
    try {
        return sunucuCagir(bagc, 1, [stokno](TServerMethods1Client &proxy) {
            qint64 boy = 0;
            // ResimVer5 returns the stream and fills `boy` with its length. An empty stream, or
            // one whose size differs from `boy`, gives a null image without a message. Only bytes
            // that fail to decode as JPEG are reported.
            const QByteArray akim = proxy.ResimVer5(stokno, boy);
            QImage resim;
            if (boy == 0 || akim.size() != boy)
                return resim;
            if (!resim.loadFromData(akim, "JPEG"))
                DuzMesajGoster(u"InvalidGraphic: JPEG resmi okunamadı"_s);
            return resim;
        }).value_or(QImage());
    } catch (const std::exception &e) {
        // The class name says which kind of failure it was; the line above it says what failed.
        DuzMesajGoster(
            u"Ürün resmi alınamadı:\n"_s + hataSinifi(e) + u": "_s + QString::fromUtf8(e.what()));
        return {};
    }
}

void stokDialogunuDoldur(
    Tstokayarinti &form, const DataSet &liste, int satir, StokKaynagi kaynak, bool personel)
{
    form.kdvoran = liste.number(satir, u"KDV");
    etiketleriDoldur(form, liste, satir, u"ADI");

    // K decides the price display. A number above 0 marks a campaign item. In the stock list, a K
    // that is not a number or is negative means the row has no price, so the price edits and
    // labels keep the dialog's defaults. Example: in the stock list K = -1 leaves the prices
    // unfilled, K = 0 shows "Fiyat:", and K = 2 shows "Kampanyalı Fiyat:". Rows from the new items
    // and campaign items lists always get their prices.
    bool kOk = false;
    const int k = liste.value(satir, u"K").toInt(&kOk);
    const bool kampanyali = kOk && k > 0;
    const QString indirimYazi = yazi(liste, satir, u"INDIRIMYAZI");
    const bool fiyatVar = kaynak != StokKaynagi::StokListesi || (kOk && k >= 0);
    if (fiyatVar) {
        fiyatlariDoldur(form, liste.number(satir, u"FIYAT"),
            { liste.number(satir, u"IND1"), liste.number(satir, u"IND2"),
                liste.number(satir, u"IND3"), liste.number(satir, u"IND4") });
        if (kaynak == StokKaynagi::Kampanya || kampanyali) {
            form.Label2()->setText(u"Kampanyalı Fiyat:"_s);
            form.indirimoran()->setText(u"Kampanyalı "_s + indirimYazi);
        } else {
            form.Label2()->setText(u"Fiyat:"_s);
            // The new items list writes two spaces and a space after the percent sign; the other
            // lists write none.
            form.indirimoran()->setText(
                (kaynak == StokKaynagi::Yeniler ? u"İndirim:  % "_s : u"İndirim: %"_s)
                + indirimYazi);
        }
    }
    // Staff may type prices and discounts for stock and new items, but for campaign items the
    // panel is hidden. For customers the panel is left as the dialog made it.
    if (personel)
        form.fiyatYazilabilir(kaynak != StokKaynagi::Kampanya
                ? Tstokayarinti::IndirimPaneli::Yazilabilir
                : Tstokayarinti::IndirimPaneli::Gizli);
}

void sepetDialogunuDoldur(Tstokayarinti &form, const DataSet &sepet, int satir, bool personel)
{
    form.kdvoran = sepet.number(satir, u"KDV");
    etiketleriDoldur(form, sepet, satir, u"STOKADI");
    fiyatlariDoldur(form, sepet.number(satir, u"BIRIMFIYAT"),
        { sepet.number(satir, u"INDIRIMORANI1"), sepet.number(satir, u"INDIRIMORANI2"),
            sepet.number(satir, u"INDIRIMORANI3"), sepet.number(satir, u"INDIRIMORANI4") });
    const double miktar = sepet.number(satir, u"MIKTAR");
    // The stored quantity is clamped into the dialog's range and then truncated. Example: MIKTAR
    // 2.7 gives 2, and a value below kEnAzAdet gives kEnAzAdet.
    form.adet()->setValue(static_cast<int>(
        std::clamp(miktar, double(Tstokayarinti::kEnAzAdet), double(Tstokayarinti::kEnCokAdet))));
    form.Label2()->setText(u"Fiyat:"_s);
    form.indirimoran()->setText(u"İndirim:"_s);
    // A line change keeps the line's own discount rates (the server is sent those), so they show
    // but cannot be typed over.
    if (personel)
        form.fiyatYazilabilir(Tstokayarinti::IndirimPaneli::SaltOkunur);
}

void listedenSepeteEkle(QWidget *owner, Session &oturum, const DataSet &liste, int satir,
    StokKaynagi kaynak, const std::function<SepetCevabi(const StokSecimi &)> &ekle)
{
    // A row index outside the list opens nothing, so no dialog and no picture call happen.
    if (satir < 0 || satir >= liste.rowCount())
        return;
    const int stokno = satirNumarasi(liste, satir, u"STOK_STOKNO");
    const auto form = Tstokayarinti::Ac(owner, stokno);
    form->setSunucuResmi(ResimGetir(oturum.bagc(), stokno));
    stokDialogunuDoldur(*form, liste, satir, kaynak, oturum.layout().staff);
    // The sender reads quantity, price and discounts from the dialog at confirmation. The raw
    // dialog pointer and the reference to `ekle` stay valid because exec blocks until the dialog
    // ends.
    onaydaGonder(*form, u"Ürün sepete eklenemedi !"_s, [&ekle, dialog = form.get()] {
        return ekle({ dialog->Miktar(), dialog->BirimFiyat(), dialog->IndirimOranlari() });
    });
    form->exec();
}

void SepetSatirDegistir(QWidget *owner, Session &oturum, const DataSet &sepet, int satir,
    const std::function<SepetCevabi(int sirano, int miktar, double birimfiyat)> &guncelle)
{
    if (satir < 0 || satir >= sepet.rowCount())
        return;
    const int stokno = satirNumarasi(sepet, satir, u"STOKNO");
    const int sirano = satirNumarasi(sepet, satir, u"SIRANO");
    const auto form = Tstokayarinti::Ac(owner, stokno);
    form->setSunucuResmi(ResimGetir(oturum.bagc(), stokno));
    sepetDialogunuDoldur(*form, sepet, satir, oturum.layout().staff);
    onaydaGonder(
        *form, u"Sepet satırı değiştirilemedi !"_s, [&guncelle, sirano, dialog = form.get()] {
            return guncelle(sirano, dialog->Miktar(), dialog->BirimFiyat());
        });
    form->exec();
}

bool SiparisGonder(Session &oturum, int KN, int kt, int td, const QString &aciklama)
{
    // The record passed, its CARINO and its Sirano all come from this one copy.
    const TSonucBilgisi kopya = oturum.sbilgi();
    return sunucuCagir(oturum.bagc(), 1, [&](TServerMethods1Client &proxy) {
        return proxy.SiparisKaydet(kopya, kopya.CARINO(), td, kt, aciklama, kopya.Sirano(), KN);
    }).value_or(false);
}

bool siparisGonderTusu(QWidget *owner, Session &oturum, const DataSet &sepet,
    const std::function<QString()> &uyari, const QString &toplam,
    const std::function<void()> &sepetAl, QAbstractButton *gonderTusu)
{
    if (!SeciliVarmi(sepet)) {
        MesajGoster(u"Gönderilecek Parça Yok "_s, mtWarning, { mbOK }, mbOK);
        return false;
    }
    // QPointer becomes null if the button is destroyed during the modal dialog. The scope guard
    // re-enables the button on every way out, including an exception thrown by the call.
    const QPointer<QAbstractButton> tus = gonderTusu;
    if (tus)
        tus->setEnabled(false);
    const auto birak = qScopeGuard([&] {
        if (tus)
            tus->setEnabled(true);
    });
    // `uyari` is called twice, once for the dialog's own message and once for Label3.
    const auto form = TONAYSIP::Ac(owner, oturum.bagc(), uyari(), oturum.sbilgi(), toplam);
    form->Label3()->setText(uyari());
    // Cancel or close ends the road without any server call.
    if (form->exec() != TONAYSIP::Confirmed)
        return false;
    // The server stores the note with CR LF line breaks.
    QString aciklama = form->aciklamagir()->toPlainText();
    // Example: "a\nb" becomes "a\r\nb".
    aciklama.replace(u"\n"_s, u"\r\n"_s);
    bool gonderildi = false;
    // Only ConnectionError is handled here. ServerError and any other exception leave through the
    // scope guard to the caller.
    try {
        gonderildi = SiparisGonder(oturum, form->KN, form->kt, form->td, aciklama);
    } catch (const ConnectionError &) {
        // The request went out but its answer did not come back: the server may have stored the
        // order. The basket is shown as the server now holds it, and the user checks before
        // sending again.
        MesajGoster(u"Siparişin cevabı alınamadı, sipariş kaydedilmiş olabilir. Tekrar göndermeden "
                    u"önce \"Önceki Siparişler\" sayfasından kontrol ediniz !"_s,
            mtWarning, { mbOK }, mbOK);
        sepetAl();
        return false;
    }
    // SiparisGonder also returns false when the connection could not be opened, so that case ends
    // with this message too.
    if (!gonderildi) {
        MesajGoster(u"Sipariş Göndermede Hata"_s, mtError, { mbOK }, mbOK);
        return false;
    }
    MesajGoster(u"Siparişiniz Gönderildi !"_s, mtInformation, { mbOK }, mbOK);
    // After a successful order the basket is reloaded from the server.
    sepetAl();
    return true;
}
