#pragma once

// The balances page: the open order balances window, held in the page while it is shown.

#include "app/pages/page.h"

#include <memory>

namespace Ui {
class BalancesPage;
}

class BalancesPage : public Page {
    Q_OBJECT

public:
    BalancesPage(Session &session, QWidget *parent);
    ~BalancesPage() override;

    void sTabbakiyelerShow();
    void sTabbakiyelerHide();

private:
    const std::unique_ptr<Ui::BalancesPage> m_ui;
};
