#pragma once

// The stock list page: the search bar's search (the window hands the page its search box and
// buttons), the list's columns and its width switch between separate price columns and one
// composed price cell, and the list's ways into the basket.

#include "app/pages/datapage.h"

#include <memory>

namespace Ui {
class StockListPage;
}
class BasketPage;
class QKeyEvent;
class QLineEdit;
class QToolButton;

// The window's search bar, as far as the search uses it.
struct AramaCubugu {
    QLineEdit *araedit = nullptr;
    QToolButton *SpeedButton2 = nullptr; // "Ara"
    QToolButton *SpeedButton1 = nullptr; // "Temizle"
};

class StockListPage : public DataPage {
    Q_OBJECT

public:
    // `sepet`: where "Sepete Ekle" and a double click put an item.
    StockListPage(Session &session, BasketPage &sepet, const AramaCubugu &arama, QWidget *parent);
    ~StockListPage() override;

    void applyCustomerLayout() override;
    // The list belongs to the previous account: emptied, caption "0=Stok Listesi".
    void accountChanged() override;

    // "Ara": searches the search box's text when no search runs.
    void SpeedButton2Click();
    // "Temizle": empties the list and the search box.
    void SpeedButton1Click();
    const DataSet &stok() const;
    void stokBosalt();
    // The width at which every line of the composed price cell fits.
    int fiyatBilgisiGenisligi() const;
    void StokKolonlariniAyarla();
    // "Sepete Ekle" and a double click: the stock item dialog for the focused row.
    void S2Click();
    // "Sipariş Bakiyeleriniz": the open order balances window, as from the previous orders.
    void B1Click();
    // "Siparişleri Göster": the order movements of the focused item.
    void S3Click();
    // "Stok Hareketleri": the stock movements of the focused item.
    void StokHareketleri1Click();
    void cxGrid1DBTableView1DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool araeditKeyPress(QKeyEvent *event);
    void aramaBaslat();
    void aramaKutusunaDon();
    void cxGrid1Resize();

    const std::unique_ptr<Ui::StockListPage> m_ui;
    BasketPage &m_sepet;
    AramaCubugu m_arama;
};
