// The stock item dialog's openers and the order sending on the main window.

#include "app/Unit1.h"

#include "app/siparisyolu.h"
#include "platform/widgets/gridview.h"
#include "server/guarded.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

// The stock grid's double click and the stock popup's "S2" action share one handler, so both open
// the grid's current data row with the stock list as its source.
void TForm1::siparisYolunuKur()
{
    const auto stoktan = [this] {
        guarded([this] {
            StokSatiriniAc(stok(), m_cxGrid1->currentDataRow(), StokKaynagi::StokListesi);
        });
    };
    connect(m_cxGrid1, &GridView::rowDoubleClicked, this, stoktan);
    connect(m_popstok->findChild<QAction *>(u"S2"_s), &QAction::triggered, this, stoktan);
    auto *gonder = findChild<QPushButton *>(u"Button1"_s);
    connect(gonder, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
}

void TForm1::StokSatiriniAc(const DataSet &liste, int satir, StokKaynagi kaynak)
{
    // An out-of-range row, such as -1 when no row is current, returns before any basket is
    // fetched.
    if (satir < 0 || satir >= liste.rowCount())
        return;
    // A copy: a search that ends while the dialog is open must not change the row being added.
    const DataSet satirlar = liste;
    const int stokno = satirlar.value(satir, u"STOK_STOKNO").toInt();
    // A closed basket is fetched once; if it is still closed, nothing is added.
    if (!sepetAcik()) {
        SepetAl();
        if (!sepetAcik())
            return;
    }
    const DataSet &sepetSatirlari = sepet();
    // An item already in the basket opens its basket line's change dialog instead of adding a
    // second line: stock 1234 found on basket row 2 calls sepetSatiriniDegistir(2).
    for (int row = 0; row < sepetSatirlari.rowCount(); ++row) {
        if (sepetSatirlari.value(row, u"STOKNO").toInt() == stokno) {
            sepetSatiriniDegistir(row);
            return;
        }
    }
    // The completion passes quantity, unit price and the four discounts in order to SepeteEkle; it
    // captures satirlar and satir by reference, so it holds only while this call is running.
    ListedenSepeteEkle(
        this, m_bagc, m_sbilgi, satirlar, satir, kaynak, [&](const StokSecimi &secim) {
            SepeteEkle(satirlar, satir, secim.miktar, secim.birimfiyat, secim.indirimler[0],
                secim.indirimler[1], secim.indirimler[2], secim.indirimler[3]);
        });
}

void TForm1::SepetSatirDegistir()
{
    sepetSatiriniDegistir(odakliSepetSatiri());
}

void TForm1::sepetSatiriniDegistir(int satir)
{
    // Taken as a copy, so the rows the dialog opened with stay as they were when SepetAl reloads
    // the basket.
    const DataSet satirlar = sepet();
    ::SepetSatirDegistir(
        this, m_bagc, m_sbilgi, satirlar, satir, [this](int sirano, int miktar, double fiyat) {
            // An accepted change reloads the basket itself; any other answer reloads it here,
            // so the list always shows what the server holds.
            if (SepetSatiriGuncelle(sirano, miktar, fiyat) != 1)
                SepetAl();
        });
}

// Both this and SiparisGonder only add the window's connection, and for sending its user record,
// to the free functions of the same name.
QImage TForm1::ResimGetir(int stokno)
{
    return ::ResimGetir(m_bagc, stokno);
}

bool TForm1::SiparisGonder(int KN, int kt, int td, const QString &aciklama)
{
    return ::SiparisGonder(m_bagc, m_sbilgi, KN, kt, td, aciklama);
}

void TForm1::Button1Click()
{
    // A missing label gives an empty text: the warning is read through a callable whenever asked,
    // the total once, now.
    auto *uyari = findChild<QLabel *>(u"lbluyarbakiye"_s);
    auto *toplam = findChild<QLabel *>(u"geneltoplaml"_s);
    SiparisGonderTusu(
        this, m_bagc, m_sbilgi, sepet(), [uyari] { return uyari ? uyari->text() : QString(); },
        toplam ? toplam->text() : QString(), [this] { SepetAl(); },
        findChild<QPushButton *>(u"Button1"_s));
}
