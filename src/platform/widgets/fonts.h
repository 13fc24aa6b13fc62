#pragma once

// The one place that makes the windows' fonts that their .ui files cannot state: sizes in pixels,
// so that a window looks the same on screens of any density.

#include <QFont>

QFont pixelFont(const QString &family, int pixelSize, bool bold = false);
// Tahoma, the windows' own face.
QFont tahomaFont(int pixelSize, bool bold = false);
