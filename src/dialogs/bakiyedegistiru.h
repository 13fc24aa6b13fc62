#pragma once

// Asks for the new remaining balance of one open order line. Talks to no server: the opener fills
// the labels, shows it modally and reads `adet`'s value after result 1, which is then the typed
// value.

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Tbakiyedegistir;
}
class AdetEdit;
class QLabel;

class Tbakiyedegistir : public FormDialog {
    Q_OBJECT

public:
    static constexpr int kEnAzBakiye = 1;
    static constexpr int kEnCokBakiye = 1000;

    explicit Tbakiyedegistir(QWidget *owner = nullptr);
    ~Tbakiyedegistir() override;

    QLabel *barkod() const;
    QLabel *adi() const;
    QLabel *finishkod() const;
    QLabel *marka() const;
    QLabel *model() const;
    QLabel *alinansiparis() const;
    QLabel *teslimedilen() const;
    QLabel *elimizde() const;
    QLabel *eskibakiye() const;
    AdetEdit *adet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adetKeyDown();
    void Button1Click();
    // False, after telling the user, when the typed balance is above the upper limit (or, with
    // `altSinirDa`, below the lower one).
    bool sinirlarIcinde(bool altSinirDa);

    const std::unique_ptr<Ui::Tbakiyedegistir> m_ui;
};
