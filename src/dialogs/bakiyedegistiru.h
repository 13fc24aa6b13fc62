#pragma once

// Asks for the new remaining balance of one open order line. Talks to no server: the opener fills
// the labels, shows it modally and reads `adet`'s value after result 1, which is then the value
// the box showed when the user confirmed.

#include "dialogs/formdialog.h"

#include <memory>
#include <optional>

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
    // Confirms the typed balance when it is one; otherwise tells the user and stays open.
    void onayla();
    // The typed balance when it is a whole number within the limits; otherwise nothing, after
    // telling the user.
    std::optional<int> sinirlarIcinde();

    const std::unique_ptr<Ui::Tbakiyedegistir> m_ui;
};
