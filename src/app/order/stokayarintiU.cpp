/*
 * Builds and drives the stock item dialog. The opener gets it from Ac, fills its labels and fields
 * through the accessors, sets kdvoran and may set the confirmation callback, then shows it. Each
 * show requested by code runs FormShow, which prices the line, names the fields for assistive
 * technology and starts the portal picture. After that, every quantity change and every key
 * released in a currency edit reprices through Hesapla, which passes the fields to
 * stokTutarHesapla. Enter in the quantity box or the first button runs onayla, which checks the
 * quantity, the rates and the callback before closing with Confirmed.
 */
#include "app/order/stokayarintiU.h"

#include "platform/widgets/accessiblenames.h"
#include "platform/widgets/currencyedit.h"
#include "platform/widgets/fonts.h"
#include "server/adresler.h"
#include "server/guarded.h"
#include "server/utils.h"
#include "server/widgets/asyncresimu.h"
#include "ui_stokayarintiU.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

using namespace Qt::Literals::StringLiterals;

// Applies the discounts to the gross amount one after another, then works the unit price back out
// of the rounded net. Example: 3 units at 10.00, rates {10, 5, 0, 0} and 20 % VAT. The gross is
// 30, 27 after 10 % and 25.65 after 5 %, so indtutar is 4.35. The unit net is 8.55, the
// VAT-inclusive unit price 10.26, and the total 10.26 × 3 = 30.78.
StokTutarlari stokTutarHesapla(
    int adet, double birimfiyat, const std::array<double, 4> &indirimler, double kdvoran)
{
    const double q = adet;
    const double brut = birimfiyat * q;
    double h = brut;
    // Each rate applies to what the earlier ones left, not to the gross; a zero or negative rate
    // is skipped.
    for (const double d : indirimler) {
        if (d > 0)
            h -= h * d / 100;
    }
    StokTutarlari sonuc;
    sonuc.indtutar = brut - h;
    const double net = Round2(h);
    // A quantity of 0 (an emptied box) gives a zero unit price and total instead of a division by
    // zero.
    const double birimNet = q != 0 ? Round2(net / q) : 0.0;
    sonuc.kdvdahiltutar = Round2(birimNet * (kdvoran / 100 + 1));
    // The total is built from the rounded VAT-inclusive unit price times the quantity, not from
    // the unrounded line net plus VAT.
    sonuc.geneltutar = Round2(sonuc.kdvdahiltutar * q);
    return sonuc;
}

// The constructor is private, so this is how the dialog is made. stokno is set here, before the
// opener shows the dialog, because FormShow builds the picture address from it.
std::unique_ptr<Tstokayarinti> Tstokayarinti::Ac(QWidget *AOwner, int _stokno)
{
    std::unique_ptr<Tstokayarinti> form(new Tstokayarinti(AOwner));
    form->stokno = _stokno;
    return form;
}

Tstokayarinti::Tstokayarinti(QWidget *owner)
    : FormDialog(owner)
    , m_ui(std::make_unique<Ui::Tstokayarinti>())
{
    m_ui->setupUi(this);
    exposeAsPicture(*m_ui->AsyncResim1);
    setFixedSize(662, 631);
    setCentredOnScreen(true);
    const QFont buyuk = tahomaFont(20);
    m_ui->adet->setFont(buyuk);
    // The box takes any whole number, so that it never drops a digit or keeps a number other than
    // the one shown; the confirmation refuses what is out of range.
    m_ui->adet->setRange(0, std::numeric_limits<int>::max());
    // Each currency edit, like the quantity box below, sends its keys to eventFilter, which
    // handles Enter, F4 and the repricing on key release.
    for (CurrencyEdit *edit :
        { m_ui->birimfiyat, m_ui->indtutar, m_ui->kdvdahiltutar, m_ui->geneltutar, m_ui->edindirim1,
            m_ui->edindirim2, m_ui->edindirim3, m_ui->edindirim4 }) {
        edit->setFont(buyuk);
        edit->installEventFilter(this);
    }
    // The rates are percentages capped at 100 here; the lower bound is not set here, and onayla
    // checks the full 0 to 100 range again.
    for (CurrencyEdit *edit : edindirimler())
        edit->setMaximum(100);
    m_ui->adet->installEventFilter(this);
    // The spin box's own line edit receives the keystrokes while it has the focus, so it needs the
    // filter too; eventFilter recognises it by its parent.
    m_ui->adet->findChild<QLineEdit *>()->installEventFilter(this);

    // Every change of the text, an emptied box included, reprices the line.
    connect(
        m_ui->adet->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, [this] { Hesapla(); });
    connect(m_ui->ParcaliTus1, &QPushButton::clicked, this, &Tstokayarinti::onayla);
    // ParcaliTus1 confirms through the same checks as Enter; ParcaliTus2 closes with Cancelled
    // without any check.
    connect(m_ui->ParcaliTus2, &QPushButton::clicked, this, [this] { done(Cancelled); });
}

Tstokayarinti::~Tstokayarinti() = default;

