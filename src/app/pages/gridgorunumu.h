#pragma once

// The pages' lists: the small pictures of their flag columns; the colours come from the look every
// list shares.

#include "dialogs/gridrenkleri.h"

#include <QPixmap>

// "Var": the item has a picture or is in the depot. "Evet": a yes flag.
QPixmap stokResmiVar();
QPixmap evetResmi();
