#include "sampleservice.h"

#include "amounts.h"
#include "media.h"
#include "packer.h"
#include "schema.h"
#include "server/utils.h"
#include "sqlitedb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kMaxQuantity = 1000000.0;
constexpr double kMaxPrice = 100000000.0;
// The longest order note; the client's note box holds a few lines.
constexpr qsizetype kMaxNote = 2000;

[[noreturn]] void reject(const QString &what)
{
    throw ServiceError(what.toStdString());
}

void requireNumber(double value, double low, double high, const char *name)
{
    if (!std::isfinite(value) || value < low || value > high)
        reject(u"%1 out of range: %2"_s.arg(QLatin1StringView(name)).arg(value));
}

void requireRange(qint32 value, qint32 low, qint32 high, const char *name)
{
    if (value < low || value > high)
        reject(u"%1 out of range: %2"_s.arg(QLatin1StringView(name)).arg(value));
}

// Day numbers counted from 30 December 1899, as the client sends dates.
QDateTime fromDayNumber(double day)
{
    const double whole = std::floor(day);
    const qint64 msecs = std::llround((day - whole) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(whole)), QTime(0, 0))
        .addMSecs(msecs);
}

// Report and statement dates must be real calendar days, not NaN or year 40000.
void requireDate(double day, const char *name)
{
    requireNumber(day, 0.0, 2958465.0, name); // 31 December 9999
}

QString turkishAmount(double value)
{
    return QLocale(QLocale::Turkish).toString(value, 'f', 2);
}

// The discount as the client shows it: "10", "10 + 5", ...
QByteArray discountText(
    const QByteArray &d1, const QByteArray &d2, const QByteArray &d3, const QByteArray &d4)
{
    QByteArray text = "(printf('%g', " + d1 + ")";
    for (const QByteArray &d : { d2, d3, d4 })
        text += " || CASE WHEN " + d + " <> 0 THEN ' + ' || printf('%g', " + d + ") ELSE '' END";
    return text + ")";
}

// An item's offer to an account: the campaign price without discounts, else the list price with
// the item's discounts and the account's own in second place. The net and VAT-inclusive unit
// prices follow the stock item dialog's rule for one unit: the discounts cascade (each applies to
// what the ones before left), the net is rounded to kuruş, and the VAT-inclusive price is the
// rounded net with VAT, rounded; so the list and the dialog show the same kuruş.
struct Offer {
    Offer(double price, const std::array<double, 4> &rates, double vat)
    {
        double h = price;
        for (double d : rates) {
            if (d > 0)
                h -= h * d / 100;
        }
        net = kurus(h);
        withVat = kurus(net * (vat / 100 + 1));
    }
    double net = 0;
    double withVat = 0;
};

// Prices and rates agree when they differ by less than half a kuruş (or half a hundredth of a
// percent): the client sends back the numbers it was given.
bool samePrice(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// A price and its four cascading discount rates.
struct Terms {
    double price = 0;
    std::array<double, 4> rates {};
};

// What an item costs an account before VAT: a campaign item its campaign price without
// discounts, else its list price with the item's discounts and the account's own in second place.
Terms termsOf(bool campaign, double list, double campaignPrice, const std::array<double, 4> &rates)
{
    if (campaign)
        return { campaignPrice, {} };
    return { list, rates };
}

bool sameTerms(const Terms &terms, double price, const std::array<double, 4> &rates)
{
    if (!samePrice(price, terms.price))
        return false;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (!samePrice(rates[i], terms.rates[i]))
            return false;
    }
    return true;
}

// The numbers of a basket line as a call gives them.
void requireLine(double miktar, double kdv, double fiyat, const std::array<double, 4> &rates)
{
    requireNumber(miktar, 0.0, kMaxQuantity, "miktar");
    if (miktar <= 0)
        reject(u"miktar must be above 0"_s);
    requireNumber(kdv, 0.0, 100.0, "kdv");
    requireNumber(fiyat, 0.0, kMaxPrice, "fiyat");
    for (double d : rates)
        requireNumber(d, 0.0, 100.0, "indirim");
}

// A piece cannot be ordered in fractions.
void requireUnit(double quantity, const QString &unit)
{
    if (unit.compare(u"ADET"_s, Qt::CaseInsensitive) == 0 && quantity != std::floor(quantity))
        reject(u"miktar must be a whole number of %1: %2"_s.arg(unit).arg(quantity));
}

double nowAsDay()
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()))
        + QTime(0, 0).msecsTo(QTime::currentTime()) / 86400000.0;
}

const QByteArray kOrderStateText = "CASE o.durum WHEN 2 THEN 'Alındı' WHEN 3 THEN 'Onaylandı' "
                                   "WHEN 4 THEN 'Görüldü' WHEN 5 THEN 'Parçalı Hazırlandı' "
                                   "WHEN 6 THEN 'Hazırlandı' WHEN 7 THEN 'Sevk Edildi' END";

// An order's header totals: the sums of its lines' amounts, as the lines show them.
const LineAmounts kOrderLine(
    "ol.miktar", "ol.birimfiyat", "ol.ind1", "ol.ind2", "ol.ind3", "ol.ind4", "ol.kdv");
QByteArray orderTotal(const QByteArray &amount)
{
    return "(SELECT " + totalOf(amount) + " FROM siparissatir ol WHERE ol.idno = o.idno)";
}
const QByteArray kOrderGross = orderTotal(kOrderLine.gross);
const QByteArray kOrderNet = orderTotal(kOrderLine.net);
const QByteArray kOrderTax = orderTotal(kOrderLine.tax);
const QByteArray kBalance
    = "(SELECT " + totalOf("e.borc - e.alacak") + " FROM evrak e WHERE e.carino = c.carino)";

} // namespace