QLabel *Tstokayarinti::barkod() const
{
    return m_ui->barkod;
}
QLabel *Tstokayarinti::adi() const
{
    return m_ui->adi;
}
QLabel *Tstokayarinti::finishkod() const
{
    return m_ui->finishkod;
}
QLabel *Tstokayarinti::marka() const
{
    return m_ui->marka;
}
QLabel *Tstokayarinti::model() const
{
    return m_ui->model;
}
QLabel *Tstokayarinti::Label2() const
{
    return m_ui->Label2;
}
QLabel *Tstokayarinti::indirimoran() const
{
    return m_ui->indirimoran;
}
QSpinBox *Tstokayarinti::adet() const
{
    return m_ui->adet;
}
CurrencyEdit *Tstokayarinti::birimfiyat() const
{
    return m_ui->birimfiyat;
}
CurrencyEdit *Tstokayarinti::indtutar() const
{
    return m_ui->indtutar;
}
CurrencyEdit *Tstokayarinti::kdvdahiltutar() const
{
    return m_ui->kdvdahiltutar;
}
CurrencyEdit *Tstokayarinti::geneltutar() const
{
    return m_ui->geneltutar;
}
std::array<CurrencyEdit *, 4> Tstokayarinti::edindirimler() const
{
    return { m_ui->edindirim1, m_ui->edindirim2, m_ui->edindirim3, m_ui->edindirim4 };
}
QWidget *Tstokayarinti::GridPanel2() const
{
    return m_ui->GridPanel2;
}
TAsyncResim *Tstokayarinti::AsyncResim1() const
{
    return m_ui->AsyncResim1;
}
QLabel *Tstokayarinti::Image1() const
{
    return m_ui->Image1;
}

void Tstokayarinti::setSunucuResmi(const QImage &picture)
{
    m_sunucuResmi = picture;
    resmiYerlestir();
}

