#pragma once

// The previous orders page: the account's earlier orders, reloaded each time the page is shown.
// From a row the user opens the order's detail; the row menu also opens the open order balances
// and the order movements of all items.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class PreviousOrdersPage;
}
class DataSetModel;
class TSiparisDipAyrinti;

class PreviousOrdersPage : public DataPage {
    Q_OBJECT

public:
    PreviousOrdersPage(Session &session, QWidget *parent);
    ~PreviousOrdersPage() override;

    void soncekiShow();

    // "Siparişi İncele" and a double click: the detail of the focused order, on the main
    // connection; a failing call is thrown before the window shows.
    void S1Click();
    // "Sipariş Bakiyeleriniz": the open order balances window.
    void SipariBakiyeleriniz1Click();
    // "Tüm Siparişler": the order movements of all items.
    void T1Click();

private:
    // The detail's loaders: each opens the main connection through the retry routine and leaves
    // its target as it was when the connection cannot be opened.
    void SiparisAyrintiAl(DataSetModel &sepet, qint32 siparisNo);
    void SiparisDipAl(TSiparisDipAyrinti &asagi, qint32 siparisNo);

    const std::unique_ptr<Ui::PreviousOrdersPage> m_ui;
};
