/*
 * Creates the sample server's SQLite tables, tells whether sample data is present, and rewrites
 * stored values in place. createSchema can run on an existing file because every statement is IF
 * NOT EXISTS. isSeeded reads only the 'tohum' row of ayar, which the seed writes last.
 * updateSearchKeys records its completion in ayar under 'arama', so later calls return at once.
 * dropFixedMachineIds clears machine identifiers that begin with a fixed prefix.
 */
#include "schema.h"

#include "seed.h"
#include "sqlitedb.h"

#include <QList>
#include <QPair>

#include <string_view>

// Dates are stored as day numbers counted from 30 December 1899 (the fraction is the time of day),
// the form in which the client sends them.
void createSchema(SqliteDb &db)
{
    // One transaction: a new file then waits for the disk once, not once per table and index.
    Transaction transaction(db);
    // The CHECK constraints make SQLite refuse out-of-range codes: musteritipi 1 to 4, stok.durum
    // 0 to 5, siparis.durum 2 to 7, and ekran.tur only 'REKLAM' or 'DUYURU'. Tables declared
    // AUTOINCREMENT (sepet, siparis, siparissatir, istek, kayitistek) never reuse the id of a
    // deleted row. stok_arama is an external-content FTS5 table that reads stok.arama by stokno.
    // Writes to stok do not update it, so it must be rebuilt after stok changes.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS satici (
  saticino INTEGER PRIMARY KEY, adi TEXT NOT NULL, mail TEXT, telefon TEXT);
