#pragma once

// The main window's page control: a stacked widget with a tab bar of fixed 120 × 45 tabs that
// wraps onto as many rows as the width needs (QTabBar has one row only). A tab's caption is its
// page's window title, so "3=Sepet" captions set by the page loaders reach the tab by themselves;
// the tab paints such a caption as the title with the count badge. The keys that change page are
// set up in the constructor; assistive technology sees the bar as a page-tab list
// (pagetabsaccessible.h).

#include <QIcon>
#include <QPointer>
#include <QStackedWidget>

#include <memory>

class PageTabBar;

class PageControl : public QStackedWidget {
    Q_OBJECT

public:
    static constexpr int tabWidth = 120;
    static constexpr int tabHeight = 45;

    explicit PageControl(QWidget *parent = nullptr);
    ~PageControl() override;

    QString tabText(int index) const;
    void setTabText(int index, const QString &caption);
    void setTabIcon(int index, const QIcon &icon);
    QIcon tabIcon(int index) const;
    // A hidden tab cannot be chosen; when the current page's tab goes, the first visible tab's
    // page takes its place.
    void setTabVisible(int index, bool visible);
    bool isTabVisible(int index) const;

    // Where a visible tab lies, in the page control's coordinates; empty for a hidden tab.
    QRect tabRect(int index) const;
    int tabRowCount() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayoutTabs();
    void stepPage(int step); // to the next (1) or previous (-1) visible tab, round the end

    friend class PageTabBar;
    PageTabBar *m_tabBar = nullptr; // owned as a child widget
    // After a page change: the page's first control, disabled while its list loads, and the
    // control that holds the focus meanwhile.
    QPointer<QWidget> m_pendingFocus;
    QPointer<QWidget> m_focusWhileWaiting;
};