namespace {

// Every service gets a number never used again, so a thread's cached connection cannot be taken
// for another service's that happens to live at the same address.
std::atomic<quint64> g_nextServiceId { 1 };

// A private in-memory database that every connection of this process can open by name.
QString sharedMemoryName()
{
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
    if (!isSeeded(first))
        seedSampleData(first, seed);
    updateSearchKeys(first);
}

SampleService::~SampleService() = default;

namespace {

// The connection this thread used last, and whose it is: a call asks for its connection many
// times, and the pool's lock should not be taken each time.
struct CachedConnection {
    quint64 service = 0;
    SqliteDb *db = nullptr;
};
thread_local CachedConnection t_connection;

} // namespace

SqliteDb &SampleService::db()
{
    if (t_connection.service == m_id)
        return *t_connection.db;
    const std::thread::id me = std::this_thread::get_id();
    std::lock_guard lock(m_connectionsMutex);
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

QByteArray SampleService::pack(const Query &q)
{
    const auto query = prepare(q);
    return packer::dataSetValue(*query, fieldsOf(q.columns), q.kind);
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

std::optional<SampleService::SampleUser> SampleService::registerMachine(
    const QString &machineId, const QString &userName)
{
    const QString id = QString(machineId).remove(u' ');
    if (id.isEmpty())
        reject(u"empty machine identifier"_s);
    Transaction transaction(db());
    Statement release(db(), "UPDATE kullanici SET bilgisayarid = NULL WHERE bilgisayarid = ?");
    release.bind(1, id).exec();
    Statement assign(db(), "UPDATE kullanici SET bilgisayarid = ? WHERE upper(adi) = upper(?)");
    assign.bind(1, id).bind(2, userName).exec();
    if (db().changes() != 1)
        return std::nullopt;
    Statement user(db(), "SELECT adi, sifre, musteritipi FROM kullanici WHERE bilgisayarid = ?");
    user.bind(1, id);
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
    return query.step() ? query.blob(0) : QByteArray();
}

// ---------------------------------------------------------------------------------------------
// Basket

namespace {

// The columns of an order line, shared by the basket, order details, balances and all orders.
// `basket` picks the expressions of a basket line (table sepet) or of an ordered line.
QList<QPair<QString, QPair<FieldType, QByteArray>>> lineColumns(bool basket)
{
    const LineAmounts a(
        "l.miktar", "l.birimfiyat", "l.ind1", "l.ind2", "l.ind3", "l.ind4", "l.kdv");
    const QByteArray date = basket ? "l.tarih" : "o.tarih";
    using F = FieldType;
    QList<QPair<QString, QPair<FieldType, QByteArray>>> c = {
        { u"SEC"_s, { F::Integer, basket ? "l.sec" : "1" } },
        { u"VERILISTARIHI"_s, { F::DateTime, date } },
        { u"SIRANO"_s, { F::Integer, "l.sirano" } },
        { u"SIPARISNO"_s, { F::Integer, basket ? "0" : "o.idno" } },
        { u"CARINO"_s, { F::Integer, "c.carino" } },
        { u"TARIH"_s, { F::DateTime, date } },
        { u"AKTAR"_s, { F::Integer, "0" } },
        { u"STOKNO"_s, { F::Integer, "l.stokno" } },
        { u"BARKOD"_s, { F::Text, "l.barkod" } },
        { u"FINISHKOD"_s, { F::Text, "st.finishkod" } },
        { u"OEMNO"_s, { F::Text, "st.oemno" } },
        { u"STOKADI"_s, { F::Text, "l.stokadi" } },
        { u"MIKTAR"_s, { F::Float, "l.miktar" } },
        { u"BIRIMFIYAT"_s, { F::Float, "l.birimfiyat" } },
        { u"TUTAR"_s, { F::Float, a.gross } },
        { u"INDIRIMYAZI"_s, { F::Text, discountText("l.ind1", "l.ind2", "l.ind3", "l.ind4") } },
        { u"INDIRIMORANI1"_s, { F::Float, "l.ind1" } },
        { u"INDIRIMORANI2"_s, { F::Float, "l.ind2" } },
        { u"INDIRIMORANI3"_s, { F::Float, "l.ind3" } },
        { u"INDIRIMTUTAR"_s, { F::Float, a.discount } },
        { u"NETBIRIMFIYAT"_s, { F::Float, a.unitNetRounded } },
        { u"KDV"_s, { F::Float, "l.kdv" } },
        { u"VERGITUTARI"_s, { F::Float, a.tax } },
        { u"NETTUTAR"_s, { F::Float, a.net } },
        { u"KUR"_s, { F::Text, "'TL'" } },
        { u"KURTL"_s, { F::Float, "1.0" } },
        { u"VERENIDNO"_s, { F::Integer, basket ? "l.verenid" : "o.verenid" } },
        { u"SAAT"_s, { F::Text, "strftime('%H:%M', " + date + " + 2415018.5)" } },
        { u"TESLIMID"_s, { F::Integer, basket ? "0" : "o.teslimid" } },
        { u"KARGOID"_s, { F::Integer, basket ? "0" : "o.kargoid" } },
        { u"ACIKLAMA"_s, { F::Text, basket ? "''" : "o.aciklama" } },
        { u"IDNO"_s, { F::Integer, basket ? "0" : "o.idno" } },
        { u"VERENSIRANO"_s, { F::Integer, basket ? "l.verenid" : "o.verenid" } },
        { u"VEREN"_s, { F::Text, "coalesce(u.adi, '')" } },
        { u"CARIKOD"_s, { F::Text, "c.carikod" } },
        { u"CARIADI"_s, { F::Text, "c.cariadi" } },
        { u"OEM1"_s, { F::Text, "st.oem1" } },
        { u"OEM2"_s, { F::Text, "st.oem2" } },
        { u"OEM3"_s, { F::Text, "st.oem3" } },
        { u"OEM4"_s, { F::Text, "st.oem4" } },
        { u"STOK_STOKNO"_s, { F::Integer, "st.stokno" } },
        { u"URETICIKODU"_s, { F::Text, "st.ureticikodu" } },
        { u"DIGERADI"_s, { F::Text, "st.digeradi" } },
        { u"DPKOD"_s, { F::Text, "st.dpkod" } },
        { u"MARKA"_s, { F::Text, "st.marka" } },
        { u"MODEL"_s, { F::Text, "st.model" } },
        { u"ANAGRUP"_s, { F::Text, "st.anagrup" } },
        { u"OZELKOD"_s, { F::Text, "st.ozelkod" } },
        { u"PKOD"_s, { F::Text, "st.pkod" } },
        { u"DURUM"_s, { F::Integer, "st.durum" } },
        { u"KALAN"_s, { F::Float, basket ? "st.kalan" : "l.miktar - l.teslimedilen - l.iptal" } },
        { u"INDIRIMORANI4"_s, { F::Float, "l.ind4" } },
    };
    if (!basket) {
        c += {
            { u"TESLIMEDILEN"_s, { F::Float, "l.teslimedilen" } },
            { u"ILKFIYAT"_s, { F::Float, "l.ilkfiyat" } },
            { u"ELDEKI"_s, { F::Float, "st.kalan" } },
            { u"ALINANSIPARIS"_s, { F::Float, "st.alinansiparis" } },
            { u"VERILENSIPARIS"_s, { F::Float, "st.verilensiparis" } },
            { u"STOKHAR_NO"_s, { F::Integer, "100000 + l.sirano" } },
            { u"TESLIM"_s, { F::Text, "t.adi" } },
            { u"KARGO"_s, { F::Text, "k.adi" } },
        };
    }
    return c;
}

} // namespace

DataSet SampleService::SepetVer2(qint32 carino)
{
    QList<Column> columns;
    for (const auto &[name, column] : lineColumns(true))
        columns.append({ name, column.first, column.second });
    return select(columns,
        "FROM sepet l JOIN stok st ON st.stokno = l.stokno JOIN cari c ON c.carino = l.carino "
        "LEFT JOIN kullanici u ON u.sirano = l.verenid WHERE l.carino = ? ORDER BY l.sirano",
        { carino }, DataSetKind::DataPacket);
}

namespace {

// Set while the wire's dispatcher runs a call on this thread.
thread_local bool t_fromWire = false;

} // namespace

SampleService::WireCall::WireCall()
    : m_outer(t_fromWire)
{
    t_fromWire = true;
}

SampleService::WireCall::~WireCall()
{
    t_fromWire = m_outer;
}

SampleService::Caller SampleService::authorize(const TSonucBilgisi &record)
{
    if (!t_fromWire) {
        // The server's own code (the portal, fixtures) acts with the record as given.
        Caller trusted;
        trusted.user = record.Sirano();
        trusted.type = 1;
        trusted.account = record.CARINO();
        return trusted;
    }
    const QString id = QString(record.BILGISAYARID()).remove(u' ');
    if (id.isEmpty())
        reject(u"the login record names no registered machine"_s);
    Statement user(db(),
        "SELECT sirano, musteritipi, carino, sifre, aktif FROM kullanici WHERE bilgisayarid = ?");
    user.bind(1, id);
    if (!user.step() || user.text(3) != record.SIFRE())
        reject(u"the login record does not belong to a registered user"_s);
    if (user.integer(4) != 1)
        reject(u"the user %1 is not active"_s.arg(user.integer(0)));
    Caller caller;
    caller.user = user.integer(0);
    caller.type = user.integer(1);
    caller.account = user.integer(2);
    // Staff act for the account their record names (the one chosen in the customer selection);
    // a customer only ever for the own one, whatever the record says.
    if (caller.staff())
        caller.account = record.CARINO();
    else if (record.CARINO() != caller.account)
        reject(u"account %1 is not the caller's"_s.arg(record.CARINO()));
    return caller;
}

qint32 SampleService::accountFor(const Caller &caller, qint32 requested)
{
    if (!caller.staff() && requested != caller.account)
        reject(u"account %1 is not the caller's"_s.arg(requested));
    return requested;
}

qint32 SampleService::SepetEkle2(const TSonucBilgisi &bilgim, qint32 carino, qint32 stokno,
    const QString &, const QString &, double miktar, double kdv, double fiyat, double ind1, qint32,
    qint32, double ind2, double ind3, double ind4)
{
    requireLine(miktar, kdv, fiyat, { ind1, ind2, ind3, ind4 });
    // Taken for writing before the first read, so no reader ever has to upgrade its lock.
    Transaction transaction(db());
    const Caller caller = authorize(bilgim);
    accountFor(caller, carino);
    if (!accountExists(carino))
        return 0;
    // The line keeps the item's own barcode, name, VAT rate and campaign flag, whatever the call
    // says; a customer's price and discounts are the item's offer to the account.
    Statement item(db(),
        "SELECT st.barkod, st.adi, st.birim, st.kdv, st.kampanya, st.listefiyat, st.kampfiyat, "
        "st.ind1, coalesce(c.indirim, 0), st.ind3, st.ind4 FROM stok st "
        "LEFT JOIN cari c ON c.carino = ?2 WHERE st.stokno = ?1");
    item.bind(1, stokno).bind(2, carino);
    if (!item.step())
        return 0;
    const QString code = item.text(0);
    const QString name = item.text(1);
    requireUnit(miktar, item.text(2));
    const double vat = item.real(3);
    const int campaign = item.integer(4) > 0 ? 1 : 0;
    const Terms terms = termsOf(campaign, item.real(5), item.real(6),
        { item.real(7), item.real(8), item.real(9), item.real(10) });
    if (!caller.staff() && !sameTerms(terms, fiyat, { ind1, ind2, ind3, ind4 }))
        reject(u"the price or discount differs from the item's offer"_s);
    item.reset();
    Statement ins(db(),
        "INSERT INTO sepet (carino, stokno, barkod, stokadi, miktar, kdv, birimfiyat, ind1, ind2, "
        "ind3, ind4, verenid, kampanya, sec, tarih) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,1,?)");
    ins.bind(1, carino).bind(2, stokno).bind(3, code).bind(4, name).bind(5, miktar).bind(6, vat);
    ins.bind(7, fiyat).bind(8, ind1).bind(9, ind2).bind(10, ind3).bind(11, ind4);
    ins.bind(12, caller.user).bind(13, campaign);
    ins.bind(14, nowAsDay());
    ins.exec();
    transaction.commit();
    return 1;
}

qint32 SampleService::SepetGuncelle2(const TSonucBilgisi &bilgim, qint32 carino, qint32,
    const QString &, const QString &, double miktar, double kdv, double fiyat, double ind1, qint32,
    qint32 sepetsirano, double ind2, double ind3, double ind4)
{
    requireLine(miktar, kdv, fiyat, { ind1, ind2, ind3, ind4 });
    Transaction transaction(db());
    const Caller caller = authorize(bilgim);
    accountFor(caller, carino);
    Statement line(db(),
        "SELECT l.birimfiyat, l.ind1, l.ind2, l.ind3, l.ind4, st.birim FROM sepet l "
        "JOIN stok st ON st.stokno = l.stokno WHERE l.sirano = ? AND l.carino = ?");
    line.bind(1, sepetsirano).bind(2, carino);
    if (!line.step())
        return 0;
    requireUnit(miktar, line.text(5));
    // A customer changes the quantity only; the line's price stays the item's offer.
    if (!caller.staff()
        && !sameTerms(
            Terms { line.real(0), { line.real(1), line.real(2), line.real(3), line.real(4) } },
            fiyat, { ind1, ind2, ind3, ind4 }))
        reject(u"the price or discount differs from the line's"_s);
    line.reset();
    // The VAT rate stays the item's.
    Statement upd(db(),
        "UPDATE sepet SET miktar = ?, birimfiyat = ?, ind1 = ?, ind2 = ?, ind3 = ?, "
        "ind4 = ?, verenid = ? WHERE sirano = ? AND carino = ?");
    upd.bind(1, miktar).bind(2, fiyat).bind(3, ind1).bind(4, ind2).bind(5, ind3);
    upd.bind(6, ind4).bind(7, caller.user).bind(8, sepetsirano).bind(9, carino);
    upd.exec();
    const int changed = db().changes();
    transaction.commit();
    return changed == 1 ? 1 : 0;
}

qint32 SampleService::SepetHepsiniSil(const TSonucBilgisi &bilgi)
{
    Transaction transaction(db());
    const Caller caller = authorize(bilgi);
    Statement del(db(), "DELETE FROM sepet WHERE carino = ?");
    del.bind(1, caller.account).exec();
    const int deleted = db().changes();
    transaction.commit();
    return deleted;
}

qint32 SampleService::SepetSatirSil(const TSonucBilgisi &bilgi, qint32 satirno, const QString &)
{
    Transaction transaction(db());
    const Caller caller = authorize(bilgi);
    Statement del(db(), "DELETE FROM sepet WHERE sirano = ? AND carino = ?");
    del.bind(1, satirno).bind(2, caller.account).exec();
    // The client does not read the answer: a line that is not there must fail the call.
    if (db().changes() != 1)
        reject(u"no basket line %1 in account %2"_s.arg(satirno).arg(caller.account));
    transaction.commit();
    return 1;
}

void SampleService::SepetSecimGuncelle(qint32 sirano, qint32 secim)
{
    requireRange(secim, 0, 1, "secim");
    Transaction transaction(db());
    Statement upd(db(), "UPDATE sepet SET sec = ? WHERE sirano = ?");
    upd.bind(1, secim).bind(2, sirano).exec();
    if (db().changes() != 1)
        reject(u"no basket line %1"_s.arg(sirano));
    transaction.commit();
}

bool SampleService::SiparisKaydet(const TSonucBilgisi &BB, qint32 carino, qint32 teslim,
    qint32 kargo, const QString &aciklama, qint32, qint32 kargoyeni)
{
    if (aciklama.size() > kMaxNote)
        reject(u"the note is longer than %1 characters"_s.arg(kMaxNote));
    Transaction transaction(db());
    const Caller caller = authorize(BB);
    accountFor(caller, carino);
    Statement checks(db(),
        "SELECT (SELECT count(*) FROM cari WHERE carino = ?1), "
        "(SELECT count(*) FROM teslim WHERE id = ?2), "
        "(SELECT count(*) FROM tasiyici WHERE sirano = ?3 AND kargoid = ?4), "
        "(SELECT count(*) FROM sepet WHERE carino = ?1 AND sec = 1)");
    checks.bind(1, carino).bind(2, teslim).bind(3, kargoyeni).bind(4, kargo);
    checks.step();
    if (checks.int64(0) != 1 || checks.int64(1) != 1 || checks.int64(2) != 1
        || checks.int64(3) == 0)
        return false; // rolled back: nothing was written
    checks.reset();
    const double now = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()))
        + QTime(0, 0).msecsTo(QTime::currentTime()) / 86400000.0;
    Statement order(db(),
        "INSERT INTO siparis (carino, tarih, durum, teslimid, kargoid, tasiyicino, aciklama, "
        "verenid, alannotu, saticinotu) VALUES (?, ?, 2, ?, ?, ?, ?, ?, '', '')");
    order.bind(1, carino).bind(2, now).bind(3, teslim).bind(4, kargo).bind(5, kargoyeni);
    order.bind(6, aciklama).bind(7, caller.user).exec();
    const qint64 idno = db().lastInsertId();
    Statement lines(db(),
        "INSERT INTO siparissatir (idno, stokno, barkod, stokadi, miktar, teslimedilen, "
        "birimfiyat, ilkfiyat, ind1, ind2, ind3, ind4, kdv, kampanya) "
        "SELECT ?, stokno, barkod, stokadi, miktar, 0, birimfiyat, birimfiyat, ind1, ind2, ind3, "
        "ind4, kdv, kampanya FROM sepet WHERE carino = ? AND sec = 1 ORDER BY sirano");
    lines.bind(1, idno).bind(2, carino).exec();
    Statement clear(db(), "DELETE FROM sepet WHERE carino = ? AND sec = 1");
    clear.bind(1, carino).exec();
    transaction.commit();
    return true;
}

QString SampleService::CariVadeGunGecmismiBul(qint32 carino)
{
    // Invoices past their due day, less everything paid, oldest first.
    Statement query(db(),
        "SELECT coalesce(sum(CASE WHEN tarih + vade < ?2 THEN borc ELSE 0 END), 0) - "
        "coalesce(sum(alacak), 0) FROM evrak WHERE carino = ?1");
    query.bind(1, carino).bind(2, sampleToday());
    query.step();
    const double overdue = std::round(query.real(0) * 100.0) / 100.0;
    if (overdue <= 0)
        return {};
    return u"Vadesi Geçmiş %1 TL Bakiyeniz Bulunmaktadır. Lütfen Ödemenizi Yapınız."_s.arg(
        turkishAmount(overdue));
}

// ---------------------------------------------------------------------------------------------
// Stock

namespace {

// The stock list's columns as the client reads them. The first columns come from the row as
// stored; the prices and discounts after them are the item's offer to the account, computed here.
const QList<Field> &stockFields()
{
    using F = FieldType;
    static const QList<Field> fields = [] {
        const QList<std::pair<const char16_t *, FieldType>> list = {
            { u"DURUM", F::Integer },
            { u"DEPO2", F::Text },
            { u"OEM1", F::Text },
            { u"OEM2", F::Text },
            { u"OEM3", F::Text },
            { u"BARKOD", F::Text },
            { u"ADI", F::Text },
            { u"OEM4", F::Text },
            { u"STOK_STOKNO", F::Integer },
            { u"FINISHKOD", F::Text },
            { u"URETICIKODU", F::Text },
            { u"RESIM", F::Integer },
            { u"BARKOD_BARKODNO", F::Integer },
            { u"DIGERADI", F::Text },
            { u"DPKOD", F::Text },
            { u"OEMNO", F::Text },
            { u"BIRIM", F::Text },
            { u"MARKA", F::Text },
            { u"MODEL", F::Text },
            { u"ANAGRUP", F::Text },
            { u"OZELKOD", F::Text },
            { u"KALAN", F::Float },
            { u"PKOD", F::Text },
            { u"KDV", F::Integer },
            { u"ALINANSIPARIS", F::Float },
            { u"VERILENSIPARIS", F::Float },
            { u"LISTEFIYAT1", F::Float },
            { u"KAMPFIYAT", F::Float },
            { u"FIYAT", F::Float },
            { u"ESKIFIYAT", F::Float },
            { u"Y", F::Integer },
            { u"K", F::Integer },
            { u"INDIRIMYAZI", F::Text },
            { u"INDIRIM", F::Float },
            { u"NETFIYAT", F::Float },
            { u"KDVDAHIL", F::Float },
            { u"IND1", F::Float },
            { u"IND2", F::Float },
            { u"IND3", F::Float },
            { u"IND4", F::Float },
            { u"KOD", F::Text },
        };
        QList<Field> out;
        for (const auto &[name, type] : list)
            out.append({ QString::fromUtf16(name), type, type == F::Text ? 100 : 0 });
        return out;
    }();
    return fields;
}

// The stored columns the stock list reads, in this order.
constexpr const char *kStockSelect
    = "SELECT st.durum, st.depo2, st.oem1, st.oem2, st.oem3, st.barkod, st.adi, st.oem4, "
      "st.stokno, st.finishkod, st.ureticikodu, st.resimno, st.barkodno, st.digeradi, st.dpkod, "
      "st.oemno, st.birim, st.marka, st.model, st.anagrup, st.ozelkod, st.kalan, st.pkod, st.kdv, "
      "st.alinansiparis, st.verilensiparis, st.listefiyat, st.kampfiyat, st.yeni, st.kampanya, "
      "st.ind1, st.ind3, st.ind4, st.kod FROM stok st";
enum StockColumn {
    sDurum,
    sDepo2,
    sOem1,
    sOem2,
    sOem3,
    sBarkod,
    sAdi,
    sOem4,
    sStokno,
    sFinish,
    sUretici,
    sResimno,
    sBarkodno,
    sDigeradi,
    sDpkod,
    sOemno,
    sBirim,
    sMarka,
    sModel,
    sAnagrup,
    sOzelkod,
    sKalan,
    sPkod,
    sKdv,
    sAlinan,
    sVerilen,
    sListe,
    sKamp,
    sYeni,
    sKampanya,
    sInd1,
    sInd3,
    sInd4,
    sKod
};

// A rate as the stock list writes it ("%g": 10, 2.5); whole numbers, the usual case, without
// going through the formatter.
void appendPercent(QByteArray &out, double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e6) {
        out += QByteArray::number(static_cast<qint64>(value));
        return;
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%g", value);
    out.append(text, n);
}

// Writes one stock row's cells into a sink: text(QByteArrayView), integer(qint64), real(double)
// and null(), in the order of stockFields().
template <class Sink> void stockRow(const Statement &q, double accountDiscount, Sink &out)
{
    // One call of SQLite per cell: a null text comes back without bytes, and the numbers read
    // here are stored NOT NULL (the bar code number, which may be missing, is asked first).
    const auto text = [&](int column) {
        const QByteArrayView utf8 = q.utf8(column);
        if (utf8.data())
            out.text(utf8);
        else
            out.null();
    };
    const auto integer = [&](int column) { out.integer(q.integer(column)); };
    const auto real = [&](int column) { out.real(q.real(column)); };
    const bool campaign = q.integer(sKampanya) > 0;
    const double list = q.real(sListe);
    const auto [price, rates] = termsOf(campaign, list, q.real(sKamp),
        { q.real(sInd1), accountDiscount, q.real(sInd3), q.real(sInd4) });
    const Offer offer(price, rates, q.real(sKdv));

    integer(sDurum);
    for (int c : { sDepo2, sOem1, sOem2, sOem3, sBarkod, sAdi, sOem4 })
        text(c);
    integer(sStokno);
    text(sFinish);
    text(sUretici);
    out.integer(q.integer(sResimno) > 0 ? 1 : 0);
    if (q.isNull(sBarkodno))
        out.null();
    else
        integer(sBarkodno);
    for (int c : { sDigeradi, sDpkod, sOemno, sBirim, sMarka, sModel, sAnagrup, sOzelkod })
        text(c);
    real(sKalan);
    text(sPkod);
    integer(sKdv);
    real(sAlinan);
    real(sVerilen);
    real(sListe);
    out.real(campaign ? q.real(sKamp) : 0.0);
    out.real(price);
    real(sListe);
    integer(sYeni);
    integer(sKampanya);
    QByteArray discount;
    discount.reserve(32);
    if (campaign) {
        const double off = list > 0 ? (1 - price / list) * 100 : 0.0;
        appendPercent(discount, std::round(off));
        out.text(discount);
        out.real(kurus(off));
    } else {
        appendPercent(discount, rates[0]);
        for (int i = 1; i < 4; ++i) {
            if (rates[i] != 0) {
                discount += " + ";
                appendPercent(discount, rates[i]);
            }
        }
        out.text(discount);
        out.real(price > 0 ? kurus((1 - offer.net / price) * 100) : 0.0);
    }
    out.real(offer.net);
    out.real(offer.withVat);
    for (double r : rates)
        out.real(r);
    text(sKod);
}

// Collects a row's cells for a DataSet.
struct VariantRow {
    QVariantList cells;
    void null() { cells.append(QVariant()); }
    void text(QByteArrayView utf8) { cells.append(QString::fromUtf8(utf8)); }
    void integer(qint64 v) { cells.append(static_cast<int>(v)); }
    void real(double v) { cells.append(v); }
};

} // namespace

SampleService::StockQuery SampleService::stockList(
    const QByteArray &where, const QVariantList &params, qint32 carino)
{
    StockQuery q;
    q.sql = QByteArray(kStockSelect) + " WHERE " + where + " ORDER BY st.stokno";
    const int limit = m_searchLimit.load();
    if (limit >= 0)
        q.sql += " LIMIT " + QByteArray::number(limit);
    q.params = params;
    Statement discount(db(), "SELECT indirim FROM cari WHERE carino = ?");
    discount.bind(1, carino);
    q.accountDiscount = discount.step() ? discount.real(0) : 0.0;
    return q;
}

std::unique_ptr<Statement> SampleService::prepare(const StockQuery &q)
{
    return prepare(Query { {}, q.sql, q.params, DataSetKind::DataPacket });
}

DataSet SampleService::select(const StockQuery &q)
{
    const auto query = prepare(q);
    DataSet rows(stockFields(), DataSetKind::DataPacket);
    while (query->step()) {
        VariantRow row;
        row.cells.reserve(stockFields().size());
        stockRow(*query, q.accountDiscount, row);
        rows.appendRow(row.cells);
    }
    return rows;
}

QByteArray SampleService::pack(const StockQuery &q)
{
    const auto query = prepare(q);
    packer::Rows rows(stockFields(), DataSetKind::DataPacket);
    while (query->step()) {
        rows.startRow();
        stockRow(*query, q.accountDiscount, rows);
    }
    return rows.finish();
}

void SampleService::setSearchLimit(int rows)
{
    m_searchLimit = rows;
}

SampleService::StockQuery SampleService::stockSearch(const QString &kod, const TSonucBilgisi &bilgi)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    QStringList words = searchKey(kod).split(blanks, Qt::SkipEmptyParts);
    if (words.size() > 10)
        words.resize(10);
    // Words of three letters and more go to the trigram index in one query; shorter ones, which
    // it cannot serve, are looked for in the key of the rows it found (or of all rows).
    QByteArray where = "1";
    QVariantList params;
    QStringList indexed;
    for (const QString &word : words) {
        if (word.size() >= 3) {
            indexed.append(u'"' + QString(word).replace(u'"', u"\"\""_s) + u'"');
        } else {
            params.append(word);
            where += " AND instr(st.arama, ?" + QByteArray::number(params.size()) + ") > 0";
        }
    }
    if (!indexed.isEmpty()) {
        params.append(indexed.join(u' '));
        where += " AND st.stokno IN (SELECT rowid FROM stok_arama WHERE stok_arama MATCH ?"
            + QByteArray::number(params.size()) + ")";
    }
    const Caller caller = authorize(bilgi);
    return stockList(where, params, caller.account);
}

