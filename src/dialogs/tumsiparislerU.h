#pragma once

// The order movements: the order lines of the acting account for one stock item, or for all items
// (stock number 0). The window fetches its rows itself, once, before it is shown, on its own clone
// of the main connection.

#include "dialogs/formdialog.h"
#include "server/baglantiu.h"

#include <memory>

namespace Ui {
class Ttumsiparisler;
}
class DataSetModel;
class RpcConnection;

class Ttumsiparisler : public FormDialog {
    Q_OBJECT

public:
    explicit Ttumsiparisler(QWidget *owner = nullptr);
    ~Ttumsiparisler() override;

    // Set by the opener: a copy of the login record (only the account number is read), the stock
    // number (0 for all items) and the window's own clone of the main connection.
    TSonucBilgisi bilgi;
    qint32 stokno = 0;
    std::unique_ptr<RpcConnection> bagim;

    // Staff (types 1 and 2) see "Eldeki"; a customer of type 3 does not see "Durum".
    void musteriTipineGoreSutunlar(qint32 musteriTipi);
    // Loads the rows with one plain connection attempt; the connection is closed again on every
    // path. Throws the connection's or the server's error, leaving the rows as they were.
    void Getir();
    // Left 50, top 50 on the screen, its width less 100 and its height less 150.
    void Goster();

    const DataSetModel &bakiyesepet() const { return *m_bakiyesepet; }

private:
    const std::unique_ptr<Ui::Ttumsiparisler> m_ui;
    const std::unique_ptr<DataSetModel> m_bakiyesepet;
};

// The opener of the lists' "Siparişleri Göster" and "Tüm Siparişler": the window on a new clone of
// `bagc`, laid out for the login's customer type, loaded, shown modally and freed. A failure to
// connect or of the server call is thrown before the window shows.
void SiparisHareketleriGoster(
    QWidget *owner, const RpcConnection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno);
