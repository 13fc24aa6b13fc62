// The stock item dialog's openers on the main window.

#include "app/Unit1.h"

void TForm1::SepetSatirDegistir()
{
    // The change dialog for the focused basket line opens here once the stock item dialog exists.
}
