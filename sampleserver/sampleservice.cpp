/*
 * Keeps one SQLite database per service and gives each thread its own connection to it, found
 * through a thread-local cache keyed by the service's unique id. The constructor makes the schema,
 * seeds once and updates derived data. prepare and select build SELECT statements from column
 * lists, bind typed parameters and convert each row by column type. While a WireCall lives on a
 * thread, that thread's calls are checked against kullanici and may throw AccessDenied; without
 * one the code acts as trusted.
 */
#include "sampleservice.h"

#include "amounts.h"
#include "packer.h"
#include "partrunner.h"
#include "schema.h"
#include "servicecommon.h"
#include "sqlitedb.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace service;

namespace {

// Every service gets a number never used again, so a thread's cached connection cannot be taken
// for another service's that happens to live at the same address.
std::atomic<quint64> g_nextServiceId { 1 };

// A private in-memory database that every connection of this process can open by name.
QString sharedMemoryName()
{
    // Process id plus a counter gives each ":memory:" service its own name, while all of its
    // threads' connections open the same shared memdb database.
    static std::atomic<quint64> next { 1 };
    return u"file:/tovrane-%1-%2?vfs=memdb"_s.arg(QCoreApplication::applicationPid()).arg(next++);
}

} // namespace

SampleService::SampleService(const QString &path, const SeedOptions &seed)
    : m_id(g_nextServiceId++)
    , m_path(path == u":memory:"_s ? sharedMemoryName() : path)
{
    SqliteDb &first = db();
    createSchema(first);
    // Seeding runs only on a new database, so reopening a file keeps its data; the two steps after
    // it run on every open.
    if (!isSeeded(first))
        seedSampleData(first, seed);
    updateSearchKeys(first);
    dropFixedMachineIds(first);
}

SampleService::~SampleService() = default;

namespace {

// The connection this thread used last, and whose it is: a call asks for its connection many
// times, and the pool's lock should not be taken each time.
struct CachedConnection {
    // Holds the id of the service, not its address, so a stale entry left by a destroyed service
    // never matches a later one.
    quint64 service = 0;
    SqliteDb *db = nullptr;
};
thread_local CachedConnection t_connection;

} // namespace

SqliteDb &SampleService::db()
{
    // Fast path, taken without the lock. A thread that alternates between two services takes the
    // lock on each switch.
    if (t_connection.service == m_id)
        return *t_connection.db;
    const std::thread::id me = std::this_thread::get_id();
    // The lock guards the map against threads inserting at the same time. The cached pointer stays
    // valid after a rehash because the connection lives in a unique_ptr.
    std::lock_guard lock(m_connectionsMutex);
    // On a thread's first call, operator[] makes an empty slot, which the next lines fill.
    std::unique_ptr<SqliteDb> &mine = m_connections[me];
    if (!mine) {
        mine = std::make_unique<SqliteDb>(m_path);
        defineKurus(*mine);
    }
    t_connection = { m_id, mine.get() };
    return *mine;
}

namespace {

QList<Field> fieldsOf(const QList<SampleService::Column> &columns)
{
    QList<Field> fields;
    for (const SampleService::Column &c : columns)
        fields.append({ c.name, c.type, c.type == FieldType::Text ? 100 : 0 });
    return fields;
}

} // namespace

// Columns with exprs "a", "b" and tail "FROM t WHERE c = ?" give "SELECT a, b FROM t WHERE c = ?".
// Parameters bind from index 1; any type other than double or string goes through toLongLong, so a
// bool binds 0 or 1.
std::unique_ptr<Statement> SampleService::prepare(const Query &q)
{
    // Without columns the tail is the whole statement.
    QByteArray sql = q.columns.isEmpty() ? QByteArray() : QByteArray("SELECT ");
    for (qsizetype i = 0; i < q.columns.size(); ++i)
        sql += (i ? ", " : "") + q.columns[i].expr;
    if (!q.columns.isEmpty())
        sql += ' ';
    sql += q.tail;
    auto query = std::make_unique<Statement>(db(), sql.constData());
    for (qsizetype i = 0; i < q.params.size(); ++i) {
        const QVariant &p = q.params[i];
        const int index = static_cast<int>(i) + 1;
        if (p.typeId() == QMetaType::Double)
            query->bind(index, p.toDouble());
        else if (p.typeId() == QMetaType::QString)
            query->bind(index, p.toString());
        else
            query->bind(index, p.toLongLong());
    }
    return query;
}

