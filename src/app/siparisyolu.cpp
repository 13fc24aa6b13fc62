/*
 * Helpers for the stock item dialog and for sending an order. The openers check the row, open
 * Tstokayarinti for the stock number and load the item's picture over the given connection. They
 * fill the dialog from a list row or a basket line, then pass the confirmed values to the caller's
 * callback. SiparisGonderTusu guards the send button and runs the TONAYSIP confirmation. It then
 * calls SiparisGonder, which opens the connection, makes a single SiparisKaydet call and closes it
 * again. ResimGetir opens and closes the connection the same way.
 */
#include "app/siparisyolu.h"

#include "app/ONAYSIPU.h"
#include "app/stokayarintiU.h"
#include "platform/dataset.h"
#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "platform/widgets/currencyedit.h"
#include "server/proxim.h"
#include "server/utils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names the error class for the message box by dynamic type, tested in this order; any other
// exception is reported as Exception.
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

// A number from a server row; 0 for a null or non-numeric cell, which would otherwise become a
// price or a rate nobody typed.
double sayi(const DataSet &rows, int satir, QStringView alan)
{
    bool ok = false;
    const double value = rows.value(satir, alan).toDouble(&ok);
    // A NaN or infinite value also comes back as 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString yazi(const DataSet &rows, int satir, QStringView alan)
{
    return rows.value(satir, alan).toString();
}

void etiketleriDoldur(Tstokayarinti &form, const DataSet &rows, int satir, QStringView adAlani)
{
    form.barkod()->setText(yazi(rows, satir, u"BARKOD"));
    form.adi()->setText(yazi(rows, satir, adAlani));
    form.finishkod()->setText(yazi(rows, satir, u"FINISHKOD"));
    form.marka()->setText(yazi(rows, satir, u"MARKA"));
    form.model()->setText(yazi(rows, satir, u"MODEL"));
}

void fiyatlariDoldur(Tstokayarinti &form, double fiyat, const std::array<double, 4> &indirimler)
{
    form.birimfiyat()->setValue(fiyat);
    const auto edits = form.edindirimler();
    // Discount i goes to the form's i-th discount edit, in the order edindirimler returns them.
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setValue(indirimler[i]);
}

} // namespace

bool personelMi(const TSonucBilgisi &sbilgi)
{
    return sbilgi.MusteriTipi() == 1 || sbilgi.MusteriTipi() == 2;
}

QImage ResimGetir(RpcConnection &bagc, int stokno)
{
    // When the connection cannot be opened there is no picture; from here on the guard closes the
    // connection on every return or throw.
    if (!BaglantiAc(bagc, 1))
        return {};
    const auto kapat = qScopeGuard([&] { bagc.close(); });
    try {
        TServerMethods1Client proxy(bagc);
        qint64 boy = 0;
        const QByteArray akim = proxy.ResimVer5(stokno, boy);
        // A zero length, or a stream whose size differs from the reported length, gives no picture
        // and no message.
        if (boy == 0 || akim.size() != boy)
            return {};
        QImage resim;
        if (!resim.loadFromData(akim, "JPEG")) {
            DuzMesajGoster(u"InvalidGraphic: JPEG resmi okunamadı"_s);
            return {};
        }
        return resim;
    } catch (const std::exception &e) {
        DuzMesajGoster(hataSinifi(e) + u": "_s + QString::fromUtf8(e.what()));
        return {};
    }
}

void StokDialogunuDoldur(Tstokayarinti &form, const DataSet &liste, int satir, StokKaynagi kaynak,
    const TSonucBilgisi &sbilgi)
{
    form.kdvoran = sayi(liste, satir, u"KDV");
    etiketleriDoldur(form, liste, satir, u"ADI");

    bool kOk = false;
    const int k = liste.value(satir, u"K").toInt(&kOk);
    // K is read as an integer, and a positive value marks a campaign row. A K that does not parse
    // counts as neither a campaign row nor one with a price.
    const bool kampanyali = kOk && k > 0;
    const QString indirimYazi = yazi(liste, satir, u"INDIRIMYAZI");
    // From the stock list, K = -1 shows no price, K = 0 the plain price and K = 2 the campaign
    // price. From the new-items or campaign lists the price is always filled, whatever K holds.
    const bool fiyatVar = kaynak != StokKaynagi::StokListesi || (kOk && k >= 0);
    if (fiyatVar) {
        fiyatlariDoldur(form, sayi(liste, satir, u"FIYAT"),
            { sayi(liste, satir, u"IND1"), sayi(liste, satir, u"IND2"), sayi(liste, satir, u"IND3"),
                sayi(liste, satir, u"IND4") });
        if (kaynak == StokKaynagi::Kampanya || kampanyali) {
            form.Label2()->setText(u"Kampanyalı Fiyat:"_s);
            form.indirimoran()->setText(u"Kampanyalı "_s + indirimYazi);
        } else {
            form.Label2()->setText(u"Fiyat:"_s);
            form.indirimoran()->setText(
                (kaynak == StokKaynagi::Yeniler ? u"İndirim:  % "_s : u"İndirim: %"_s)
                + indirimYazi);
        }
    }
    // Staff may type prices except on campaign items; for other users the form is left as it
    // opened.
    if (personelMi(sbilgi))
        form.fiyatYazilabilir(kaynak != StokKaynagi::Kampanya);
}

