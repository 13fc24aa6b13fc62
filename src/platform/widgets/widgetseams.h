#pragma once

// The desktop's side of the seams: the real message box, save dialog, screen width and shell open.
// The application installs them once at start-up, after the QApplication exists; tests that drive
// real dialogs install them too.

#include "platform/seams.h"

#include <QStringList>

// Puts the widget defaults into seams::current().
void installWidgetSeams();

// The modal message box for a request: its caption, plain text, icon and buttons (with the texts
// the request gives, the platform's own otherwise), the focus on the default button, centred on the
// owner's window or else the main window. Returns the button pressed, None when closed without one.
// UI thread.
seams::MessageButton showMessageDialog(const seams::MessageRequest &request);

// "Excel|*.xls*|Tümü|*.*" (description and patterns in pairs, patterns split by ";") as the file
// dialog's name filters: "Excel (*.xls*)", "Tümü (*.*)".
QStringList fileDialogFilters(const QString &filter);
