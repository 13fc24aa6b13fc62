#pragma once

// Finding a window's widgets by object name in a test: a missing one ends the test at once with
// its name, rather than crashing on a null pointer later.

#include <QLabel>
#include <QString>
#include <QWidget>

template <class T> T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

inline QString label(QWidget &window, const char *name)
{
    return child<QLabel>(window, name)->text();
}
