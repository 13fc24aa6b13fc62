#pragma once

// The account statement page: the account's documents in the server's order with their debit and
// credit amounts and the running balance the client computes after every load, reloaded each time
// the page is shown. From an invoice or a collection row the user opens the document's detail.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class StatementPage;
}
class DataSetModel;

class StatementPage : public DataPage {
    Q_OBJECT

public:
    StatementPage(Session &session, QWidget *parent);
    ~StatementPage() override;

    void sccariekstreShow();

    // Writes the running balance BAKIYE and its side letter D into every row, in order: "B" while
    // the balance (rounded to two decimals) stands on the debit side, "A" on the credit side, " "
    // at zero. An empty amount counts 0; BAKIYE and D are added when the rows lack them.
    static void EkstreBakiyeHesapla(DataSet &ekstre);
    // 1: a collection or payment ("Tediye", "Tahsilat"), 2: an invoice (any kind with "Fatura"
    // in it), 0: no detail. Exact case.
    static int EvrakTuruBul(const QString &turAdi);

    // "Hareket İncele" and a double click: the detail of the focused document.
    void H1Click();

private:
    void FaturaGoster(qint32 evrakNo);
    void TahsilatGoster(qint32 evrakNo);
    // The detail's loaders, on the main connection through the retry routine; each leaves its
    // target as it was when the connection cannot be opened.
    void FaturaAl(DataSetModel &fatura, qint32 evrakNo);
    void FaturaAltAl(DataSetModel &alt, qint32 evrakNo);
    void TahsilatAl(DataSetModel &tah, qint32 evrakNo, qint32 &sirano);

    const std::unique_ptr<Ui::StatementPage> m_ui;
};
