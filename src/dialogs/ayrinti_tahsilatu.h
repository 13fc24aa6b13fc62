#pragma once

// The collection detail: the rows of one payment or collection document of the account statement
// and, for an online card payment, "PDF Al", which downloads the payment's receipt into the
// Documents folder and opens it. The opener fills `TAH`, calls EnIyile, shows "PDF Al" when the
// payment record number is above 0, sets `con` and `sirano` and shows the window modally.

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Tayrinti_tahsilat;
}
class DataSetModel;
class QPushButton;
class RpcConnection;

class Tayrinti_tahsilat : public FormDialog {
    Q_OBJECT

public:
    explicit Tayrinti_tahsilat(QWidget *owner = nullptr);
    ~Tayrinti_tahsilat() override;

    // The document's rows, filled by the opener.
    DataSetModel &TAH() const { return *m_TAH; }
    // The connection of the receipt download (not owned; opened and closed by each download) and
    // the number of the online payment record, 0 or less for none.
    RpcConnection *con = nullptr;
    qint32 sirano = 0;
    // "PDF Al", hidden until the opener shows it.
    QPushButton *belgeyaz() const;

    // Number formats of the rows; the columns keep their widths.
    void EnIyile();

    // The receipt's file in the Documents folder, named by the payment record number alone.
    static QString makbuzYolu(qint32 sirano);

private:
    void belgeyazClick();

    const std::unique_ptr<Ui::Tayrinti_tahsilat> m_ui;
    const std::unique_ptr<DataSetModel> m_TAH;
};
