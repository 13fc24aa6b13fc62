/*
 * Implements the balance-change window. Confirming by button or by Enter in the quantity field
 * both go through onayla. It accepts the typed value only when sinirlarIcinde finds it between
 * kEnAzBakiye and kEnCokBakiye, then writes it back into the field and closes with Confirmed.
 * Otherwise the user is warned and the window stays open. Enter is caught by an event filter
 * installed on the field.
 */
#include "dialogs/bakiyedegistiru.h"

#include "dialogs/adetedit.h"
#include "server/utils.h"
#include "ui_bakiyedegistiru.h"

#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

Tbakiyedegistir::Tbakiyedegistir(QWidget *owner)
    : FormDialog(owner, Qt::Tool)
    , m_ui(std::make_unique<Ui::Tbakiyedegistir>())
{
    m_ui->setupUi(this);
    resize(545, 320);
    m_ui->adet->setRange(kEnAzBakiye, kEnCokBakiye);
    // The field starts at the lowest allowed balance, 1.
    m_ui->adet->setValue(kEnAzBakiye);
    // Routes the field's key presses through eventFilter, where Return and Enter confirm.
    m_ui->adet->installEventFilter(this);
    connect(m_ui->Button1, &QPushButton::clicked, this, &Tbakiyedegistir::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, [this] { done(Cancelled); });
    m_ui->adet->setFocus();
}

Tbakiyedegistir::~Tbakiyedegistir() = default;

QLabel *Tbakiyedegistir::barkod() const
{
    return m_ui->barkod;
}
QLabel *Tbakiyedegistir::adi() const
{
    return m_ui->adi;
}
QLabel *Tbakiyedegistir::finishkod() const
{
    return m_ui->finishkod;
}
QLabel *Tbakiyedegistir::marka() const
{
    return m_ui->marka;
}
QLabel *Tbakiyedegistir::model() const
{
    return m_ui->model;
}
QLabel *Tbakiyedegistir::alinansiparis() const
{
    return m_ui->alinansiparis;
}
QLabel *Tbakiyedegistir::teslimedilen() const
{
    return m_ui->teslimedilen;
}
QLabel *Tbakiyedegistir::elimizde() const
{
    return m_ui->elimizde;
}
QLabel *Tbakiyedegistir::eskibakiye() const
{
    return m_ui->eskibakiye;
}
AdetEdit *Tbakiyedegistir::adet() const
{
    return m_ui->adet;
}

std::optional<int> Tbakiyedegistir::sinirlarIcinde()
{
    const std::optional<int> deger = m_ui->adet->yazilanDeger();
    if (deger && *deger >= kEnAzBakiye && *deger <= kEnCokBakiye)
        return deger;
    MesajGoster(u"Yeni bakiye %1 ile %2 arasında olmalıdır !"_s.arg(kEnAzBakiye).arg(kEnCokBakiye),
        mtWarning, { mbOK }, mbOK);
    // The field then shows the nearer limit, the value a second press sends; an empty field
    // stays empty.
    m_ui->adet->sinirlaraGetir();
    m_ui->adet->setFocus();
    m_ui->adet->selectAll();
    return std::nullopt;
}

void Tbakiyedegistir::onayla()
{
    const std::optional<int> deger = sinirlarIcinde();
    if (!deger)
        return;
    // Writing the checked value back means the opener's read of adet()->value() after Confirmed
    // returns exactly the accepted number.
    m_ui->adet->setValue(*deger);
    done(Confirmed);
}

void Tbakiyedegistir::adetKeyDown()
{
    // A number of 0 or below keeps the window open without a word; anything else that is not a
    // balance between the limits is refused with a message.
    const std::optional<int> deger = m_ui->adet->yazilanDeger();
    // For example, 0 or -5 returns here without a message, 1500 goes on to onayla and gets the
    // range warning, and an empty field gives no value and also reaches onayla.
    if (deger && *deger <= 0)
        return;
    onayla();
}

void Tbakiyedegistir::Button1Click()
{
    onayla();
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->adet && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            adetKeyDown();
            // Returning true consumes the key, so the dialog does not also handle this Enter
            // itself.
            return true;
        }
    }
    return FormDialog::eventFilter(watched, event);
}
