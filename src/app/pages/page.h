#pragma once

// A page of the window's page control: a widget handed the session, named by its tab sheet's
// object name, whose window title is its tab's caption (the page control shows it). The window
// creates the pages, places them and tells them of the layout by customer type and of an
// account change; a page never knows the window. UI thread only.
//
// A new page: derive from Page (or DataPage for a list page), give the constructor the sheet's
// name and design caption, register the show handler under its own name with setShowHandler,
// and override applyCustomerLayout / accountChanged where the page has something to do.

#include <QWidget>

#include <functional>

class Session;

class Page : public QWidget {
    Q_OBJECT

public:
    Page(Session &session, const QString &sheetName, const QString &caption, QWidget *parent);
    ~Page() override;

    Session &session() const { return m_session; }

    // The tab's caption, e.g. "3=Sepet": the page control draws a count before "=" as a badge.
    // A list page shows, while its grid is filtered, the count of the rows that pass instead.
    virtual void setCaption(const QString &caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }

    // Makes this page the page control's current page, when it is in one.
    void bringToFront();

    // After the login: show or hide what the session's customer layout governs on this page.
    virtual void applyCustomerLayout() { }
    // The login record now names another account (the session's loads are already stale).
    virtual void accountChanged() { }

Q_SIGNALS:
    // The page is done with the user's input: the search box should take the keys again.
    void searchFocusWanted();
    // The user picked an advert's or announcement's search text: the window routes it
    // ("#KAMPANYA#" and "#YENİ#" open their pages, other text is searched) in one place.
    void searchTextChosen(const QString &text);

protected:
    // The handler run (guarded) each time the page is shown in the page control, and the one
    // run when it is hidden.
    template <class P> void setShowHandler(void (P::*handler)())
    {
        m_showHandler = [this, handler] { (static_cast<P *>(this)->*handler)(); };
    }
    template <class P> void setHideHandler(void (P::*handler)())
    {
        m_hideHandler = [this, handler] { (static_cast<P *>(this)->*handler)(); };
    }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Session &m_session;
    std::function<void()> m_showHandler;
    std::function<void()> m_hideHandler;
};
