#pragma once

// A page that shows one server list in a grid: it owns the grid (named as the design names it,
// e.g. "cxGrid2"), the grid's model, the background loader, the row menu and the busy sign that
// turns while it loads. The window places the busy sign in its search bar; a page without a
// window keeps it as its own child. The page's .ui lays out everything around the grid and puts
// grid() where it belongs; a page with nothing but the grid calls placeGridAlone().

#include "app/pages/page.h"

#include <initializer_list>
#include <memory>

#include "platform/widgets/gridview.h"

class BusyIndicator;
class DataSet;
class DataSetModel;
class PageLoader;
class QAction;
class QMenu;

class DataPage : public Page {
    Q_OBJECT

public:
    struct Names {
        QString sheet; // the tab sheet, e.g. "ssepet"
        QString caption; // the design caption, e.g. "Sepet"
        QString grid; // e.g. "cxGrid2"
        QString busy; // e.g. "gifsepet"
    };

    // `disabledWhileLoading`: the control the loader disables, the grid when null.
    DataPage(Session &session, const Names &names, QWidget *parent,
        QWidget *disabledWhileLoading = nullptr);
    ~DataPage() override;

    GridView *grid() const { return m_grid; }
    DataSetModel &model() const { return *m_model; }
    // The rows as last loaded; no columns until first loaded.
    const DataSet &rows() const;
    PageLoader &loader() const { return *m_loader; }
    BusyIndicator *busySign() const { return m_busy; }
    QMenu *rowMenu() const { return m_rowMenu.get(); }

    // "N=Title" shows the rows that pass the grid's filter while there is one.
    void setCaption(const QString &caption) override;

    // The rows, footer and count of the previous account go at once, before anything of the new
    // one is loaded: a load that fails afterwards leaves the page empty, and no row action can
    // reach a row of the previous account. The tab shows its title without a count.
    void accountChanged() override;

protected:
    // The grid's row menu, named `menuName`; returns the items' actions in order.
    QList<QAction *> setRowMenu(
        const QString &menuName, std::initializer_list<GridView::RowMenuItem> items);
    // Lays the grid over the whole page.
    void placeGridAlone();

private:
    void showCaption();

    QString m_caption; // as the page set it
    QString m_title; // the design caption, without a count
    std::unique_ptr<DataSetModel> m_model;
    GridView *m_grid = nullptr; // child of the page
    BusyIndicator *m_busy = nullptr; // child of the page or of the window's search bar
    std::unique_ptr<QMenu> m_rowMenu;
    std::unique_ptr<PageLoader> m_loader;
};
