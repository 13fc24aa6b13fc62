#pragma once

// The announcements page: the distributor's announcements as a column of large pictures, reloaded
// each time the page is shown. A double click (or Enter) hands the window the announcement's
// search text, which it follows.

#include "app/pages/datapage.h"

#include <exception>
#include <memory>
#include <optional>

namespace Ui {
class AnnouncementsPage;
}
class TAcilisEkranlariki;
struct PageLoadInput;

class AnnouncementsPage : public DataPage {
    Q_OBJECT

public:
    AnnouncementsPage(Session &session, QWidget *parent);
    ~AnnouncementsPage() override;

    // One row per announcement, in the server's order: the picture's bytes ("duyuru"), the
    // title ("baslik") and the search text ("arama"). A picture whose text is not hexadecimal
    // leaves its row without a picture; the first such failure is kept to be reported once.
    struct Duyurular {
        DataSet satirlar;
        std::exception_ptr resimHatasi;
    };
    static Duyurular duyuruSatirlari(const std::optional<TAcilisEkranlariki> &liste);

    // The announcements are the same for every account: they stay, with their count.
    void accountChanged() override { }

    void sTabSheetduyuruShow();
    // The loader, on a worker: the announcements, nothing when the connection could not be opened.
    static std::optional<Duyurular> DuyurularAl(PageLoadInput &in);
    // Data row `satir` chosen: its search text goes to the window unless it is blank.
    void cxGridduyuruBandedDuyuruDblClick(int satir);

private:
    const std::unique_ptr<Ui::AnnouncementsPage> m_ui;
    std::exception_ptr m_resimHatasi; // of the load being installed, reported once it is done
};
