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
    m_ui->adet->setValue(kEnAzBakiye);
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

bool Tbakiyedegistir::sinirlarIcinde(bool altSinirDa)
{
    const int deger = m_ui->adet->yazilanDeger();
    if (deger <= kEnCokBakiye && (!altSinirDa || deger >= kEnAzBakiye))
        return true;
    MesajGoster(u"Yeni bakiye %1 ile %2 arasında olmalıdır !"_s.arg(kEnAzBakiye).arg(kEnCokBakiye),
        mtWarning, { mbOK }, mbOK);
    m_ui->adet->setFocus();
    m_ui->adet->selectAll();
    return false;
}

void Tbakiyedegistir::adetKeyDown()
{
    // A value of 0 or below keeps the window open without a word; one above the limit is refused
    // with a message, never cut down to the limit behind the user's back.
    if (m_ui->adet->yazilanDeger() <= 0)
        return;
    if (!sinirlarIcinde(false))
        return;
    m_ui->adet->setValue(m_ui->adet->yazilanDeger());
    done(Confirmed);
}

void Tbakiyedegistir::Button1Click()
{
    if (!sinirlarIcinde(true))
        return;
    m_ui->adet->setValue(m_ui->adet->yazilanDeger());
    done(Confirmed);
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->adet && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            adetKeyDown();
            return true;
        }
    }
    return FormDialog::eventFilter(watched, event);
}