void Tstokayarinti::resmiYerlestir()
{
    // With no server picture the label is emptied rather than left showing an older one.
    if (m_sunucuResmi.isNull()) {
        m_ui->Image1->clear();
        return;
    }
    // The picture is scaled from the stored full image each time, so a label that grows again
    // after shrinking is not filled from an already reduced pixmap.
    m_ui->Image1->setPixmap(QPixmap::fromImage(
        m_sunucuResmi.scaled(m_ui->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The price becomes writable whatever the panel choice. With Gizli, the discount panel and its
// edits are left as they are.
void Tstokayarinti::fiyatYazilabilir(IndirimPaneli indirimler)
{
    m_ui->birimfiyat->setReadOnly(false);
    if (indirimler == IndirimPaneli::Gizli)
        return;
    for (CurrencyEdit *edit : edindirimler())
        edit->setReadOnly(indirimler != IndirimPaneli::Yazilabilir);
    m_ui->GridPanel2->show();
}

int Tstokayarinti::Miktar() const
{
    bool ok = false;
    // Reads the text rather than the spin box's value, so the quantity and the amounts priced from
    // it follow what is shown; an empty or unparsable text gives 0.
    const int typed = m_ui->adet->cleanText().trimmed().toInt(&ok);
    return ok ? typed : 0;
}

std::optional<int> Tstokayarinti::gecerliMiktar() const
{
    const int miktar = Miktar();
    // With kEnAzAdet 1 and kEnCokAdet 10000, both 1 and 10000 pass, and 0 from an empty box is
    // refused.
    if (miktar < kEnAzAdet || miktar > kEnCokAdet)
        return std::nullopt;
    return miktar;
}

double Tstokayarinti::BirimFiyat() const
{
    return m_ui->birimfiyat->value();
}

std::array<double, 4> Tstokayarinti::IndirimOranlari() const
{
    const auto edits = edindirimler();
    return { edits[0]->value(), edits[1]->value(), edits[2]->value(), edits[3]->value() };
}

void Tstokayarinti::Hesapla()
{
    const StokTutarlari tutarlar
        = stokTutarHesapla(Miktar(), BirimFiyat(), IndirimOranlari(), kdvoran);
    m_ui->indtutar->setValue(tutarlar.indtutar);
    m_ui->kdvdahiltutar->setValue(tutarlar.kdvdahiltutar);
    m_ui->geneltutar->setValue(tutarlar.geneltutar);
}

void Tstokayarinti::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window. It
    // does not run FormShow again, so the focus and selection are not reset.
    if (!event->spontaneous())
        FormShow();
}

void Tstokayarinti::erisilebilirAdlar()
{
    // The opener has written the values and captions by now ("Kampanyalı Fiyat:" and such).
    const std::pair<QLabel *, QLabel *> degerler[] = {
        { m_ui->barkod, m_ui->barkodBaslik },
        { m_ui->adi, m_ui->adiBaslik },
        { m_ui->finishkod, m_ui->finishkodBaslik },
        { m_ui->marka, m_ui->markaBaslik },
        { m_ui->model, m_ui->modelBaslik },
    };
    for (const auto &[deger, baslik] : degerler)
        nameValueLabel(*deger, *baslik);
    const std::pair<QWidget *, QLabel *> alanlar[] = {
        { m_ui->adet, m_ui->adetBaslik },
        { m_ui->birimfiyat, m_ui->Label2 },
        { m_ui->indtutar, m_ui->indirimoran },
        { m_ui->kdvdahiltutar, m_ui->kdvdahilBaslik },
        { m_ui->geneltutar, m_ui->tutarBaslik },
        { m_ui->edindirim1, m_ui->edindirim1Baslik },
        { m_ui->edindirim2, m_ui->edindirim2Baslik },
        { m_ui->edindirim3, m_ui->edindirim3Baslik },
        { m_ui->edindirim4, m_ui->edindirim4Baslik },
    };
    for (const auto &[alan, baslik] : alanlar)
        nameByCaption(*alan, *baslik);
    m_ui->Image1->setAccessibleName(u"Resim"_s);
    m_ui->AsyncResim1->setAccessibleName(u"Resim"_s);
}

void Tstokayarinti::FormShow()
{
    const auto oranlar = IndirimOranlari();
    // The discount caption and amount appear only when the four rates add up to more than 1; rates
    // of 1, 0, 0, 0 keep them hidden.
    const bool indirimSatiri = oranlar[0] + oranlar[1] + oranlar[2] + oranlar[3] > 1;
    m_ui->indirimoran->setVisible(indirimSatiri);
    m_ui->indtutar->setVisible(indirimSatiri);
    Hesapla();
    erisilebilirAdlar();
    // The portal picture is addressed by the stock number set in Ac.
    m_ui->AsyncResim1->setUrl(portalAdresi() + u"resimgoster.ashx?id="_s + QString::number(stokno));
    m_ui->adet->setFocus();
    // With the quantity selected, the first keystroke replaces it.
    m_ui->adet->selectAll();
    // Placed again at showing, so a picture set before the dialog appeared is scaled to the
    // label's current size.
    resmiYerlestir();
}

void Tstokayarinti::resizeEvent(QResizeEvent *event)
{
    FormDialog::resizeEvent(event);
    // The label may have changed size with the dialog, so the picture is scaled again.
    resmiYerlestir();
}

void Tstokayarinti::onayla()
{
    // Reprices first, so the amounts on screen match the values the callback or the opener reads.
    Hesapla();
    if (!gecerliMiktar()) {
        MesajGoster(
            u"Lütfen %1 ile %2 arasında bir adet giriniz !"_s.arg(kEnAzAdet).arg(kEnCokAdet),
            mtWarning, { mbOK }, mbOK);
        m_ui->adet->setFocus();
        m_ui->adet->selectAll();
        return;
    }
    // A rate outside 0 to 100 keeps the dialog open with a warning and leaves the focus where it
    // is.
    for (const double oran : IndirimOranlari()) {
        if (oran < 0 || oran > 100) {
            MesajGoster(
                u"İskonto oranları 0 ile 100 arasında olmalıdır !"_s, mtWarning, { mbOK }, mbOK);
            return;
        }
    }
    if (m_onay) {
        bool alindi = false;
        // alindi stays false when the callback throws, so an exception caught by guarded keeps the
        // dialog open, as a false answer does.
        guarded([&] { alindi = m_onay(); });
        if (!alindi)
            return;
    }
    // With no callback, or with one that answered true, the dialog closes with Confirmed for the
    // opener to read.
    done(Confirmed);
}

void Tstokayarinti::birimfiyatKeyUp(int key)
{
    // Example: a price of 120.00 becomes 120.00 / 1.2 = 100.00.
    if (key == Qt::Key_F4) {
        // Takes 20 % VAT out of a price typed with it. Only where the user may set the price:
        // for a customer the price is the server's and stays as it is.
        if (!m_ui->birimfiyat->isReadOnly())
            m_ui->birimfiyat->setValue(m_ui->birimfiyat->value() / 1.2);
    }
    // Any key released in a watched field other than the quantity box reprices, so typed prices
    // and rates show their effect at once.
    Hesapla();
}

bool Tstokayarinti::eventFilter(QObject *watched, QEvent *event)
{
    // The spin box and its inner line edit both count as the quantity box.
    const bool adetKutusu = watched == m_ui->adet || watched->parent() == m_ui->adet;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in the quantity box confirms and is consumed, so nothing else acts on it.
        if (enter && adetKutusu) {
            onayla();
            return true;
        }
        // Enter in the price edit is swallowed and does nothing.
        if (enter && watched == m_ui->birimfiyat)
            return true;
        // F4 presses outside the quantity box are consumed; the key's action runs on release.
        if (key->key() == Qt::Key_F4 && !adetKutusu)
            return true;
    } else if (event->type() == QEvent::KeyRelease && !adetKutusu) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Holding F4 sends auto-repeated releases. These are skipped, so one press divides the
        // price once, while repeats of other keys still reprice.
        if (!key->isAutoRepeat() || key->key() != Qt::Key_F4)
            birimfiyatKeyUp(key->key());
        // The F4 release is consumed once it has been handled.
        if (key->key() == Qt::Key_F4)
            return true;
    }
    return FormDialog::eventFilter(watched, event);
}
