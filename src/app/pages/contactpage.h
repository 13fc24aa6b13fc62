#pragma once

// The contact page: the portal's contact details, opened when the page is shown.

#include "app/pages/page.h"

#include <memory>

namespace Ui {
class ContactPage;
}

class ContactPage : public Page {
    Q_OBJECT

public:
    ContactPage(Session &session, QWidget *parent);
    ~ContactPage() override;

    void tab_iletisimShow();

private:
    const std::unique_ptr<Ui::ContactPage> m_ui;
};
