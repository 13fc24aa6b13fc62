#include "sampleservice.h"

#include "amounts.h"
#include "packer.h"
#include "partrunner.h"
#include "server/utils.h"
#include "servicecommon.h"
#include "sqlitedb.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace service;

// ---------------------------------------------------------------------------------------------
// Stock

namespace {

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
    q.where = where;
    q.params = params;
    Statement discount(db(), "SELECT indirim FROM cari WHERE carino = ?");
    discount.bind(1, carino);
    q.accountDiscount = discount.step() ? discount.real(0) : 0.0;
    return q;
}

std::unique_ptr<Statement> SampleService::prepare(const StockQuery &q)
{
    return prepare(
        Query { {}, QByteArray(kStockSelect) + " WHERE " + q.where + " ORDER BY st.stokno",
            q.params, DataSetKind::DataPacket });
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

namespace {

void packRows(Statement &query, double accountDiscount, packer::Rows &out)
{
    while (query.step()) {
        out.startRow();
        stockRow(query, accountDiscount, out);
    }
}

} // namespace

QByteArray SampleService::pack(const StockQuery &q)
{
    if (q.readsEveryRow) {
        if (std::optional<QByteArray> bytes = packInParts(q))
            return *std::move(bytes);
    }
    const auto query = prepare(q);
    packer::Rows rows(stockFields(), DataSetKind::DataPacket);
    packRows(*query, q.accountDiscount, rows);
    return rows.finish();
}

// A list that reads every item (a search without a word the index can take) keeps a core busy
// for tens of milliseconds. Cut by item number, its parts run at once on cores the other calls
// leave free, each through its own connection. The parts are kept only when no commit became
// visible while they ran (by any connection, this process's or another's), so that all of them
// read the same state; else the list is read again whole.
std::optional<QByteArray> SampleService::packInParts(const StockQuery &q)
{
    PartRunner *runner = partRunner();
    if (!runner)
        return std::nullopt;
    Statement version(db(), "PRAGMA data_version");
    const auto dataVersion = [&version] {
        const qint64 value = version.step() ? version.int64(0) : -1;
        version.reset();
        return value;
    };
    const qint64 before = dataVersion();
    qint64 first = 0;
    qint64 last = 0;
    {
        Statement bounds(db(), "SELECT min(stokno), max(stokno) FROM stok");
        if (!bounds.step() || bounds.isNull(0))
            return std::nullopt;
        first = bounds.int64(0);
        last = bounds.int64(1);
    }
    // Part i reads from its start up to the next part's. The first and the last are open at
    // their ends, so an item written after the bounds were read is in one of them.
    const int parts = runner->parts();
    std::vector<qint64> starts(std::size_t(parts), std::numeric_limits<qint64>::min());
    const quint64 span = quint64(last) - quint64(first); // in unsigned: any two numbers
    for (int i = 1; i < parts; ++i)
        starts[std::size_t(i)] = qint64(quint64(first) + span / quint64(parts) * quint64(i) + 1);
    StockQuery part = q;
    const qsizetype bound = q.params.size() + 1;
    part.where = "(" + q.where + ") AND st.stokno BETWEEN ?" + QByteArray::number(bound) + " AND ?"
        + QByteArray::number(bound + 1);
    std::vector<std::unique_ptr<packer::Rows>> rows(static_cast<std::size_t>(parts));
    const bool ran = runner->tryRun([&](int i) {
        StockQuery mine = part;
        const auto at = std::size_t(i);
        mine.params << starts[at]
                    << (i + 1 < parts ? starts[at + 1] - 1 : std::numeric_limits<qint64>::max());
        const auto query = prepare(mine);
        rows[at] = std::make_unique<packer::Rows>(stockFields(), DataSetKind::DataPacket);
        packRows(*query, q.accountDiscount, *rows[at]);
    });
    if (!ran || dataVersion() != before)
        return std::nullopt;
    for (int i = 1; i < parts; ++i) {
        rows[0]->append(*rows[std::size_t(i)]);
        rows[std::size_t(i)].reset();
    }
    return rows[0]->finish();
}

PartRunner *SampleService::partRunner()
{
    std::call_once(m_partRunnerOnce, [this] {
        if (const int spares = PartRunner::sparesOfThisMachine(); spares > 0)
            m_partRunner = std::make_unique<PartRunner>(spares);
    });
    return m_partRunner.get();
}

SampleService::StockQuery SampleService::stockSearch(const QString &kod, const TSonucBilgisi &bilgi)
{
    // No item's text holds a control character (a NUL among them), and the index's query parser
    // ends a word at one: they separate words like blanks. A lone surrogate becomes U+FFFD, as
    // SQLite would read it.
    QString text = QString::fromUtf8(kod.toUtf8());
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    static const QRegularExpression blanks(u"\\s+"_s);
    QStringList words = searchKey(text).split(blanks, Qt::SkipEmptyParts);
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
    StockQuery q = stockList(where, params, caller.account);
    q.readsEveryRow = indexed.isEmpty();
    return q;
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
    ownAccount(carino);
    return select(stockList("st.yeni = 1", {}, carino));
}

QByteArray SampleService::YenilerVer2Packed(qint32 carino)
{
    ownAccount(carino);
    return pack(stockList("st.yeni = 1", {}, carino));
}

DataSet SampleService::KampanyaliVer2(qint32 cario, qint32 satici)
{
    ownAccount(cario);
    requireRange(satici, 1, 4, u"Müşteri tipi"_s);
    return select(stockList("st.kampanya > 0", {}, cario));
}

QByteArray SampleService::KampanyaliVer2Packed(qint32 cario, qint32 satici)
{
    ownAccount(cario);
    requireRange(satici, 1, 4, u"Müşteri tipi"_s);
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
    connectionCaller();
    return stockPicture(stokno);
}

DataSet SampleService::StokHareketVer(qint32 carino, qint32 stokno)
{
    ownAccount(carino);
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
