#pragma once

// The contact page: the portal's contact page in an embedded web view, made on the first showing
// and navigated again at every showing.

#include "app/pages/page.h"

#include <memory>

namespace Ui {
class ContactPage;
}
class WebView;

class ContactPage : public Page {
    Q_OBJECT

public:
    ContactPage(Session &session, QWidget *parent);
    ~ContactPage() override;

    void tab_iletisimShow();

    // The embedded browser; null until the page is first shown.
    WebView *WebBrowser1() const { return m_WebBrowser1; }

private:
    const std::unique_ptr<Ui::ContactPage> m_ui;
    WebView *m_WebBrowser1 = nullptr; // a child of the page
};
