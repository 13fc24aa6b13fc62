#pragma once

// A thin RAII layer over the SQLite C API: one connection, prepared statements, transactions.
// Every failure throws SqliteError with SQLite's own message.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDb;

// One prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
public:
    Statement(SqliteDb &db, const char *sql);
    Statement(SqliteDb &db, const QByteArray &sql)
        : Statement(db, sql.constData())
    {
    }
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bindBlob(int index, const QByteArray &value);
    Statement &bindNull(int index);

    // Advances to the next row; false at the end.
    bool step();
    // Runs a statement that returns no rows, then resets it for the next use.
    void exec();
    void reset();

    int columnCount() const;
    qint64 int64(int column) const;
    int integer(int column) const { return static_cast<int>(int64(column)); }
    double real(int column) const;
    QString text(int column) const;
    // The text as SQLite holds it, valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    SqliteDb &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteDb {
public:
    // ":memory:" opens a private in-memory database.
    explicit SqliteDb(const QString &path);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    void exec(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;
    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(const char *what) const;

    // A statement for `sql`: one a Statement of the same text gave back, else a new one. Most
    // calls run the same few statements, and preparing one costs more than running it.
    sqlite3_stmt *takeStatement(const char *sql);
    // Reset and kept for the next Statement of its text, or finalized when enough are kept.
    void giveBack(sqlite3_stmt *statement);

private:
    sqlite3 *m_db = nullptr;
    std::unordered_multimap<std::string, sqlite3_stmt *> m_idle;
};

// Commits at commit(); rolls back when destroyed without it (an exception left the block).
class Transaction {
public:
    explicit Transaction(SqliteDb &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    SqliteDb &m_db;
    bool m_done = false;
};
