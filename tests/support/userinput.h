#pragma once

// Input as a user gives it, for the GUI tests: typing into a field, clicks on a grid's lines.
// Header only: the support library does not link the widget layers, the GUI tests do.

#include "platform/widgets/gridview.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <QTableView>
#include <QTest>
#include <QWidget>

// Replaces the text of an edit as typed: focus, select all, delete, then the keys.
inline void typeInto(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Types `text` key by key as a keyboard delivers it, each key event carrying its letter: unlike
// QTest::keyClicks this also types ğ, ş, ı and İ.
inline void typeLetters(QWidget *edit, const QString &text)
{
    for (const QChar letter : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(edit, &release);
    }
}

// The centre of the cell of `field` on the view's line `line` (after filter and sort), scrolled
// into sight.
inline QPoint lineCell(GridView *grid, int line, QStringView field)
{
    const QModelIndex cell = grid->view()->model()->index(line, grid->columnOf(field));
    grid->view()->scrollTo(cell);
    return grid->view()->visualRect(cell).center();
}

// A double click as a mouse gives it: the first press and release, then the second press that
// the view reads as the double click (QTest's own double click lacks the first press).
inline void doubleClick(GridView *grid, const QPoint &at)
{
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
}

// A right click on the grid's lines as a mouse gives it: the press that moves the focus there,
// then the context-menu event the platform sends after it.
inline void rightClick(GridView *grid, const QPoint &at)
{
    QWidget *rows = grid->view()->viewport();
    QTest::mouseClick(rows, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
    QApplication::sendEvent(rows, &event);
}

// The filter button of a header section, in the header viewport's coordinates.
inline QPoint filterButton(const QHeaderView *header, int column)
{
    return { header->sectionViewportPosition(column) + header->sectionSize(column) - 10,
        header->height() / 2 };
}
