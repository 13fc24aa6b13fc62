/*
 * Fills an empty database with a deterministic sample catalogue: representatives, accounts, users,
 * pictures, stock, delivery tables, baskets, orders, invoices with collections, screen items,
 * files and settings. Every random choice comes from one Rng started from a fixed seed, and the
 * sections draw from it in code order. Adding, removing or moving a single draw therefore changes
 * all data generated after it. Sections pass data forward in memory: account discounts feed basket
 * and order lines, stock items feed baskets and orders, and shipped orders feed the invoices.
 * searchKey builds the folded text stored in each arama column.
 */
#include "seed.h"

#include "amounts.h"

#include "media.h"
#include "sqlitedb.h"

#include <QDate>
#include <QLocale>

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// splitmix64: tiny, fast, and the same sequence on every platform (std distributions are not).
class Rng {
public:
    explicit Rng(quint64 seed)
        : m_state(seed)
    {
    }
    // The state only ever moves by a constant, so the sequence depends on the seed alone. Each
    // output is a copy of the state scrambled by xor-shifts and multiplications.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number in [low, high].
    int range(int low, int high)
    {
        // Expects high >= low. range(8, 18) computes 8 + next() % 11 and yields 8 to 18 inclusive.
        return low + static_cast<int>(next() % static_cast<quint64>(high - low + 1));
    }
    // True for percent of the 100 outcomes: chance(2) holds when the draw is 1 or 2. chance(0) is
    // never true and chance(100) is always true.
    bool chance(int percent) { return range(1, 100) <= percent; }
    template <class T, std::size_t N> const T &pick(const std::array<T, N> &items)
    {
        // N is the array's compile-time size, so the index is always in bounds.
        return items[next() % N];
    }

private:
    quint64 m_state;
};

double round2(double value)
{
    // std::round rounds halves away from zero: 1234.567 becomes 123456.7, then 123457, then
    // 1234.57.
    return std::round(value * 100.0) / 100.0;
}

QString ean13(qint64 twelveDigits)
{
    // Pads with leading zeros to twelve digits, then weights the digits 1, 3, 1, 3 from the left.
    // For 869000000013 the sum is 8 + 18 + 9 + 1 + 9 = 45. The check digit is (10 - 5) % 10 = 5,
    // giving 8690000000135. A sum ending in 0 gives 0 through the outer % 10.
    QString digits = QString::number(twelveDigits).rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return digits + QString::number((10 - sum % 10) % 10);
}

// One catalogue row: name, group and department are copied into stock columns, picture offsets the
// picture number, and the list price is drawn between minPrice and maxPrice.
struct PartKind {
    const char16_t *name;
    const char16_t *group; // ANAGRUP
    const char16_t *department;
    int picture; // shape of its picture
    int minPrice;
    int maxPrice;
};

// Stock item n takes kParts[n % 32], so the kinds repeat in order. Item 1 takes the second entry
// and item 32 wraps round to the first.
constexpr std::array<PartKind, 32> kParts = { {
    { u"FREN BALATASI ÖN", u"FREN SİSTEMİ", u"MEKANİK", 0, 450, 2400 },
    { u"FREN BALATASI ARKA", u"FREN SİSTEMİ", u"MEKANİK", 0, 380, 1900 },
    { u"FREN DİSKİ ÖN", u"FREN SİSTEMİ", u"MEKANİK", 0, 900, 3600 },
    { u"FREN KALİPERİ SOL", u"FREN SİSTEMİ", u"MEKANİK", 0, 2200, 7800 },
    { u"YAĞ FİLTRESİ", u"FİLTRE", u"BAKIM", 1, 90, 420 },
    { u"HAVA FİLTRESİ", u"FİLTRE", u"BAKIM", 1, 120, 650 },
    { u"POLEN FİLTRESİ", u"FİLTRE", u"BAKIM", 1, 95, 480 },
    { u"YAKIT FİLTRESİ", u"FİLTRE", u"BAKIM", 1, 180, 900 },
    { u"AMORTİSÖR ÖN SAĞ", u"SÜSPANSİYON", u"MEKANİK", 1, 1400, 5200 },
    { u"AMORTİSÖR ARKA", u"SÜSPANSİYON", u"MEKANİK", 1, 1100, 4300 },
    { u"ROTİL", u"SÜSPANSİYON", u"MEKANİK", 3, 260, 1200 },
    { u"SALINCAK ALT SOL", u"SÜSPANSİYON", u"MEKANİK", 3, 900, 3900 },
    { u"ROT BAŞI", u"DİREKSİYON", u"MEKANİK", 3, 240, 980 },
    { u"Z ROT", u"DİREKSİYON", u"MEKANİK", 3, 220, 860 },
    { u"DEBRİYAJ SETİ", u"ŞANZIMAN", u"MEKANİK", 0, 3200, 11500 },
    { u"DEBRİYAJ RULMANI", u"ŞANZIMAN", u"MEKANİK", 0, 650, 2100 },
    { u"TRİGER SETİ", u"MOTOR", u"MEKANİK", 0, 1600, 6400 },
    { u"DEVİRDAİM POMPASI", u"SOĞUTMA", u"MEKANİK", 0, 900, 3500 },
    { u"TERMOSTAT", u"SOĞUTMA", u"MEKANİK", 1, 280, 1100 },
    { u"RADYATÖR", u"SOĞUTMA", u"MEKANİK", 1, 2400, 8900 },
    { u"BUJİ", u"ATEŞLEME", u"ELEKTRİK", 1, 85, 420 },
    { u"ATEŞLEME BOBİNİ", u"ATEŞLEME", u"ELEKTRİK", 1, 700, 2600 },
    { u"MARŞ MOTORU", u"ELEKTRİK", u"ELEKTRİK", 0, 3400, 9800 },
    { u"ŞARJ DİNAMOSU", u"ELEKTRİK", u"ELEKTRİK", 0, 4200, 12800 },
    { u"FAR SOL", u"AYDINLATMA", u"KAPORTA", 2, 2100, 9500 },
    { u"FAR SAĞ", u"AYDINLATMA", u"KAPORTA", 2, 2100, 9500 },
    { u"STOP LAMBASI SOL", u"AYDINLATMA", u"KAPORTA", 2, 650, 3100 },
    { u"SİS FARI SAĞ", u"AYDINLATMA", u"KAPORTA", 2, 420, 1800 },
    { u"DİKİZ AYNASI SOL", u"KAPORTA", u"KAPORTA", 2, 750, 3600 },
    { u"ÖN TAMPON", u"KAPORTA", u"KAPORTA", 2, 1800, 6900 },
    { u"SİLECEK SÜPÜRGESİ 600MM", u"AKSESUAR", u"BAKIM", 3, 120, 520 },
    { u"KAPI KOLU DIŞ SAĞ", u"KAPORTA", u"KAPORTA", 3, 190, 850 },
} };

