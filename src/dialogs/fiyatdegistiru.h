#pragma once

// Asks for a new unit price and discount rate of one open order line and shows, as the user
// types, the net price and the price with 20 percent tax. Talks to no server: the opener sets
// both edits, shows it modally and reads them back after result 1.

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Tfiyatdegistir;
}
class CurrencyEdit;
class QLabel;

class Tfiyatdegistir : public FormDialog {
    Q_OBJECT

public:
    explicit Tfiyatdegistir(QWidget *owner = nullptr);
    ~Tfiyatdegistir() override;

    CurrencyEdit *_fiyat() const;
    CurrencyEdit *_iskonto() const;
    QLabel *LBLNET() const;
    QLabel *LABELKDV() const;

    void Recalculate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Button1Click();

    const std::unique_ptr<Ui::Tfiyatdegistir> m_ui;
};
