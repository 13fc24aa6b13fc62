#pragma once

// Enter on a focused button presses it, as Space does. Our buttons are not autoDefault (Enter in
// an edit must not press some button of the window), so Qt leaves Enter on a focused button
// unanswered; users who move to a button with Tab expect Enter to press it.

class QKeyEvent;
class QWidget;

// For a key press that reached a window unanswered: when it is Enter without modifiers and the
// window's focused widget is an enabled push or tool button, clicks it and accepts the event.
// Returns whether it did.
bool pressFocusedButton(QWidget &window, QKeyEvent &event);

// The same for a window without a key handler of its own (the main window): an event filter that
// lives as long as the window.
void enterPressesFocusedButton(QWidget &window);

class QToolButton;

// A menu button whose main part has no action of its own opens its menu from the keyboard:
// Space and Enter (through a click) and Alt+Down, as a split button does on the desktop users come
// from. Without this its menu is reachable with the mouse alone.
void menuOpensByKeys(QToolButton &button);
