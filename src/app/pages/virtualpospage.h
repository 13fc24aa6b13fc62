#pragma once

// The online payment page: the portal's payment page, opened when the page is shown.

#include "app/pages/page.h"

#include <memory>

namespace Ui {
class VirtualPosPage;
}

class VirtualPosPage : public Page {
    Q_OBJECT

public:
    VirtualPosPage(Session &session, QWidget *parent);
    ~VirtualPosPage() override;

    void ssShow();

private:
    const std::unique_ptr<Ui::VirtualPosPage> m_ui;
};
