#pragma once

// The invoice detail: the lines of one invoice of the account statement, the document's header
// taken from its lines and the totals the server computed. The opener fills `fatura` and `alt`,
// calls EnIyile and shows the window modally.

#include "dialogs/formdialog.h"

#include <memory>

namespace Ui {
class Tayrinti_fatura;
}
class DataSetModel;

class Tayrinti_fatura : public FormDialog {
    Q_OBJECT

public:
    explicit Tayrinti_fatura(QWidget *owner = nullptr);
    ~Tayrinti_fatura() override;

    // The invoice's lines and its one row of totals, filled by the opener.
    DataSetModel &fatura() const { return *m_fatura; }
    DataSetModel &alt() const { return *m_alt; }

    // Best fit of the columns, then the header, the totals and the window's size.
    void EnIyile();

private:
    const std::unique_ptr<Ui::Tayrinti_fatura> m_ui;
    const std::unique_ptr<DataSetModel> m_fatura;
    const std::unique_ptr<DataSetModel> m_alt;
};
