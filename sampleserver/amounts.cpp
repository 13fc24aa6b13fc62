#include "amounts.h"

#include "sqlitedb.h"

#include "server/utils.h"

#include <sqlite3.h>

#include <cmath>

double kurus(double x)
{
    // A whole number of kuruş divided by 100 is the double nearest that decimal, which is what
    // Round2 gives by reading its rounded text back; only near a half does the decimal value
    // decide, and Round2 decides it.
    const double cents = x * 100;
    if (std::isfinite(cents) && std::fabs(cents) < 1e13
        && std::fabs(std::fabs(cents - std::trunc(cents)) - 0.5) > 1e-6)
        return std::round(cents) / 100;
    return Round2(x);
}

namespace {

void kurusFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        sqlite3_result_double(context, kurus(sqlite3_value_double(argv[0])));
}

QByteArray k(const QByteArray &x)
{
    return "kurus(" + x + ")";
}

} // namespace

void defineKurus(SqliteDb &db)
{
    if (sqlite3_create_function_v2(db.handle(), "kurus", 1,
            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, kurusFunction, nullptr,
            nullptr, nullptr)
        != SQLITE_OK)
        db.fail("kurus");
}

LineAmounts::LineAmounts(const QByteArray &quantity, const QByteArray &price, const QByteArray &d1,
    const QByteArray &d2, const QByteArray &d3, const QByteArray &d4, const QByteArray &vat)
    : unitNet("(" + price + " * (1 - " + d1 + " / 100.0) * (1 - " + d2 + " / 100.0) * (1 - " + d3
        + " / 100.0) * (1 - " + d4 + " / 100.0))")
    , gross(k(quantity + " * " + price))
    , net(k(quantity + " * " + unitNet))
    , discount(k(gross + " - " + net))
    , tax(k(net + " * " + vat + " / 100.0"))
    , withTax(k(net + " + " + tax))
    , unitNetRounded(k(unitNet))
    , unitWithTax(k(unitNetRounded + " * (1 + " + vat + " / 100.0)"))
{
}

QByteArray totalOf(const QByteArray &amount)
{
    return "coalesce(kurus(sum(" + amount + ")), 0)";
}