DataSet SampleService::StokAraGetir(const QString &kod, const TSonucBilgisi &bilgi)
{
    return select(stockSearch(kod, bilgi));
}

QByteArray SampleService::StokAraGetirPacked(const QString &kod, const TSonucBilgisi &bilgi)
{
    return pack(stockSearch(kod, bilgi));
}

DataSet SampleService::YenilerVer2(qint32 carino)
{
    return select(stockList("st.yeni = 1", {}, carino));
}

QByteArray SampleService::YenilerVer2Packed(qint32 carino)
{
    return pack(stockList("st.yeni = 1", {}, carino));
}

DataSet SampleService::KampanyaliVer2(qint32 cario, qint32 satici)
{
    requireRange(satici, 1, 4, "satici");
    return select(stockList("st.kampanya > 0", {}, cario));
}

QByteArray SampleService::KampanyaliVer2Packed(qint32 cario, qint32 satici)
{
    requireRange(satici, 1, 4, "satici");
    return pack(stockList("st.kampanya > 0", {}, cario));
}

QByteArray SampleService::stockPicture(qint32 stokno)
{
    Statement query(db(),
        "SELECT r.veri FROM stok st JOIN resim r ON r.resimno = st.resimno WHERE st.stokno = ?");
    query.bind(1, stokno);
    return query.step() ? query.blob(0) : QByteArray();
}