constexpr std::array<const char16_t *, 24> kVehicles = { u"FIAT DOBLO 1.3 MJT", u"FIAT EGEA 1.4",
    u"RENAULT CLIO IV 1.5 DCI", u"RENAULT MEGANE III", u"FORD TRANSIT 2.2 TDCI", u"FORD FOCUS III",
    u"VW PASSAT B8 1.6 TDI", u"VW GOLF VII", u"TOYOTA COROLLA 1.6", u"HYUNDAI ACCENT BLUE",
    u"HYUNDAI I20", u"OPEL ASTRA J", u"OPEL CORSA E", u"PEUGEOT 301", u"PEUGEOT 3008",
    u"CITROEN C-ELYSEE", u"DACIA DUSTER 1.5 DCI", u"HONDA CIVIC FC5", u"SKODA OCTAVIA III",
    u"MERCEDES SPRINTER 313", u"BMW 3 SERİ F30", u"AUDI A4 B8", u"TOFAŞ ŞAHİN", u"KIA RIO" };

constexpr std::array<const char16_t *, 16> kBrands
    = { u"BOSCH", u"VALEO", u"MANN", u"SACHS", u"TRW", u"FEBI", u"LEMFÖRDER", u"NGK", u"DELPHI",
          u"MAGNETI MARELLI", u"HELLA", u"MAHLE", u"GATES", u"SKF", u"KOYORAD", u"FİLTRON" };

constexpr std::array<const char16_t *, 8> kPrefixes
    = { u"BSC", u"VAL", u"MNN", u"SCH", u"TRW", u"FEB", u"LMF", u"OTO" };

constexpr std::array<const char16_t *, 20> kFirstNames = { u"AHMET", u"MEHMET", u"MUSTAFA", u"AYŞE",
    u"FATMA", u"EMİNE", u"HÜSEYİN", u"HASAN", u"İBRAHİM", u"ZEYNEP", u"ELİF", u"ÖMER", u"YUSUF",
    u"MURAT", u"SERKAN", u"GÜLŞEN", u"ÇAĞRI", u"ŞÜKRÜ", u"ÖZLEM", u"İSMAİL" };

constexpr std::array<const char16_t *, 16> kSurnames
    = { u"YILMAZ", u"KAYA", u"DEMİR", u"ŞAHİN", u"ÇELİK", u"YILDIZ", u"YILDIRIM", u"ÖZTÜRK",
          u"AYDIN", u"ÖZDEMİR", u"ARSLAN", u"DOĞAN", u"KILIÇ", u"ASLAN", u"ÇETİN", u"KOÇ" };

// Keeps district, tax office and area code together, so an account's address, tax office, code and
// phone numbers agree with one another.
struct City {
    const char16_t *name;
    const char16_t *district;
    const char16_t *taxOffice;
    const char16_t *areaCode;
};

constexpr std::array<City, 12> kCities = { {
    { u"İSTANBUL", u"İKİTELLİ", u"İKİTELLİ V.D.", u"212" },
    { u"İSTANBUL", u"KARTAL", u"KARTAL V.D.", u"216" },
    { u"ANKARA", u"OSTİM", u"OSTİM V.D.", u"312" },
    { u"İZMİR", u"BORNOVA", u"BORNOVA V.D.", u"232" },
    { u"BURSA", u"NİLÜFER", u"NİLÜFER V.D.", u"224" },
    { u"KONYA", u"SELÇUKLU", u"SELÇUK V.D.", u"332" },
    { u"ADANA", u"SEYHAN", u"SEYHAN V.D.", u"322" },
    { u"GAZİANTEP", u"ŞEHİTKAMİL", u"ŞEHİTKAMİL V.D.", u"342" },
    { u"KAYSERİ", u"MELİKGAZİ", u"MELİKGAZİ V.D.", u"352" },
    { u"ESKİŞEHİR", u"ODUNPAZARI", u"ODUNPAZARI V.D.", u"222" },
    { u"SAMSUN", u"İLKADIM", u"19 MAYIS V.D.", u"362" },
    { u"TRABZON", u"ORTAHİSAR", u"KARADENİZ V.D.", u"462" },
} };

