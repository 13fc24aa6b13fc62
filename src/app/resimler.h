#pragma once

// The pictures the main window carries with it: the logo, the banner shown until the server's
// arrives, the menu and search icons. Drawn rather than stored, so that they stay sharp at any
// scale.

#include <QIcon>
#include <QPixmap>

QPixmap logoResmi(QSize size);
QPixmap varsayilanAfis(QSize size);
QIcon menuSimgesi();
QIcon aramaSimgesi();
QIcon temizleSimgesi();
