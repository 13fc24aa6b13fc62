/*
 * Lays a tab bar that wraps into rows over a stacked widget. The bar is a child placed at the top,
 * and a top contents margin kept equal to its height pushes the pages below it. A tab's state
 * lives on its page: the caption is the window title, and the icon and hidden flag are dynamic
 * properties. The bar recomputes the visible tabs from the pages at each paint, click and key.
 * event() notices each new child, filters it for title and enabled changes and lays the bar out
 * again, as resizes and removals do too. Window-wide shortcuts step through the visible pages and
 * carry the focus into the new page.
 */
#include "app/pagecontrol.h"

#include "app/pagetabsaccessible.h"
#include "controls/ColorTabs.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/zirconstyle.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>

using namespace Qt::Literals::StringLiterals;

namespace {

// Dynamic property on a page; true hides its tab. An unset property reads as false, so a new
// page's tab is visible.
const char *const hiddenProperty = "tovrane_tab_hidden";
// Dynamic property on a page holding its tab's QIcon; when unset, tabIcon gives a null icon.
const char *const iconProperty = "tovrane_tab_icon";

} // namespace

// The tab rows; positions and hit tests are worked out from the visible tabs in order. Tab
// reaches the bar; the arrow keys then move through the tabs, Home and End to the first and last.
class PageTabBar : public QWidget {
    Q_OBJECT

public:
    explicit PageTabBar(PageControl *pages)
        : QWidget(pages)
        , m_pages(pages)
    {
        // With Tab focus only, a click on a tab leaves the focus where it is. Mouse tracking
        // drives the hover highlight.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QLatin1StringView(zirconPageTabsName));
        setFocusPolicy(Qt::TabFocus);
        installPageTabsAccessibility();
    }

    int perRow() const { return perRow(width()); }
    // At least one tab per row, even on a bar narrower than a tab.
    static int perRow(int barWidth) { return std::max(1, barWidth / PageControl::tabWidth); }

    // Page indexes of the visible tabs in page order. Positions on the bar are indexes into this
    // list, not page indexes.
    QList<int> visibleTabs() const
    {
        QList<int> result;
        for (int i = 0; i < m_pages->count(); ++i) {
            if (m_pages->isTabVisible(i))
                result.append(i);
        }
        return result;
    }

    int rows() const { return rows(width()); }
    // The rows the tabs need on a bar of the given width: the bar's own width is the old one
    // while the page control is being resized.
    int rows(int barWidth) const
    {
        const auto n = visibleTabs().size();
        const int perRow = PageTabBar::perRow(barWidth);
        // Ceiling division with at least one row, even with no visible tab. Example: 7 tabs on a
        // 500-pixel bar give 4 per row and 2 rows.
        return std::max<int>(1, int((n + perRow - 1) / perRow));
    }

    QRect rectOf(int index) const
    {
        const QList<int> tabs = visibleTabs();
        // Placed by position among the visible tabs. With 4 per row, position 5 is row 1, column
        // 1, at (120, 45).
        const auto pos = tabs.indexOf(index);
        // A hidden or unknown page gets an empty rectangle.
        if (pos < 0)
            return {};
        const int row = int(pos) / perRow();
        const int column = int(pos) % perRow();
        return QRect(column * PageControl::tabWidth, row * PageControl::tabHeight,
            PageControl::tabWidth, PageControl::tabHeight);
    }

    int tabAt(const QPoint &point) const
    {
        // Only visible tabs are tested, so a point past the last tab gives -1.
        for (int i : visibleTabs()) {
            if (rectOf(i).contains(point))
                return i;
        }
        return -1;
    }