QByteArray SampleService::ResimVer5(qint32 stokno)
{
    return stockPicture(stokno);
}

DataSet SampleService::StokHareketVer(qint32 carino, qint32 stokno)
{
    const LineAmounts a("f.miktar", "f.birimfiyat", "f.ind1", "f.ind2", "0", "0", "f.kdv");
    using F = FieldType;
    const QList<Column> columns = {
        { u"TARIH"_s, F::DateTime, "e.tarih" },
        { u"TURU"_s, F::Text, "e.turadi" },
        { u"EVRAKSERI"_s, F::Text, "substr(e.evrakno, 1, 7)" },
        { u"EVRAKSIRA"_s, F::Integer, "CAST(substr(e.evrakno, 8) AS INTEGER)" },
        { u"MIKTAR"_s, F::Float, "f.miktar" },
        { u"TLBIRIMFIYAT"_s, F::Float, "f.birimfiyat" },
        { u"TLVERGI"_s, F::Float, a.tax },
        { u"TLTUTAR"_s, F::Float, a.gross },
        { u"TOPLAMINDIRIM"_s, F::Float, a.discount },
        { u"NETBIRIMFIYAT"_s, F::Float, a.unitNetRounded },
        { u"NETTLTUTAR"_s, F::Float, a.net },
        { u"KDVDAHILBIRIMFIYAT"_s, F::Float, a.unitWithTax },
        { u"KDVDAHILTUTAR"_s, F::Float, a.withTax },
        { u"BARKOD"_s, F::Text, "st.barkod" },
        { u"INDIRIM1"_s, F::Float, "f.ind1" },
        { u"INDIRIM2"_s, F::Float, "f.ind2" },
        { u"INDIRIM3"_s, F::Float, "0.0" },
        { u"INDIRIM4"_s, F::Float, "0.0" },
        { u"INDIRIM5"_s, F::Float, "0.0" },
        { u"INDIRIM6"_s, F::Float, "0.0" },
        { u"INDIRIM7"_s, F::Float, "0.0" },
        { u"INDIRIM8"_s, F::Float, "0.0" },
        { u"MASRAF1"_s, F::Float, "0.0" },
        { u"MASRAF2"_s, F::Float, "0.0" },
        { u"TOPLAMMASRAF"_s, F::Float, "0.0" },
        { u"VADE"_s, F::Integer, "e.vade" },
        { u"STOKCARIKOD"_s, F::Text, "c.carikod" },
        { u"SATICI"_s, F::Text, "coalesce(s.adi, '')" },
    };
    return select(columns,
        "FROM faturasatir f JOIN evrak e ON e.idno = f.idno JOIN stok st ON st.stokno = f.stokno "
        "JOIN cari c ON c.carino = e.carino LEFT JOIN satici s ON s.saticino = e.saticino "
        "WHERE e.carino = ? AND f.stokno = ? ORDER BY e.tarih, f.sirano",
        { carino, stokno }, DataSetKind::DataPacket);
}