DataSet SampleService::select(
    const QList<Column> &columns, const char *tail, const QVariantList &params, DataSetKind kind)
{
    return select(Query { columns, tail, params, kind });
}

DataSet SampleService::select(const Query &q)
{
    const QList<Column> &columns = q.columns;
    const auto prepared = prepare(q);
    Statement &query = *prepared;
    DataSet rows(fieldsOf(columns), q.kind);
    while (query.step()) {
        QVariantList values;
        values.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            // An SQL NULL stays a null QVariant whatever the column's type.
            if (query.isNull(c)) {
                values.append(QVariant());
                continue;
            }
            switch (columns[c].type) {
            case FieldType::Integer:
                values.append(query.integer(c));
                break;
            case FieldType::Int64:
                values.append(query.int64(c));
                break;
            case FieldType::Float:
                values.append(query.real(c));
                break;
            case FieldType::Boolean:
                values.append(query.int64(c) != 0);
                break;
            case FieldType::DateTime:
                // Stored as a real day number and turned back into a date-time.
                values.append(fromDayNumber(query.real(c)));
                break;
            case FieldType::Bytes:
                values.append(query.blob(c));
                break;
            case FieldType::Text:
                values.append(query.text(c));
                break;
            }
        }
        rows.appendRow(values);
    }
    return rows;
}

// Blanks are removed first, so "AB 12" and "AB12" are one identifier. The identifier is taken from
// every user before it is given.
std::optional<SampleService::SampleUser> SampleService::registerMachine(
    const QString &machineId, const QString &userName)
{
    const QString id = QString(machineId).remove(u' ');
    if (id.isEmpty())
        reject(u"Bilgisayar numarası boş olamaz."_s);
    Transaction transaction(db());
    Statement release(db(), "UPDATE kullanici SET bilgisayarid = NULL WHERE bilgisayarid = ?");
    release.bind(1, id).exec();
    Statement assign(db(), "UPDATE kullanici SET bilgisayarid = ? WHERE upper(adi) = upper(?)");
    assign.bind(1, id).bind(2, userName).exec();
    // Zero matches, or two names equal up to case, give no value, and the function returns before
    // commit.
    if (db().changes() != 1)
        return std::nullopt;
    Statement user(db(), "SELECT adi, sifre, musteritipi FROM kullanici WHERE bilgisayarid = ?");
    user.bind(1, id);
    // Exactly one row matches here: the release cleared every other holder inside this
    // transaction.
    user.step();
    SampleUser registered { user.text(0), user.text(1), user.integer(2) };
    user.reset();
    transaction.commit();
    return registered;
}

bool SampleService::accountExists(qint32 carino)
{
    Statement query(db(), "SELECT 1 FROM cari WHERE carino = ?");
    query.bind(1, carino);
    return query.step();
}

double SampleService::balanceOf(qint32 carino)
{
    Statement query(db(), "SELECT " + totalOf("borc - alacak") + " FROM evrak WHERE carino = ?");
    query.bind(1, carino);
    query.step();
    return query.real(0);
}

QByteArray SampleService::fileBytes(const char *name)
{
    Statement query(db(), "SELECT veri FROM dosya WHERE ad = ?");
    query.bind(1, name);
    // An unknown name gives an empty array.
    return query.step() ? query.blob(0) : QByteArray();
}

namespace {

// The wire call running on this thread, if any.
thread_local SampleService::WireCall *t_wire = nullptr;

[[noreturn]] void deny(const QString &what)
{
    throw AccessDenied(what.toStdString());
}

const QString kLoginAgain = u"Lütfen programa yeniden giriş yapın."_s;

} // namespace

SampleService::WireCall::WireCall(std::optional<TSonucBilgisi> hello, bool helloRequired)
    : m_hello(std::move(hello))
    , m_helloRequired(helloRequired)
    , m_outer(t_wire)
{
    // Pushes this call. The destructor pops it, so WireCalls must end on their own thread in
    // reverse order.
    t_wire = this;
}

SampleService::WireCall::~WireCall()
{
    t_wire = m_outer;
}