void SepetDialogunuDoldur(
    Tstokayarinti &form, const DataSet &sepet, int satir, const TSonucBilgisi &sbilgi)
{
    form.kdvoran = sayi(sepet, satir, u"KDV");
    etiketleriDoldur(form, sepet, satir, u"STOKADI");
    fiyatlariDoldur(form, sayi(sepet, satir, u"BIRIMFIYAT"),
        { sayi(sepet, satir, u"INDIRIMORANI1"), sayi(sepet, satir, u"INDIRIMORANI2"),
            sayi(sepet, satir, u"INDIRIMORANI3"), sayi(sepet, satir, u"INDIRIMORANI4") });
    const double miktar = sayi(sepet, satir, u"MIKTAR");
    // The quantity is clamped to the dialog's range, then cut to an int: a stored 2.7 becomes 2.
    form.adet()->setValue(static_cast<int>(
        std::clamp(miktar, double(Tstokayarinti::kEnAzAdet), double(Tstokayarinti::kEnCokAdet))));
    form.Label2()->setText(u"Fiyat:"_s);
    form.indirimoran()->setText(u"İndirim:"_s);
    if (personelMi(sbilgi))
        form.fiyatYazilabilir(true);
}

void ListedenSepeteEkle(QWidget *owner, RpcConnection &bagc, const TSonucBilgisi &sbilgi,
    const DataSet &liste, int satir, StokKaynagi kaynak,
    const std::function<void(const StokSecimi &)> &ekle)
{
    // Rows outside the list, negative ones included, return before any dialog or server call.
    if (satir < 0 || satir >= liste.rowCount())
        return;
    const int stokno = liste.value(satir, u"STOK_STOKNO").toInt();
    const auto form = Tstokayarinti::Ac(owner, stokno);
    // The picture is fetched before exec, so the dialog appears only after ResimGetir's server
    // call returns on the UI thread.
    form->setSunucuResmi(ResimGetir(bagc, stokno));
    StokDialogunuDoldur(*form, liste, satir, kaynak, sbilgi);
    if (form->exec() != Tstokayarinti::Confirmed)
        return;
    ekle({ form->Miktar(), form->BirimFiyat(), form->IndirimOranlari() });
}

void SepetSatirDegistir(QWidget *owner, RpcConnection &bagc, const TSonucBilgisi &sbilgi,
    const DataSet &sepet, int satir,
    const std::function<void(int sirano, int miktar, double birimfiyat)> &guncelle)
{
    if (satir < 0 || satir >= sepet.rowCount())
        return;
    const int stokno = sepet.value(satir, u"STOKNO").toInt();
    const int sirano = sepet.value(satir, u"SIRANO").toInt();
    const auto form = Tstokayarinti::Ac(owner, stokno);
    form->setSunucuResmi(ResimGetir(bagc, stokno));
    SepetDialogunuDoldur(*form, sepet, satir, sbilgi);
    if (form->exec() != Tstokayarinti::Confirmed)
        return;
    guncelle(sirano, form->Miktar(), form->BirimFiyat());
}

bool SiparisGonder(RpcConnection &bagc, const TSonucBilgisi &sbilgi, int KN, int kt, int td,
    const QString &aciklama)
{
    // The call takes the copy, along with the CARINO and Sirano read from that same copy.
    const TSonucBilgisi kopya = sbilgi;
    if (!BaglantiAc(bagc, 1))
        return false;
    const auto kapat = qScopeGuard([&] { bagc.close(); });
    TServerMethods1Client proxy(bagc);
    return proxy.SiparisKaydet(kopya, kopya.CARINO(), td, kt, aciklama, kopya.Sirano(), KN);
}

bool SiparisGonderTusu(QWidget *owner, RpcConnection &bagc, const TSonucBilgisi &sbilgi,
    const DataSet &sepet, const std::function<QString()> &uyari, const QString &toplam,
    const std::function<void()> &sepetAl, QAbstractButton *gonderTusu)
{
    if (!SeciliVarmi(sepet)) {
        MesajGoster(u"Gönderilecek Parça Yok "_s, mtWarning, { mbOK }, mbOK);
        return false;
    }
    const QPointer<QAbstractButton> tus = gonderTusu;
    // The button may be destroyed while the modal dialog runs, so both the disable and the later
    // re-enable check the QPointer.
    if (tus)
        tus->setEnabled(false);
    // The guard re-enables the button on every way out, including an exception thrown by
    // SiparisGonder.
    const auto birak = qScopeGuard([&] {
        if (tus)
            tus->setEnabled(true);
    });
    // uyari runs twice per click: once for the form's constructor and once for Label3.
    const auto form = TONAYSIP::Ac(owner, bagc, uyari(), sbilgi, toplam);
    form->Label3()->setText(uyari());
    if (form->exec() != TONAYSIP::Confirmed)
        return false;
    // The note keeps its line breaks as the original sent them, CR LF.
    QString aciklama = form->aciklamagir()->toPlainText();
    aciklama.replace(u"\n"_s, u"\r\n"_s);
    if (!SiparisGonder(bagc, sbilgi, form->KN, form->kt, form->td, aciklama)) {
        MesajGoster(u"Sipariş Göndermede Hata"_s, mtError, { mbOK }, mbOK);
        return false;
    }
    MesajGoster(u"Siparişiniz Gönderildi !"_s, mtInformation, { mbOK }, mbOK);
    // The basket is reloaded only after a send the server accepted.
    sepetAl();
    return true;
}
