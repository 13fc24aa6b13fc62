#pragma once

// The announcements page: the server's adverts, reloaded each time the page is shown.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class AnnouncementsPage;
}

class AnnouncementsPage : public DataPage {
    Q_OBJECT

public:
    AnnouncementsPage(Session &session, QWidget *parent);
    ~AnnouncementsPage() override;

    void sTabSheetduyuruShow();

private:
    const std::unique_ptr<Ui::AnnouncementsPage> m_ui;
};