constexpr std::array<const char16_t *, 12> kFirmWords = { u"ANADOLU", u"GÜVEN", u"YILDIZ", u"ÖZKAN",
    u"ERDEM", u"MARMARA", u"EGE", u"BAŞKENT", u"DOĞUŞ", u"KARDEŞLER", u"ÇINAR", u"ŞİMŞEK" };

constexpr std::array<const char16_t *, 5> kFirmKinds
    = { u"OTO YEDEK PARÇA LTD. ŞTİ.", u"OTOMOTİV SAN. VE TİC. A.Ş.", u"OTO YEDEK PARÇA",
          u"OTOMOTİV TİC. LTD. ŞTİ.", u"MOTORLU ARAÇLAR TİC. LTD. ŞTİ." };

double oleDay(QDate date)
{
    // Counts whole days from the fixed base date. Callers add a fraction of a day for the time, as
    // the order dates do.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

// Prepared statement helper: binds a list of values in order and runs the statement.
template <class... Values> void insertRow(Statement &statement, const Values &...values)
{
    // The comma fold runs left to right, so the first value binds to parameter 1, the next to 2,
    // and so on. The number of values must match the statement's placeholders.
    int index = 1;
    (statement.bind(index++, values), ...);
    statement.exec();
}

QString saat(Rng &rng)
{
    // Zero-padded hour from 08 to 18 and minute from 00 to 59; draws of 9 and 5 give "09:05". The
    // hour is drawn first.
    return u"%1:%2"_s.arg(rng.range(8, 18), 2, 10, QLatin1Char('0'))
        .arg(rng.range(0, 59), 2, 10, QLatin1Char('0'));
}

} // namespace

double sampleToday()
{
    // Every date the seed writes counts back or forward from this fixed day, so the sample data
    // does not age with the clock.
    return oleDay(QDate(2025, 11, 28));
}

QString searchKey(const QString &text)
{
    // Turkish casing maps i to İ and ı to I, so 'çelik' becomes 'ÇELİK' here and 'CELIK' after the
    // loop. Letters outside the six cases below keep their form.
    QString key = QLocale(QLocale::Turkish).toUpper(text);
    // The letters the client's search box folds as they are typed fold here too, so a word finds
    // the same items however it was written.
    for (QChar &c : key) {
        switch (c.unicode()) {
        case u'Ğ':
            c = u'G';
            break;
        case u'Ü':
            c = u'U';
            break;
        case u'Ş':
            c = u'S';
            break;
        case u'Ö':
            c = u'O';
            break;
        case u'Ç':
            c = u'C';
            break;
        case u'İ':
            c = u'I';
            break;
        default:
            break;
        }
    }
    return key;
}

namespace {

// The seed writes a fresh database in one transaction: its rollback journal stays in memory, no
// write waits for the disk and the page cache holds the whole transaction, so that nothing spills
// to the file before the commit. The connection's usual settings come back afterwards.
class SeedSettings {
public:
    explicit SeedSettings(SqliteDb &db)
        : m_db(db)
    {
        m_db.exec("PRAGMA journal_mode = MEMORY");
        m_db.exec("PRAGMA synchronous = OFF");
        // A negative cache_size is in KiB, so this allows 128 MiB of page cache. The destructor's
        // -2000 is SQLite's default of about 2 MB.
        m_db.exec("PRAGMA cache_size = -131072");
    }
    ~SeedSettings()
    {
        // A destructor must not throw. It may run while an exception from the seed is already
        // propagating, and a second exception would terminate the program.
        try {
            m_db.exec("PRAGMA cache_size = -2000");
            m_db.exec("PRAGMA synchronous = FULL");
            m_db.exec("PRAGMA journal_mode = DELETE");
        } catch (const SqliteError &) {
            // The defaults only cost speed; the data is committed or rolled back either way.
        }
    }
    // Copying is deleted so that exactly one object restores the settings.
    SeedSettings(const SeedSettings &) = delete;
    SeedSettings &operator=(const SeedSettings &) = delete;

private:
    SqliteDb &m_db;
};

} // namespace

