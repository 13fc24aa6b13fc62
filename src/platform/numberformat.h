#pragma once

#include <QDateTime>
#include <QString>

// Display forms that hold whatever the system locale is: the users read Turkish numbers.

// "#,###,##0.00" in Turkish form: 1234.5 -> "1.234,50", 0 -> "0,00". Not-a-number and infinities
// show empty; a value that rounds to zero shows without a sign.
QString formatAmount(double value);

// "#,###,##00.00": the amount form with at least two digits before the decimal comma, as the
// balance totals and the price dialog show it: 5.5 -> "05,50", 1234.5 -> "1.234,50".
QString formatAmountTwoDigits(double value);

// A date-time as the Turkish data sets show it: "dd.MM.yyyy HH:mm:ss", the time left out at
// midnight. An invalid date-time shows empty.
QString formatDateTime(const QDateTime &value);
