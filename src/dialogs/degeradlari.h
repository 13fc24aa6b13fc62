#pragma once

// Value labels that a screen reader hears with their values.

class QLabel;
class QWidget;

// A label that the form names by its caption (a value label named "Toplam") is named anew with
// its caption and its current text ("Toplam: 120,00"), so the name never hides the value. The
// form's name is kept as the caption on the first call; call again after each new text. A label
// the form leaves unnamed reads its own text and is left alone.
void degerAdiniYenile(QLabel &etiket);

// The same for every label of `pencere`.
void degerAdlariniYenile(QWidget &pencere);
