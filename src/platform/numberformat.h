#pragma once

#include <QDateTime>
#include <QString>

// Display forms that hold whatever the system locale is: the users read Turkish numbers.

// "#,###,##0.00" in Turkish form: 1234.5 -> "1.234,50", 0 -> "0,00". Not-a-number and infinities
// show empty; a value that rounds to zero shows without a sign.
QString formatAmount(double value);

// A date-time as the Turkish data sets show it: "dd.MM.yyyy HH:mm:ss", the time left out at
// midnight. An invalid date-time shows empty.
QString formatDateTime(const QDateTime &value);
