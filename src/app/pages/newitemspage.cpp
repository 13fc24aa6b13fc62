#include "app/pages/newitemspage.h"

#include "ui_newitemspage.h"

using namespace Qt::Literals::StringLiterals;

NewItemsPage::NewItemsPage(Session &session, QWidget *parent)
    : DataPage(session, { u"syeniler"_s, u"Yeni Stoklar"_s, u"cxGrid6"_s, u"gifyeniler"_s }, parent)
    , m_ui(std::make_unique<Ui::NewItemsPage>())
{
    m_ui->setupUi(this);
    m_ui->syenilerLayout->addWidget(grid());
    setShowHandler(&NewItemsPage::syenilerShow);
}

NewItemsPage::~NewItemsPage() = default;

void NewItemsPage::syenilerShow() { }
