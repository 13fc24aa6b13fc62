#include "app/pagecontrol.h"

#include "controls/ColorTabs.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/zirconstyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

using namespace Qt::Literals::StringLiterals;

namespace {

const char *const hiddenProperty = "tovrane_tab_hidden";
const char *const iconProperty = "tovrane_tab_icon";

} // namespace

// The tab rows; positions and hit tests are worked out from the visible tabs in order.
class PageTabBar : public QWidget {
public:
    explicit PageTabBar(PageControl *pages)
        : QWidget(pages)
        , m_pages(pages)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QLatin1StringView(zirconPageTabsName));
    }

    int perRow() const { return std::max(1, width() / PageControl::tabWidth); }

    QList<int> visibleTabs() const
    {
        QList<int> result;
        for (int i = 0; i < m_pages->count(); ++i) {
            if (m_pages->isTabVisible(i))
                result.append(i);
        }
        return result;
    }

    int rows() const
    {
        const auto n = visibleTabs().size();
        return std::max<int>(1, int((n + perRow() - 1) / perRow()));
    }

    QRect rectOf(int index) const
    {
        const QList<int> tabs = visibleTabs();
        const auto pos = tabs.indexOf(index);
        if (pos < 0)
            return {};
        const int row = int(pos) / perRow();
        const int column = int(pos) % perRow();
        return QRect(column * PageControl::tabWidth, row * PageControl::tabHeight,
            PageControl::tabWidth, PageControl::tabHeight);
    }

    int tabAt(const QPoint &point) const
    {
        for (int i : visibleTabs()) {
            if (rectOf(i).contains(point))
                return i;
        }
        return -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setFont(font());
        const int current = m_pages->currentIndex();
        for (int i : visibleTabs()) {
            QStyleOptionTab tab;
            tab.initFrom(this);
            tab.rect = rectOf(i).adjusted(1, 2, -1, -2);
            tab.shape = QTabBar::RoundedNorth;
            tab.text = m_pages->tabText(i);
            tab.icon = m_pages->tabIcon(i);
            tab.iconSize = QSize(16, 16);
            tab.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
            if (i == current)
                tab.state |= QStyle::State_Selected;
            else if (i == m_hot)
                tab.state |= QStyle::State_MouseOver;
            tab.palette.setColor(QPalette::WindowText, Qt::white);
            TTabColorControlStyleHook::DrawTab(style(), &painter, tab, this);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0)
            m_pages->setCurrentIndex(index);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int hot = tabAt(event->position().toPoint());
        if (hot != m_hot) {
            m_hot = hot;
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        m_hot = -1;
        update();
    }

private:
    PageControl *m_pages;
    int m_hot = -1;
};

PageControl::PageControl(QWidget *parent)
    : QStackedWidget(parent)
{
    m_tabBar = new PageTabBar(this);
    setFrameShape(QFrame::NoFrame);
    m_tabBar->setFont(tahomaFont(13));
    connect(this, &QStackedWidget::widgetRemoved, this, [this] { relayoutTabs(); });
    connect(this, &QStackedWidget::currentChanged, m_tabBar, [this] { m_tabBar->update(); });
    relayoutTabs();
}

PageControl::~PageControl() = default;

bool PageControl::event(QEvent *event)
{
    // Pages come in through addWidget/insertWidget, which the setup code of a form calls; the
    // child's arrival is where we learn about it whichever way it was added.
    if (!m_tabBar)
        return QStackedWidget::event(event);
    if (event->type() == QEvent::ChildAdded) {
        const bool result = QStackedWidget::event(event);
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child != m_tabBar && child->isWidgetType())
            child->installEventFilter(this);
        relayoutTabs();
        return result;
    }
    if (event->type() == QEvent::LayoutRequest)
        relayoutTabs();
    return QStackedWidget::event(event);
}

bool PageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange
        && indexOf(qobject_cast<QWidget *>(watched)) >= 0)
        m_tabBar->update();
    return QStackedWidget::eventFilter(watched, event);
}

void PageControl::resizeEvent(QResizeEvent *event)
{
    QStackedWidget::resizeEvent(event);
    relayoutTabs();
}

void PageControl::relayoutTabs()
{
    const int barHeight = m_tabBar->rows() * tabHeight;
    m_tabBar->setGeometry(0, 0, width(), barHeight);
    if (contentsMargins().top() != barHeight)
        setContentsMargins(0, barHeight, 0, 0);
    m_tabBar->raise();
    m_tabBar->update();
}

QString PageControl::tabText(int index) const
{
    const QWidget *page = widget(index);
    return page ? page->windowTitle() : QString();
}

void PageControl::setTabText(int index, const QString &caption)
{
    if (QWidget *page = widget(index))
        page->setWindowTitle(caption);
}

void PageControl::setTabIcon(int index, const QIcon &icon)
{
    if (QWidget *page = widget(index)) {
        page->setProperty(iconProperty, QVariant::fromValue(icon));
        m_tabBar->update();
    }
}

QIcon PageControl::tabIcon(int index) const
{
    const QWidget *page = widget(index);
    return page ? page->property(iconProperty).value<QIcon>() : QIcon();
}

void PageControl::setTabVisible(int index, bool visible)
{
    QWidget *page = widget(index);
    if (!page || isTabVisible(index) == visible)
        return;
    page->setProperty(hiddenProperty, !visible);
    if (!visible && currentIndex() == index) {
        const QList<int> tabs = m_tabBar->visibleTabs();
        if (!tabs.isEmpty())
            setCurrentIndex(tabs.first());
    }
    relayoutTabs();
}

bool PageControl::isTabVisible(int index) const
{
    const QWidget *page = widget(index);
    return page && !page->property(hiddenProperty).toBool();
}

QRect PageControl::tabRect(int index) const
{
    return m_tabBar->rectOf(index).translated(m_tabBar->pos());
}

int PageControl::tabRowCount() const
{
    return m_tabBar->rows();
}