// ---------------------------------------------------------------------------------------------
// Orders

DataSet SampleService::TeslimVer()
{
    return select({ { u"ID"_s, FieldType::Integer, "id" }, { u"ADI"_s, FieldType::Text, "adi" } },
        "FROM teslim ORDER BY id", {});
}

DataSet SampleService::KargoVer()
{
    return select({ { u"ID"_s, FieldType::Integer, "id" }, { u"ADI"_s, FieldType::Text, "adi" } },
        "FROM kargo ORDER BY id", {});
}

DataSet SampleService::KargolarVer(qint32 gn)
{
    return select(
        { { u"SIRANO"_s, FieldType::Integer, "sirano" }, { u"ADI"_s, FieldType::Text, "adi" },
            { u"UYARI"_s, FieldType::Text, "uyari" },
            { u"KARGOID"_s, FieldType::Integer, "kargoid" } },
        "FROM tasiyici WHERE kargoid = ? ORDER BY sirano", { gn });
}

DataSet SampleService::OncekiSiparisler(qint32 carino)
{
    using F = FieldType;
    const QList<Column> columns = {
        { u"CARINO"_s, F::Integer, "o.carino" },
        { u"IDNO"_s, F::Integer, "o.idno" },
        { u"TARIH"_s, F::DateTime, "o.tarih" },
        { u"KUR"_s, F::Text, "'TL'" },
        { u"KURTL"_s, F::Float, "1.0" },
        { u"VERENIDNO"_s, F::Integer, "o.verenid" },
        { u"KARGO"_s, F::Text, "k.adi" },
        { u"TESLIM"_s, F::Text, "t.adi" },
        { u"VEREN"_s, F::Text, "coalesce(u.adi, '')" },
        { u"CARIKOD"_s, F::Text, "c.carikod" },
        { u"CARIADI"_s, F::Text, "c.cariadi" },
        { u"VERGI"_s, F::Float, kOrderTax },
        { u"NETTUTAR"_s, F::Float, kOrderNet },
        { u"TUTAR"_s, F::Float, kOrderGross },
        { u"DURUM"_s, F::Text, kOrderStateText },
        { u"KARGOADI"_s, F::Text, "ty.adi" },
        { u"VERENINNOTU"_s, F::Text, "o.aciklama" },
        { u"ALANNOTU"_s, F::Text, "o.alannotu" },
    };
    return select(columns,
        "FROM siparis o JOIN cari c ON c.carino = o.carino JOIN teslim t ON t.id = o.teslimid "
        "JOIN kargo k ON k.id = o.kargoid JOIN tasiyici ty ON ty.sirano = o.tasiyicino "
        "LEFT JOIN kullanici u ON u.sirano = o.verenid WHERE o.carino = ? "
        "ORDER BY o.tarih DESC, o.idno DESC",
        { carino });
}

DataSet SampleService::orderLines(const char *where, const QVariantList &params)
{
    QList<Column> columns;
    for (const auto &[name, column] : lineColumns(false))
        columns.append({ name, column.first, column.second });
    const QByteArray tail = QByteArray("FROM siparissatir l JOIN siparis o ON o.idno = l.idno "
                                       "JOIN stok st ON st.stokno = l.stokno "
                                       "JOIN cari c ON c.carino = o.carino "
                                       "JOIN teslim t ON t.id = o.teslimid "
                                       "JOIN kargo k ON k.id = o.kargoid "
                                       "LEFT JOIN kullanici u ON u.sirano = o.verenid WHERE ")
        + where + " ORDER BY o.tarih DESC, l.sirano";
    return select(columns, tail.constData(), params);
}

DataSet SampleService::SiparisAyrintisi2(qint32 carino, qint32 idnosu)
{
    return orderLines("o.idno = ?1 AND (?2 = 0 OR o.carino = ?2)", { idnosu, carino });
}

TSiparisDipAyrinti SampleService::SiparisAytintisiDip(qint32 carino, qint32 siranosu)
{
    Statement query(db(),
        QByteArray("SELECT o.aciklama, ") + kOrderStateText
            + ", coalesce(u.adi, ''), ty.adi, o.alannotu, t.adi, k.adi, o.saticinotu "
              "FROM siparis o JOIN teslim t ON t.id = o.teslimid JOIN kargo k ON k.id = o.kargoid "
              "JOIN tasiyici ty ON ty.sirano = o.tasiyicino "
              "LEFT JOIN kullanici u ON u.sirano = o.verenid "
              "WHERE o.idno = ?1 AND (?2 = 0 OR o.carino = ?2)");
    query.bind(1, siranosu).bind(2, carino);
    TSiparisDipAyrinti footer;
    if (query.step()) {
        footer.setSizinMesaj(query.text(0));
        footer.setDurumu(query.text(1));
        footer.setVeren(query.text(2));
        footer.setKargo(query.text(3));
        footer.setBizimMesaj(query.text(4));
        footer.setTeslimCinsi(query.text(5));
        footer.setKargoCinsi(query.text(6));
        footer.setSaticiNotu(query.text(7));
    }
    return footer;
}

DataSet SampleService::TumSiparislerVer(qint32 carino, qint32 stokno)
{
    return orderLines("o.carino = ?1 AND (?2 = 0 OR l.stokno = ?2)", { carino, stokno });
}

DataSet SampleService::BakiyelerVer2(qint32 carino)
{
    return orderLines("o.carino = ?1 AND l.miktar - l.teslimedilen - l.iptal > 0", { carino });
}

qint32 SampleService::changeBalance(const TSonucBilgisi &k, qint32 sepetsirano,
    qint32 siparissirano, std::optional<double> newBalance,
    std::optional<std::pair<double, double>> newPrice)
{
    Transaction transaction(db());
    const Caller caller = authorize(k);
    if (newPrice && !caller.staff())
        reject(u"only staff change prices"_s);
    Statement line(db(),
        "SELECT l.miktar, l.teslimedilen FROM siparissatir l JOIN siparis o ON o.idno = l.idno "
        "WHERE l.sirano = ? AND 100000 + l.sirano = ? AND o.carino = ?");
    line.bind(1, sepetsirano).bind(2, siparissirano).bind(3, caller.account);
    // The client does not read the answer: a line that is not there must fail the call.
    if (!line.step())
        reject(u"no open order line %1 in account %2"_s.arg(sepetsirano).arg(caller.account));
    const double ordered = line.real(0);
    const double delivered = line.real(1);
    line.reset();
    if (newBalance) {
        // A larger balance than ordered raises the ordered quantity; a smaller one cancels the
        // rest.
        const double remaining = *newBalance;
        Statement upd(db(), "UPDATE siparissatir SET miktar = ?, iptal = ? WHERE sirano = ?");
        const double miktar = std::max(ordered, delivered + remaining);
        upd.bind(1, miktar).bind(2, miktar - delivered - remaining).bind(3, sepetsirano).exec();
    }
    if (newPrice) {
        Statement upd(db(), "UPDATE siparissatir SET birimfiyat = ?, ind1 = ? WHERE sirano = ?");
        upd.bind(1, newPrice->first).bind(2, newPrice->second).bind(3, sepetsirano).exec();
    }
    transaction.commit();
    return 1;
}

