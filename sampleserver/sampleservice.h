#pragma once

// The sample application server's methods over SQLite: one C++ function per server method that
// the client calls, with the server method's name and parameters. Each returns what the client
// reads (a data set, a record, a stream's bytes, a value) and throws ServiceError for input it
// cannot accept, AccessDenied (a ServiceError) for a caller who may not make the call: a method
// that names an account serves a customer only the own one, staff any. Every change runs in one
// transaction, so a failed call leaves nothing half done.
// The methods live in one unit per domain, each with the checks of its own parameters; this
// unit holds the database, the query helpers and the caller checks they share.
//
// Thread-safe: each calling thread gets its own database connection, so calls run in parallel;
// every change is one short transaction (taken for writing at its start), which also makes an
// order's read-check-write step atomic.

#include "seed.h"

#include "platform/dataset.h"
#include "server/baglantiu.h"
#include "server/mobilstokunit.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

class PartRunner;
class SqliteDb;
class Statement;

class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A caller check failed: no login, a login record that is not a registered user's, or an
// account, document or line that is not the caller's. Nothing was changed.
class AccessDenied : public ServiceError {
public:
    using ServiceError::ServiceError;
};

class SampleService {
public:
    // Opens (creating and seeding when new) the database at `path`; ":memory:" gives a fresh
    // private database.
    explicit SampleService(const QString &path, const SeedOptions &seed = {});
    ~SampleService();
    SampleService(const SampleService &) = delete;
    SampleService &operator=(const SampleService &) = delete;

    struct SampleUser {
        QString name;
        QString password;
        qint32 customerType = 0;
    };
    // Gives the user named `userName` (its login name, any case) the machine identifier
    // `machineId`, taking it from any other user. No value when there is no such user.
    std::optional<SampleUser> registerMachine(const QString &machineId, const QString &userName);

    // Stock (stockservice.cpp)
    DataSet StokAraGetir(const QString &kod, const TSonucBilgisi &bilgi);
    DataSet YenilerVer2(qint32 carino);
    DataSet KampanyaliVer2(qint32 cario, qint32 satici);
    // The same rows as the wire's value, packed straight from the query (see packer.h).
    QByteArray StokAraGetirPacked(const QString &kod, const TSonucBilgisi &bilgi);
    QByteArray YenilerVer2Packed(qint32 carino);
    QByteArray KampanyaliVer2Packed(qint32 cario, qint32 satici);
    QByteArray ResimVer5(qint32 stokno);
    DataSet StokHareketVer(qint32 carino, qint32 stokno);

    // Basket and orders (orderservice.cpp)
    DataSet SepetVer2(qint32 carino);
    qint32 SepetEkle2(const TSonucBilgisi &bilgim, qint32 carino, qint32 stokno,
        const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat,
        double ind1, qint32 verenid, qint32 k, double ind2, double ind3, double ind4);
    qint32 SepetGuncelle2(const TSonucBilgisi &bilgim, qint32 carino, qint32 stokno,
        const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat,
        double ind1, qint32 verenid, qint32 sepetsirano, double ind2, double ind3, double ind4);
    qint32 SepetHepsiniSil(const TSonucBilgisi &bilgi);
    qint32 SepetSatirSil(const TSonucBilgisi &bilgi, qint32 satirno, const QString &aciklamam);
    void SepetSecimGuncelle(qint32 sirano, qint32 secim);
    bool SiparisKaydet(const TSonucBilgisi &BB, qint32 carino, qint32 teslim, qint32 kargo,
        const QString &aciklama, qint32 verenid, qint32 kargoyeni);
    DataSet OncekiSiparisler(qint32 carino);
    DataSet SiparisAyrintisi2(qint32 carino, qint32 idnosu);
    TSiparisDipAyrinti SiparisAytintisiDip(qint32 carino, qint32 siranosu);
    DataSet TumSiparislerVer(qint32 carino, qint32 stokno);
    DataSet BakiyelerVer2(qint32 carino);
    qint32 BakiyeDuzenle(const TSonucBilgisi &k, qint32 stokno, qint32 sepetsirano,
        qint32 siparissirano, double adet, double bakiye, const QString &barkod);
    qint32 BakiyeDegistir(const TSonucBilgisi &k, qint32 stokno, qint32 sepetsirano,
        qint32 siparissirano, double adet, double bakiye, const QString &barkod);
    qint32 BakiyeFiyatDegistir(const TSonucBilgisi &k, qint32 stokno, qint32 sepetsirano,
        qint32 siparissirano, double adet, double bakiye, const QString &barkod, double fiyat,
        double ind);

