#include "dialogs/fiyatdegistiru.h"

#include "dialogs/degeradlari.h"
#include "platform/numberformat.h"
#include "platform/widgets/currencyedit.h"
#include "server/utils.h"
#include "ui_fiyatdegistiru.h"

#include <QEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kKdvCarpani = 1.2;
constexpr double kEnCokIndirim = 100.0;

double okunan(const CurrencyEdit *edit)
{
    return CurrencyEdit::parse(edit->text()).value_or(0.0);
}

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget *owner)
    : FormDialog(owner, Qt::Tool)
    , m_ui(std::make_unique<Ui::Tfiyatdegistir>())
{
    m_ui->setupUi(this);
    resize(432, 246);
    for (CurrencyEdit *edit : { m_ui->_fiyat, m_ui->_iskonto }) {
        edit->setReadOnly(false);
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
    const double fiyat = okunan(m_ui->_fiyat);
    const double oran = okunan(m_ui->_iskonto);
    const double net = oran > 0 ? fiyat - fiyat * oran / 100 : fiyat;
    m_ui->LBLNET->setText(formatAmountTwoDigits(net));
    m_ui->LABELKDV->setText(formatAmountTwoDigits(net * kKdvCarpani));
    degerAdlariniYenile(*this);
}

void Tfiyatdegistir::Button1Click()
{
    // A rate above 100 would make the price negative: refused, not passed on.
    if (okunan(m_ui->_iskonto) > kEnCokIndirim) {
        MesajGoster(u"İndirim oranı 0 ile 100 arasında olmalıdır !"_s, mtWarning, { mbOK }, mbOK);
        m_ui->_iskonto->setFocus();
        return;
    }
    done(Confirmed);
}

bool Tfiyatdegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease
        && (watched == m_ui->_fiyat || watched == m_ui->_iskonto))
        Recalculate();
    return FormDialog::eventFilter(watched, event);
}