qint32 SampleService::BakiyeDuzenle(const TSonucBilgisi &k, qint32, qint32 sepetsirano,
    qint32 siparissirano, double adet, double bakiye, const QString &)
{
    requireNumber(adet, 0.0, kMaxQuantity, "Adet");
    requireNumber(bakiye, 0.0, kMaxQuantity, "Bakiye");
    return changeBalance(k, sepetsirano, siparissirano, 0.0, std::nullopt);
}

qint32 SampleService::BakiyeDegistir(const TSonucBilgisi &k, qint32, qint32 sepetsirano,
    qint32 siparissirano, double adet, double bakiye, const QString &)
{
    requireNumber(adet, 0.0, kMaxQuantity, "Adet");
    requireNumber(bakiye, 0.0, kMaxQuantity, "Bakiye");
    return changeBalance(k, sepetsirano, siparissirano, bakiye, std::nullopt);
}

qint32 SampleService::BakiyeFiyatDegistir(const TSonucBilgisi &k, qint32, qint32 sepetsirano,
    qint32 siparissirano, double adet, double bakiye, const QString &, double fiyat, double ind)
{
    requireNumber(adet, 0.0, kMaxQuantity, "Adet");
    requireNumber(bakiye, 0.0, kMaxQuantity, "Bakiye");
    requireNumber(fiyat, 0.0, kMaxPrice, "fiyat");
    requireNumber(ind, 0.0, 100.0, "ind");
    return changeBalance(k, sepetsirano, siparissirano, std::nullopt, std::pair { fiyat, ind });
}

// ---------------------------------------------------------------------------------------------
// Statement

DataSet SampleService::CariEkstreVer(qint32 carino)
{
    using F = FieldType;
    const QList<Column> columns = {
        { u"CARINO"_s, F::Integer, "e.carino" },
        { u"TARIH"_s, F::DateTime, "e.tarih" },
        { u"TURADI"_s, F::Text, "e.turadi" },
        { u"EVRAK"_s, F::Text, "e.evrakno" },
        { u"BORC"_s, F::Float, "e.borc" },
        { u"ALACAK"_s, F::Float, "e.alacak" },
        { u"KUR"_s, F::Text, "'TL'" },
        { u"BAKIYE"_s, F::Float, "0.0" },
        { u"D"_s, F::Text, "' '" },
        { u"IDNO"_s, F::Integer, "e.idno" },
        { u"ACIKLAMA"_s, F::Text, "e.aciklama" },
        { u"VADE"_s, F::Integer, "e.vade" },
    };
    return select(columns, "FROM evrak e WHERE e.carino = ? ORDER BY e.tarih, e.idno", { carino });
}

DataSet SampleService::FaturaGetir(qint32 carino, qint32 idnosu)
{
    const LineAmounts a("f.miktar", "f.birimfiyat", "f.ind1", "f.ind2", "0", "0", "f.kdv");
    using F = FieldType;
    const QList<Column> columns = {
        { u"OEMNO"_s, F::Text, "st.oemno" },
        { u"STOKADI"_s, F::Text, "st.adi" },
        { u"FINISHKOD"_s, F::Text, "st.finishkod" },
        { u"MARKA"_s, F::Text, "st.marka" },
        { u"MODEL"_s, F::Text, "st.model" },
        { u"ANAGRUP"_s, F::Text, "st.anagrup" },
        { u"BIRIM"_s, F::Text, "st.birim" },
        { u"STOKHAR_MIKTAR"_s, F::Float, "f.miktar" },
        { u"STOKHAR_TLBIRIMFIYATI"_s, F::Float, "f.birimfiyat" },
        { u"STOKHAR_TLTUTAR"_s, F::Float, a.gross },
        { u"STOKHAR_INDIRIM1"_s, F::Float, "f.ind1" },
        { u"STOKHAR_INDIRIM2"_s, F::Float, "f.ind2" },
        { u"KDV"_s, F::Float, "f.kdv" },
        { u"STOKHAR_TOPLAMINDIRIM"_s, F::Float, a.discount },
        { u"STOKHAR_TOPLAMMASRAF"_s, F::Float, "0.0" },
        { u"STOKHAR_NETTLBIRIMFIYATI"_s, F::Float, a.unitNetRounded },
        { u"STOKHAR_NETTLTUTAR"_s, F::Float, a.net },
        { u"OZELKOD"_s, F::Text, "st.ozelkod" },
        { u"BARKOD"_s, F::Text, "st.barkod" },
        { u"STOKHAR_HAREKETTARIHI"_s, F::DateTime, "e.tarih" },
        { u"STOKHAR_HAREKETTIPI2"_s, F::Text, "e.turadi" },
        { u"EVRAKNO"_s, F::Text, "e.evrakno" },
        { u"STOKHAR_TLVERGI"_s, F::Float, a.tax },
        { u"IRSALIYEEVRAKNO"_s, F::Text, "'IRS' || substr(e.evrakno, 4)" },
        { u"STOKHAR_IRSTARIHI"_s, F::DateTime, "e.tarih" },
        { u"SATIRACIKLMASI"_s, F::Text, "''" },
        { u"STOKHAR_SAAT"_s, F::Text, "'10:00'" },
        { u"STOKHAR_VADE"_s, F::Integer, "e.vade" },
        { u"SIPARISEVRAKNO"_s, F::Text, "coalesce(CAST(e.siparisno AS TEXT), '')" },
        { u"SIPARISTARIHI"_s, F::DateTime,
            "(SELECT o.tarih FROM siparis o WHERE o.idno = e.siparisno)" },
        { u"IRSALIYETIP2"_s, F::Text, "'Satış İrsaliyesi'" },
        { u"SATICIADI"_s, F::Text, "coalesce(s.adi, '')" },
        { u"URETICIKODU"_s, F::Text, "st.ureticikodu" },
        { u"DPKOD"_s, F::Text, "st.dpkod" },
        { u"PKOD"_s, F::Text, "st.pkod" },
        { u"IDNO"_s, F::Integer, "e.idno" },
    };
    return select(columns,
        "FROM faturasatir f JOIN evrak e ON e.idno = f.idno JOIN stok st ON st.stokno = f.stokno "
        "LEFT JOIN satici s ON s.saticino = e.saticino "
        "WHERE f.idno = ?1 AND (?2 = 0 OR e.carino = ?2) ORDER BY f.sirano",
        { idnosu, carino });
}

DataSet SampleService::FaturaAltGetir(qint32 idnosu)
{
    const LineAmounts a("f.miktar", "f.birimfiyat", "f.ind1", "f.ind2", "0", "0", "f.kdv");
    using F = FieldType;
    // MATRAH + KDVTUTAR = KDVDAHIL to the kuruş, and KDVDAHIL is the statement's amount.
    const QList<Column> columns = {
        { u"TOPLAM"_s, F::Float, totalOf(a.gross) },
        { u"TOPLAMINDIRIM"_s, F::Float, totalOf(a.discount) },
        { u"MATRAH"_s, F::Float, totalOf(a.net) },
        { u"KDVDAHIL"_s, F::Float, totalOf(a.withTax) },
        { u"KDVTUTAR"_s, F::Float, totalOf(a.tax) },
    };
    return select(columns, "FROM faturasatir f WHERE f.idno = ?", { idnosu });
}

DataSet SampleService::Tahsilat(qint32 idnosu)
{
    using F = FieldType;
    const QList<Column> columns = {
        { u"Tarih"_s, F::DateTime, "tarih" },
        { u"Türü"_s, F::Text, "turu" },
        { u"Cins"_s, F::Text, "cins" },
        { u"Vade"_s, F::DateTime, "vade" },
        { u"Tutar"_s, F::Float, "tutar" },
        { u"Açıklama"_s, F::Text, "aciklama" },
        { u"EvrakNo"_s, F::Text, "evrakno" },
        { u"Ref"_s, F::Text, "ref" },
        { u"Saat"_s, F::Text, "saat" },
        { u"Kur"_s, F::Text, "'TL'" },
        { u"KurTL"_s, F::Float, "1.0" },
        { u"Döviz Tutar"_s, F::Float, "0.0" },
    };
    return select(columns, "FROM tahsilatsatir WHERE idno = ? ORDER BY sirano", { idnosu });
}

qint32 SampleService::SanalposSiranoVer(qint32 idnosu)
{
    Statement query(db(), "SELECT sirano FROM sanalpos WHERE idno = ?");
    query.bind(1, idnosu);
    return query.step() ? query.integer(0) : 0;
}

QByteArray SampleService::SAnalPosPdfVer(qint32 sirano)
{
    Statement query(db(), "SELECT pdf FROM sanalpos WHERE sirano = ?");
    query.bind(1, sirano);
    return query.step() ? query.blob(0) : QByteArray();
}

QString SampleService::CariDurumVer(qint32 carino)
{
    if (!accountExists(carino))
        return {};
    return turkishAmount(balanceOf(carino));
}

// ---------------------------------------------------------------------------------------------
// Accounts and users

