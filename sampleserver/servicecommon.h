#pragma once

// What the units of SampleService share: refusals, checks of call parameters, the client's day
// numbers, an item's terms, and the SQL of an order's state and totals. Internal to the sample
// server.

#include "amounts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

namespace service {

// Throws ServiceError with `what` as the caller's error text.
[[noreturn]] void reject(const QString &what);

// A number as the refusals show it: Turkish digits, no more decimals than it has.
QString shownNumber(double value);

// Refuse a value outside [low, high] (or not a number), naming it as `name` ("Fiyat").
void requireNumber(double value, double low, double high, const QString &name);
void requireRange(qint32 value, qint32 low, qint32 high, const QString &name);

// Day numbers counted from 30 December 1899, as the client sends dates.
QDateTime fromDayNumber(double day);

// A price and its four cascading discount rates.
struct Terms {
    double price = 0;
    std::array<double, 4> rates {};
};

// What an item costs an account before VAT: a campaign item its campaign price without
// discounts, else its list price with the item's discounts and the account's own in second place.
Terms termsOf(bool campaign, double list, double campaignPrice, const std::array<double, 4> &rates);

// An order's state as the client shows it, and its header totals: the sums of its lines'
// amounts, as the lines show them (SQL over an order `o`).
extern const QByteArray kOrderStateText;
extern const QByteArray kOrderGross;
extern const QByteArray kOrderNet;
extern const QByteArray kOrderTax;

} // namespace service
