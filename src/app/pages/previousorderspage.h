#pragma once

// The previous orders page: the account's earlier orders, reloaded each time the page is shown.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class PreviousOrdersPage;
}

class PreviousOrdersPage : public DataPage {
    Q_OBJECT

public:
    PreviousOrdersPage(Session &session, QWidget *parent);
    ~PreviousOrdersPage() override;

    void soncekiShow();

private:
    const std::unique_ptr<Ui::PreviousOrdersPage> m_ui;
};
