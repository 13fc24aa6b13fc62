#pragma once

// The stock movements of one item for the acting account. The window fetches nothing: its opener
// hands it the rows.

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Thareket_stok;
}
class DataSet;
class DataSetModel;
class RpcConnection;
class TSonucBilgisi;

class Thareket_stok : public FormDialog {
    Q_OBJECT

public:
    // The window with its owner, showing `paket` (an empty packet gives an empty list).
    static std::unique_ptr<Thareket_stok> Ac(QWidget *owner, const DataSet &paket);
    ~Thareket_stok() override;

    const DataSetModel &har() const { return *m_har; }

private:
    explicit Thareket_stok(QWidget *owner);

    const std::unique_ptr<Ui::Thareket_stok> m_ui;
    const std::unique_ptr<DataSetModel> m_har;
};

// The opener of the stock list's "Stok Hareketleri": fetches the item's movements on a new clone
// of `bagc` through the retry routine without its final message, then shows the window modally.
// Nothing opens when the clone cannot connect; a failing server call is thrown, with the clone
// closed.
void StokHareketleriGoster(
    QWidget *owner, const RpcConnection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno);
