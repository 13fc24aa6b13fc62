/*
 * Gives assistive technology a view of PageControl and its tab bar through a factory that is
 * installed once. The factory wraps the page control as a layered pane, so its bar becomes a
 * child. It wraps the bar as a PageTabListAccessible, whose children are PageTabAccessible objects
 * made on demand, one per page, registered with QAccessible and cached by page pointer. Child
 * indexes follow visibleTabs and so shift when tabs hide, while each tab object stays tied to its
 * page. The list deletes its registered tabs when it is destroyed.
 */
#include "app/pagetabsaccessible.h"

#include "app/pagecontrol.h"
#include "controls/ColorTabs.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions of the tabs that are not hidden, in page order. With four pages and the second hidden
// this is {0, 2, 3}, so accessible child 1 is page 2.
QList<int> visibleTabs(const PageControl &pages)
{
    QList<int> tabs;
    for (int i = 0; i < pages.count(); ++i) {
        if (pages.isTabVisible(i))
            tabs.append(i);
    }
    return tabs;
}

// One tab, by its page (not its position, which changes when a tab is hidden).
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTabAccessible(PageControl *pages, QWidget *bar, QWidget *page)
        : m_pages(pages)
        , m_bar(bar)
        , m_page(page)
        , m_alive(pages)
        , m_pageAlive(page)
    {
    }

    bool isValid() const override
    {
        // Valid only while both guarded pointers live and the page is still in the control. After
        // a page is removed, every query below returns empty or invalid.
        return m_alive && m_pageAlive && m_pages->indexOf(m_page) >= 0;
    }
    // No QObject backs a tab; its position and state are read from the page control.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_alive ? m_pages->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_alive ? QAccessible::queryAccessibleInterface(m_bar) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        const TSonuc caption = SplitTabCaption(m_page->windowTitle());
        // A caption of "3=Sepet" becomes "Sepet (3)"; a caption without a count, or with a count
        // of 0, gives the title alone.
        return caption.sayi > 0 ? caption.baslik + u" ("_s + QString::number(caption.sayi) + u')'
                                : caption.baslik;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = m_pages->tabRect(m_pages->indexOf(m_page));
        // tabRect is in the control's coordinates, while accessibility rectangles are global,
        // hence the mapping.
        return QRect(m_pages->mapToGlobal(tab.topLeft()), tab.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.selectable = true;
        st.focusable = true;
        st.selected = m_pages->currentWidget() == m_page;
        // Focus is reported only for the current tab, and only while the bar itself holds keyboard
        // focus.
        st.focused = st.selected && m_bar->hasFocus();
        st.invisible = !m_pages->isTabVisible(m_pages->indexOf(m_page));
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is offered; its single press action selects the page.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            m_pages->setCurrentWidget(m_page);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    PageControl *m_pages;
    QWidget *m_bar; // the pages' child: alive while they are
    QWidget *m_page;
    QPointer<PageControl> m_alive; // assistive technology may hold a tab longer than its page
    QPointer<QWidget> m_pageAlive;
};

class PageTabListAccessible : public QAccessibleWidget {
public:
    PageTabListAccessible(PageControl *pages, QWidget *bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
        , m_pages(pages)
    {
    }

    ~PageTabListAccessible() override
    {
        // The tabs were handed to QAccessible's registry; deleting them by id here keeps them from
        // outliving the list that cached them.
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return u"Sayfalar"_s;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(visibleTabs(*m_pages).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<int> tabs = visibleTabs(*m_pages);
        if (index < 0 || index >= tabs.size())
            return nullptr;
        QWidget *page = m_pages->widget(tabs.at(index));
        // Reusing the cached id returns the same interface each time for a page, which
        // indexOfChild relies on when it compares pointers.
        if (const auto it = m_tabs.constFind(page); it != m_tabs.cend())
            return QAccessible::accessibleInterface(it.value());
        auto *tab = new PageTabAccessible(m_pages, widget(), page);
        // The registry now owns the tab; the cache keeps its id so later calls find it.
        m_tabs.insert(page, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // The pointer comparison works only because child() hands back the cached object for
            // each page.
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *tab = child(i);
            // Hit-testing uses the global rectangle from rect(), in the screen coordinates
            // QAccessible passes in.
            if (tab->rect().contains(x, y))
                return tab;
        }
        return nullptr;
    }

private:
    PageControl *m_pages; // the bar's parent: alive while the bar is
    mutable QHash<QWidget *, QAccessible::Id> m_tabs; // page → its tab
};

QAccessibleInterface *pageTabsFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Qt's stacked widget lists only its pages, so the tab bar, a child widget beside them, was in
    // no one's children: a plain widget's interface lists every child, the bar first.
    if (className == u"PageControl"_s)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::LayeredPane);
    if (className != u"PageTabBar"_s)
        return nullptr;
    auto *pages = qobject_cast<PageControl *>(object->parent());
    return pages ? new PageTabListAccessible(pages, static_cast<QWidget *>(object)) : nullptr;
}

} // namespace

void installPageTabsAccessibility()
{
    // The static initialiser runs once per process, so repeated calls from each tab bar never add
    // a second factory.
    static const bool installed = [] {
        QAccessible::installFactory(pageTabsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
