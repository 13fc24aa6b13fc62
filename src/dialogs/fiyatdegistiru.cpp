/*
 * Edits a price and a discount rate, recomputes the net and tax-included prices on every key
 * release in either edit, and on OK refuses out-of-range values before closing with Confirmed. The
 * constructor installs the window as the event filter of both edits. eventFilter then calls
 * Recalculate, and Button1Click checks the values and closes.
 */
#include "dialogs/fiyatdegistiru.h"

#include "dialogs/degeradlari.h"
#include "platform/numberformat.h"
#include "platform/widgets/currencyedit.h"
#include "server/utils.h"
#include "ui_fiyatdegistiru.h"

#include <QEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a net price into the price with tax: a net of 45 shows 54.
constexpr double kKdvCarpani = 1.2;
constexpr double kEnCokIndirim = 100.0;
// The largest unit price the server stores; a larger one would come back as its refusal.
constexpr double kEnCokFiyat = 100000000.0;

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget *owner)
    : FormDialog(owner, Qt::Tool)
    , m_ui(std::make_unique<Ui::Tfiyatdegistir>())
{
    m_ui->setupUi(this);
    resize(432, 246);
    for (CurrencyEdit *edit : { m_ui->_fiyat, m_ui->_iskonto }) {
        edit->setReadOnly(false);
        edit->setSuffix(u" TL"_s);
        // The filter sends the edits' key releases to eventFilter, which keeps both labels current
        // while the user types.
        edit->installEventFilter(this);
    }
    connect(m_ui->Button1, &QPushButton::clicked, this, &Tfiyatdegistir::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, [this] { done(Cancelled); });
    m_ui->_fiyat->setFocus();
}

Tfiyatdegistir::~Tfiyatdegistir() = default;

CurrencyEdit *Tfiyatdegistir::_fiyat() const
{
    return m_ui->_fiyat;
}
CurrencyEdit *Tfiyatdegistir::_iskonto() const
{
    return m_ui->_iskonto;
}
QLabel *Tfiyatdegistir::LBLNET() const
{
    return m_ui->LBLNET;
}
QLabel *Tfiyatdegistir::LABELKDV() const
{
    return m_ui->LABELKDV;
}

void Tfiyatdegistir::Recalculate()
{
    const double fiyat = m_ui->_fiyat->value();
    const double oran = m_ui->_iskonto->value();
    // A rate of zero or below leaves the price as it is. A price of 50 with a rate of 10 gives 50
    // - 50 * 10 / 100 = 45.
    const double net = oran > 0 ? fiyat - fiyat * oran / 100 : fiyat;
    m_ui->LBLNET->setText(formatAmountTwoDigits(net));
    m_ui->LABELKDV->setText(formatAmountTwoDigits(net * kKdvCarpani));
    degerAdlariniYenile(*this);
}

void Tfiyatdegistir::Button1Click()
{
    // What the server would refuse, or store as a free line, is refused here in the user's words.
    const auto reddet = [](CurrencyEdit *edit, const QString &text) {
        MesajGoster(text, mtWarning, { mbOK }, mbOK);
        edit->setFocus();
        edit->selectAll();
    };
    const double fiyat = m_ui->_fiyat->value();
    // Written as a negated comparison, so a NaN is refused along with zero and negative prices.
    if (!(fiyat > 0)) {
        reddet(m_ui->_fiyat, u"Fiyat 0'dan büyük olmalıdır !"_s);
        return;
    }
    if (fiyat > kEnCokFiyat) {
        reddet(m_ui->_fiyat, u"Fiyat en fazla %1 TL olabilir !"_s.arg(formatAmount(kEnCokFiyat)));
        return;
    }
    // A rate above 100 would make the price negative.
    if (m_ui->_iskonto->value() > kEnCokIndirim) {
        reddet(m_ui->_iskonto, u"İndirim oranı 0 ile 100 arasında olmalıdır !"_s);
        return;
    }
    done(Confirmed);
}

bool Tfiyatdegistir::eventFilter(QObject *watched, QEvent *event)
{
    // Every other event, and key releases in other widgets, pass through untouched. No event is
    // consumed, since the base class's result is returned.
    if (event->type() == QEvent::KeyRelease
        && (watched == m_ui->_fiyat || watched == m_ui->_iskonto))
        Recalculate();
    return FormDialog::eventFilter(watched, event);
}
