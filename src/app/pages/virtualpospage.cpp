#include "app/pages/virtualpospage.h"

#include "ui_virtualpospage.h"

using namespace Qt::Literals::StringLiterals;

VirtualPosPage::VirtualPosPage(Session &session, QWidget *parent)
    : Page(session, u"ss"_s, u"Sanal Pos"_s, parent)
    , m_ui(std::make_unique<Ui::VirtualPosPage>())
{
    m_ui->setupUi(this);
    setShowHandler(&VirtualPosPage::ssShow);
}

VirtualPosPage::~VirtualPosPage() = default;

void VirtualPosPage::ssShow() { }
