#include "app/pages/balancespage.h"

#include "app/order/session.h"
#include "dialogs/bakiyesiparisleru.h"
#include "server/guarded.h"
#include "ui_balancespage.h"

#include <QAction>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the window is opened decides which stock columns it shows: the page shows all three,
// the modal window only the quantity on hand.
enum class Acilis { Sayfada, Modal };

// A window over the session's connection with its own copy of the login record (it only reads
// it), its columns set by the customer layout.
std::unique_ptr<Tbakiyesiparisler> bakiyePenceresi(Session &session, QWidget *owner, Acilis acilis)
{
    auto window = std::make_unique<Tbakiyesiparisler>(owner);
    window->bagim = &session.bagc();
    window->bilgi = session.sbilgi();
    const CustomerLayout &duzen = session.layout();
    if (duzen.priceChange) {
        window->kolonGoster(u"ILKFIYAT", true);
        window->F1()->setVisible(true);
    }
    if (duzen.staffColumns) {
        window->kolonGoster(u"ELDEKI", true);
        if (acilis == Acilis::Sayfada) {
            window->kolonGoster(u"ALINANSIPARIS", true);
            window->kolonGoster(u"VERILENSIPARIS", true);
        }
    }
    if (!duzen.basketStatusColumn)
        window->kolonGoster(u"DURUM", false);
    return window;
}

} // namespace

BalancesPage::BalancesPage(Session &session, QWidget *parent)
    : Page(session, u"sTabbakiyeler"_s, u"Bakiyeler"_s, parent)
    , m_ui(std::make_unique<Ui::BalancesPage>())
{
    m_ui->setupUi(this);
    setShowHandler(&BalancesPage::sTabbakiyelerShow);
    setHideHandler(&BalancesPage::sTabbakiyelerHide);
}

BalancesPage::~BalancesPage() = default;

Tbakiyesiparisler *BalancesPage::benimbakiyesiparisler() const
{
    return m_benimbakiyesiparisler;
}

void BalancesPage::sTabbakiyelerShow()
{
    sTabbakiyelerHide(); // never two windows on the page
    Tbakiyesiparisler *window = bakiyePenceresi(session(), this, Acilis::Sayfada).release();
    m_benimbakiyesiparisler = window; // owned by the page as its child from here on
    window->gomulu(this);
    m_ui->sTabbakiyelerLayout->addWidget(window);
    // A failed load is reported; the page then shows whatever the window holds.
    guarded([window] { window->BakiyeAlalim(); });
    window->show();
}

void BalancesPage::sTabbakiyelerHide()
{
    if (!m_benimbakiyesiparisler)
        return;
    Tbakiyesiparisler *window = m_benimbakiyesiparisler;
    m_benimbakiyesiparisler = nullptr;
    // Freed once control is back in the event loop: the hiding may come from inside one of the
    // window's own handlers.
    window->hide();
    m_ui->sTabbakiyelerLayout->removeWidget(window);
    window->deleteLater();
}

void BalancesPage::accountChanged()
{
    // The balance on the tab was the previous account's.
    setCaption(u"Bakiyeler"_s);
    if (!m_benimbakiyesiparisler)
        return;
    sTabbakiyelerShow();
}

void BakiyeSiparisleriGoster(Session &session, QWidget *owner)
{
    const std::unique_ptr<Tbakiyesiparisler> window
        = bakiyePenceresi(session, owner, Acilis::Modal);
    window->BakiyeAlalim();
    window->Goster();
    window->exec();
}
