#include "app/pages/announcementspage.h"

#include "ui_announcementspage.h"

using namespace Qt::Literals::StringLiterals;

AnnouncementsPage::AnnouncementsPage(Session &session, QWidget *parent)
    : DataPage(session, { u"sTabSheetduyuru"_s, u"Duyurular"_s, u"cxGridduyuru"_s, u"gifduyuru"_s },
        parent)
    , m_ui(std::make_unique<Ui::AnnouncementsPage>())
{
    m_ui->setupUi(this);
    m_ui->sTabSheetduyuruLayout->addWidget(grid());
    setShowHandler(&AnnouncementsPage::sTabSheetduyuruShow);
}

AnnouncementsPage::~AnnouncementsPage() = default;

void AnnouncementsPage::sTabSheetduyuruShow() { }
