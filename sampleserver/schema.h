#pragma once

class SqliteDb;

// Creates the sample server's tables when they do not exist yet.
void createSchema(SqliteDb &db);

// True when the database already holds the seeded sample data.
bool isSeeded(SqliteDb &db);

// Folds the search keys of a database written before they were folded and builds the stock
// search index; does nothing once done.
void updateSearchKeys(SqliteDb &db);

// Takes from the sample users the fixed machine identifiers ("ORNEK-<user>") that databases
// seeded by earlier versions gave them; machines registered since keep theirs.
void dropFixedMachineIds(SqliteDb &db);