std::optional<TSonucBilgisi> SampleService::BuyukGetir(const QString &idsi)
{
    TSonucBilgisi record;
    record.setBILGISAYARID(idsi);
    record.setVersion(1);
    const QString id = QString(idsi).remove(u' ');
    if (id.isEmpty())
        return record; // an unknown machine: Varmi stays false
    Statement query(db(),
        "SELECT u.sirano, u.adi, u.sifre, u.aktif, u.musteritipi, u.carino, u.mail, u.version, "
        "coalesce(c.cariadi, ''), coalesce(c.carikod, ''), coalesce(s.saticino, 0), "
        "coalesce(s.adi, ''), coalesce(s.mail, ''), coalesce(s.telefon, '') "
        "FROM kullanici u LEFT JOIN cari c ON c.carino = u.carino "
        "LEFT JOIN satici s ON s.saticino = c.saticino WHERE u.bilgisayarid = ?");
    query.bind(1, id);
    if (!query.step())
        return record;
    record.setVarmi(true);
    record.setSirano(query.integer(0));
    record.setADI(query.text(1));
    record.setSIFRE(query.text(2));
    record.setAKTIF(query.integer(3));
    record.setMusteriTipi(query.integer(4));
    record.setCARINO(query.integer(5));
    record.setKullanicimail(query.text(6));
    record.setVersion(query.integer(7));
    record.setCariAdi(query.text(8));
    record.setcarikod(query.text(9));
    record.setSaticiNo(query.integer(10));
    record.setSaticiAdi(query.text(11));
    record.setSaticiMail(query.text(12));
    record.setSaticiTelefon(query.text(13));
    return record;
}

DataSet SampleService::accountList(const char *where, const QVariantList &params)
{
    const auto ordersIn = [](int state) -> QByteArray {
        return "(SELECT count(*) FROM siparis o WHERE o.carino = c.carino AND o.durum = "
            + QByteArray::number(state) + ")";
    };
    using F = FieldType;
    const QList<Column> columns = {
        { u"CARINO"_s, F::Integer, "c.carino" },
        { u"CARIKOD"_s, F::Text, "c.carikod" },
        { u"CARIADI"_s, F::Text, "c.cariadi" },
        { u"SATICISI"_s, F::Text, "coalesce(s.adi, '')" },
        { u"TLBAKIYE"_s, F::Float, kBalance },
        { u"DURUM"_s, F::Text,
            "CASE WHEN " + kBalance + " > 0 THEN '(B)' WHEN " + kBalance
                + " < 0 THEN '(A)' ELSE '' END" },
        { u"OZELKOD"_s, F::Text, "c.ozelkod" },
        { u"KOD1"_s, F::Text, "c.kod1" },
        { u"KOD2"_s, F::Text, "c.kod2" },
        { u"KOD3"_s, F::Text, "c.kod3" },
        { u"KOD4"_s, F::Text, "c.kod4" },
        { u"KOD5"_s, F::Text, "c.kod5" },
        { u"TEL1"_s, F::Text, "c.tel1" },
        { u"TEL2"_s, F::Text, "c.tel2" },
        { u"ILCE"_s, F::Text, "c.ilce" },
        { u"IL"_s, F::Text, "c.il" },
        { u"GSM"_s, F::Text, "c.gsm" },
        { u"SEPET"_s, F::Integer, "(SELECT count(*) FROM sepet b WHERE b.carino = c.carino)" },
        { u"YETKILI"_s, F::Text, "c.yetkili" },
        { u"INDIRIM"_s, F::Float, "c.indirim" },
        { u"VADE"_s, F::Integer, "c.vade" },
        { u"VADEKONTROLGUN"_s, F::Integer, "c.vadekontrolgun" },
        { u"VADEKONTROLAY"_s, F::Integer, "c.vadekontrolay" },
        { u"VERGIDAIRESI"_s, F::Text, "c.vergidairesi" },
        { u"VERGINO"_s, F::Text, "c.vergino" },
        { u"ADRES1"_s, F::Text, "c.adres1" },
        { u"ADRES2"_s, F::Text, "c.adres2" },
        { u"ANAGRUP"_s, F::Text, "c.anagrup" },
        { u"ALTGRUP"_s, F::Text, "c.altgrup" },
        { u"FAX1"_s, F::Text, "c.fax1" },
        { u"FAX2"_s, F::Text, "c.fax2" },
        { u"EMAIL"_s, F::Text, "c.email" },
        { u"ALINDI"_s, F::Integer, ordersIn(2) },
        { u"ONAYLANDI"_s, F::Integer, ordersIn(3) },
        { u"GORULDU"_s, F::Integer, ordersIn(4) },
        { u"HAZIRLANDI"_s, F::Integer, ordersIn(6) },
        { u"PARCALIHAZIRLANDI"_s, F::Integer, ordersIn(5) },
    };
    const QByteArray tail
        = QByteArray("FROM cari c LEFT JOIN satici s ON s.saticino = c.saticino WHERE ") + where
        + " ORDER BY c.carikod";
    return select(columns, tail.constData(), params);
}

DataSet SampleService::CariAra(const TSonucBilgisi &bil, const QString &aranan)
{
    const QString key = searchKey(aranan.trimmed());
    const Caller caller = authorize(bil);
    // A customer finds only the own account.
    return accountList("(?1 = '' OR instr(c.arama, ?1) > 0) AND (?2 OR c.carino = ?3)",
        { key, caller.staff() ? 1 : 0, caller.account });
}

qint32 SampleService::SepetSayisi(const TSonucBilgisi &bil)
{
    const Caller caller = authorize(bil);
    Statement query(db(), "SELECT count(DISTINCT carino) FROM sepet WHERE ?1 OR carino = ?2");
    query.bind(1, caller.staff() ? 1 : 0).bind(2, caller.account);
    query.step();
    return query.integer(0);
}

TTusSonuclari SampleService::TusSonuclariVer(const TSonucBilgisi &bil)
{
    const Caller caller = authorize(bil);
    Statement query(
        db(), "SELECT durum, count(*) FROM siparis WHERE ?1 OR carino = ?2 GROUP BY durum");
    query.bind(1, caller.staff() ? 1 : 0).bind(2, caller.account);
    TTusSonuclari counts;
    while (query.step()) {
        const int n = query.integer(1);
        switch (query.integer(0)) {
        case 2:
            counts.setAlindi(n);
            break;
        case 3:
            counts.setOnaylandi(n);
            break;
        case 4:
            counts.setGoruldu(n);
            break;
        case 5:
            counts.setParcaliHazirlandi(n);
            break;
        case 6:
            counts.setHazirlandi(n);
            break;
        case 7:
            counts.setSevkEdildi(n);
            break;
        default:
            break;
        }
    }
    return counts;
}

DataSet SampleService::CariSepetVer(const TSonucBilgisi &bil, qint32 n)
{
    requireRange(n, 1, 7, "n");
    const Caller caller = authorize(bil);
    const QVariantList mine = { n, caller.staff() ? 1 : 0, caller.account };
    if (n == 1)
        return accountList(
            "EXISTS (SELECT 1 FROM sepet b WHERE b.carino = c.carino) AND (?2 OR c.carino = ?3) "
            "AND ?1 = 1",
            mine);
    return accountList("EXISTS (SELECT 1 FROM siparis o WHERE o.carino = c.carino AND o.durum = "
                       "?1) AND (?2 OR c.carino = ?3)",
        mine);
}

TMobilCariBilgisi SampleService::MobilCariBilgisiGetir(qint32, const QString &idsi)
{
    TMobilCariBilgisi card;
    card.setBILGISAYARID(idsi);
    Statement query(db(),
        "SELECT c.sehir, c.fax1, s.mail, s.adi, c.cariadi, c.email, c.vergidairesi, c.yetkili, "
        "c.altgrup, c.tel2, u.sifre, c.gsm, c.tel1, c.adres2, c.adres1, c.ulke, c.anagrup, "
        "c.carino, c.vergino, u.mail, c.ozelkod, u.adi, s.telefon, c.carikod, c.fax2, c.ilce "
        "FROM kullanici u JOIN (SELECT *, il AS sehir FROM cari) c ON c.carino = u.carino "
        "LEFT JOIN satici s ON s.saticino = c.saticino WHERE u.bilgisayarid = ?");
    query.bind(1, QString(idsi).remove(u' '));
    if (!query.step())
        return card;
    card.setSEHIR(query.text(0));
    card.setFAX1(query.text(1));
    card.setSATICIMAIL(query.text(2));
    card.setSATICIADI(query.text(3));
    card.setCARIADI(query.text(4));
    card.setEMAIL(query.text(5));
    card.setVERGIDAIRESI(query.text(6));
    card.setYETKILI(query.text(7));
    card.setAltGrup(query.text(8));
    card.setTEL2(query.text(9));
    card.setSIFRE(query.text(10));
    card.setGSM(query.text(11));
    card.setTEL1(query.text(12));
    card.setADRES2(query.text(13));
    card.setADRES1(query.text(14));
    card.setULKE(query.text(15));
    card.setAnaGrup(query.text(16));
    const qint32 carino = query.integer(17);
    card.setCARINO(carino);
    card.setVERGINO(query.text(18));
    card.setMAIL(query.text(19));
    card.setOzelKod(query.text(20));
    card.setKULLANICIADI(query.text(21));
    card.setSATICITELEFON(query.text(22));
    card.setCARIKOD(query.text(23));
    card.setFAX2(query.text(24));
    card.setILCE(query.text(25));
    query.reset();
    const double balance = balanceOf(carino);
    card.setTLBAKIYE(balance);
    card.setTLBORC(balance > 0 ? balance : 0.0);
    card.setTLALACAK(balance < 0 ? -balance : 0.0);
    return card;
}

