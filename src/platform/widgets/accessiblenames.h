#pragma once

// Accessible names for controls whose meaning stands beside them rather than in them.

class QAbstractButton;
class QLabel;

// A value label after its caption label ("Cari Adı:"): named "Cari Adı: X LTD", or "Cari Adı"
// while it is empty, so a reader never meets a nameless label. Call again after each new text.
void nameValueLabel(QLabel &value, const QLabel &caption);

// A button whose caption is a count and whose hint says what it counts: named by the hint (on one
// line, without a closing full stop) and the count, "Onaylanan Siparişler: 3". Call again after
// each new count.
void nameCountButton(QAbstractButton &button);
