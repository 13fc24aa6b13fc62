#pragma once

// The stock item dialog: one item with its picture, the quantity and, for staff, the unit price
// and the four discount rates, with the line's discount, VAT-inclusive unit price and total
// following every change. The dialog talks to nobody: the opener fills it, shows it and, on
// result 1, reads Miktar(), the price and the rates and sends them. UI thread.

#include "dialogs/formdialog.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class Tstokayarinti;
}
class CurrencyEdit;
class QLabel;
class QSpinBox;
class QWidget;
class TAsyncResim;

// What the dialog shows for a quantity, a unit price, four cascading discount rates (percent)
// and a VAT rate (percent).
struct StokTutarlari {
    double indtutar = 0; // gross less what the discounts leave, not rounded
    double kdvdahiltutar = 0; // VAT-inclusive net unit price, rounded to cents
    double geneltutar = 0; // kdvdahiltutar times the quantity, rounded to cents
};
StokTutarlari stokTutarHesapla(
    int adet, double birimfiyat, const std::array<double, 4> &indirimler, double kdvoran);

class Tstokayarinti : public FormDialog {
    Q_OBJECT

public:
    static constexpr int kEnAzAdet = 1;
    static constexpr int kEnCokAdet = 10000;

    // Creates the dialog for the stock item `_stokno`, which also names the portal's picture.
    static std::unique_ptr<Tstokayarinti> Ac(QWidget *AOwner, int _stokno);
    ~Tstokayarinti() override;

    int stokno = 0;
    double kdvoran = 0; // percent, set by the opener

    // Value labels, edits and captions the opener fills.
    QLabel *barkod() const;
    QLabel *adi() const;
    QLabel *finishkod() const;
    QLabel *marka() const;
    QLabel *model() const;
    QLabel *Label2() const;
    QLabel *indirimoran() const;
    QSpinBox *adet() const;
    CurrencyEdit *birimfiyat() const;
    CurrencyEdit *indtutar() const;
    CurrencyEdit *kdvdahiltutar() const;
    CurrencyEdit *geneltutar() const;
    std::array<CurrencyEdit *, 4> edindirimler() const;
    QWidget *GridPanel2() const;
    TAsyncResim *AsyncResim1() const;
    QLabel *Image1() const;

    // The picture from the application server, shown under the portal's.
    void setSunucuResmi(const QImage &picture);
    const QImage &sunucuResmi() const { return m_sunucuResmi; }

    // Staff may change the unit price. The discount panel shows the rates for them too: writable
    // where the rates sent are the ones typed (a new line, but for campaign items), read-only
    // where the line keeps its own (a basket line change), hidden for campaign items.
    enum class IndirimPaneli { Gizli, SaltOkunur, Yazilabilir };
    void fiyatYazilabilir(IndirimPaneli indirimler);

    // The quantity as typed, the one the amounts show; 0 for an empty or unreadable text. The
    // dialog is confirmed only with a quantity from kEnAzAdet to kEnCokAdet.
    int Miktar() const;
    // The typed quantity when it may be sent, else nothing.
    std::optional<int> gecerliMiktar() const;
    double BirimFiyat() const;
    std::array<double, 4> IndirimOranlari() const;

    // Recomputes the discount, VAT-inclusive price and total from the fields.
    void Hesapla();

    // Runs at confirmation, after the dialog's own checks, while the dialog is still open: sends
    // the values and says whether the server took them. On false the dialog stays open (the
    // handler has told the user why); an exception is reported and keeps it open too. Unset: the
    // dialog closes with result 1 and the opener sends.
    void setOnay(std::function<bool()> onay) { m_onay = std::move(onay); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Tstokayarinti(QWidget *owner);
    void FormShow();
    void erisilebilirAdlar(); // names for the fields, values and pictures, at showing
    void birimfiyatKeyUp(int key);
    void onayla();
    void resmiYerlestir();

    const std::unique_ptr<Ui::Tstokayarinti> m_ui;
    QImage m_sunucuResmi;
    std::function<bool()> m_onay;
};
