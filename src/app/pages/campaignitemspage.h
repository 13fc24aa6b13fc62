#pragma once

// The campaign items page: the items on campaign for the customer, reloaded each time the page is
// shown.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class CampaignItemsPage;
}

class CampaignItemsPage : public DataPage {
    Q_OBJECT

public:
    CampaignItemsPage(Session &session, QWidget *parent);
    ~CampaignItemsPage() override;

    void skampanyaliShow();

private:
    const std::unique_ptr<Ui::CampaignItemsPage> m_ui;
};
