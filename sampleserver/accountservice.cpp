/*
 * Serves the account calls of the sample service: balances and overdue notices, statements,
 * invoices and their totals, collections, virtual POS documents, login records, account lists,
 * basket and order counts, and reports. Most methods first settle who may see what, through
 * ownAccount, ownAccountOrAny, requireOwned, authorize or connectionCaller. They then run SQLite
 * queries over the evrak, cari, siparis, sepet and stok tables. Lists are built by select from
 * Column entries (a shown name, a field type and the SQL expression that fills it) plus a FROM
 * tail with bound parameters. Filters of the form "?N OR carino = ?M" let staff see every account
 * and a customer only its own.
 */
#include "sampleservice.h"

#include "amounts.h"
#include "media.h"
#include "servicecommon.h"
#include "sqlitedb.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace service;

namespace {

// Report and statement dates must be real calendar days, not NaN or year 40000.
void requireDate(double day, const QString &name)
{
    // 0 is 30 December 1899, 2958465 is 31 December 9999.
    if (!std::isfinite(day) || day < 0.0 || day > 2958465.0)
        reject(u"%1 30.12.1899 ile 31.12.9999 arasında bir gün olmalı, gönderilen gün numarası: "
               "%2. Lütfen tarihi düzeltin."_s.arg(name, shownNumber(day)));
}

// Formats with the Turkish locale and always two decimals, so 1234.5 becomes "1.234,50": a dot
// groups thousands and a comma marks the decimals.
QString turkishAmount(double value)
{
    return QLocale(QLocale::Turkish).toString(value, 'f', 2);
}

// A correlated subquery that reads the outer alias c, so it only works inside queries that name
// the cari table c. A positive result means debits (borc) exceed credits (alacak).
const QByteArray kBalance
    = "(SELECT " + totalOf("e.borc - e.alacak") + " FROM evrak e WHERE e.carino = c.carino)";

} // namespace

// ---------------------------------------------------------------------------------------------
// Statement

QString SampleService::CariVadeGunGecmismiBul(qint32 carino)
{
    // The caller must own this account before anything about it is read.
    ownAccount(carino);
    // Invoices past their due day, less everything paid, oldest first.
    Statement query(db(),
        "SELECT coalesce(sum(CASE WHEN tarih + vade < ?2 THEN borc ELSE 0 END), 0) - "
        "coalesce(sum(alacak), 0) FROM evrak WHERE carino = ?1");
    // ?2 is the service's notion of today as a day number. An invoice counts as overdue once its
    // date plus its vade days falls before today. Every credit is subtracted whatever its date.
    query.bind(1, carino).bind(2, sampleToday());
    query.step();
    // Rounds to the kuruş so floating residue is not reported as a debt: 150.004 becomes 15000.4,
    // which rounds to 15000 and gives 150.00.
    const double overdue = std::round(query.real(0) * 100.0) / 100.0;
    // A settled account or one in credit gets an empty string rather than a message.
    if (overdue <= 0)
        return {};
    return u"Vadesi Geçmiş %1 TL Bakiyeniz Bulunmaktadır. Lütfen Ödemenizi Yapınız."_s.arg(
        turkishAmount(overdue));
}

DataSet SampleService::CariEkstreVer(qint32 carino)
{
    ownAccount(carino);
    using F = FieldType;
    // BAKIYE is always 0.0 and D a single space here. KUR is the constant 'TL'. Rows come ordered
    // by date and then idno, so any running total follows that order.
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
    // The returned carino feeds ?2 below, where 0 drops the account restriction and any other
    // value limits the invoice to that account.
    carino = ownAccountOrAny(carino);
    // Invoice lines carry only two discounts, so the third and fourth discount expressions are the
    // literal 0.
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
    // If the invoice belongs to another account than carino, the result is an empty DataSet and no
    // error is raised.
    return select(columns,
        "FROM faturasatir f JOIN evrak e ON e.idno = f.idno JOIN stok st ON st.stokno = f.stokno "
        "LEFT JOIN satici s ON s.saticino = e.saticino "
        "WHERE f.idno = ?1 AND (?2 = 0 OR e.carino = ?2) ORDER BY f.sirano",
        { idnosu, carino });
}

