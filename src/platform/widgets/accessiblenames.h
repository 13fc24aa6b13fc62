#pragma once

// Accessible names for controls whose meaning stands beside them rather than in them.

class QAbstractButton;
class QLabel;
class QString;
class QWidget;

// A value label after its caption label ("Cari Adı:"): named "Cari Adı: X LTD", or "Cari Adı"
// while it is empty, so a reader never meets a nameless label. Call again after each new text.
void nameValueLabel(QLabel &value, const QLabel &caption);
void nameValueLabel(QLabel &value, const QString &caption);

// A field after its caption label ("Adet:"): named "Adet". Call again when the caption changes.
void nameByCaption(QWidget &field, const QLabel &caption);

// A button whose caption is a count and whose hint says what it counts: named by the hint (on one
// line, without a closing full stop) and the count, "Onaylanan Siparişler: 3". Call again after
// each new count.
void nameCountButton(QAbstractButton &button);

// A top-level window of our own class that assistive technology should meet as a frame with its
// title, as it meets a main window (a plain QWidget is announced as a filler). Call in the
// window's constructor, before anything asks for its accessible interface.
void exposeAsFrame(QWidget &window);

// The same for a widget of our own class that shows a picture (announced as a graphic).
void exposeAsPicture(QWidget &picture);
