#pragma once

// The customer selection of the staff: accounts found by a search text or by the state of their
// orders, the card of the focused account, and "Seç", which writes the chosen account into the
// shared login record. Every server operation runs on the UI thread with one plain connection
// attempt; a failure is shown in the application's error box and leaves list and record as they
// were.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class Tseccari;
}
class DataSet;
class QDate;
class DataSetModel;
class QMenu;
class RpcConnection;
class TServerMethods1Client;

class Tseccari : public FormDialog {
    Q_OBJECT

public:
    explicit Tseccari(QWidget *owner = nullptr);
    ~Tseccari() override;

    // Set by the opener before the window is shown; neither is owned. `bilgim` is the shared
    // login record: the window sends copies of it and writes the chosen account into it.
    RpcConnection *bag = nullptr;
    TSonucBilgisi *bilgim = nullptr;

    // The counts on the status buttons, fetched once by the opener before showing the window.
    // Throw the connection's or the server's error; the captions then stay as they were.
    void SepetSayisiYaz();
    void TusSonuclari();

    void SearchCustomers();
    void ListByStatus(int n);
    // Writes the focused account into `bilgim` and closes with result 1; nothing happens without
    // a focused row or with an account number not above 0.
    void SelectCustomer();

    static QString NormalizeDotlessI(const QString &text);

    // Fetches report `raporno` for account `carino` (0: every account) as a PDF into the Documents
    // folder, named "rapor" + (raporno + carino) + ".pdf", and opens it with the desktop's opener.
    // An older file of that name goes first. A failed connection attempt reaches the caller; a
    // failed call, a report of size 0 or one whose bytes differ from the size the server announced
    // is dropped without a word, and nothing is opened. Only a file this call wrote is opened.
    void DownloadReport(qint32 raporno, qint32 carino, const QDate &tarih1, const QDate &tarih2,
        const QString &satici);
    // Where DownloadReport stores that report.
    static QString raporYolu(qint32 raporno, qint32 carino);

    const DataSet &CARILER() const;
    QMenu *PopupMenu1() const { return m_PopupMenu1.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void NEdit1KeyDown();
    void sBitBtn2Click();
    void cxGrid1DBTableView1FocusedRecordChanged();
    void Button2Click();
    void B1Click();
    void C1Click();
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();
    // Asks for one date (or two) and downloads the report for them.
    void raporIste(qint32 raporno, qint32 carino, const QString &satici, bool ikiTarih);
    // The focused row's account number when it is above 0.
    std::optional<qint32> odaktakiCari() const;
    // Opens the connection, runs `call` on a proxy over it with a copy of `bilgim`, and closes
    // the connection again on every path.
    template <typename Call> auto sunucudan(Call &&call);
    void listeYukle(
        const std::function<DataSet(TServerMethods1Client &, const TSonucBilgisi &)> &call);
    void aramaKutusunaDon();
    void nameCardLabels(); // the card's value labels, after each new account

    const std::unique_ptr<Ui::Tseccari> m_ui;
    const std::unique_ptr<DataSetModel> m_model;
    const std::unique_ptr<QMenu> m_PopupMenu1;
};