    // Tells assistive technology which tab now has the focus or a new caption.
    void announce(int index, QAccessible::Event type)
    {
        const auto child = visibleTabs().indexOf(index);
        // The child number is the tab's position in the visible list. Focus is announced only
        // while the bar itself has the focus.
        if (!QAccessible::isActive() || child < 0 || (type == QAccessible::Focus && !hasFocus()))
            return;
        QAccessibleEvent event(this, type);
        event.setChild(int(child));
        QAccessible::updateAccessibility(&event);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The bar paints opaque, so its whole background is filled first.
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
            // Any selected or hover state from initFrom is cleared. The current tab then shows as
            // selected even under the mouse, and only another tab under the mouse shows as
            // hovered.
            tab.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
            if (i == current)
                tab.state |= QStyle::State_Selected;
            else if (i == m_hot)
                tab.state |= QStyle::State_MouseOver;
            tab.palette.setColor(QPalette::WindowText, Qt::white);
            TTabColorControlStyleHook::DrawTab(style(), &painter, tab, this);
            // The focus frame goes on the current tab only, and only while the bar has the focus.
            if (i == current && hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = tab.rect.adjusted(4, 4, -4, -4);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            }
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const QList<int> tabs = visibleTabs();
        const auto position = tabs.indexOf(m_pages->currentIndex());
        // A key with any modifier other than the keypad flag goes to the base class, as do the
        // keys not handled below.
        if (tabs.isEmpty() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        qsizetype target = -1;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // Arrows do not wrap round, unlike stepPage. When the current page's tab is hidden,
            // position is -1 and both Left and Right land on the first visible tab.
            target = std::max<qsizetype>(0, position - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            target = std::min(tabs.size() - 1, position + 1);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = tabs.size() - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        // The change emits currentChanged, whose handler repaints the bar and announces the tab.
        m_pages->setCurrentIndex(tabs.at(target));
        event->accept();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
        announce(m_pages->currentIndex(), QAccessible::Focus);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left click on a tab switches the page.
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0)
            m_pages->setCurrentIndex(index);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int hot = tabAt(event->position().toPoint());
        // Repaints only when the tab under the mouse changes.
        if (hot != m_hot) {
            m_hot = hot;
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        // No tab stays highlighted once the mouse leaves the bar.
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
    // The bar is created first. Until m_tabBar is assigned, event() passes every event straight to
    // the base class.
    m_tabBar = new PageTabBar(this);
    setFrameShape(QFrame::NoFrame);
    m_tabBar->setFont(tahomaFont(13));
    // A removed page can change the row count, so the bar is laid out again.
    connect(this, &QStackedWidget::widgetRemoved, this, [this] { relayoutTabs(); });
    // The bar is the receiver, so the handler is dropped along with it.
    connect(this, &QStackedWidget::currentChanged, m_tabBar, [this](int index) {
        m_tabBar->update();
        m_tabBar->announce(index, QAccessible::Focus);
    });
    relayoutTabs();

    // The page keys work from anywhere in the window, as in the tabbed windows users know:
    // Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp to the previous
    // one, round the end.
    const auto pageKey = [this](QKeyCombination key, int step) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepPage(step); });
    };
    pageKey(Qt::CTRL | Qt::Key_Tab, 1);
    pageKey(Qt::CTRL | Qt::Key_PageDown, 1);
    pageKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    // Ctrl+Shift+Tab may arrive as Backtab, so both forms are registered.
    pageKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    pageKey(Qt::CTRL | Qt::Key_PageUp, -1);
}

PageControl::~PageControl() = default;

bool PageControl::event(QEvent *event)
{
    // Pages come in through addWidget/insertWidget, which the setup code of a form calls; the
    // child's arrival is where we learn about it whichever way it was added.
    if (!m_tabBar)
        return QStackedWidget::event(event);
    // The base class handles the arrival first. Then each widget child other than the bar gets
    // this filter, for its title changes and the focus wait.
    if (event->type() == QEvent::ChildAdded) {
        const bool result = QStackedWidget::event(event);
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child != m_tabBar && child->isWidgetType())
            child->installEventFilter(this);
        relayoutTabs();
        return result;
    }
    // Every layout request lays the bar out again.
    if (event->type() == QEvent::LayoutRequest)
        relayoutTabs();
    return QStackedWidget::event(event);
}

