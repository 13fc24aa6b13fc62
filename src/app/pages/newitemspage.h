#pragma once

// The new items page: the items new to the range, reloaded each time the page is shown.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class NewItemsPage;
}

class NewItemsPage : public DataPage {
    Q_OBJECT

public:
    NewItemsPage(Session &session, QWidget *parent);
    ~NewItemsPage() override;

    void syenilerShow();

private:
    const std::unique_ptr<Ui::NewItemsPage> m_ui;
};
