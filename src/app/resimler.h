#pragma once

// The pictures the main window carries with it: the logo, the banner shown until the server's
// arrives, the menu and search icons and the stock status pictures of the legend. Drawn rather
// than stored, so that they stay sharp at any scale.

#include <QIcon>
#include <QPixmap>

QPixmap logoResmi(QSize size);
QPixmap varsayilanAfis(QSize size);
QIcon menuSimgesi();
QIcon aramaSimgesi();
QIcon temizleSimgesi();
// Stock status 0 "Yok", 1 "Var", 2 "Telefon Açınız", 3 "Yolda", 4 "Özel Sipariş",
// 5 "Tedarik Sürecinde"; an unknown status gives an empty picture.
QPixmap durumResmi(int durum, int size = 16);
