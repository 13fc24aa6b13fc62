#pragma once

// The online payment page: shows nothing of its own. Each showing asks the server for the
// account's balance and hands the portal's payment page, with the account and the balance in its
// address, to Chrome (or Chromium); without a balance it goes back to the stock list.

#include "app/pages/page.h"

#include <memory>

namespace Ui {
class VirtualPosPage;
}

class VirtualPosPage : public Page {
    Q_OBJECT

public:
    // `sstoklistesi` is the page shown again when the balance cannot be read.
    VirtualPosPage(Session &session, Page &sstoklistesi, QWidget *parent);
    ~VirtualPosPage() override;

    void ssShow();

    // The account's balance text as the server gives it; empty on any failure (the retry
    // routine's attempt messages come first). Over a clone of the main connection, closed again.
    QString CariDurumAl();

    // The payment address: the secure portal's payment page with the account number, the branch,
    // the account name and the balance, each value percent-encoded on its own.
    static QString odemeAdresi(qint32 carino, const QString &cariAdi, const QString &bakiye);

private:
    void odemeSayfasiniAc();

    const std::unique_ptr<Ui::VirtualPosPage> m_ui;
    Page &m_sstoklistesi;
};