void seedSampleData(SqliteDb &db, const SeedOptions &options)
{
    Rng rng(20251128);
    const SeedSettings settings(db);
    Transaction transaction(db);
    const double today = sampleToday();

    // Sales representatives.
    {
        // The three representatives take saticino 1 to 3. Accounts and documents refer to them as
        // 1 + carino % 3.
        Statement ins(db, "INSERT INTO satici VALUES (?, ?, ?, ?)");
        insertRow(ins, 1, u"KEMAL ARSLAN"_s, u"kemal.arslan@tovrane.com.tr"_s, u"0212 555 10 11"_s);
        insertRow(ins, 2, u"SEDA KOÇ"_s, u"seda.koc@tovrane.com.tr"_s, u"0212 555 10 12"_s);
        insertRow(ins, 3, u"BURAK ÇETİN"_s, u"burak.cetin@tovrane.com.tr"_s, u"0212 555 10 13"_s);
    }

    // Customer accounts.
    constexpr int accountCount = 150;
    // Index carino - 1 holds each account's discount, which basket and order lines copy into ind1.
    QList<double> accountDiscount;
    {
        Statement ins(db,
            "INSERT INTO cari (carino, carikod, cariadi, saticino, yetkili, ozelkod, anagrup, "
            "altgrup, adres1, adres2, ilce, il, ulke, vergidairesi, vergino, tel1, tel2, fax1, "
            "fax2, gsm, email, vade, indirim, vadekontrolgun, vadekontrolay, kod1, kod2, kod3, "
            "kod4, kod5, arama) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (int carino = 1; carino <= accountCount; ++carino) {
            const City &city = rng.pick(kCities);
            const QString owner = QString::fromUtf16(rng.pick(kFirstNames)) + u' '
                + QString::fromUtf16(rng.pick(kSurnames));
            // Accounts 1 and 2 get fixed names and, through the ternary, draw no firm words. Every
            // other account spends two draws on its name.
            const QString name = carino == 1 ? u"ÖZ ANADOLU OTO YEDEK PARÇA LTD. ŞTİ."_s
                : carino == 2                ? u"GÜVEN OTOMOTİV TİC. LTD. ŞTİ."_s
                                             : QString::fromUtf16(rng.pick(kFirmWords)) + u' '
                    + QString::fromUtf16(rng.pick(kFirmKinds));
            // The code is 120.<area code>.<four-digit carino>: carino 7 with area code 312 gives
            // 120.312.0007. Because carino differs for each account, carikod stays unique.
            const QString code = u"120.%1.%2"_s.arg(QString::fromUtf16(city.areaCode))
                                     .arg(carino, 4, 10, QLatin1Char('0'));
            const QString phone = u"0%1 %2 %3 %4"_s.arg(QString::fromUtf16(city.areaCode))
                                      .arg(rng.range(200, 799))
                                      .arg(rng.range(10, 99))
                                      .arg(rng.range(10, 99));
            // The discount is one of 0, 5, 10 or 15.
            const double discount = static_cast<double>(rng.range(0, 3) * 5);
            accountDiscount.append(discount);
            const QString mailUser = u"info%1"_s.arg(carino);
            // The 31 values follow the column list. saticino cycles 2, 3, 1 for carino 1, 2, 3.
            // The tax number is 1000000000 plus a draw below 8999999999, so it always has ten
            // digits.
            insertRow(ins, carino, code, name, 1 + carino % 3, owner,
                rng.chance(30) ? u"BAYİ"_s : u"SERVİS"_s, u"YURTİÇİ"_s,
                QString::fromUtf16(city.name),
                u"SANAYİ SİTESİ %1. BLOK NO:%2"_s.arg(rng.range(1, 30)).arg(rng.range(1, 120)),
                u"%1 SOKAK"_s.arg(QString::fromUtf16(rng.pick(kFirmWords))),
                QString::fromUtf16(city.district), QString::fromUtf16(city.name), u"TÜRKİYE"_s,
                QString::fromUtf16(city.taxOffice),
                QString::number(1000000000LL + static_cast<qint64>(rng.next() % 8999999999ULL)),
                phone, u""_s, phone, u""_s,
                u"05%1 %2 %3 %4"_s.arg(rng.range(30, 59))
                    .arg(rng.range(100, 999))
                    .arg(rng.range(10, 99))
                    .arg(rng.range(10, 99)),
                mailUser + u"@ornekfirma.com.tr"_s, rng.pick(std::array { 30, 45, 60, 90 }),
                discount, 15, 0, u"A"_s, u""_s, u""_s, u""_s, u""_s,
                searchKey(code + u' ' + name + u' ' + owner));
        }
    }

    // Users: staff (types 1 and 2) and customers (types 3 and 4), one inactive. None has a
    // machine identifier until one is registered for it (--register-machine): the login hands a
    // registered machine the user's record with its password, so a fixed identifier would be a
    // password anyone could read in the source.
    {
        // bilgisayarid is NULL in the SQL text itself, and version starts at 1.
        Statement ins(db,
            "INSERT INTO kullanici (sirano, adi, sifre, aktif, musteritipi, carino, mail, "
            "version, bilgisayarid) VALUES (?, ?, ?, ?, ?, ?, ?, 1, NULL)");
        // carino 0 on staff matches no account, since accounts start at 1. Users 3 to 5 belong to
        // accounts 1 to 3, and user 5 has aktif 0.
        insertRow(ins, 1, u"YONETICI"_s, u"1234"_s, 1, 1, 0, u"yonetici@tovrane.com.tr"_s);
        insertRow(ins, 2, u"TEMSILCI"_s, u"1234"_s, 1, 2, 0, u"kemal.arslan@tovrane.com.tr"_s);
        insertRow(ins, 3, u"BAYI"_s, u"1234"_s, 1, 3, 1, u"info1@ornekfirma.com.tr"_s);
        insertRow(ins, 4, u"MUSTERI"_s, u"1234"_s, 1, 4, 2, u"info2@ornekfirma.com.tr"_s);
        insertRow(ins, 5, u"PASIF"_s, u"1234"_s, 0, 3, 3, u"info3@ornekfirma.com.tr"_s);
    }

    // Pictures: a few dozen JPEGs, shared by the items of one kind and colour.
    constexpr int pictureCount = 24;
    {
        Statement ins(db, "INSERT INTO resim VALUES (?, ?)");
        for (int i = 1; i <= pictureCount; ++i) {
            // Hues step by 47 degrees modulo 360: picture 1 gets 47 and picture 8 gets 376 - 360 =
            // 16.
            const QColor base = QColor::fromHsv((i * 47) % 360, 140, 170);
            ins.bind(1, i).bindBlob(2, media::partPicture(i, base));
            ins.exec();
        }
    }

    // Stock items.
    struct Item {
        int stokno;
        QString barkod;
        QString adi;
        double price;
        int kdv;
    };
    QList<Item> items;
    items.reserve(options.stockCount);
    {
        Statement ins(db,
            "INSERT INTO stok VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
            "?,?,?,?,?,?,?,?)");
        for (int stokno = 1; stokno <= options.stockCount; ++stokno) {
            const PartKind &part = kParts[static_cast<std::size_t>(stokno) % kParts.size()];
            const QString vehicle = QString::fromUtf16(rng.pick(kVehicles));
            const int brandIndex = rng.range(0, static_cast<int>(kBrands.size()) - 1);
            const QString brand = QString::fromUtf16(kBrands[static_cast<std::size_t>(brandIndex)]);
            const QString name = QString::fromUtf16(part.name) + u' ' + vehicle;
            // % binds tighter than +, so the number is 100000 + stokno * 7 % 900000. For stokno 3
            // that is 100021, shown as six digits after the prefix.
            const QString code = QString::fromUtf16(rng.pick(kPrefixes))
                + u"-%1"_s.arg(100000 + stokno * 7 % 900000, 6, 10, QLatin1Char('0'));
            // Barcodes step by 13 from a fixed twelve-digit base before the check digit is
            // appended.
            const QString barcode = ean13(869000000000LL + stokno * 13LL);
            const QString finish = u"FK-%1"_s.arg(rng.range(10000, 99999));
            const QString producer = u"%1 %2"_s.arg(rng.range(100, 999)).arg(rng.range(1000, 9999));
            const QString oem1 = u"%1%2"_s.arg(rng.range(10, 99)).arg(rng.range(100000, 999999));
            const QString oem2 = rng.chance(50) ? u"%1"_s.arg(rng.range(1000000, 9999999)) : u""_s;
            // Drawing in hundredths gives two decimals: a range of 450 to 2400 becomes a draw from
            // 45000 to 240000, divided by 100.
            const double listPrice
                = round2(rng.range(part.minPrice * 100, part.maxPrice * 100) / 100.0);
            // About 2 items in 100 are on campaign, priced at 70 to 90 percent of list.
            const bool campaign = rng.chance(2);
            const double campaignPrice
                = campaign ? round2(listPrice * rng.range(70, 90) / 100.0) : listPrice;
            const double ind1 = static_cast<double>(rng.range(0, 6) * 5);
            const double ind3 = rng.chance(10) ? 2.0 : 0.0;
            // Comparing with std::u16string_view compares text, not pointers. Only BAKIM items can
            // take the rate of 10, at a chance of 5 in 100.
            const int kdv
                = part.department == std::u16string_view(u"BAKIM") && rng.chance(5) ? 10 : 20;
            // 60 in 100 items take durum 1 directly; the rest draw 0 to 5, which can also give 1.
            // Only durum 1 gets a positive kalan.
            const int durum = rng.chance(60) ? 1 : rng.range(0, 5);
            const double kalan = durum == 1 ? rng.range(1, 250) : 0;
            const bool isNew = rng.chance(2);
            // part.picture is 0 to 3 and 4 * (stokno % 6) is 0 to 20, so the result lands in 1 to
            // 24. Stokno 11 has picture 3 and 11 % 6 = 5, giving 1 + 23 = 24. About 15 items in
            // 100 get 0, which no resim row has.
            const int picture
                = rng.chance(85) ? 1 + (part.picture + 4 * (stokno % 6)) % pictureCount : 0;
            const QString model = vehicle.section(u' ', 0, 1);
            // The INSERT names no columns, so the 38 values follow stok's table order. model is
            // the first two words of the vehicle, and depo2 reads VAR exactly when kalan is
            // positive.
            insertRow(ins, stokno, code, barcode, stokno, name, vehicle + u" UYUMLU"_s, brand,
                model, finish, producer, oem1, oem2, u""_s, u""_s, oem1,
                QString::fromUtf16(part.group), QString::fromUtf16(part.name).section(u' ', 0, 0),
                QString::fromUtf16(part.department),
                brandIndex % 3 == 0 ? u"ORJİNAL"_s : u"MUADİL"_s, u"DP%1"_s.arg(stokno % 50),
                u"P%1"_s.arg(stokno % 20), u"ADET"_s, kdv, listPrice, campaignPrice, ind1, 0.0,
                ind3, 0.0, durum, campaign ? 1 : 0, isNew ? 1 : 0, picture, kalan,
                static_cast<double>(rng.chance(20) ? rng.range(1, 40) : 0),
                static_cast<double>(rng.chance(20) ? rng.range(1, 40) : 0),
                kalan > 0 ? u"VAR"_s : u"YOK"_s,
                searchKey(code + u' ' + barcode + u' ' + name + u' ' + brand + u' ' + finish + u' '
                    + oem1 + u' ' + oem2 + u' ' + producer));
            items.append({ stokno, barcode, name, campaign ? campaignPrice : listPrice, kdv });
        }
    }

    // Delivery types, cargo types and carriers.
    {
        Statement teslim(db, "INSERT INTO teslim VALUES (?, ?)");
        insertRow(teslim, 1, u"Kargo ile Gönderim"_s);
        insertRow(teslim, 2, u"Depodan Teslim Alınacak"_s);
        insertRow(teslim, 3, u"Servis Aracı ile"_s);
        Statement kargo(db, "INSERT INTO kargo VALUES (?, ?)");
        insertRow(kargo, 1, u"Alıcı Ödemeli"_s);
        insertRow(kargo, 2, u"Gönderici Ödemeli"_s);
        insertRow(kargo, 3, u"Ambar"_s);
        // Carriers 1 to 3 belong to kargo 1, 4 and 5 to kargo 2, and 6 and 7 to kargo 3.
        Statement carrier(db, "INSERT INTO tasiyici VALUES (?, ?, ?, ?)");
        insertRow(carrier, 1, 1, u"YURTİÇİ KARGO"_s, u""_s);
        insertRow(carrier, 2, 1, u"ARAS KARGO"_s, u"Cumartesi günleri teslimat yapılmamaktadır."_s);
        insertRow(carrier, 3, 1, u"MNG KARGO"_s, u""_s);
        insertRow(carrier, 4, 2, u"YURTİÇİ KARGO"_s, u""_s);
        insertRow(carrier, 5, 2, u"SÜRAT KARGO"_s, u"Desi başına ek ücret alınır."_s);
        insertRow(carrier, 6, 3, u"ANADOLU AMBARI"_s, u"Ambar teslimleri 2-4 iş günü sürer."_s);
        insertRow(carrier, 7, 3, u"EGE AMBARI"_s, u""_s);
    }

    // Baskets of a few accounts (account 1 has one so that the demo shows a basket at once).
    {
        Statement ins(db,
            "INSERT INTO sepet (carino, stokno, barkod, stokadi, miktar, kdv, birimfiyat, ind1, "
            "ind2, ind3, ind4, verenid, kampanya, sec, tarih) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Accounts 1 to 12 each get 1 to 5 lines. verenid is 3 for account 1 and 4 for the rest,
        // and dates fall on whole days up to six days back.
        for (int carino = 1; carino <= 12; ++carino) {
            const int lines = rng.range(1, 5);
            for (int l = 0; l < lines; ++l) {
                const Item &item = items[rng.range(0, static_cast<int>(items.size()) - 1)];
                insertRow(ins, carino, item.stokno, item.barkod, item.adi,
                    static_cast<double>(rng.range(1, 10)), static_cast<double>(item.kdv),
                    item.price, accountDiscount[carino - 1], 0.0, 0.0, 0.0, carino == 1 ? 3 : 4, 0,
                    rng.chance(60) ? 1 : 0, today - rng.range(0, 6));
            }
        }
    }

    // Orders in every state, with lines; shipped ones are invoiced below.
    struct ShippedOrder {
        qint64 idno;
        int carino;
        double tarih;
    };
    QList<ShippedOrder> shipped;
    {
        Statement order(db,
            "INSERT INTO siparis (carino, tarih, durum, teslimid, kargoid, tasiyicino, aciklama, "
            "verenid, alannotu, saticinotu) VALUES (?,?,?,?,?,?,?,?,?,?)");
        Statement line(db,
            "INSERT INTO siparissatir (idno, stokno, barkod, stokadi, miktar, teslimedilen, "
            "birimfiyat, ilkfiyat, ind1, ind2, ind3, ind4, kdv, kampanya) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const std::array<const char16_t *, 5> notes
            = { u"", u"Acil gönderilmesi rica olunur.", u"Faturayı siparişle birlikte gönderiniz.",
                  u"Öğleden sonra teslim alınacak.", u"Eksik parça varsa haber veriniz." };
        for (int n = 0; n < 420; ++n) {
            // The first 60 orders go to accounts 1 to 4 in blocks of six, so each block covers
            // durum 2 to 7 once. Of those ten blocks, accounts 1 and 2 get three each and accounts
            // 3 and 4 get two each.
            const int carino = n < 60 ? 1 + (n / 6) % 4 : rng.range(1, accountCount);
            const int durum = 2 + n % 6;
            // Durum 2 orders may be from today; others are at least two days old. Durum 7 reaches
            // 300 days back and the rest 60 days. The fraction adds 480 to 1080 minutes out of
            // 1440.
            const double tarih = today - rng.range(durum == 2 ? 0 : 2, durum == 7 ? 300 : 60)
                + rng.range(8 * 60, 18 * 60) / 1440.0;
            const int kargoid = rng.range(1, 3);
            // The carrier is drawn within its kargo's range in tasiyici, so the two fields agree.
            const int tasiyici = kargoid == 1 ? rng.range(1, 3)
                : kargoid == 2                ? rng.range(4, 5)
                                              : rng.range(6, 7);
            // verenid is users 3 and 4 for accounts 1 and 2, the users tied to those accounts, and
            // user 2 for every other account.
            insertRow(order, carino, tarih, durum, rng.range(1, 3), kargoid, tasiyici,
                QString::fromUtf16(rng.pick(notes)), carino <= 2 ? carino + 2 : 2,
                durum >= 3 ? u"Siparişiniz işleme alındı."_s : u""_s,
                durum >= 5 ? u"Kalan parçalar tedarik edilince gönderilecek."_s : u""_s);
            // siparis.idno is AUTOINCREMENT, so the new id is read back for the lines.
            const qint64 idno = db.lastInsertId();
            const int lines = rng.range(1, 6);
            for (int l = 0; l < lines; ++l) {
                const Item &item = items[rng.range(0, static_cast<int>(items.size()) - 1)];
                const double miktar = rng.range(1, 12);
                // Durum 7 delivers all, 5 and 6 deliver a share rounded down (7 at 50 percent
                // gives 3), and lower states deliver nothing.
                const double delivered = durum == 7 ? miktar
                    : durum >= 5                    ? std::floor(miktar * rng.range(0, 100) / 100.0)
                                                    : 0.0;
                insertRow(line, idno, item.stokno, item.barkod, item.adi, miktar, delivered,
                    item.price, item.price, accountDiscount[carino - 1], 0.0, 0.0, 0.0,
                    static_cast<double>(item.kdv), 0);
            }
            if (durum == 7)
                shipped.append({ idno, carino, tarih });
        }
    }

    // Statements: an invoice for every shipped order, collections, one of them paid by card with
    // a receipt; documents are numbered in one series.
    {
        Statement doc(db,
            "INSERT INTO evrak (idno, carino, tarih, turadi, evrakno, borc, alacak, aciklama, "
            "vade, saticino, siparisno) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
        // Copies all of the order's lines at once. Parameter 1 is the new invoice id and parameter
        // 2 is the order id.
        Statement invoiceLine(db,
            "INSERT INTO faturasatir (idno, stokno, miktar, birimfiyat, ind1, ind2, kdv) "
            "SELECT ?, stokno, miktar, birimfiyat, ind1, ind2, kdv FROM siparissatir WHERE idno = "
            "?");
        // The invoice's amount on the statement is its VAT-inclusive total.
        const LineAmounts invoiced("miktar", "birimfiyat", "ind1", "ind2", "0", "0", "kdv");
        Statement total(
            db, "SELECT " + totalOf(invoiced.withTax) + " FROM faturasatir WHERE idno = ?");
        Statement collection(db,
            "INSERT INTO tahsilatsatir (idno, tarih, turu, cins, vade, tutar, aciklama, evrakno, "
            "ref, saat) VALUES (?,?,?,?,?,?,?,?,?,?)");
        Statement receipt(db, "INSERT INTO sanalpos (sirano, idno, pdf) VALUES (?, ?, ?)");
        // Invoices and collections share this counter, so ids run 1001, 1002 and on across both
        // kinds of document.
        qint64 idno = 1000;
        int invoiceNo = 1;
        bool receiptMade = false;
        bool firstAccountOwes = false; // the demo account carries an overdue invoice
        for (const ShippedOrder &order : shipped) {
            ++idno;
            // Only invoices advance invoiceNo, so the first one is TVR2025000001.
            const QString evrakno = u"TVR2025%1"_s.arg(invoiceNo++, 6, 10, QLatin1Char('0'));
            // The invoice is dated midnight of the day after the order, with borc 0 until its
            // lines are summed.
            insertRow(doc, idno, order.carino, std::floor(order.tarih) + 1, u"Satış Faturası"_s,
                evrakno, 0.0, 0.0, u"Sipariş No: %1"_s.arg(order.idno), 30, 1 + order.carino % 3,
                order.idno);
            insertRow(invoiceLine, idno, order.idno);
            // The lines must be inserted before this sum. reset lets the same statement run again
            // for the next invoice.
            total.bind(1, idno);
            total.step();
            const double amount = total.real(0);
            total.reset();
            Statement setAmount(db, "UPDATE evrak SET borc = ? WHERE idno = ?");
            insertRow(setAmount, amount, idno);

            // Only the first shipped order of account 1 is left unpaid. After that,
            // firstAccountOwes stays true.
            const bool leaveUnpaid = order.carino == 1 && !firstAccountOwes;
            firstAccountOwes = firstAccountOwes || leaveUnpaid;
            // chance(70) is drawn before leaveUnpaid is tested, so every invoice takes a draw.
            if (rng.chance(70) && !leaveUnpaid) {
                ++idno;
                // A total of 1000.00 paid at 73 percent gives 730.00.
                const double paid = round2(amount * rng.range(50, 100) / 100.0);
                // The first collection is always by card, and later ones by card 1 time in 10.
                // Only the first card collection gets a receipt, which keeps sanalpos's fixed
                // sirano 1 and UNIQUE idno unrepeated.
                const bool byCard = !receiptMade || rng.chance(10);
                const double when = std::floor(order.tarih) + rng.range(5, 40);
                insertRow(doc, idno, order.carino, when, u"Tahsilat"_s,
                    u"THS%1"_s.arg(idno, 6, 10, QLatin1Char('0')), 0.0, paid,
                    byCard ? u"Sanal POS tahsilatı"_s : u"Havale tahsilatı"_s, 0,
                    1 + order.carino % 3, 0);
                const QString time = saat(rng);
                // idno 1002 gives THS001002 for both the document and its line.
                insertRow(collection, idno, when, u"Tahsilat"_s,
                    byCard ? u"Kredi Kartı"_s : u"Havale"_s, when, paid,
                    u"%1 faturası ödemesi"_s.arg(evrakno),
                    u"THS%1"_s.arg(idno, 6, 10, QLatin1Char('0')), u"R%1"_s.arg(idno), time);
                if (byCard && !receiptMade) {
                    receiptMade = true;
                    const QByteArray pdf = media::simplePdf(u"Sanal POS Ödeme Dekontu"_s,
                        QStringList { u"Belge No: THS%1"_s.arg(idno, 6, 10, QLatin1Char('0')),
                            u"Cari No: %1"_s.arg(order.carino),
                            u"Tutar: %1 TL"_s.arg(QLocale(QLocale::Turkish).toString(paid, 'f', 2)),
                            u"Kart: **** **** **** 4242"_s, u"Onay Kodu: 0%1"_s.arg(idno),
                            u"Tovrane Otomotiv Yedek Parça A.Ş."_s });
                    receipt.bind(1, 1).bind(2, idno).bindBlob(3, pdf);
                    receipt.exec();
                }
            }
        }
    }

    // Announcements and opening adverts; the pictures are JPEGs kept as bytes and served as
    // hexadecimal text.
    {
        // Adverts take sirano 1 to 3 and announcements 11 to 14. kind must be REKLAM or DUYURU to
        // pass the schema's CHECK.
        Statement ins(db, "INSERT INTO ekran VALUES (?, ?, ?, ?, ?)");
        const auto add = [&](int sirano, const char *kind, const QString &title,
                             const QString &search, int variant) {
            ins.bind(1, sirano).bind(2, kind).bind(3, title).bind(4, search);
            ins.bindBlob(5,
                media::partPicture(
                    variant, QColor::fromHsv(variant * 61 % 360, 180, 200), 400, 260));
            ins.exec();
        };
        add(1, "REKLAM", u"Kış Kampanyası Başladı"_s, u"#KAMPANYA#"_s, 0);
        add(2, "REKLAM", u"Yeni Gelen Ürünler"_s, u"#YENİ#"_s, 1);
        add(3, "REKLAM", u"Bosch Fren Balatalarında Fırsat"_s, u"FREN BALATASI"_s, 2);
        add(11, "DUYURU", u"Yılbaşı Tatili Sevkiyat Programı"_s, u""_s, 3);
        add(12, "DUYURU", u"Kampanyalı Ürünleri İnceleyin"_s, u"#KAMPANYA#"_s, 4);
        add(13, "DUYURU", u"Yeni Filtre Grubu Stoklarda"_s, u"FİLTRE"_s, 5);
        add(14, "DUYURU", u"Silecek Süpürgelerinde Sezon İndirimi"_s, u"SİLECEK"_s, 6);
    }

    // Banners, the report header and the ticker.
    {
        Statement file(db, "INSERT INTO dosya VALUES (?, ?)");
        // One statement is rebound for each file, and the file name is the primary key of dosya.
        file.bind(1, "banner1")
            .bindBlob(2,
                media::bannerGif(
                    300, 90, { QColor(0, 70, 140), QColor(230, 120, 0), QColor(0, 110, 60) }));
        file.exec();
        file.bind(1, "banner2")
            .bindBlob(
                2, media::bannerGif(1000, 40, { QColor(180, 20, 30), QColor(250, 250, 250) }));
        file.exec();
        file.bind(1, "banner3")
            .bindBlob(2,
                media::bannerBitmap(1600, 48,
                    { QColor(0, 70, 140), QColor(230, 120, 0), QColor(0, 110, 60),
                        QColor(180, 20, 30) }));
        file.exec();
        Statement setting(db, "INSERT INTO ayar VALUES (?, ?)");
        insertRow(setting, u"kayanyazi"_s,
            u"<B>Tovrane Otomotiv</B> &bull; <FONT COLOR=\"#C00000\">Kış kampanyası 31 Aralık'a "
            "kadar!</FONT> &bull; <I>Saat 15:00'e kadar verilen siparişler aynı gün kargoda</I> "
            "&bull; <A HREF=\"http://127.0.0.1/iletisim.html\">Bize ulaşın</A>"_s);
        // This is the marker that isSeeded looks for, holding the stock count. It is the last
        // write of the transaction, so it commits with the rest of the data or not at all.
        insertRow(setting, u"tohum"_s, QString::number(options.stockCount));
    }

    transaction.commit();
}
