#pragma once

// The balances page: the open order balances window, embedded without border while the page is
// shown and built afresh (and loaded again) at every showing; and the same window as a modal
// dialog for the lists' "Sipariş Bakiyeleriniz".

#include "app/pages/page.h"

#include <QPointer>

#include <memory>

namespace Ui {
class BalancesPage;
}
class Tbakiyesiparisler;

class BalancesPage : public Page {
    Q_OBJECT

public:
    BalancesPage(Session &session, QWidget *parent);
    ~BalancesPage() override;

    void sTabbakiyelerShow();
    void sTabbakiyelerHide();

    // The embedded window while the page is shown, else null.
    Tbakiyesiparisler *benimbakiyesiparisler() const;

    // The shown balances belong to the previous account: built again for the new one.
    void accountChanged() override;

private:
    const std::unique_ptr<Ui::BalancesPage> m_ui;
    QPointer<Tbakiyesiparisler> m_benimbakiyesiparisler; // a child of the page
};

// "Sipariş Bakiyeleriniz": the open order balances of the session's account as a modal window
// owned by `owner`, sized to the screen. The window's failures to load reach the caller (a guarded
// handler) before anything is shown. UI thread.
void BakiyeSiparisleriGoster(Session &session, QWidget *owner);
