#pragma once

// The open order balances of one account: the order lines not yet fully delivered, their totals
// with a fixed 20 percent tax, the footer of the focused line's order, and the popup commands that
// delete a line's remaining balance, change it and (when the opener offers it) change its price.
//
// Every server operation runs on the UI thread over `bagim` with one plain attempt, and the
// connection is closed again however it ends. A failure reaches the caller (the handlers report it
// in the error box) and leaves the list as it was. Opened modally by the customer selection and
// the main window, or embedded without border in a page (gomulu).

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class Tbakiyesiparisler;
}
class DataSet;
class DataSetModel;
class GridView;
class QAction;
class QMenu;
class RpcConnection;

class Tbakiyesiparisler : public FormDialog {
    Q_OBJECT

public:
    explicit Tbakiyesiparisler(QWidget *owner = nullptr);
    ~Tbakiyesiparisler() override;

    // Set by the opener before the first load. `bagim` is not owned. `bilgi` is the window's own
    // copy of the login record; its account number selects the account shown. Never written here.
    RpcConnection *bagim = nullptr;
    TSonucBilgisi bilgi;

    // Loads the account's balance lines, then the totals and the focused line's footer.
    void BakiyeAlalim();
    // Left 50, the screen's width less 100, its height less 150.
    void Goster();

    // The openers' column settings: shows a column and offers it in the column customisation,
    // or hides it and withholds it.
    void kolonGoster(QStringView field, bool goster);
    // Makes the window a borderless child of `sayfa` without "Kapat" and without its status legend
    // (the main window shows one under every page); the page lays it out.
    void gomulu(QWidget *sayfa);

    GridView *cxGrid2() const;
    QMenu *PopupMenu1() const { return m_PopupMenu1.get(); }
    QAction *F1() const { return m_F1; }
    const DataSet &bakiyesepet() const;
    const TSiparisDipAyrinti &asagi() const { return m_asagi; }

private:
    // The values of the focused line that the commands send, read when the command is chosen.
    struct Satir {
        qint32 stokno = 0;
        qint32 sirano = 0;
        qint32 stokharNo = 0;
        double miktar = 0;
        double kalan = 0;
        QString barkod;
    };

    void CalculateTotals();
    void ShowOrderFooter();
    void LoadOrderFooter(TSiparisDipAyrinti &footer, qint32 siranosu);
    void cxGridDBTableView1FocusedRecordChanged(int dataRow);
    void FitColumns();
    void B1Click();
    void B2Click();
    void F1Click();
    void DeleteBalance(const Satir &satir);
    void ChangeBalance(const Satir &satir, int yeniBakiye);
    void ChangeBalancePrice(const Satir &satir, double fiyat, double ind);
    void Button2Click();

    // Runs a popup command unless one is running already: a command's boxes and dialogs must not
    // start a second call for the same line.
    template <class Command> void tekKomut(Command &&command);
    // The focused line; nothing for none. Throws before anything is asked or sent when one of
    // the line's numbers is out of range.
    std::optional<Satir> odaktakiSatir() const;
    QString metin(int row, QStringView field) const;
    double sayi(int row, QStringView field) const;

    const std::unique_ptr<Ui::Tbakiyesiparisler> m_ui;
    const std::unique_ptr<DataSetModel> m_bakiyesepet;
    const std::unique_ptr<QMenu> m_PopupMenu1;
    QAction *m_B1 = nullptr;
    QAction *m_B2 = nullptr;
    QAction *m_F1 = nullptr;
    TSiparisDipAyrinti m_asagi;
    bool m_komutCalisiyor = false;
};
