#include "app/pages/contactpage.h"

#include "dialogs/webview.h"
#include "server/adresler.h"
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

void ContactPage::tab_iletisimShow()
{
    // The browser engine starts only for those who open the page.
    if (!m_WebBrowser1) {
        m_WebBrowser1 = createWebView(this).release(); // the page owns it as its child
        m_WebBrowser1->setObjectName(u"WebBrowser1"_s);
        m_WebBrowser1->setAccessibleName(u"İletişim"_s);
        m_ui->tab_iletisimLayout->addWidget(m_WebBrowser1);
        m_WebBrowser1->show();
    }
    m_WebBrowser1->load(QUrl(guvenliPortalAdresi() + u"iletisim.html"_s));
}
