#include "app/pages/campaignitemspage.h"

#include "ui_campaignitemspage.h"

using namespace Qt::Literals::StringLiterals;

CampaignItemsPage::CampaignItemsPage(Session &session, QWidget *parent)
    : DataPage(session,
        { u"skampanyali"_s, u"Kampanyalı Stoklar"_s, u"cxkampanyali"_s, u"gifkampanyali"_s },
        parent)
    , m_ui(std::make_unique<Ui::CampaignItemsPage>())
{
    m_ui->setupUi(this);
    m_ui->skampanyaliLayout->addWidget(grid());
    setShowHandler(&CampaignItemsPage::skampanyaliShow);
}

CampaignItemsPage::~CampaignItemsPage() = default;

void CampaignItemsPage::skampanyaliShow() { }
