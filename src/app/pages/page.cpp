#include "app/pages/page.h"

#include "server/guarded.h"

#include <QShowEvent>
#include <QStackedWidget>

Page::Page(Session &session, const QString &sheetName, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(sheetName);
    setCaption(caption);
}

Page::~Page() = default;

void Page::bringToFront()
{
    if (auto *pages = qobject_cast<QStackedWidget *>(parentWidget());
        pages && pages->currentWidget() != this)
        pages->setCurrentWidget(this);
}

void Page::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window coming back from the task bar, not the tab being chosen.
    if (!event->spontaneous() && m_showHandler)
        guarded(m_showHandler);
}

void Page::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_hideHandler)
        guarded(m_hideHandler);
}
