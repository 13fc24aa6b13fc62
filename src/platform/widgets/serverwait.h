#pragma once

// What the user sees while the UI thread waits for the server (seams::Seams::serverWait): the
// windows keep painting, but mouse, keys and the window's close button are held off, and after a
// moment a turning busy sign shows in the middle of the window in front. A message box that opens
// during the wait (a background job's connection box, say) is answered as usual.
// installWidgetSeams installs it. UI thread.

class QWidget;

// The seam's entry: true when a wait begins, false when it ends; waits nest.
void serverWaitChanged(bool waiting);

// The busy sign while it shows, else nullptr (tests look at it).
QWidget *serverWaitSign();
