#include "app/pages/balancespage.h"

#include "ui_balancespage.h"

using namespace Qt::Literals::StringLiterals;

BalancesPage::BalancesPage(Session &session, QWidget *parent)
    : Page(session, u"sTabbakiyeler"_s, u"Bakiyeler"_s, parent)
    , m_ui(std::make_unique<Ui::BalancesPage>())
{
    m_ui->setupUi(this);
    setShowHandler(&BalancesPage::sTabbakiyelerShow);
    setHideHandler(&BalancesPage::sTabbakiyelerHide);
}

BalancesPage::~BalancesPage() = default;

void BalancesPage::sTabbakiyelerShow() { }

void BalancesPage::sTabbakiyelerHide() { }
