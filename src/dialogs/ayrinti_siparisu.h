#pragma once

// The order detail: the lines of one earlier order, its footer (status, delivery and cargo kinds,
// carrier, who placed it, the two notes) and the totals the window computes from the lines.
// The opener fills `sepet` and `asagi`, calls SepetHesapla and shows the window modally.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <memory>

namespace Ui {
class Tayrinti_siparis;
}
class DataSetModel;

class Tayrinti_siparis : public FormDialog {
    Q_OBJECT

public:
    explicit Tayrinti_siparis(QWidget *owner = nullptr);
    ~Tayrinti_siparis() override;

    // The order's lines, filled by the opener; the grid shows them.
    DataSetModel &sepet() const { return *m_sepet; }
    // The order's footer, copied in by the opener.
    TSiparisDipAyrinti asagi;

    // Computes and shows the totals, then the footer, and sizes the window.
    void SepetHesapla();

private:
    void cxGrid2Resize();
    void dipGoster();

    const std::unique_ptr<Ui::Tayrinti_siparis> m_ui;
    const std::unique_ptr<DataSetModel> m_sepet;
};
