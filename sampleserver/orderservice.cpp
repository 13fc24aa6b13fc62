/*
 * Implements SampleService's basket and order calls over SQLite. It validates basket lines, then
 * adds, updates, lists and deletes them, turns an account's selected lines into an order, and
 * lists or adjusts ordered lines. Each writing call opens a Transaction before its first read and
 * commits only at its end, so an early return before commit writes nothing, as SiparisKaydet's
 * note says. Basket and order listings share the lineColumns expressions, which select() runs over
 * the joins each call supplies. A customer's price and discounts must match the server's own
 * figures, and the server's figures are what get stored.
 */
#include "sampleservice.h"

#include "amounts.h"
#include "servicecommon.h"
#include "sqlitedb.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace service;

namespace {

// Upper bound for basket quantities and for the count and balance arguments of the balance calls.
constexpr double kMaxQuantity = 1000000.0;
// Upper bound for a unit price, in basket lines and in staff price changes.
constexpr double kMaxPrice = 100000000.0;
// The longest order note; the client's note box holds a few lines.
constexpr qsizetype kMaxNote = 2000;

// Prices and rates agree when they differ by less than half a kuruş (or half a hundredth of a
// percent): the client sends back the numbers it was given.
bool samePrice(double a, double b)
{
    // For example, 12.344 against 12.34 differs by 0.004 and agrees, while 12.346 differs by 0.006
    // and does not.
    return std::fabs(a - b) < 0.005;
}

// Each rate is compared with the rate in the same position, so 10 then 5 does not match 5 then 10.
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

// The price and discounts a basket line stores: staff's as they give them; a customer's figures
// only have to agree with `own` (the item's offer, or the line's terms), and the line stores
// `own` itself, so the tolerance never reaches the amount.
Terms termsToStore(const SampleService::Caller &caller, const Terms &own, const Terms &sent,
    const QString &refusal)
{
    // Staff figures have only passed requireLine's range checks and are stored without comparison.
    if (caller.staff())
        return sent;
    // On a mismatch the caller's own refusal text is used, so the message can point to the stock
    // list or the basket.
    if (!sameTerms(own, sent.price, sent.rates))
        reject(refusal);
    return own;
}

// The numbers of a basket line as a call gives them.
void requireLine(double miktar, double kdv, double fiyat, const std::array<double, 4> &rates)
{
    // Zero passes no further: the check below gives it its own message asking for a quantity.
    requireNumber(miktar, 0.0, kMaxQuantity, u"Miktar"_s);
    if (miktar <= 0)
        reject(u"Miktar 0'dan büyük olmalı. Lütfen bir miktar girin."_s);
    // VAT and every discount are percentages between 0 and 100.
    requireNumber(kdv, 0.0, 100.0, u"KDV oranı"_s);
    requireNumber(fiyat, 0.0, kMaxPrice, u"Fiyat"_s);
    for (double d : rates)
        requireNumber(d, 0.0, 100.0, u"İndirim oranı"_s);
}

// A piece cannot be ordered in fractions.
void requireUnit(double quantity, const QString &unit)
{
    // The comparison ignores case, so "adet" also counts. For example, 2.5 is refused and 3.0
    // passes; other units accept fractions.
    if (unit.compare(u"ADET"_s, Qt::CaseInsensitive) == 0 && quantity != std::floor(quantity))
        reject(u"%1 birimiyle satılan bir ürün küsuratlı olamaz, gönderilen: %2. Lütfen tam sayı "
               "girin."_s.arg(unit, shownNumber(quantity)));
}

// Days since 1899-12-30 in local time, plus the elapsed part of today; at 18:00 the fraction is
// 0.75. SiparisKaydet computes the same value inline.
double nowAsDay()
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()))
        + QTime(0, 0).msecsTo(QTime::currentTime()) / 86400000.0;
}