DataSet SampleService::FaturaAltGetir(qint32 idnosu)
{
    // The document's owning account is looked up from evrak and checked before any line is read.
    requireOwned("SELECT carino FROM evrak WHERE idno = ?", idnosu, u"Belge"_s);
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
    // The totals are aggregates, so this yields one row summing every line of the invoice.
    return select(columns, "FROM faturasatir f WHERE f.idno = ?", { idnosu });
}

DataSet SampleService::Tahsilat(qint32 idnosu)
{
    // The same ownership check as for invoices, keyed on the document idno.
    requireOwned("SELECT carino FROM evrak WHERE idno = ?", idnosu, u"Belge"_s);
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
    // Payment lines come back in their entry order (sirano). Currency is fixed to TL at rate 1.0
    // with no foreign amount.
    return select(columns, "FROM tahsilatsatir WHERE idno = ? ORDER BY sirano", { idnosu });
}

qint32 SampleService::SanalposSiranoVer(qint32 idnosu)
{
    // Ownership is checked on the document before its POS sequence number is revealed.
    requireOwned("SELECT carino FROM evrak WHERE idno = ?", idnosu, u"Belge"_s);
    Statement query(db(), "SELECT sirano FROM sanalpos WHERE idno = ?");
    query.bind(1, idnosu);
    // 0 when the document has no virtual POS record.
    return query.step() ? query.integer(0) : 0;
}

QByteArray SampleService::SAnalPosPdfVer(qint32 sirano)
{
    // The sequence number is mapped through sanalpos to its evrak row, so the owner check uses the
    // document's account.
    requireOwned(
        "SELECT e.carino FROM sanalpos p JOIN evrak e ON e.idno = p.idno WHERE p.sirano = ?",
        sirano, u"Ödeme belgesi"_s);
    Statement query(db(), "SELECT pdf FROM sanalpos WHERE sirano = ?");
    query.bind(1, sirano);
    // An empty byte array when no POS row has that sequence number.
    return query.step() ? query.blob(0) : QByteArray();
}

QString SampleService::CariDurumVer(qint32 carino)
{
    ownAccount(carino);
    // An unknown account gives an empty string, not "0,00".
    if (!accountExists(carino))
        return {};
    return turkishAmount(balanceOf(carino));
}

// ---------------------------------------------------------------------------------------------
// Accounts and users

std::optional<TSonucBilgisi> SampleService::BuyukGetir(const QString &idsi)
{
    // The record always carries the machine id as sent and version 1. It goes back in this form
    // when the machine is unknown.
    TSonucBilgisi record;
    record.setBILGISAYARID(idsi);
    record.setVersion(1);
    // Spaces are stripped for the lookup only; BILGISAYARID keeps the text as given.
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
    // No user row for this machine: the record returns with just the id and version filled in.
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
    // The stored version replaces the default of 1.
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
    // Builds a correlated count of this account's orders in one durum. The state number is written
    // into the SQL text, which is only done for the fixed integers below.
    const auto ordersIn = [](int state) -> QByteArray {
        return "(SELECT count(*) FROM siparis o WHERE o.carino = c.carino AND o.durum = "
            + QByteArray::number(state) + ")";
    };
    using F = FieldType;
    // The order columns use the durum codes 2 ALINDI, 3 ONAYLANDI, 4 GORULDU, 5 PARCALIHAZIRLANDI
    // and 6 HAZIRLANDI, the same mapping TusSonuclariVer uses. DURUM shows '(B)' for a positive
    // balance and '(A)' for a negative one.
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
    // The where text is spliced into the SQL, so callers pass fixed SQL with ? placeholders and
    // supply the values through params.
    const QByteArray tail
        = QByteArray("FROM cari c LEFT JOIN satici s ON s.saticino = c.saticino WHERE ") + where
        + " ORDER BY c.carikod";
    return select(columns, tail.constData(), params);
}

DataSet SampleService::CariAra(const TSonucBilgisi &bil, const QString &aranan)
{
    // The search text is trimmed and normalised with searchKey. An empty key makes "?1 = ''" true
    // and matches every visible account.
    const QString key = searchKey(aranan.trimmed());
    const Caller caller = authorize(bil);
    // A customer finds only the own account.
    return accountList("(?1 = '' OR instr(c.arama, ?1) > 0) AND (?2 OR c.carino = ?3)",
        { key, caller.staff() ? 1 : 0, caller.account });
}

