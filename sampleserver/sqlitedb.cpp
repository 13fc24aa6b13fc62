#include "sqlitedb.h"

#include <sqlite3.h>

SqliteDb::SqliteDb(const QString &path)
{
    // SQLite counts every allocation in process-wide statistics under one mutex, and this build
    // of it allocates for nearly every cell: the server's workers spent more time queued on that
    // mutex than running. Nothing here reads the statistics. Set before the library's first use
    // in the process, which is the first database opened here.
    [[maybe_unused]] static const int noMemoryStatistics
        = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // One connection per thread, so SQLite's own per-connection mutex is not needed.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
        nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError("cannot open database " + path.toStdString() + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA foreign_keys = ON");
    // Readers never wait for a writer in WAL mode; an in-memory database keeps its own journal.
    if (!path.startsWith(QLatin1StringView("file:/"))) {
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
        // Readers take pages straight from the mapped file instead of copying them.
        exec("PRAGMA mmap_size = 268435456");
    }
}

namespace {

// Statements kept per connection: the service's texts are a few dozen; texts built per call (a
// search's words) would otherwise pile up.
constexpr std::size_t kKeptStatements = 128;

} // namespace

SqliteDb::~SqliteDb()
{
    // A connection with statements left open does not close.
    for (const auto &[sql, statement] : m_idle)
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

sqlite3_stmt *SqliteDb::takeStatement(const char *sql)
{
    if (const auto kept = m_idle.find(sql); kept != m_idle.end()) {
        sqlite3_stmt *statement = kept->second;
        m_idle.erase(kept);
        return statement;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail("prepare");
    }
    return statement;
}

void SqliteDb::giveBack(sqlite3_stmt *statement)
{
    if (!statement)
        return;
    // Done with: its read or write lock goes now, as it went when statements were finalized.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const char *sql = sqlite3_sql(statement);
    if (!sql || m_idle.size() >= kKeptStatements) {
        sqlite3_finalize(statement);
        return;
    }
    m_idle.emplace(sql, statement);
}

void SqliteDb::fail(const char *what) const
{
    throw SqliteError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}

void SqliteDb::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

qint64 SqliteDb::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDb::changes() const
{
    return sqlite3_changes(m_db);
}

Statement::Statement(SqliteDb &db, const char *sql)
    : m_db(db)
    , m_stmt(db.takeStatement(sql))
{
}

Statement::~Statement()
{
    m_db.giveBack(m_stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(
            m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &value)
{
    if (sqlite3_bind_blob(
            m_stmt, index, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail("step");
}

void Statement::exec()
{
    while (step()) { }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Statement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Transaction::Transaction(SqliteDb &db)
    : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SqliteError &) {
            // Nothing more can be done; SQLite rolls back by itself when the statement failed.
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}
