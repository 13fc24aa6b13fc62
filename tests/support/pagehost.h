#pragma once

// Pages without the main window and its login: a window of their own with a stack to put them in
// (and, for the stock list, the search bar it takes), over a session that talks to the test
// server (see testlogin.h). Header only: the support library does not link the widget layers, the
// page tests do.

#include "app/order/session.h"
#include "app/pages/page.h"
#include "platform/widgets/gridview.h"
#include "support/testlogin.h"
#include "support/testserver.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>

class PageHost : public QWidget {
public:
    enum class SearchBar { Without, With };

    // With the search bar, its edit and buttons stand above the stack under the main window's
    // object names ("araedit", "SpeedButton2" for "Ara", "SpeedButton1" for "Temizle").
    explicit PageHost(SearchBar bar)
    {
        auto *layout = new QVBoxLayout(this);
        if (bar == SearchBar::With) {
            m_araedit = new QLineEdit(this);
            m_araedit->setObjectName(QStringLiteral("araedit"));
            m_ara = new QToolButton(this);
            m_ara->setObjectName(QStringLiteral("SpeedButton2"));
            m_temizle = new QToolButton(this);
            m_temizle->setObjectName(QStringLiteral("SpeedButton1"));
            for (QWidget *widget : std::initializer_list<QWidget *> { m_araedit, m_ara, m_temizle })
                layout->addWidget(widget);
        } else {
            layout->setContentsMargins(0, 0, 0, 0);
        }
        m_pages = new QStackedWidget(this);
        layout->addWidget(m_pages);
    }

    QStackedWidget *pages() const { return m_pages; }
    QLineEdit *araedit() const { return m_araedit; }
    QToolButton *ara() const { return m_ara; }
    QToolButton *temizle() const { return m_temizle; }

    void addPages(std::initializer_list<QWidget *> pages)
    {
        for (QWidget *page : pages)
            m_pages->addWidget(page);
    }

    // Lays the session and every page in the stack out for the logged-in customer's type, as the
    // main window does after a login.
    void applyCustomerLayout(Session &session) const
    {
        session.applyCustomerLayout();
        for (int i = 0; i < m_pages->count(); ++i) {
            if (auto *page = qobject_cast<Page *>(m_pages->widget(i)))
                page->applyCustomerLayout();
        }
    }

    // Shows the window at `size`; false when it was never exposed.
    bool showAt(QSize size)
    {
        resize(size);
        show();
        return QTest::qWaitForWindowExposed(this);
    }

private:
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_araedit = nullptr;
    QToolButton *m_ara = nullptr;
    QToolButton *m_temizle = nullptr;
};

// Brings `page` to the front of `pages` and waits until its load, the server call `method`, has
// been answered and `grid` takes input again. A page already in front is left for `away` first,
// so that showing it loads again.
inline void showAndWaitForLoad(TestServer &server, QStackedWidget *pages, QWidget *page,
    QWidget *away, const QString &method, const GridView *grid)
{
    const int before = server.dispatcher().callCount(method);
    if (pages->currentWidget() == page)
        pages->setCurrentWidget(away);
    pages->setCurrentWidget(page);
    QTRY_COMPARE(server.dispatcher().callCount(method), before + 1);
    QTRY_VERIFY(grid->isEnabled());
}