qint32 SampleService::SepetSayisi(const TSonucBilgisi &bil)
{
    const Caller caller = authorize(bil);
    // Counts accounts with at least one basket row. For staff this covers all accounts; for a
    // customer it is 0 or 1.
    Statement query(db(), "SELECT count(DISTINCT carino) FROM sepet WHERE ?1 OR carino = ?2");
    query.bind(1, caller.staff() ? 1 : 0).bind(2, caller.account);
    query.step();
    return query.integer(0);
}

TTusSonuclari SampleService::TusSonuclariVer(const TSonucBilgisi &bil)
{
    // The same staff-or-own filter, grouped so each order state yields one count.
    const Caller caller = authorize(bil);
    Statement query(
        db(), "SELECT durum, count(*) FROM siparis WHERE ?1 OR carino = ?2 GROUP BY durum");
    query.bind(1, caller.staff() ? 1 : 0).bind(2, caller.account);
    TTusSonuclari counts;
    // States without orders never appear and keep their default count. Codes outside 2..7 are
    // skipped.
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
    // 1 selects accounts with a basket; 2..7 select accounts with orders in that durum.
    requireRange(n, 1, 7, u"Sipariş durumu"_s);
    const Caller caller = authorize(bil);
    const QVariantList mine = { n, caller.staff() ? 1 : 0, caller.account };
    // The parameter list is shared with the other branch, so ?1 is bound here too. "?1 = 1" is
    // always true in this branch.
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
    // The caller comes from the connection, not from a login record. Non-staff callers may only
    // ask for their own machine id, compared after removing spaces.
    const Caller caller = connectionCaller();
    if (!caller.staff() && QString(idsi).remove(u' ') != caller.machine)
        throw AccessDenied(
            "Başka bir bilgisayarın kullanıcı bilgileri istenemez; yalnız kendi bilgileriniz "
            "gösterilebilir.");
    TMobilCariBilgisi card;
    card.setBILGISAYARID(idsi);
    Statement query(db(),
        "SELECT c.sehir, c.fax1, s.mail, s.adi, c.cariadi, c.email, c.vergidairesi, c.yetkili, "
        "c.altgrup, c.tel2, u.sifre, c.gsm, c.tel1, c.adres2, c.adres1, c.ulke, c.anagrup, "
        "c.carino, c.vergino, u.mail, c.ozelkod, u.adi, s.telefon, c.carikod, c.fax2, c.ilce "
        "FROM kullanici u JOIN (SELECT *, il AS sehir FROM cari) c ON c.carino = u.carino "
        "LEFT JOIN satici s ON s.saticino = c.saticino WHERE u.bilgisayarid = ?");
    // Spaces are removed here as in BuyukGetir, while the card keeps the id as sent.
    query.bind(1, QString(idsi).remove(u' '));
    // An unknown machine gives a card with only BILGISAYARID set.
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
    // Finishes this statement's read before balanceOf runs a query of its own on the same
    // database.
    query.reset();
    const double balance = balanceOf(carino);
    card.setTLBAKIYE(balance);
    // The signed balance is split into two non-negative sides: -250 gives TLBORC 0 and TLALACAK
    // 250, while 300 gives TLBORC 300 and TLALACAK 0.
    card.setTLBORC(balance > 0 ? balance : 0.0);
    card.setTLALACAK(balance < 0 ? -balance : 0.0);
    return card;
}

DataSet SampleService::BalonGetir(const TSonucBilgisi &bil)
{
    using F = FieldType;
    // Each column is a scalar subquery, so with an empty FROM tail select returns exactly one row.
    // ?1 is the caller's account.
    const QList<Column> columns = {
        { u"SEPET"_s, F::Integer, "(SELECT count(*) FROM sepet WHERE carino = ?1)" },
        { u"YENI"_s, F::Integer, "(SELECT count(*) FROM stok WHERE yeni = 1)" },
        { u"KAMPANYA"_s, F::Integer, "(SELECT count(*) FROM stok WHERE kampanya > 0)" },
        { u"DUYURU"_s, F::Integer, "(SELECT count(*) FROM ekran WHERE tur = 'DUYURU')" },
        { u"BAKIYE"_s, F::Float,
            "(SELECT " + totalOf("borc - alacak") + " FROM evrak WHERE carino = ?1)" },
    };
    // Authorization runs before the query; its account is what ?1 is bound to.
    const Caller caller = authorize(bil);
    return select(columns, "", { caller.account });
}