    // Accounts and documents: statement, invoices, users, staff views, reports
    // (accountservice.cpp)
    QString CariVadeGunGecmismiBul(qint32 carino);
    DataSet CariEkstreVer(qint32 carino);
    DataSet FaturaGetir(qint32 carino, qint32 idnosu);
    DataSet FaturaAltGetir(qint32 idnosu);
    DataSet Tahsilat(qint32 idnosu);
    qint32 SanalposSiranoVer(qint32 idnosu);
    QByteArray SAnalPosPdfVer(qint32 sirano);
    QString CariDurumVer(qint32 carino);
    std::optional<TSonucBilgisi> BuyukGetir(const QString &idsi);
    DataSet CariAra(const TSonucBilgisi &bil, const QString &aranan);
    qint32 SepetSayisi(const TSonucBilgisi &bil);
    TTusSonuclari TusSonuclariVer(const TSonucBilgisi &bil);
    DataSet CariSepetVer(const TSonucBilgisi &bil, qint32 n);
    TMobilCariBilgisi MobilCariBilgisiGetir(qint32 sirano, const QString &idsi);
    DataSet BalonGetir(const TSonucBilgisi &bil);
    QByteArray RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino,
        const QString &saticiadi, double tarih1, double tarih2);
    DataSet RaporAlinanSiparisler(const TSonucBilgisi &bilgi, double tarih1, double tarih2);
    DataSet RaporEnCokSatilanStoklar(const TSonucBilgisi &bilgi, double tarih1, double tarih2);

    // Public content: ticker, banners, adverts, announcements, delivery and cargo kinds
    // (contentservice.cpp)
    QString KayanYaziGetir();
    QByteArray BannerResimVer();
    QByteArray BannerResimVer2();
    QByteArray BannerResimVer3();
    qint32 AcilisReklamAdet();
    TAcilisEkran AcilisREklamVer(qint32 sira);
    TAcilisEkranlariki AcilisEkranlarVer2();
    DataSet TeslimVer();
    DataSet KargoVer();
    DataSet KargolarVer(qint32 gn);

    // Requests: registration and mail (requestservice.cpp). A call is refused when the requests
    // of the machine for the day, or all requests together, are at their bound.
    qint32 MailGonserCari(const QStringList &texts);
    qint32 MailGonserCariNormal(const QStringList &texts, const QString &konu);
    // For the portal: the registration form's request (the sixteen texts of MailGonserCari), sent
    // by anyone from `sender` (see peerKey). Kept apart from the requests above, and bounded per
    // sender and day and in all; nothing is stored unless it answers Stored.
    enum class Registration { Stored, AddressDayFull, StoreFull };
    Registration registrationRequest(const QStringList &texts, const QString &sender);

    // For the portal: a stock item's picture (empty when it has none).
    QByteArray stockPicture(qint32 stokno);

    // Who makes a call, from the database: the user named by the login record's machine
    // identifier and password, active; staff (types 1 and 2) act for the account the record
    // names, customers (3 and 4) only for their own. A trusted caller (the server's own code, or
    // a wire call without a hello where none is required) acts for any account.
    struct Caller {
        qint32 user = 0;
        qint32 type = 0;
        qint32 account = 0;
        QString machine; // the registered machine identifier, blanks removed
        bool trusted = false;
        bool staff() const { return trusted || type == 1 || type == 2; }
    };

    // Calls made while one of these lives on the calling thread come from the wire and are
    // checked against the caller's rights; the service's own callers are trusted. `hello` is
    // the login record the call's connection presented. Without one, a method that needs a
    // caller refuses the call when `helloRequired`; otherwise (test set-ups whose clients do
    // not present one) it answers as for a trusted caller, and checks only the login records
    // that its parameters carry.
    class WireCall {
    public:
        explicit WireCall(
            std::optional<TSonucBilgisi> hello = std::nullopt, bool helloRequired = true);
        ~WireCall();
        WireCall(const WireCall &) = delete;
        WireCall &operator=(const WireCall &) = delete;

    private:
        friend class SampleService;
        std::optional<TSonucBilgisi> m_hello;
        bool m_helloRequired;
        std::optional<Caller> m_caller; // the hello's, once checked
        WireCall *m_outer;
    };

    // The caller of the wire call running on this thread, from its connection's hello, checked
    // against the database once per call; throws AccessDenied when it needs one and has none, or
    // a bad one.
    Caller connectionCaller();

    struct Column {
        QString name;
        FieldType type;
        QByteArray expr;
    };

