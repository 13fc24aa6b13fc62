#pragma once

#include <QString>

class SqliteDb;

struct SeedOptions {
    // The full sample has 20,000 stock items; tests that do not need them may ask for fewer.
    int stockCount = 20000;
};

// The day the sample data is dated around (day number counted from 30 December 1899): orders,
// statements and due dates lie before it, and overdue balances are reckoned on it.
double sampleToday();

// Upper-case form used for searching: Turkish upper case with Ğ, Ü, Ş, Ö, Ç folded to G, U, S,
// O, C and the dotted and dotless I into one letter, as the client's search box folds typed
// letters, so that "şahin", "SAHIN" and "ŞAHİN" find the same items.
QString searchKey(const QString &text);

// Fills an empty database (schema already created) with the deterministic sample data, in one
// transaction. The same options always give the same rows and bytes.
void seedSampleData(SqliteDb &db, const SeedOptions &options = {});
