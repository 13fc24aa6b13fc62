/*
 * Builds display text in fixed Turkish form whatever the system locale: amounts rounded to two
 * decimals with Turkish separators, optionally padded to two integer digits, and date-times with
 * the time left out at midnight.
 */
#include "platform/numberformat.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

QString formatAmount(double value)
{
    if (!std::isfinite(value))
        return {};
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString text = turkish.toString(value, 'f', 2);
    // "-0,00" reads as a debt of nothing; the amount is simply zero.
    if (text.startsWith(turkish.negativeSign()) && std::fabs(value) < 0.005)
        text.remove(0, turkish.negativeSign().size());
    return text;
}

QString formatAmountTwoDigits(double value)
{
    QString text = formatAmount(value);
    const int sign = text.startsWith(u'-') ? 1 : 0;
    // The comma's position less the sign's width counts the integer digits: "-5,50" gives 2 - 1 =
    // 1, so "0" goes after the sign, giving "-05,50".
    if (!text.isEmpty() && text.indexOf(u',') - sign == 1)
        text.insert(sign, u'0');
    return text;
}

QString formatDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return value.toString(u"dd.MM.yyyy"_s);
    return value.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}