// The steps run in order: a missing identifier, then an unknown machine or a wrong password, then
// an inactive user, then the account.
SampleService::Caller SampleService::checkRecord(const TSonucBilgisi &record)
{
    const QString id = QString(record.BILGISAYARID()).remove(u' ');
    if (id.isEmpty())
        deny(u"Giriş bilgisinde bilgisayar numarası yok. "_s + kLoginAgain);
    Statement user(db(),
        "SELECT sirano, musteritipi, carino, sifre, aktif FROM kullanici WHERE bilgisayarid = ?");
    user.bind(1, id);
    // An unknown machine and a wrong password get the same refusal. Column 3 is sifre.
    if (!user.step() || user.text(3) != record.SIFRE())
        deny(u"Giriş bilgisi kayıtlı bir kullanıcıya ait değil. "_s + kLoginAgain);
    if (user.integer(4) != 1)
        deny(u"Kullanıcı hesabınız etkin değil. Lütfen firmanızla görüşün."_s);
    Caller caller;
    caller.user = user.integer(0);
    caller.type = user.integer(1);
    caller.account = user.integer(2);
    caller.machine = id;
    // Staff act for the account their record names (the one chosen in the customer selection);
    // a customer only ever for the own one, whatever the record says.
    if (caller.staff())
        caller.account = record.CARINO();
    else if (record.CARINO() != caller.account)
        deny(u"%1 numaralı cari hesap sizin hesabınız değil; yalnız kendi hesabınızın bilgilerine "
             "ulaşabilirsiniz."_s.arg(record.CARINO()));
    return caller;
}

SampleService::Caller SampleService::connectionCaller()
{
    // Cached per WireCall, so the database is checked at most once per call; trusted answers are
    // not cached but cost no query.
    if (t_wire && t_wire->m_caller)
        return *t_wire->m_caller;
    if (!t_wire || !t_wire->m_hello) {
        // No WireCall, or a WireCall without a hello that does not require one, gives a trusted
        // caller.
        if (t_wire && t_wire->m_helloRequired)
            deny(u"Bu işlem için giriş yapılmış olmalı. Lütfen programa giriş yapın."_s);
        Caller trusted;
        trusted.trusted = true;
        return trusted;
    }
    t_wire->m_caller = checkRecord(*t_wire->m_hello);
    return *t_wire->m_caller;
}

SampleService::Caller SampleService::authorize(const TSonucBilgisi &record)
{
    // Outside the wire, the caller takes type 1, which counts as staff, and the record's account.
    if (!t_wire) {
        // The server's own code (the portal, fixtures) acts with the record as given.
        Caller trusted;
        trusted.user = record.Sirano();
        trusted.type = 1;
        trusted.account = record.CARINO();
        trusted.trusted = true;
        return trusted;
    }
    // Without a hello the record is the proof; with one, both must be the same user's.
    const Caller caller = checkRecord(record);
    // Calling connectionCaller here may itself refuse a bad hello before the users are compared.
    if (t_wire->m_hello && connectionCaller().user != caller.user)
        deny(u"Giriş bilgisi bu bağlantının kullanıcısına ait değil. "_s + kLoginAgain);
    return caller;
}

qint32 SampleService::accountFor(const Caller &caller, qint32 requested)
{
    // For a customer with account 7: requesting 7 returns 7, requesting 9 is refused. Staff get
    // any number back unchanged.
    if (!caller.staff() && requested != caller.account)
        deny(u"%1 numaralı cari hesap sizin hesabınız değil; yalnız kendi hesabınızın bilgilerine "
             "ulaşabilirsiniz."_s.arg(requested));
    return requested;
}

qint32 SampleService::ownAccount(qint32 requested)
{
    return accountFor(connectionCaller(), requested);
}

qint32 SampleService::ownAccountOrAny(qint32 requested)
{
    const Caller caller = connectionCaller();
    // A customer's 0 becomes the own account. A staff caller's 0 stays 0.
    if (!caller.staff() && requested == 0)
        return caller.account;
    return accountFor(caller, requested);
}

void SampleService::requireOwned(const char *accountSql, qint32 id, const QString &what)
{
    const Caller caller = connectionCaller();
    if (caller.staff())
        return;
    // accountSql must select the owning account as its first column and take `id` as its one
    // parameter; staff skip the query.
    Statement owner(db(), accountSql);
    owner.bind(1, id);
    // Another account's and a missing one are refused alike, so that a refusal does not tell
    // which numbers exist.
    if (!owner.step() || owner.integer(0) != caller.account)
        deny(u"%1 %2 sizin hesabınızda yok."_s.arg(what).arg(id));
}
