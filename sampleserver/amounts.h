#pragma once

// One rounding rule for every amount the server stores or reports, so that every view of a
// document shows the same kuruş: a line's gross, net and VAT are each rounded to kuruş, the VAT
// taken from the rounded net; a document's totals are the sums of its lines' rounded amounts, its
// VAT-inclusive total is its net plus its VAT, and the statement's invoice amount is that total.
// Rounding is the client's: halves away from zero on the decimal value (Round2).

#include <QByteArray>

class SqliteDb;

// x rounded to kuruş exactly as Round2, faster for the values that are not within a hair of a
// half kuruş.
double kurus(double x);

// Makes kurus(x) callable from SQL on a connection.
void defineKurus(SqliteDb &db);

// SQL expressions for one line, from its columns: quantity, unit price, the four discount rates
// (cascading) and the VAT rate.
struct LineAmounts {
    LineAmounts(const QByteArray &quantity, const QByteArray &price, const QByteArray &d1,
        const QByteArray &d2, const QByteArray &d3, const QByteArray &d4, const QByteArray &vat);
    QByteArray unitNet; // the discounted unit price, not rounded
    QByteArray gross; // quantity × price
    QByteArray net; // quantity × discounted price
    QByteArray discount; // gross − net
    QByteArray tax; // net × VAT rate
    QByteArray withTax; // net + tax
    QByteArray unitNetRounded;
    QByteArray unitWithTax; // the rounded unit net with VAT, rounded
};

// The total of rounded amounts over the rows of an aggregate, itself free of float noise.
QByteArray totalOf(const QByteArray &amount);
