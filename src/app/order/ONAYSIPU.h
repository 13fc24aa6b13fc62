#pragma once

// The order confirmation: the user, the account, the basket total and the overdue-balance
// warning, and the choice of a delivery type, a cargo type and one of that type's carriers, with
// an optional note. Result 1 sets td, kt and KN; the opener then sends the order. The lists come
// from the server when the dialog is made (delivery and cargo types) and at every cargo type
// click (carriers). UI thread.

#include "dialogs/formdialog.h"
#include "platform/dataset.h"
#include "server/baglantiu.h"

#include <memory>
#include <optional>

namespace Ui {
class TONAYSIP;
}
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class RpcConnection;

class TONAYSIP : public FormDialog {
    Q_OBJECT

public:
    // Makes and fills the dialog and loads the delivery and cargo types. `_c` must outlive the
    // dialog. A failing server call throws (the connection's or the server's error); a connection
    // that cannot be opened leaves the lists empty after the retry's own messages.
    static std::unique_ptr<TONAYSIP> Ac(QWidget *AOwner, RpcConnection &_c, const QString &mesaj,
        const TSonucBilgisi &_sbilgi, const QString &_toplam);
    ~TONAYSIP() override;

    RpcConnection *bagc = nullptr;
    TSonucBilgisi sbilgi;
    QString toplam;
    // Results, set on confirmation.
    int td = 0; // delivery type id
    int kt = 0; // cargo type id
    int KN = 0; // the chosen carrier's SIRANO

    void LoadDeliveryAndCargoTypes();
    void LoadCarriers(int kargoTuru);
    void boxkargoClick();
    void kargocomboChange();
    void Button1Click();

    // The carriers of the chosen cargo type as the server sent them (rows without a usable
    // SIRANO left out); the combo's item i + 1 is row i.
    const DataSet &kargo() const { return m_kargo; }

    QGroupBox *teslimbox() const;
    QGroupBox *boxkargo() const;
    QComboBox *kargocombo() const;
    QLabel *uyarikargo() const;
    QPlainTextEdit *aciklamagir() const;
    QLabel *Label2() const;
    QLabel *Label3() const;
    QPushButton *Button1() const;
    QPushButton *Button2() const;

    // The id of the chosen item of a radio group, none when nothing is chosen.
    std::optional<int> secilenTeslim() const;
    std::optional<int> secilenKargoTuru() const;

private:
    explicit TONAYSIP(QWidget *owner);
    static void grubuDoldur(QGroupBox *box, QButtonGroup &group, const DataSet &rows);

    const std::unique_ptr<Ui::TONAYSIP> m_ui;
    const std::unique_ptr<QButtonGroup> m_teslimGrup;
    const std::unique_ptr<QButtonGroup> m_kargoGrup;
    DataSet m_kargo;
    bool m_onaylandi = false;
};
