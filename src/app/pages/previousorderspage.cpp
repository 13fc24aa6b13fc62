#include "app/pages/previousorderspage.h"

#include "ui_previousorderspage.h"

using namespace Qt::Literals::StringLiterals;

PreviousOrdersPage::PreviousOrdersPage(Session &session, QWidget *parent)
    : DataPage(
        session, { u"sonceki"_s, u"Önceki Siparişler"_s, u"cxGrid3"_s, u"gifoncekiler"_s }, parent)
    , m_ui(std::make_unique<Ui::PreviousOrdersPage>())
{
    m_ui->setupUi(this);
    m_ui->soncekiLayout->addWidget(grid());
    setShowHandler(&PreviousOrdersPage::soncekiShow);
}

PreviousOrdersPage::~PreviousOrdersPage() = default;

void PreviousOrdersPage::soncekiShow() { }