// ---------------------------------------------------------------------------------------------
// Reports

QByteArray SampleService::RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino,
    const QString &saticiadi, double tarih1, double tarih2)
{
    // The account check comes before the report number and the dates are validated.
    ownAccount(carino);
    // Only report numbers 6 and 7 exist; anything else is rejected with a message.
    if (raporno != 6 && raporno != 7)
        reject(u"%1 numaralı rapor yok; rapor numarası 6 veya 7 olmalı."_s.arg(raporno));
    requireDate(tarih1, u"Başlangıç tarihi"_s);
    requireDate(tarih2, u"Bitiş tarihi"_s);
    // 7 gives the salesperson table. 6 gives a single account's summary when carino is positive
    // and the all-accounts due list otherwise.
    QString title = raporno == 7 ? u"Cari Alış Satış Tablosu (Satıcılı)"_s
        : carino > 0             ? u"Cari Özeti"_s
                                 : u"Cari Toplu Alacak Vadeleri"_s;
    // The header lines show both days as dd.MM.yyyy, the representative, and the report number,
    // section and requesting user, followed by a blank line.
    QStringList lines = {
        u"Tarih: %1 - %2"_s.arg(fromDayNumber(tarih1).date().toString(u"dd.MM.yyyy"_s),
            fromDayNumber(tarih2).date().toString(u"dd.MM.yyyy"_s)),
        u"Temsilci: %1"_s.arg(saticiadi),
        u"Rapor: %1 / %2, isteyen kullanıcı %3"_s.arg(raporno).arg(bolum).arg(idno),
        QString(),
    };
    // carino 0 lists every account; any other value lists that account only. Output is capped at
    // 40 accounts in code order.
    Statement query(db(),
        QByteArray("SELECT c.carikod, c.cariadi, ") + kBalance
            + " FROM cari c WHERE (?1 = 0 OR c.carino = ?1) ORDER BY c.carikod LIMIT 40");
    query.bind(1, carino);
    while (query.step())
        lines.append(
            u"%1  %2  %3 TL"_s.arg(query.text(0), query.text(1), turkishAmount(query.real(2))));
    // The title and lines become a simple PDF, returned as bytes.
    return media::simplePdf(title, lines);
}

DataSet SampleService::RaporAlinanSiparisler(
    const TSonucBilgisi &bilgi, double tarih1, double tarih2)
{
    // The caller is resolved first, so an unauthorized caller is refused before the dates are
    // looked at.
    const Caller caller = authorize(bilgi);
    requireDate(tarih1, u"Başlangıç tarihi"_s);
    requireDate(tarih2, u"Bitiş tarihi"_s);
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
    // Whole days from the start day through the end day are included: tarih1 45000.7 and tarih2
    // 45002.3 give 45000 <= tarih < 45003. Results are grouped by salesperson name, then date.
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
    requireDate(tarih1, u"Başlangıç tarihi"_s);
    requireDate(tarih2, u"Bitiş tarihi"_s);
    // Order lines carry four discounts, all passed to the amount expressions.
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
    // One row per stock item in the date range. Items are ordered by quantity sold, highest first,
    // with stokno breaking ties, and limited to 500 rows.
    return select(columns,
        "FROM siparissatir l JOIN siparis o ON o.idno = l.idno JOIN stok st ON st.stokno = "
        "l.stokno WHERE o.tarih >= floor(?1) AND o.tarih < floor(?2) + 1 "
        "AND (?3 OR o.carino = ?4) GROUP BY st.stokno "
        "ORDER BY sum(l.miktar) DESC, st.stokno LIMIT 500",
        { tarih1, tarih2, caller.staff() ? 1 : 0, caller.account });
}
