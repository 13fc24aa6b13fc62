#pragma once

// The pictures the windows carry with them (logo, banner, icons, the status discs and flags of the
// grids, the page tabs' icons): SVG files in the program's resources (resimler.qrc), drawn at the
// size asked for, so that they stay sharp at any scale. `name` is the file's name without ".svg".
// UI thread.

#include <QIcon>
#include <QPixmap>

// The picture at `size` logical pixels for a screen of `devicePixelRatio` (0: the application's);
// null when there is no such picture.
QPixmap svgPicture(const QString &name, QSize size, qreal devicePixelRatio = 0);
// An icon that draws the picture afresh for every size and scale it is asked for.
QIcon svgIcon(const QString &name);