bool PageControl::eventFilter(QObject *watched, QEvent *event)
{
    auto *pending = qobject_cast<QWidget *>(watched);
    // Acts only on the first enabling of the control the focus is waiting for.
    if (event->type() == QEvent::EnabledChange && pending && pending == m_pendingFocus
        && pending->isEnabled()) {
        // Only while the user has not moved on from where the page change left the focus.
        QWidget *page = currentWidget();
        if (QApplication::focusWidget() == m_focusWhileWaiting && page
            && page->isAncestorOf(pending))
            pending->setFocus(Qt::TabFocusReason);
        // The wait ends at that first enabling either way, so a later enabling never pulls the
        // focus back.
        pending->removeEventFilter(this);
        m_pendingFocus = nullptr;
    }
    // indexOf gives -1 for a non-widget or for a child that is not a page.
    const int page = indexOf(qobject_cast<QWidget *>(watched));
    if (event->type() == QEvent::WindowTitleChange && page >= 0) {
        m_tabBar->update();
        m_tabBar->announce(page, QAccessible::NameChanged);
    }
    return QStackedWidget::eventFilter(watched, event);
}

void PageControl::stepPage(int step)
{
    const QList<int> tabs = m_tabBar->visibleTabs();
    if (tabs.isEmpty())
        return;
    const auto position = tabs.indexOf(currentIndex());
    // Wraps round. With 4 visible tabs, stepping back from position 0 gives (0 - 1 + 4) % 4 = 3. A
    // current page whose tab is hidden steps to the first visible tab.
    const auto target = position < 0 ? 0 : (position + step + tabs.size()) % tabs.size();
    // Focus inside the page that goes would fall to whatever follows in the chain: it moves to
    // the first control of the page that comes instead.
    const QWidget *focus = QApplication::focusWidget();
    // Worked out before the switch, while currentWidget() is still the page being left.
    const bool focusInPage = focus && currentWidget() && currentWidget()->isAncestorOf(focus);
    setCurrentIndex(tabs.at(target));
    // A new page change cancels any wait left from an earlier one.
    m_pendingFocus = nullptr;
    if (!focusInPage)
        return;
    // The page's first control, in reading order. A list that is loading is disabled: the focus
    // waits on the next control until the list is enabled again.
    QWidget *page = currentWidget();
    QWidget *first = nullptr;
    // Walks the focus chain from the page until it comes back to it. A candidate is a visible
    // descendant that takes Tab focus and has no focus proxy.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy()) {
            if (w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                // A disabled candidate came before this one. It becomes the pending target, and
                // this control holds the focus until the pending one is enabled.
                if (first) {
                    m_pendingFocus = first;
                    m_focusWhileWaiting = w;
                    first->installEventFilter(this);
                }
                return;
            }
            if (!first)
                first = w;
        }
    }
    // When the page has no enabled candidate, the focus goes to the tab bar. No wait is set, even
    // if a disabled control was found.
    m_tabBar->setFocus(Qt::TabFocusReason);
}

void PageControl::resizeEvent(QResizeEvent *event)
{
    QStackedWidget::resizeEvent(event);
    relayoutTabs();
}

void PageControl::relayoutTabs()
{
    // Uses the page control's width, since the bar's own may still be the old one during a resize.
    const int barHeight = m_tabBar->rows(width()) * tabHeight;
    m_tabBar->setGeometry(0, 0, width(), barHeight);
    // The margin is set only on a change, since event() lays the bar out again on every layout
    // request.
    if (contentsMargins().top() != barHeight)
        setContentsMargins(0, barHeight, 0, 0);
    // Raised so the pages never cover the bar.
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
    // A missing page or an unchanged state does nothing.
    if (!page || isTabVisible(index) == visible)
        return;
    page->setProperty(hiddenProperty, !visible);
    // The property is set first, so the list below already leaves out this tab. When no tab is
    // left visible, the current page stays.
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
    // An index without a page counts as hidden.
    return page && !page->property(hiddenProperty).toBool();
}

QRect PageControl::tabRect(int index) const
{
    // Moves the bar's rectangle into the page control's coordinates; a hidden tab's empty
    // rectangle stays empty.
    return m_tabBar->rectOf(index).translated(m_tabBar->pos());
}

int PageControl::tabRowCount() const
{
    return m_tabBar->rows();
}

#include "pagecontrol.moc"
