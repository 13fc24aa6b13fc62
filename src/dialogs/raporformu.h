#pragma once

// The staff's reports over a date range: the orders received, grouped by sales representative,
// and the items sold. "Göster" loads the active tab only, on the UI thread, through the window's
// own connection clone; a load that cannot connect or fails leaves the tab's rows as they were.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <memory>

namespace Ui {
class Traporform;
}
class DataSet;
class DataSetModel;
class QDate;
class RpcConnection;

class Traporform : public FormDialog {
    Q_OBJECT

public:
    explicit Traporform(QWidget *owner = nullptr);
    ~Traporform() override;

    // Set by the opener before the window is shown; neither is owned. `bag` is a clone of the main
    // connection made for this window; `sbilgi` the shared login record, of which each load sends
    // a copy.
    RpcConnection *bag = nullptr;
    TSonucBilgisi *sbilgi = nullptr;

    const DataSet &siparis() const;
    const DataSet &stok() const;

    // The day number of a date as the server takes it: days since 30 December 1899.
    static double gunNumarasi(const QDate &date);

private:
    void FormCreate();
    void Button1Click();
    void raporYukle(bool siparisler);

    const std::unique_ptr<Ui::Traporform> m_ui;
    const std::unique_ptr<DataSetModel> m_siparis;
    const std::unique_ptr<DataSetModel> m_stok;
};
