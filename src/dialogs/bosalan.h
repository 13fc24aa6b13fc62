#pragma once

// The forms' required-field check: a field counts as empty when nothing is left of it after the
// blanks and control characters at either end are removed. An empty one gets its text selected
// and the focus, and the warning shows in the message dialog ("Uyarı", OK). UI thread.

class QLineEdit;
class QPlainTextEdit;
class QString;

// True when the field was empty and the warning was shown.
bool bosAlanUyarisi(QLineEdit *edit, const QString &uyari);
bool bosAlanUyarisi(QPlainTextEdit *edit, const QString &uyari);
