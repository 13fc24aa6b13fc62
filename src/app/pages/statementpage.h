#pragma once

// The account statement page: the account's movements with their running balance, reloaded each
// time the page is shown.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class StatementPage;
}

class StatementPage : public DataPage {
    Q_OBJECT

public:
    StatementPage(Session &session, QWidget *parent);
    ~StatementPage() override;

    void sccariekstreShow();

private:
    const std::unique_ptr<Ui::StatementPage> m_ui;
};
