#pragma once

// The desktop's side of the seams: the real message box, save dialog and shell open.
// The application installs them once at start-up, after the QApplication exists; tests that drive
// real dialogs install them too.

#include "platform/seams.h"

#include <QStringList>

class QTranslator;
class QWidget;

// Puts the widget defaults into seams::current().
void installWidgetSeams();

// The application's main window, which message boxes without an owner are centred on while it is
// visible (on the screen while it is not). The main window names itself once it exists; nullptr
// (or its end) clears it.
void setMainWindow(QWidget *window);
QWidget *mainWindow();

// Makes the program Turkish whatever the system's locale: Turkish is the default locale (the
// calendars' month and day names, dates), and Qt's own Turkish texts (standard buttons, the file
// dialog) are loaded for the whole program; the translator belongs to the application object.
// Nullptr when the texts are not installed (scripts/install-deps.sh installs them): Qt's own texts
// then stay English. Call before the first window is made: a widget keeps the locale it was made
// with.
QTranslator *installQtTurkish();

// Places a window in the middle of its screen's available area (the primary screen's when it has
// none yet), its size as it stands. For windows that open centred on the screen whoever owns them.
void centreOnScreen(QWidget &window);

// The save dialog (Qt's own, in Turkish, its dates and sizes in Turkish form) is the default of
// seams::Seams::saveFileName.

// The modal message box for a request: its caption, plain text, icon and buttons (with the texts
// the request gives, the platform's own otherwise), the focus on the default button, centred on the
// owner's window or else the main window (see setMainWindow). Returns the button pressed, None when
// closed without one. UI thread.
seams::MessageButton showMessageDialog(const seams::MessageRequest &request);

// "Excel|*.xls*|Tümü|*.*" (description and patterns in pairs, patterns split by ";") as the file
// dialog's name filters: "Excel (*.xls*)", "Tümü (*.*)".
QStringList fileDialogFilters(const QString &filter);
