#pragma once

// The program as assistive technology meets it at its root: Qt's application object lists only
// the ordinary top-level windows, so a popup that is up (a grid's row menu, a header's filter
// list, a calendar) was in no one's children and a reader walking the tree never found it. Here
// the application also lists the popups that are shown, after its windows, as a desktop toolkit
// lists its menus.

// Registers the application's interface once per process. Call before assistive technology first
// asks for the application (at start-up; the grids call it too, for programs that make a grid
// before showing anything).
void installPopupAccessibility();