private:
    // A query's result columns, the rest of its SQL after the columns, and its parameters.
    struct Query {
        QList<Column> columns;
        QByteArray tail;
        QVariantList params;
        DataSetKind kind = DataSetKind::Table;
    };
    std::unique_ptr<Statement> prepare(const Query &q);
    DataSet select(const Query &q);
    // A stock list's condition on the items, with its parameters, and the account's own
    // discount rate.
    struct StockQuery {
        QByteArray where;
        QVariantList params;
        double accountDiscount = 0;
        bool readsEveryRow = false; // no index narrows the rows it reads
    };
    std::unique_ptr<Statement> prepare(const StockQuery &q);
    DataSet select(const StockQuery &q);
    QByteArray pack(const StockQuery &q);
    std::optional<QByteArray> packInParts(const StockQuery &q);
    PartRunner *partRunner(); // null when this machine has no core to spare
    StockQuery stockList(const QByteArray &where, const QVariantList &params, qint32 carino);
    StockQuery stockSearch(const QString &kod, const TSonucBilgisi &bilgi);
    // The caller a login record names (throws AccessDenied), which must be the connection's
    // when it presented a hello.
    Caller authorize(const TSonucBilgisi &record);
    Caller checkRecord(const TSonucBilgisi &record);
    // `requested` when the caller may act for that account (throws AccessDenied).
    qint32 accountFor(const Caller &caller, qint32 requested);
    // The same for the connection's caller.
    qint32 ownAccount(qint32 requested);
    // For methods where account 0 means "any": a customer's own account in its place.
    qint32 ownAccountOrAny(qint32 requested);
    // Refuses a customer an item whose account (the first column of `accountSql`, given `id`)
    // is not the own, or that does not exist; `what` names the item in the refusal.
    void requireOwned(const char *accountSql, qint32 id, const QString &what);
    DataSet select(const QList<Column> &columns, const char *tail, const QVariantList &params,
        DataSetKind kind = DataSetKind::Table);
    QByteArray fileBytes(const char *name);
    bool accountExists(qint32 carino);
    double balanceOf(qint32 carino);
    qint32 changeBalance(const TSonucBilgisi &k, qint32 sepetsirano, qint32 siparissirano,
        std::optional<double> newBalance, std::optional<std::pair<double, double>> newPrice);
    DataSet orderLines(const char *where, const QVariantList &params);
    DataSet accountList(const char *where, const QVariantList &params);

    SqliteDb &db(); // the calling thread's connection

    quint64 m_id;
    QString m_path;
    std::mutex m_connectionsMutex;
    std::unordered_map<std::thread::id, std::unique_ptr<SqliteDb>> m_connections;
    std::once_flag m_partRunnerOnce;
    std::unique_ptr<PartRunner> m_partRunner;
};