CREATE TABLE IF NOT EXISTS cari (
  carino INTEGER PRIMARY KEY, carikod TEXT NOT NULL UNIQUE, cariadi TEXT NOT NULL,
  saticino INTEGER REFERENCES satici, yetkili TEXT, ozelkod TEXT, anagrup TEXT, altgrup TEXT,
  adres1 TEXT, adres2 TEXT, ilce TEXT, il TEXT, ulke TEXT, vergidairesi TEXT, vergino TEXT,
  tel1 TEXT, tel2 TEXT, fax1 TEXT, fax2 TEXT, gsm TEXT, email TEXT,
  vade INTEGER NOT NULL DEFAULT 30, indirim REAL NOT NULL DEFAULT 0,
  vadekontrolgun INTEGER NOT NULL DEFAULT 0, vadekontrolay INTEGER NOT NULL DEFAULT 0,
  kod1 TEXT, kod2 TEXT, kod3 TEXT, kod4 TEXT, kod5 TEXT, arama TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS kullanici (
  sirano INTEGER PRIMARY KEY, adi TEXT NOT NULL UNIQUE, sifre TEXT NOT NULL,
  aktif INTEGER NOT NULL, musteritipi INTEGER NOT NULL CHECK (musteritipi BETWEEN 1 AND 4),
  carino INTEGER NOT NULL, mail TEXT, version INTEGER NOT NULL DEFAULT 1,
  bilgisayarid TEXT UNIQUE);
CREATE TABLE IF NOT EXISTS resim (resimno INTEGER PRIMARY KEY, veri BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS stok (
  stokno INTEGER PRIMARY KEY, kod TEXT NOT NULL, barkod TEXT NOT NULL, barkodno INTEGER,
  adi TEXT NOT NULL, digeradi TEXT, marka TEXT, model TEXT, finishkod TEXT, ureticikodu TEXT,
  oem1 TEXT, oem2 TEXT, oem3 TEXT, oem4 TEXT, oemno TEXT, anagrup TEXT, altgrup TEXT,
  departman TEXT, ozelkod TEXT, dpkod TEXT, pkod TEXT, birim TEXT NOT NULL,
  kdv INTEGER NOT NULL, listefiyat REAL NOT NULL, kampfiyat REAL NOT NULL,
  ind1 REAL NOT NULL, ind2 REAL NOT NULL, ind3 REAL NOT NULL, ind4 REAL NOT NULL,
  durum INTEGER NOT NULL CHECK (durum BETWEEN 0 AND 5), kampanya INTEGER NOT NULL,
  yeni INTEGER NOT NULL, resimno INTEGER NOT NULL, kalan REAL NOT NULL,
  alinansiparis REAL NOT NULL, verilensiparis REAL NOT NULL, depo2 TEXT, arama TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS stok_yeni ON stok(yeni);
CREATE INDEX IF NOT EXISTS stok_kampanya ON stok(kampanya);
CREATE TABLE IF NOT EXISTS sepet (
  sirano INTEGER PRIMARY KEY AUTOINCREMENT, carino INTEGER NOT NULL REFERENCES cari,
  stokno INTEGER NOT NULL REFERENCES stok, barkod TEXT, stokadi TEXT,
  miktar REAL NOT NULL, kdv REAL NOT NULL, birimfiyat REAL NOT NULL,
  ind1 REAL NOT NULL, ind2 REAL NOT NULL, ind3 REAL NOT NULL, ind4 REAL NOT NULL,
  verenid INTEGER NOT NULL, kampanya INTEGER NOT NULL, sec INTEGER NOT NULL, tarih REAL NOT NULL);
CREATE INDEX IF NOT EXISTS sepet_cari ON sepet(carino);
CREATE TABLE IF NOT EXISTS teslim (id INTEGER PRIMARY KEY, adi TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS kargo (id INTEGER PRIMARY KEY, adi TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tasiyici (
  sirano INTEGER PRIMARY KEY, kargoid INTEGER NOT NULL REFERENCES kargo, adi TEXT NOT NULL,
  uyari TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS siparis (
  idno INTEGER PRIMARY KEY AUTOINCREMENT, carino INTEGER NOT NULL REFERENCES cari,
  tarih REAL NOT NULL, durum INTEGER NOT NULL CHECK (durum BETWEEN 2 AND 7),
  teslimid INTEGER NOT NULL, kargoid INTEGER NOT NULL, tasiyicino INTEGER NOT NULL,
  aciklama TEXT NOT NULL, verenid INTEGER NOT NULL, alannotu TEXT NOT NULL,
  saticinotu TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS siparis_cari ON siparis(carino);
CREATE TABLE IF NOT EXISTS siparissatir (
  sirano INTEGER PRIMARY KEY AUTOINCREMENT, idno INTEGER NOT NULL REFERENCES siparis,
  stokno INTEGER NOT NULL REFERENCES stok, barkod TEXT, stokadi TEXT,
  miktar REAL NOT NULL, teslimedilen REAL NOT NULL, iptal REAL NOT NULL DEFAULT 0,
  birimfiyat REAL NOT NULL, ilkfiyat REAL NOT NULL,
  ind1 REAL NOT NULL, ind2 REAL NOT NULL, ind3 REAL NOT NULL, ind4 REAL NOT NULL,
  kdv REAL NOT NULL, kampanya INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS siparissatir_idno ON siparissatir(idno);
CREATE TABLE IF NOT EXISTS evrak (
  idno INTEGER PRIMARY KEY, carino INTEGER NOT NULL REFERENCES cari, tarih REAL NOT NULL,
  turadi TEXT NOT NULL, evrakno TEXT NOT NULL, borc REAL NOT NULL, alacak REAL NOT NULL,
  aciklama TEXT NOT NULL, vade INTEGER NOT NULL, saticino INTEGER, siparisno INTEGER);
CREATE INDEX IF NOT EXISTS evrak_cari ON evrak(carino);
CREATE TABLE IF NOT EXISTS faturasatir (
  sirano INTEGER PRIMARY KEY, idno INTEGER NOT NULL REFERENCES evrak,
  stokno INTEGER NOT NULL REFERENCES stok, miktar REAL NOT NULL, birimfiyat REAL NOT NULL,
  ind1 REAL NOT NULL, ind2 REAL NOT NULL, kdv REAL NOT NULL);
CREATE INDEX IF NOT EXISTS faturasatir_idno ON faturasatir(idno);
CREATE INDEX IF NOT EXISTS faturasatir_stok ON faturasatir(stokno);
CREATE TABLE IF NOT EXISTS tahsilatsatir (
  sirano INTEGER PRIMARY KEY, idno INTEGER NOT NULL REFERENCES evrak, tarih REAL NOT NULL,
  turu TEXT NOT NULL, cins TEXT NOT NULL, vade REAL NOT NULL, tutar REAL NOT NULL,
  aciklama TEXT NOT NULL, evrakno TEXT NOT NULL, ref TEXT NOT NULL, saat TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sanalpos (
  sirano INTEGER PRIMARY KEY, idno INTEGER NOT NULL UNIQUE REFERENCES evrak, pdf BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS ekran (
  sirano INTEGER PRIMARY KEY, tur TEXT NOT NULL CHECK (tur IN ('REKLAM', 'DUYURU')),
  baslik TEXT NOT NULL, arama TEXT NOT NULL, resim BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS dosya (ad TEXT PRIMARY KEY, veri BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS ayar (ad TEXT PRIMARY KEY, deger TEXT NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS stok_arama USING fts5(
  arama, content='stok', content_rowid='stokno', tokenize='trigram');
CREATE TABLE IF NOT EXISTS istek (
  sirano INTEGER PRIMARY KEY AUTOINCREMENT, bilgisayarid TEXT NOT NULL, baslik TEXT NOT NULL,
  alanlar TEXT NOT NULL, konu TEXT NOT NULL, tarih REAL NOT NULL);
CREATE TABLE IF NOT EXISTS kayitistek (
  sirano INTEGER PRIMARY KEY AUTOINCREMENT, adres TEXT NOT NULL, bilgisayarid TEXT NOT NULL,
  alanlar TEXT NOT NULL, tarih REAL NOT NULL);
CREATE INDEX IF NOT EXISTS kayitistek_adres ON kayitistek(adres, tarih);
)sql");
    // The tables become visible together only here; an exception from exec skips this call.
    transaction.commit();
}

bool isSeeded(SqliteDb &db)
{
    // Any count above zero means seeded. A query that returns no row also gives false.
    Statement query(db, "SELECT count(*) FROM ayar WHERE ad = 'tohum'");
    return query.step() && query.int64(0) > 0;
}

// Search keys once kept the Turkish letters; they are folded now, and served by the trigram
// index. Brings a database of any earlier form up to date (a new one only gets its index built).
void updateSearchKeys(SqliteDb &db)
{
    {
        // The marker is written in the same transaction as the rewrite, so finding it means the
        // work was committed. The braces end this statement before the transaction opens.
        Statement done(db, "SELECT count(*) FROM ayar WHERE ad = 'arama' AND deger = '2'");
        if (done.step() && done.int64(0) > 0)
            return;
    }
    Transaction transaction(db);
    for (const char *table : { "stok", "cari" }) {
        // Comparing against std::string_view compares characters, not pointers, so "stok" takes
        // stokno and "cari" takes carino.
        const QByteArray key = table == std::string_view("stok") ? "stokno" : "carino";
        // Table and column names come only from the fixed list above, which is why they are
        // spliced into the SQL text; values still go through bind.
        Statement rows(db, "SELECT " + key + ", arama FROM " + table);
        Statement update(
            db, "UPDATE " + QByteArray(table) + " SET arama = ? WHERE " + key + " = ?");
        // Changes are gathered first and written after the scan, so the UPDATE never runs while
        // the SELECT is still stepping over the same table. Only keys that fold differently are
        // kept: a stored 'ÇELİK' becomes 'CELIK', and 'CELIK' is left as it is.
        QList<QPair<qint64, QString>> changed;
        while (rows.step()) {
            const QString folded = searchKey(rows.text(1));
            if (folded != rows.text(1))
                changed.append({ rows.int64(0), folded });
        }
        // Ends the read before the updates start.
        rows.reset();
        for (const auto &[id, folded] : changed)
            update.bind(1, folded).bind(2, id).exec();
    }
    // The FTS5 'rebuild' command refills stok_arama from the current stok.arama values. It runs
    // even when no key changed, which is how a new database gets its index.
    db.exec("INSERT INTO stok_arama(stok_arama) VALUES('rebuild')");
    // ad is the primary key of ayar, so a repeated run replaces the row instead of failing.
    db.exec("INSERT OR REPLACE INTO ayar (ad, deger) VALUES ('arama', '2')");
    transaction.commit();
}

void dropFixedMachineIds(SqliteDb &db)
{
    // GLOB is case-sensitive, so only values starting with exactly 'ORNEK-' are cleared. Several
    // rows may hold NULL despite the UNIQUE constraint on bilgisayarid. Running it again changes
    // nothing further.
    db.exec("UPDATE kullanici SET bilgisayarid = NULL WHERE bilgisayarid GLOB 'ORNEK-*'");
}
