/*
 * Builds the list page's grid, model, busy sign and loader, and keeps the tab caption in step with
 * the grid's filter. The caption the page asked for is stored apart from the one shown, so
 * showCaption can swap its leading count for the grid's passing-row count whenever the grid's
 * summaries change, and put the stored text back otherwise. An account change empties the model
 * and returns to the design title.
 */
#include "app/pages/datapage.h"

#include "app/order/session.h"
#include "app/pages/busyindicator.h"
#include "app/pages/pageloader.h"
#include "platform/datasetmodel.h"
#include "platform/widgets/gridmodel.h"

#include <QMenu>
#include <QVBoxLayout>

DataPage::DataPage(
    Session &session, const Names &names, QWidget *parent, QWidget *disabledWhileLoading)
    : Page(session, names.sheet, names.caption, parent)
    , m_model(std::make_unique<DataSetModel>())
{
    m_grid = new GridView(this);
    m_grid->setObjectName(names.grid);
    m_grid->setDataSetModel(m_model.get());
    // Page's constructor has already set the design caption as the window title; it becomes the
    // stored caption here.
    m_caption = caption();
    m_title = names.caption;
    // A filter change alters the summaries, so the count in the tab is recomputed each time.
    connect(m_grid->model(), &GridModel::summariesChanged, this, &DataPage::showCaption);
    m_busy = new BusyIndicator(this);
    m_busy->setObjectName(names.busy);
    m_busy->setFixedSize(28, 27);
    m_busy->setAccessibleName(names.caption);
    m_busy->setVisible(false);
    // The loader disables the given control, or the grid when none was given, and detaches the
    // grid while it loads.
    m_loader = std::make_unique<PageLoader>(session.loadSource(),
        PageLoader::Controls { m_busy,
            disabledWhileLoading ? disabledWhileLoading : static_cast<QWidget *>(m_grid), m_grid },
        this);
}

DataPage::~DataPage() = default;

void DataPage::setCaption(const QString &caption)
{
    m_caption = caption;
    showCaption();
}

void DataPage::showCaption()
{
    // For example "12=Sepet" with 5 rows passing a filter shows "5=Sepet". "=Yeni Stoklar" (equals
    // at 0) and a caption with no "=" (left(0) does not parse) are shown as stored.
    const qsizetype equals = m_caption.indexOf(u'=');
    bool counted = false;
    m_caption.left(std::max<qsizetype>(equals, 0)).toInt(&counted);
    const GridModel *rows = m_grid != nullptr ? m_grid->model() : nullptr;
    if (equals > 0 && counted && rows != nullptr && rows->isFiltered() && m_grid->isAttached())
        Page::setCaption(QString::number(rows->passingRowCount()) + m_caption.mid(equals));
    else
        Page::setCaption(m_caption);
}

void DataPage::accountChanged()
{
    m_model->clear();
    // The title without a count replaces whatever caption the previous account's load set.
    setCaption(m_title);
}

const DataSet &DataPage::rows() const
{
    return m_model->dataSet();
}

QList<QAction *> DataPage::setRowMenu(
    const QString &menuName, std::initializer_list<GridView::RowMenuItem> items)
{
    // A second call replaces the menu, and the earlier one is deleted with its actions.
    m_rowMenu = std::make_unique<QMenu>(this); // deleted before the page: it leaves it then
    m_rowMenu->setObjectName(menuName);
    return m_grid->setRowMenu(*m_rowMenu, items);
}

void DataPage::placeGridAlone()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}