// The discount as the client shows it: "10", "10 + 5", ...
QByteArray discountText(
    const QByteArray &d1, const QByteArray &d2, const QByteArray &d3, const QByteArray &d4)
{
    // Builds SQL, not text: the first rate is always printed and each later rate only when
    // nonzero. For example, 10, 0, 5, 0 gives "10 + 5". The arguments are spliced into the SQL as
    // they stand.
    QByteArray text = "(printf('%g', " + d1 + ")";
    for (const QByteArray &d : { d2, d3, d4 })
        text += " || CASE WHEN " + d + " <> 0 THEN ' + ' || printf('%g', " + d + ") ELSE '' END";
    return text + ")";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Basket

namespace {

// The columns of an order line, shared by the basket, order details, balances and all orders.
// `basket` picks the expressions of a basket line (table sepet) or of an ordered line.
QList<QPair<QString, QPair<FieldType, QByteArray>>> lineColumns(bool basket)
{
    // LineAmounts supplies the SQL expressions for gross, discount, rounded net unit price, tax
    // and net, built from these line columns.
    const LineAmounts a(
        "l.miktar", "l.birimfiyat", "l.ind1", "l.ind2", "l.ind3", "l.ind4", "l.kdv");
    // VERILISTARIHI, TARIH and SAAT all come from this date: the line's own date for a basket
    // line, the order's date for an ordered one.
    const QByteArray date = basket ? "l.tarih" : "o.tarih";
    using F = FieldType;
    // The list order is the reply's column order. The expressions expect aliases l, st, c and u,
    // and for orders also o. Constant expressions fill the columns a basket line lacks.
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
    // Order-only columns go after the shared ones and need aliases t and k, which only orderLines
    // joins. STOKHAR_NO is what changeBalance expects as siparissirano.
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

// Lists the account's basket lines oldest first as a DataPacket. The LEFT JOIN keeps lines whose
// giver is not in kullanici; VEREN is then an empty string.
DataSet SampleService::SepetVer2(qint32 carino)
{
    ownAccount(carino);
    QList<Column> columns;
    for (const auto &[name, column] : lineColumns(true))
        columns.append({ name, column.first, column.second });
    return select(columns,
        "FROM sepet l JOIN stok st ON st.stokno = l.stokno JOIN cari c ON c.carino = l.carino "
        "LEFT JOIN kullanici u ON u.sirano = l.verenid WHERE l.carino = ? ORDER BY l.sirano",
        { carino }, DataSetKind::DataPacket);
}

// The text and unnamed integer parameters are not used. kdv is range-checked but the item's own
// VAT rate is stored. The call returns 0 when the account or the item does not exist and 1 after
// inserting.
qint32 SampleService::SepetEkle2(const TSonucBilgisi &bilgim, qint32 carino, qint32 stokno,
    const QString &, const QString &, double miktar, double kdv, double fiyat, double ind1, qint32,
    qint32, double ind2, double ind3, double ind4)
{
    // Validation runs before the transaction, so malformed numbers never take the write lock.
    requireLine(miktar, kdv, fiyat, { ind1, ind2, ind3, ind4 });
    // Taken for writing before the first read, so no reader ever has to upgrade its lock.
    Transaction transaction(db());
    const Caller caller = authorize(bilgim);
    // accountFor checks that the authorized caller may act for carino before anything is read.
    accountFor(caller, carino);
    // This return comes before commit, so nothing is written.
    if (!accountExists(carino))
        return 0;
    // The line keeps the item's own barcode, name, VAT rate and campaign flag, whatever the call
    // says; a customer's price and discounts are the item's offer to the account.
    Statement item(db(),
        "SELECT st.barkod, st.adi, st.birim, st.kdv, st.kampanya, st.listefiyat, st.kampfiyat, "
        "st.ind1, coalesce(c.indirim, 0), st.ind3, st.ind4 FROM stok st "
        "LEFT JOIN cari c ON c.carino = ?2 WHERE st.stokno = ?1");
    // ?1 is the item and ?2 the account. The LEFT JOIN still returns the item when no account row
    // matches, and coalesce then makes the account's discount 0.
    item.bind(1, stokno).bind(2, carino);
    // An unknown stock number adds nothing.
    if (!item.step())
        return 0;
    const QString code = item.text(0);
    const QString name = item.text(1);
    requireUnit(miktar, item.text(2));
    const double vat = item.real(3);
    // Any positive kampanya value is stored as 1.
    const int campaign = item.integer(4) > 0 ? 1 : 0;
    // The account's discount takes the second of the four rate slots of the offer passed to
    // termsOf.
    const Terms terms = termsOf(campaign, item.real(5), item.real(6),
        { item.real(7), item.real(8), item.real(9), item.real(10) });
    // For a customer, the sent price and rates must match the offer within samePrice's tolerance,
    // and the offer is stored; otherwise the call is refused.
    const Terms stored = termsToStore(caller, terms, { fiyat, { ind1, ind2, ind3, ind4 } },
        u"Fiyat veya indirim ürünün size sunulan fiyatından farklı. Lütfen stok listesini "
        "yenileyip ürünü yeniden ekleyin."_s);
    // Finishes the SELECT before the INSERT runs on the same connection.
    item.reset();
    Statement ins(db(),
        "INSERT INTO sepet (carino, stokno, barkod, stokadi, miktar, kdv, birimfiyat, ind1, ind2, "
        "ind3, ind4, verenid, kampanya, sec, tarih) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,1,?)");
    // sec is always 1, so a new line starts selected for SiparisKaydet.
    ins.bind(1, carino).bind(2, stokno).bind(3, code).bind(4, name).bind(5, miktar).bind(6, vat);
    ins.bind(7, stored.price).bind(8, stored.rates[0]).bind(9, stored.rates[1]);
    ins.bind(10, stored.rates[2]).bind(11, stored.rates[3]);
    // verenid records the authorized user who added the line, not a value from the call.
    ins.bind(12, caller.user).bind(13, campaign);
    ins.bind(14, nowAsDay());
    ins.exec();
    transaction.commit();
    return 1;
}

// The line is found by sepetsirano and carino together, so a line of another account is not found
// and the call returns 0. The stock number and kdv arguments do not change the line.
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
    // The account condition keeps one account from reaching another's line by its number alone.
    line.bind(1, sepetsirano).bind(2, carino);
    if (!line.step())
        return 0;
    // The unit comes from the item joined through the line's stock number.
    requireUnit(miktar, line.text(5));
    // A customer changes the quantity only.
    const Terms stored = termsToStore(caller,
        { line.real(0), { line.real(1), line.real(2), line.real(3), line.real(4) } },
        { fiyat, { ind1, ind2, ind3, ind4 } },
        u"Fiyat veya indirim sepet satırındakinden farklı; bir satırın yalnız miktarı "
        "değiştirilebilir. Lütfen sepeti yenileyip yeniden deneyin."_s);
    // Releases the read before the UPDATE on the same connection.
    line.reset();
    // The VAT rate stays the item's.
    Statement upd(db(),
        "UPDATE sepet SET miktar = ?, birimfiyat = ?, ind1 = ?, ind2 = ?, ind3 = ?, "
        "ind4 = ?, verenid = ? WHERE sirano = ? AND carino = ?");
    // verenid becomes the user who made this change.
    upd.bind(1, miktar).bind(2, stored.price).bind(3, stored.rates[0]).bind(4, stored.rates[1]);
    upd.bind(5, stored.rates[2]).bind(6, stored.rates[3]).bind(7, caller.user);
    upd.bind(8, sepetsirano).bind(9, carino);
    upd.exec();
    // The count is read before commit, and only exactly one changed row reports success.
    const int changed = db().changes();
    transaction.commit();
    return changed == 1 ? 1 : 0;
}

// Uses the authorized account rather than a parameter and deletes selected and unselected lines
// alike. It returns how many lines went, which is 0 for an empty basket.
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

// The text argument is not used. Deletion is limited to the authorized account's lines.
qint32 SampleService::SepetSatirSil(const TSonucBilgisi &bilgi, qint32 satirno, const QString &)
{
    Transaction transaction(db());
    const Caller caller = authorize(bilgi);
    Statement del(db(), "DELETE FROM sepet WHERE sirano = ? AND carino = ?");
    del.bind(1, satirno).bind(2, caller.account).exec();
    // The client does not read the answer: a line that is not there must fail the call.
    if (db().changes() != 1)
        reject(u"Sepette %1 numaralı satır yok. Lütfen sepeti yenileyin."_s.arg(satirno));
    transaction.commit();
    return 1;
}

// This call gets no TSonucBilgisi; requireOwned, which looks up the line's carino, takes the place
// of authorize. Only lines with sec 1 are turned into an order.
void SampleService::SepetSecimGuncelle(qint32 sirano, qint32 secim)
{
    requireRange(secim, 0, 1, u"Seçim"_s);
    Transaction transaction(db());
    // The ownership check runs inside the same transaction as the update, so both see the same
    // row.
    requireOwned("SELECT carino FROM sepet WHERE sirano = ?", sirano, u"Sepet satırı"_s);
    Statement upd(db(), "UPDATE sepet SET sec = ? WHERE sirano = ?");
    upd.bind(1, secim).bind(2, sirano).exec();
    if (db().changes() != 1)
        reject(u"Sepette %1 numaralı satır yok. Lütfen sepeti yenileyin."_s.arg(sirano));
    transaction.commit();
}

// Returns false without writing when the account, the delivery type, the kargoyeni and kargo pair
// in tasiyici, or any selected basket line is missing. The unnamed integer is not used.
bool SampleService::SiparisKaydet(const TSonucBilgisi &BB, qint32 carino, qint32 teslim,
    qint32 kargo, const QString &aciklama, qint32, qint32 kargoyeni)
{
    // The note's length is counted in QString units and checked before any lock is taken.
    if (aciklama.size() > kMaxNote)
        reject(u"Sipariş notu en çok %1 karakter olabilir, yazılan: %2. Lütfen notu kısaltın."_s
                   .arg(kMaxNote)
                   .arg(aciklama.size()));
    Transaction transaction(db());
    const Caller caller = authorize(BB);
    accountFor(caller, carino);
    Statement checks(db(),
        "SELECT (SELECT count(*) FROM cari WHERE carino = ?1), "
        "(SELECT count(*) FROM teslim WHERE id = ?2), "
        "(SELECT count(*) FROM tasiyici WHERE sirano = ?3 AND kargoid = ?4), "
        "(SELECT count(*) FROM sepet WHERE carino = ?1 AND sec = 1)");
    // ?1 serves both the account count and the selected-line count.
    checks.bind(1, carino).bind(2, teslim).bind(3, kargoyeni).bind(4, kargo);
    // A SELECT of scalar subqueries with no FROM always yields one row, so step's result is not
    // checked.
    checks.step();
    // The account and the delivery type must each be found exactly once, and the carrier pair
    // once.
    if (checks.int64(0) != 1 || checks.int64(1) != 1 || checks.int64(2) != 1
        || checks.int64(3) == 0)
        return false; // rolled back: nothing was written
    checks.reset();
    const double now = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()))
        + QTime(0, 0).msecsTo(QTime::currentTime()) / 86400000.0;
    // A new order starts with durum 2 and empty alannotu and saticinotu.
    Statement order(db(),
        "INSERT INTO siparis (carino, tarih, durum, teslimid, kargoid, tasiyicino, aciklama, "
        "verenid, alannotu, saticinotu) VALUES (?, ?, 2, ?, ?, ?, ?, ?, '', '')");
    order.bind(1, carino).bind(2, now).bind(3, teslim).bind(4, kargo).bind(5, kargoyeni);
    order.bind(6, aciklama).bind(7, caller.user).exec();
    // The new order's idno links the copied lines to it.
    const qint64 idno = db().lastInsertId();
    // Selected lines are copied in basket order. teslimedilen starts at 0, and ilkfiyat keeps the
    // ordering price; BakiyeFiyatDegistir later changes birimfiyat only.
    Statement lines(db(),
        "INSERT INTO siparissatir (idno, stokno, barkod, stokadi, miktar, teslimedilen, "
        "birimfiyat, ilkfiyat, ind1, ind2, ind3, ind4, kdv, kampanya) "
        "SELECT ?, stokno, barkod, stokadi, miktar, 0, birimfiyat, birimfiyat, ind1, ind2, ind3, "
        "ind4, kdv, kampanya FROM sepet WHERE carino = ? AND sec = 1 ORDER BY sirano");
    lines.bind(1, idno).bind(2, carino).exec();
    // Runs after the copy and removes only selected lines; unselected ones stay in the basket.
    Statement clear(db(), "DELETE FROM sepet WHERE carino = ? AND sec = 1");
    clear.bind(1, carino).exec();
    transaction.commit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Orders

DataSet SampleService::OncekiSiparisler(qint32 carino)
{
    // The inner joins on teslim, kargo and tasiyici leave out orders whose references are missing.
    // Newest orders come first, and idno breaks ties on the same date.
    ownAccount(carino);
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

// `where` is spliced into the SQL after the joins, and `params` bind to its placeholders. The
// joins provide every alias that lineColumns(false) uses.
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

// When ownAccountOrAny yields 0, ?2 = 0 drops the account filter. Otherwise an order of another
// account gives no rows.
DataSet SampleService::SiparisAyrintisi2(qint32 carino, qint32 idnosu)
{
    carino = ownAccountOrAny(carino);
    return orderLines("o.idno = ?1 AND (?2 = 0 OR o.carino = ?2)", { idnosu, carino });
}

// siranosu is matched against the order's idno. When no order matches, the footer is returned with
// its fields unset.
TSiparisDipAyrinti SampleService::SiparisAytintisiDip(qint32 carino, qint32 siranosu)
{
    carino = ownAccountOrAny(carino);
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

// A stokno of 0 lists every item of the account's orders.
DataSet SampleService::TumSiparislerVer(qint32 carino, qint32 stokno)
{
    ownAccount(carino);
    return orderLines("o.carino = ?1 AND (?2 = 0 OR l.stokno = ?2)", { carino, stokno });
}

// Only open lines are listed: ordered minus delivered minus cancelled must stay above 0.
DataSet SampleService::BakiyelerVer2(qint32 carino)
{
    ownAccount(carino);
    return orderLines("o.carino = ?1 AND l.miktar - l.teslimedilen - l.iptal > 0", { carino });
}

// sepetsirano is the order line's sirano, and siparissirano must equal 100000 plus it, as
// STOKHAR_NO lists it. The line must also belong to the authorized account.
qint32 SampleService::changeBalance(const TSonucBilgisi &k, qint32 sepetsirano,
    qint32 siparissirano, std::optional<double> newBalance,
    std::optional<std::pair<double, double>> newPrice)
{
    Transaction transaction(db());
    const Caller caller = authorize(k);
    // The staff check comes before any read, so a customer's price change is refused without
    // looking at the line.
    if (newPrice && !caller.staff())
        reject(u"Sipariş satırının fiyatını yalnız firma personeli değiştirebilir."_s);
    Statement line(db(),
        "SELECT l.miktar, l.teslimedilen, st.birim FROM siparissatir l "
        "JOIN siparis o ON o.idno = l.idno JOIN stok st ON st.stokno = l.stokno "
        "WHERE l.sirano = ? AND 100000 + l.sirano = ? AND o.carino = ?");
    line.bind(1, sepetsirano).bind(2, siparissirano).bind(3, caller.account);
    // The client does not read the answer: a line that is not there must fail the call.
    if (!line.step())
        reject(u"%1 numaralı açık sipariş satırı bu hesapta yok. Lütfen listeyi yenileyin."_s.arg(
            sepetsirano));
    const double ordered = line.real(0);
    const double delivered = line.real(1);
    const QString unit = line.text(2);
    line.reset();
    // iptal is set, not added to. For example, with 10 ordered and 4 delivered, 6 is open; a
    // balance of 2 sets iptal to 4, and the balance list then shows 10 - 4 - 4 = 2. A balance of 0
    // cancels all 6.
    if (newBalance) {
        // The balance is what is still to be delivered of the ordered quantity, which it never
        // raises; what it leaves out is cancelled.
        const double remaining = *newBalance;
        const double open = ordered - delivered;
        // Negative balances are stopped earlier by the callers' range checks.
        if (remaining > open)
            reject(u"Bakiye en çok %1 olabilir (sipariş %2, teslim edilen %3), girilen: %4. "
                   "Lütfen daha küçük bir bakiye girin."_s.arg(shownNumber(open),
                       shownNumber(ordered), shownNumber(delivered), shownNumber(remaining)));
        requireUnit(remaining, unit);
        Statement upd(db(), "UPDATE siparissatir SET iptal = ? WHERE sirano = ?");
        upd.bind(1, open - remaining).bind(2, sepetsirano).exec();
    }
    if (newPrice) {
        // Only the unit price and the first discount change; ilkfiyat keeps the ordering price.
        Statement upd(db(), "UPDATE siparissatir SET birimfiyat = ?, ind1 = ? WHERE sirano = ?");
        upd.bind(1, newPrice->first).bind(2, newPrice->second).bind(3, sepetsirano).exec();
    }
    transaction.commit();
    return 1;
}

// adet and bakiye are only range-checked: the balance passed is always 0, cancelling everything
// still open on the line.
qint32 SampleService::BakiyeDuzenle(const TSonucBilgisi &k, qint32, qint32 sepetsirano,
    qint32 siparissirano, double adet, double bakiye, const QString &)
{
    requireNumber(adet, 0.0, kMaxQuantity, u"Adet"_s);
    requireNumber(bakiye, 0.0, kMaxQuantity, u"Bakiye"_s);
    return changeBalance(k, sepetsirano, siparissirano, 0.0, std::nullopt);
}

// Sets the line's open balance to bakiye, which may not exceed what is still undelivered.
qint32 SampleService::BakiyeDegistir(const TSonucBilgisi &k, qint32, qint32 sepetsirano,
    qint32 siparissirano, double adet, double bakiye, const QString &)
{
    requireNumber(adet, 0.0, kMaxQuantity, u"Adet"_s);
    requireNumber(bakiye, 0.0, kMaxQuantity, u"Bakiye"_s);
    return changeBalance(k, sepetsirano, siparissirano, bakiye, std::nullopt);
}

// Changes price and first discount only, for staff; the balance stays as it is.
qint32 SampleService::BakiyeFiyatDegistir(const TSonucBilgisi &k, qint32, qint32 sepetsirano,
    qint32 siparissirano, double adet, double bakiye, const QString &, double fiyat, double ind)
{
    requireNumber(adet, 0.0, kMaxQuantity, u"Adet"_s);
    requireNumber(bakiye, 0.0, kMaxQuantity, u"Bakiye"_s);
    requireNumber(fiyat, 0.0, kMaxPrice, u"Fiyat"_s);
    requireNumber(ind, 0.0, 100.0, u"İndirim oranı"_s);
    return changeBalance(k, sepetsirano, siparissirano, std::nullopt, std::pair { fiyat, ind });
}
