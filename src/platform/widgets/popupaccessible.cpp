/*
 * Replaces the accessible interface Qt gives the application object with one that lists the
 * visible popups after its ordinary children. The factory answers only for qApp, and
 * installPopupAccessibility registers it once per process. Each of the three overrides rebuilds
 * the popup list from the top-level widgets, so their indexes agree only while the set of shown
 * popups stays the same between calls.
 */
#include "platform/widgets/popupaccessible.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QWidget>

namespace {

QList<QWidget *> shownPopups()
{
    // Popups come in the order of topLevelWidgets; hidden ones are left out.
    QList<QWidget *> popups;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() == Qt::Popup && widget->isVisible())
            popups.append(widget);
    }
    return popups;
}

class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + int(shownPopups().size());
    }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        // Indexes below the base count belong to the base; those past the end of the popup list
        // give nullptr.
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget *> popups = shownPopups();
        return index - windows < popups.size()
            ? QAccessible::queryAccessibleInterface(popups.at(index - windows))
            : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || child == nullptr)
            return window;
        // A child whose object is not a widget casts to nullptr, so it finds no popup and gets -1.
        const auto popup = shownPopups().indexOf(qobject_cast<QWidget *>(child->object()));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
    }
};

QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    if (object != nullptr && object == qApp)
        return new ApplicationAccessible;
    return nullptr;
}

} // namespace

void installPopupAccessibility()
{
    // The static local installs the factory only on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(applicationFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
