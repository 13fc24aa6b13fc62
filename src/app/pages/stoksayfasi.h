#pragma once

// What the new items and campaign items pages share: a read-only list of the stock items the
// server picks for the account, reloaded each time the page is shown, its row count in the tab's
// caption, its columns fitted to the grid when the grid is resized, and the way of a chosen row
// into the basket through the stock item dialog.

#include "app/pages/datapage.h"

#include <functional>
#include <initializer_list>
#include <optional>

class BasketPage;
class TServerMethods1Client;
struct PageLoadInput;
enum class StokKaynagi;

class StokSayfasi : public DataPage {
    Q_OBJECT

public:
    struct Tanim {
        DataPage::Names names;
        QString view; // the grid's table view, e.g. "cxGridDBTableView5"
        QString baslik; // what follows the count in the tab's caption, e.g. "=Yeni Stoklar"
        StokKaynagi kaynak; // which stock item dialog a row opens
    };

    // The loaders' common part, on a worker: `cagri` fetches the list through the load's clone of
    // the connection. Nothing when the connection could not be opened (the retry routine showed
    // its boxes); a failing call throws.
    static std::optional<DataSet> stokListesiAl(
        PageLoadInput &in, const std::function<DataSet(TServerMethods1Client &)> &cagri);

protected:
    // The columns both lists start with: the OEM numbers, barcode, description and stock number;
    // and those that follow them: the item's codes, names, unit, brand, groups, VAT and the
    // staff's quantities (hidden until the customer layout shows them).
    static QList<GridColumn> kimlikKolonlari();
    static QList<GridColumn> ayrintiKolonlari();

    // `sepet`: where a chosen row goes.
    StokSayfasi(Session &session, BasketPage &sepet, const Tanim &tanim, QList<GridColumn> kolonlar,
        QWidget *parent);
    ~StokSayfasi() override;

    // Starts a load with `al`, the page's loader. A loaded list writes "<count><baslik>" to the
    // caption; a connection that could not be opened is reported and keeps the earlier rows.
    void listeyiYukle(std::optional<DataSet> (*al)(PageLoadInput &));
    // The stock item dialog for data row `satir`: the change of the item's basket line when it has
    // one, else the add. Nothing for no row.
    void sepeteKoy(int satir);

    // A column the customer layout governs: its field and its design name.
    struct DuzenKolonu {
        const char16_t *field;
        const char16_t *column;
    };
    // Shows and offers each column the layout shows, hides and withdraws the others.
    void kolonlariDuzeneGore(std::initializer_list<DuzenKolonu> kolonlar);

private:
    BasketPage &m_sepet;
    QString m_baslik;
    StokKaynagi m_kaynak;
};
