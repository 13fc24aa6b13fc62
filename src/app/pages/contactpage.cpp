#include "app/pages/contactpage.h"

#include "ui_contactpage.h"

using namespace Qt::Literals::StringLiterals;

ContactPage::ContactPage(Session &session, QWidget *parent)
    : Page(session, u"tab_iletisim"_s, u"İletişim"_s, parent)
    , m_ui(std::make_unique<Ui::ContactPage>())
{
    m_ui->setupUi(this);
    setShowHandler(&ContactPage::tab_iletisimShow);
}

ContactPage::~ContactPage() = default;

void ContactPage::tab_iletisimShow() { }