qint32 SampleService::MailGonserCari(const QStringList &texts)
{
    return MailGonserCariNormal(texts, QString());
}

qint32 SampleService::MailGonserCariNormal(const QStringList &texts, const QString &konu)
{
    if (texts.size() != 16)
        reject(u"16 texts expected"_s);
    Transaction transaction(db());
    Statement ins(db(),
        "INSERT INTO istek (bilgisayarid, baslik, alanlar, konu, tarih) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, texts[0]).bind(2, texts[1]).bind(3, texts.mid(2).join(u'\n')).bind(4, konu);
    ins.bind(5, static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    ins.exec();
    transaction.commit();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Start-up data, adverts and reports

QString SampleService::KayanYaziGetir()
{
    Statement query(db(), "SELECT deger FROM ayar WHERE ad = 'kayanyazi'");
    return query.step() ? query.text(0) : QString();
}

QByteArray SampleService::BannerResimVer()
{
    return fileBytes("banner1");
}

QByteArray SampleService::BannerResimVer2()
{
    return fileBytes("banner2");
}

QByteArray SampleService::BannerResimVer3()
{
    return fileBytes("banner3");
}

DataSet SampleService::BalonGetir(const TSonucBilgisi &bil)
{
    using F = FieldType;
    const QList<Column> columns = {
        { u"SEPET"_s, F::Integer, "(SELECT count(*) FROM sepet WHERE carino = ?1)" },
        { u"YENI"_s, F::Integer, "(SELECT count(*) FROM stok WHERE yeni = 1)" },
        { u"KAMPANYA"_s, F::Integer, "(SELECT count(*) FROM stok WHERE kampanya > 0)" },
        { u"DUYURU"_s, F::Integer, "(SELECT count(*) FROM ekran WHERE tur = 'DUYURU')" },
        { u"BAKIYE"_s, F::Float,
            "(SELECT " + totalOf("borc - alacak") + " FROM evrak WHERE carino = ?1)" },
    };
    const Caller caller = authorize(bil);
    return select(columns, "", { caller.account });
}

qint32 SampleService::AcilisReklamAdet()
{
    Statement query(db(), "SELECT count(*) FROM ekran WHERE tur = 'REKLAM'");
    query.step();
    return query.integer(0);
}

namespace {

TAcilisEkran advertFrom(const Statement &row)
{
    TAcilisEkran advert;
    advert.setSiraNo(row.integer(0));
    advert.setBaslik(row.text(1));
    advert.setArama(row.text(2));
    advert.setResim(media::toHexText(row.blob(3)));
    return advert;
}

} // namespace

TAcilisEkran SampleService::AcilisREklamVer(qint32 sira)
{
    Statement query(db(),
        "SELECT sirano, baslik, arama, resim FROM ekran WHERE tur = 'REKLAM' ORDER BY sirano "
        "LIMIT 1 OFFSET ?");
    if (sira < 0)
        reject(u"no advert %1"_s.arg(sira));
    query.bind(1, sira);
    if (!query.step())
        reject(u"no advert %1"_s.arg(sira));
    return advertFrom(query);
}

TAcilisEkranlariki SampleService::AcilisEkranlarVer2()
{
    Statement query(db(),
        "SELECT sirano, baslik, arama, resim FROM ekran WHERE tur = 'DUYURU' ORDER BY sirano");
    std::vector<TAcilisEkran> list;
    while (query.step())
        list.push_back(advertFrom(query));
    TAcilisEkranlariki all;
    all.setEkranlar(list);
    return all;
}

QByteArray SampleService::RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino,
    const QString &saticiadi, double tarih1, double tarih2)
{
    if (raporno != 6 && raporno != 7)
        reject(u"no report %1"_s.arg(raporno));
    requireDate(tarih1, "tarih1");
    requireDate(tarih2, "tarih2");
    QString title = raporno == 7 ? u"Cari Alış Satış Tablosu (Satıcılı)"_s
        : carino > 0             ? u"Cari Özeti"_s
                                 : u"Cari Toplu Alacak Vadeleri"_s;
    QStringList lines = {
        u"Tarih: %1 - %2"_s.arg(fromDayNumber(tarih1).date().toString(u"dd.MM.yyyy"_s),
            fromDayNumber(tarih2).date().toString(u"dd.MM.yyyy"_s)),
        u"Temsilci: %1"_s.arg(saticiadi),
        u"Rapor: %1 / %2, isteyen kullanıcı %3"_s.arg(raporno).arg(bolum).arg(idno),
        QString(),
    };
    Statement query(db(),
        QByteArray("SELECT c.carikod, c.cariadi, ") + kBalance
            + " FROM cari c WHERE (?1 = 0 OR c.carino = ?1) ORDER BY c.carikod LIMIT 40");
    query.bind(1, carino);
    while (query.step())
        lines.append(
            u"%1  %2  %3 TL"_s.arg(query.text(0), query.text(1), turkishAmount(query.real(2))));
    return media::simplePdf(title, lines);
}

DataSet SampleService::RaporAlinanSiparisler(
    const TSonucBilgisi &bilgi, double tarih1, double tarih2)
{
    const Caller caller = authorize(bilgi);
    requireDate(tarih1, "tarih1");
    requireDate(tarih2, "tarih2");
    using F = FieldType;
    const QList<Column> columns = {
        { u"SATICIADI"_s, F::Text, "coalesce(s.adi, '')" },
        { u"IDNO"_s, F::Float, "o.idno" },
        { u"CARINO"_s, F::Integer, "o.carino" },
        { u"TARIH"_s, F::DateTime, "o.tarih" },
        { u"KUR"_s, F::Text, "'TL'" },
        { u"KURTL"_s, F::Float, "1.0" },
        { u"VERENIDNO"_s, F::Integer, "o.verenid" },
        { u"KARGO"_s, F::Text, "k.adi" },
        { u"TESLIM"_s, F::Text, "t.adi" },
        { u"VEREN"_s, F::Text, "coalesce(u.adi, '')" },
        { u"CARIKOD"_s, F::Text, "c.carikod" },
        { u"CARIADI"_s, F::Text, "c.cariadi" },
        { u"DURUM"_s, F::Text, kOrderStateText },
        { u"KARGOADI"_s, F::Text, "ty.adi" },
        { u"VERGI"_s, F::Float, kOrderTax },
        { u"NETTUTAR"_s, F::Float, kOrderNet },
        { u"TUTAR"_s, F::Float, kOrderGross },
    };
    return select(columns,
        "FROM siparis o JOIN cari c ON c.carino = o.carino LEFT JOIN satici s ON s.saticino = "
        "c.saticino JOIN teslim t ON t.id = o.teslimid JOIN kargo k ON k.id = o.kargoid "
        "JOIN tasiyici ty ON ty.sirano = o.tasiyicino LEFT JOIN kullanici u ON u.sirano = "
        "o.verenid WHERE o.tarih >= floor(?1) AND o.tarih < floor(?2) + 1 "
        "AND (?3 OR o.carino = ?4) ORDER BY s.adi, o.tarih",
        { tarih1, tarih2, caller.staff() ? 1 : 0, caller.account });
}

DataSet SampleService::RaporEnCokSatilanStoklar(
    const TSonucBilgisi &bilgi, double tarih1, double tarih2)
{
    const Caller caller = authorize(bilgi);
    requireDate(tarih1, "tarih1");
    requireDate(tarih2, "tarih2");
    const LineAmounts a(
        "l.miktar", "l.birimfiyat", "l.ind1", "l.ind2", "l.ind3", "l.ind4", "l.kdv");
    using F = FieldType;
    const QList<Column> columns = {
        { u"BARKOD"_s, F::Text, "st.barkod" },
        { u"KOD"_s, F::Text, "st.kod" },
        { u"ADI"_s, F::Text, "st.adi" },
        { u"DEPARTMAN"_s, F::Text, "st.departman" },
        { u"MIKTAR"_s, F::Float, "sum(l.miktar)" },
        { u"NETTUTAR"_s, F::Float, totalOf(a.net) },
        { u"TLVERGI"_s, F::Float, totalOf(a.tax) },
        { u"TUTAR"_s, F::Float, totalOf(a.gross) },
    };
    return select(columns,
        "FROM siparissatir l JOIN siparis o ON o.idno = l.idno JOIN stok st ON st.stokno = "
        "l.stokno WHERE o.tarih >= floor(?1) AND o.tarih < floor(?2) + 1 "
        "AND (?3 OR o.carino = ?4) GROUP BY st.stokno "
        "ORDER BY sum(l.miktar) DESC, st.stokno LIMIT 500",
        { tarih1, tarih2, caller.staff() ? 1 : 0, caller.account });
}
