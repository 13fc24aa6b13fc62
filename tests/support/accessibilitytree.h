#pragma once

// What assistive technology and the keyboard meet in a window, read through QAccessible as Qt's
// AT-SPI bridge reads it: the controls a reader would announce without a name, a window's
// (widget, name, role) table compared with the one a test expects, and where the focus is.

#include "platform/widgets/gridview.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <functional>

namespace accessibilitytree {

using namespace Qt::Literals::StringLiterals;

// Makes a window the active one: offscreen by Qt's word, on a display without a window manager
// (Xvfb) through the display's input focus.
inline void activate(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

// The focused widget's object name (the table inside a grid by its grid's name).
inline QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return u"(none)"_s;
    if (auto *grid = qobject_cast<GridView *>(focus->parentWidget()))
        return grid->objectName();
    return focus->objectName();
}

// What a reader says a control is called: its name, or for a list box (whose name on Linux is
// its current text) the label it is related to, as Qt's AT-SPI bridge reports it.
inline QString spokenName(QAccessibleInterface *iface)
{
    if (iface->role() == QAccessible::ComboBox) {
        const auto labels = iface->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return iface->text(QAccessible::Name);
}

inline QString describe(QAccessibleInterface *iface, const QString &fault)
{
    QObject *object = iface->object();
    return (object ? object->objectName() : u"?"_s) + u" ("_s + QString::number(iface->role(), 16)
        + u')' + fault;
}

// The controls of a window that a screen reader would meet without a name: every shown field,
// button, picture, label and any other control that takes the focus (grid cells are left out: an
// empty value is empty). A label whose name hides its text (a value label named only by its
// caption) is reported too: the reader would never hear the value.
inline QStringList namelessControls(QWidget *window)
{
    static const QList<QAccessible::Role> named = { QAccessible::StaticText, QAccessible::Graphic,
        QAccessible::EditableText, QAccessible::Button, QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::ComboBox, QAccessible::SpinBox, QAccessible::PageTabList, QAccessible::PageTab,
        QAccessible::Table, QAccessible::Window, QAccessible::Dialog };
    QStringList nameless;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *iface) {
        if (!iface || iface->state().invisible)
            return;
        const QString name = spokenName(iface).trimmed();
        if ((named.contains(iface->role()) || iface->state().focusable) && name.isEmpty())
            nameless.append(describe(iface, QString()));
        if (auto *label = qobject_cast<QLabel *>(iface->object());
            label && !name.isEmpty() && iface->role() == QAccessible::StaticText) {
            QString text = label->text().simplified();
            while (text.endsWith(u':'))
                text.chop(1); // a caption's colon is not read

            if (!text.isEmpty() && !name.simplified().contains(text)
                && !iface->text(QAccessible::Description).simplified().contains(text))
                nameless.append(
                    describe(iface, u" hides \""_s + text + u"\" name=\""_s + name + u'"'));
        }
        if (iface->role() == QAccessible::Table)
            return;
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return nameless;
}

struct Expected {
    const char *object;
    QString name;
    QAccessible::Role role;
};

// Compares each widget's accessible name and role with the table; returns the differences. A
// grid stands for its table; the window itself is found by its own object name.
inline QStringList differences(QWidget *window, const QList<Expected> &table)
{
    QStringList result;
    for (const Expected &row : table) {
        QObject *object = QLatin1StringView(row.object) == window->objectName()
            ? window
            : window->findChild<QObject *>(QLatin1StringView(row.object));
        if (auto *grid = qobject_cast<GridView *>(object))
            object = grid->view();
        QAccessibleInterface *iface
            = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
        if (!iface) {
            result.append(QLatin1StringView(row.object) + u": missing"_s);
            continue;
        }
        if (spokenName(iface) != row.name || iface->role() != row.role)
            result.append(QLatin1StringView(row.object) + u": \""_s + spokenName(iface) + u"\" "_s
                + QString::number(iface->role(), 16));
    }
    return result;
}

} // namespace accessibilitytree
