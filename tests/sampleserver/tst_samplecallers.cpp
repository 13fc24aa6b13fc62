// Who may call what on the sample server: every method against hostile callers, the budgets per
// address and per caller, the customer's basket and balance lines, search and mail texts, and the
// refusals' wording. Calls go to the dispatcher as the transport hands them over (peer address
// and the connection's hello), over a database file that the test also reads directly.

#include "sampledispatcher.h"
#include "sampleserver.h"
#include "sampleservice.h"
#include "sqlitedb.h"

#include "platform/rpcconnection.h"
#include "platform/rpcerrors.h"
#include "server/proxim.h"
#include "server/recordjson.h"
#include "server/servermethods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Serializes the login record to its JSON text and wraps it as a record-kind value. The hello in
// call() is built from the same JSON text, so a parameter and a hello made from one TSonucBilgisi
// carry identical bytes.
RpcValue recordOf(const TSonucBilgisi &r)
{
    return RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(r)));
}

// What a call may name of one account: the account, its documents, lines and machine, and the
// item 7's offer to it.
struct Target {
    // Each id stays 0 when the account has no such row, because first() answers 0 on an empty
    // result. hostileCallers checks that the ids it relies on are nonzero before it calls.
    qint32 account = 0;
    qint32 order = 0;
    qint32 invoice = 0;
    qint32 collection = 0;
    qint32 receipt = 0;
    qint32 basketLine = 0;
    qint32 balanceLine = 0;
    // The machine id whose hello owns the account, as set in target(). It is passed wherever a
    // method's signature asks for a machine text.
    QString machine;
    // The price and the four discount rates of stock item 7 as StokAraGetir lists them for staff
    // acting on this account. rates[i] feeds the parameters ind1 to ind4, and the same figures go
    // into the basket line that target() adds.
    double price = 0;
    std::array<double, 4> rates {};
};

// guessBurst is small, so the rate-limited scenario can use it up in five failed calls. writeBurst
// is large, so a fixture's many writes never meet the write budget. Only
// writesAreBudgetedPerCaller lowers it, to 3.
CallerPolicy strictPolicy()
{
    CallerPolicy policy;
    policy.guessBurst = 5;
    policy.writeBurst = 1000;
    return policy;
}

const QHostAddress kPeer(u"192.0.2.1"_s);

// A folder for database files: in memory where the system has such a file system, since the
// hundreds of small fixtures would otherwise wait on the disk's syncs.
QString scratchTemplate()
{
    // Uses /dev/shm only when it exists as a writable directory and falls back to the system temp
    // folder otherwise. QTemporaryDir replaces the trailing XXXXXX with a unique suffix.
    const QFileInfo shm(u"/dev/shm"_s);
    if (shm.isDir() && shm.isWritable())
        return u"/dev/shm/tovrane-test-XXXXXX"_s;
    return QDir::tempPath() + u"/tovrane-test-XXXXXX"_s;
}

// Each fixture owns a private copy of one seeded database. It opens three handles on that file:
// the service, the dispatcher over it with the given policy, and a raw SQL handle. The raw handle
// lets a test set up rows and read back what a call stored.
class Fixture {
public:
    // The default policy is strictPolicy(); tests that pass their own usually inject a clock so
    // budgets can be moved on without sleeping.
    explicit Fixture(const CallerPolicy &policy = strictPolicy())
    {
        // Seeded once, copied for each fixture.
        static const QTemporaryDir seeded(scratchTemplate());
        // The lambda runs once per process. Building a SampleService with SeedOptions { 100 }
        // seeds the file, and the temporary service is destroyed at once, leaving only the file.
        // The static QTemporaryDir keeps that file until the program exits.
        static const QString original = [] {
            const QString path = seeded.filePath(u"seed.sqlite"_s);
            SampleService(path, SeedOptions { 100 });
            return path;
        }();
        // The copy has to exist before the service opens the path; m_dir is a fresh directory for
        // each fixture, so the target name is always new.
        QFile::copy(original, m_dir.filePath(u"t.sqlite"_s));
        m_service = std::make_unique<SampleService>(m_dir.filePath(u"t.sqlite"_s));
        // The dispatcher holds the service by reference, so m_service must outlive it. The member
        // order below makes the dispatcher go before the service.
        m_dispatcher = std::make_unique<SampleDispatcher>(*m_service, policy);
        m_sql = std::make_unique<SqliteDb>(m_dir.filePath(u"t.sqlite"_s));
        // Registers the machine M-<name> for each of the four sample users. user() looks them up
        // by the same prefix, and target() names M-BAYI or M-MUSTERI as an account's machine.
        for (const QString &name : { u"YONETICI"_s, u"TEMSILCI"_s, u"BAYI"_s, u"MUSTERI"_s })
            m_service->registerMachine(u"M-"_s + name, name);
        // Account 1 gets a receipt of its own, so that both accounts have one of every kind.
        m_sql->exec("INSERT INTO sanalpos (sirano, idno, pdf) SELECT 9999, idno, x'25504446' "
                    "FROM evrak WHERE carino = 1 AND idno NOT IN (SELECT idno FROM sanalpos) "
                    "LIMIT 1");
    }

    SampleService &service() { return *m_service; }
    SampleDispatcher &dispatcher() { return *m_dispatcher; }
    // A raw handle on the fixture's database file, shared with the service.
    SqliteDb &sql() { return *m_sql; }

    // Asks the service directly for the user registered on M-<name>, so the lookup goes around the
    // dispatcher and its budgets.
    TSonucBilgisi user(const QString &name)
    {
        return m_service->BuyukGetir(u"M-"_s + name).value();
    }

    // Runs a query with one placeholder bound to the account and returns column 0 of the first
    // row, or 0 when the query yields no row.
    qint32 first(const char *query, qint32 account)
    {
        Statement q(*m_sql, query);
        q.bind(1, account);
        return q.step() ? q.integer(0) : 0;
    }

    // The account's documents, and a ticked basket line at the offer (added as staff would).
    Target target(qint32 account)
    {
        Target t;
        t.account = account;
        // Every lookup orders by id, so repeated runs on the same seed pick the same rows.
        t.order = first("SELECT idno FROM siparis WHERE carino = ? ORDER BY idno", account);
        t.invoice = first("SELECT e.idno FROM evrak e WHERE e.carino = ? AND EXISTS "
                          "(SELECT 1 FROM faturasatir f WHERE f.idno = e.idno) ORDER BY e.idno",
            account);
        // The receipt and the collection come from the same sanalpos row, the one with the lowest
        // sirano. The receipt is that row's sirano and the collection is its document's idno.
        t.receipt = first("SELECT p.sirano FROM sanalpos p JOIN evrak e ON e.idno = p.idno "
                          "WHERE e.carino = ? ORDER BY p.sirano",
            account);
        t.collection = first("SELECT p.idno FROM sanalpos p JOIN evrak e ON e.idno = p.idno "
                             "WHERE e.carino = ? ORDER BY p.sirano",
            account);
        // The line must still have more than one piece open after deliveries and cancellations.
        // That way, a balance one below the open quantity, as in
        // balanceStaysWithinTheOrderAndWhole, stays above zero.
        t.balanceLine = first("SELECT l.sirano FROM siparissatir l JOIN siparis o ON o.idno = "
                              "l.idno WHERE o.carino = ? AND l.miktar - l.teslimedilen - l.iptal "
                              "> 1 ORDER BY l.sirano",
            account);
        // Account 1 is treated as BAYI's and account 2 as MUSTERI's. The OwnAccount scenario and
        // writesAreBudgetedPerCaller depend on this pairing.
        t.machine = account == 1 ? u"M-BAYI"_s : u"M-MUSTERI"_s;
        // Staff switched to the target account, so the item list and the added line are those the
        // account is offered.
        TSonucBilgisi staff = user(u"YONETICI"_s);
        staff.setCARINO(account);
        // An empty search text is sent; the loop then picks out item 7 from whatever rows come
        // back.
        const DataSet items = m_service->StokAraGetir(u""_s, staff);
        // Keeps the values of the last row with stock number 7. If no row has it, price and rates
        // stay 0.
        for (int r = 0; r < items.rowCount(); ++r) {
            if (items.value(r, u"STOK_STOKNO"_s).toInt() != 7)
                continue;
            t.price = items.value(r, u"FIYAT"_s).toDouble();
            // The columns IND1 to IND4 go to rates[0] to rates[3].
            for (int i = 0; i < 4; ++i)
                t.rates[static_cast<std::size_t>(i)]
                    = items.value(r, u"IND%1"_s.arg(i + 1)).toDouble();
        }
        // Adds a line for item 7 through the service, as staff, at exactly the listed price and
        // rates. That line later serves as the ticked basket line the tests aim at.
        m_service->SepetEkle2(staff, account, 7, {}, {}, 2, 20, t.price, t.rates[0], 1, 0,
            t.rates[1], t.rates[2], t.rates[3]);
        // Takes the account's highest basket sirano as the line just added.
        t.basketLine = first("SELECT max(sirano) FROM sepet WHERE carino = ?", account);
        return t;
    }

    // Everything a call could change, as one text.
    QString fingerprint()
    {
        // Concatenates the counts and sums of the basket, orders, order lines and requests into
        // one text. Any insert, delete or change in those columns alters it. total() yields 0.0 on
        // an empty table where sum() would yield NULL, so the concatenation never turns NULL.
        Statement q(*m_sql,
            "SELECT (SELECT count(*) || ':' || total(sec) || ':' || total(miktar) || ':' || "
            "total(birimfiyat) || ':' || total(ind1) FROM sepet) || '|' || "
            "(SELECT count(*) FROM siparis) || '|' || (SELECT total(miktar) || ':' || total(iptal) "
            "|| ':' || total(birimfiyat) || ':' || total(ind1) FROM siparissatir) || '|' || "
            "(SELECT count(*) FROM istek) || '|' || (SELECT count(*) FROM siparissatir)");
        // The query always returns exactly one row, so the result of step() is not checked.
        q.step();
        return q.text(0);
    }

    RpcAnswer call(const QString &method, const QList<RpcValue> &params,
        const std::optional<TSonucBilgisi> &hello = std::nullopt, const QHostAddress &peer = kPeer)
    {
        // Builds the call as the transport hands it over: the command qualified with
        // TServerMethods1., the bare method name, the parameters and the peer. A hello is attached
        // only when one is given.
        RpcCall c;
        c.command = u"TServerMethods1."_s + method;
        c.method = method;
        c.params = params;
        c.peer = peer;
        if (hello)
            c.hello = QByteArray::fromStdString(recordjson::toJsonText(*hello));
        // dispatch throws on a refusal; refusal() turns that into text, while call() lets it
        // propagate and so fails the test.
        return m_dispatcher->dispatch(c);
    }

    // The error text of a call that must fail; fails the test when it was answered.
    QString refusal(const QString &method, const QList<RpcValue> &params,
        const std::optional<TSonucBilgisi> &hello = std::nullopt, const QHostAddress &peer = kPeer)
    {
        // Catches any std::exception and returns its message. An empty result means the call was
        // answered, and the answer itself is discarded.
        try {
            call(method, params, hello, peer);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private:
    // Declared first, so the directory exists before the constructor copies into it. It is also
    // destroyed last, after the SQL handle, dispatcher and service have closed the file.
    QTemporaryDir m_dir { scratchTemplate() };
    std::unique_ptr<SampleService> m_service;
    std::unique_ptr<SampleDispatcher> m_dispatcher;
    std::unique_ptr<SqliteDb> m_sql;
};

// Parameters for `method` that name the target account, its documents and lines, with `record`
// in place of every login record.
QList<RpcValue> paramsFor(const QString &method, const Target &t, const RpcValue &record)
{
    // Scans the server's method table for the name; on duplicates the last match wins. An unknown
    // name returns an empty list.
    const ServerMethod *signature = nullptr;
    for (const ServerMethod &m : serverMethods()) {
        if (method == QLatin1StringView(m.name))
            signature = &m;
    }
    if (!signature)
        return {};
    QList<RpcValue> params;
    // One value per declared parameter, in declared order. Tests can therefore overwrite a
    // parameter by its index in the signature, as with add[5] or params[4].
    for (const ServerMethodParam &p : signature->params) {
        const QString name = QString::fromLatin1(p.name);
        switch (p.kind) {
        // Every record slot gets the same record, so a forged record is offered in every place a
        // method reads one.
        case RpcKind::Record:
            params.append(record);
            break;
        case RpcKind::Out:
            params.append(RpcValue::out(p.outKind));
            break;
        case RpcKind::Text:
            // Machine parameters get the target's machine; kod and aranan are left empty; any
            // other text is "x".
            params.append(RpcValue::text(name == u"idsi" || name == u"_idsi" ? t.machine
                    : name == u"kod" || name == u"aranan"                    ? QString()
                                                                             : u"x"_s));
            break;
        // miktar is 1 and kdv is 20. fiyat is the offer price, except 5 for BakiyeFiyatDegistir.
        // ind1 to ind4 take the matching rate; "ind3" gives digit 3, so rates[2]. Names starting
        // with tarih get 45000, and any other double is 0.
        case RpcKind::Double: {
            double v = 0;
            if (name == u"miktar")
                v = 1;
            else if (name == u"kdv")
                v = 20;
            else if (name == u"fiyat")
                v = method == u"BakiyeFiyatDegistir" ? 5 : t.price;
            else if (name.startsWith(u"ind") && name.size() == 4)
                v = t.rates[static_cast<std::size_t>(name.back().digitValue() - 1)];
            else if (name.startsWith(u"tarih"))
                v = 45000;
            // Doubles are sent as real values even where the name suggests a whole number.
            params.append(RpcValue::real(v));
            break;
        }
        // Account parameters get the target account. Document ids depend on the method's prefix:
        // Siparis gets the order, Fatura the invoice, and anything else the collection. sirano is
        // the receipt for SAnalPosPdfVer, the basket line for SepetSecimGuncelle, and 0 otherwise.
        // Names not listed stay 1.
        case RpcKind::Integer: {
            qint32 v = 1;
            if (name == u"carino" || name == u"cario" || name == u"_carino")
                v = t.account;
            else if (name == u"idnosu" || name == u"siranosu")
                v = method.startsWith(u"Siparis")  ? t.order
                    : method.startsWith(u"Fatura") ? t.invoice
                                                   : t.collection;
            else if (name == u"sirano")
                v = method == u"SAnalPosPdfVer"       ? t.receipt
                    : method == u"SepetSecimGuncelle" ? t.basketLine
                                                      : 0;
            else if (name == u"satirno" || name == u"_sepetsirano")
                v = t.basketLine;
            else if (name == u"sepetsirano")
                v = t.balanceLine;
            else if (name == u"siparissirano")
                v = 100000 + t.balanceLine;
            else if (name == u"stokno")
                v = method == u"SepetEkle2" || method == u"StokHareketVer" ? 7 : 0;
            else if (name == u"satici")
                v = 3;
            else if (name == u"n")
                v = 2;
            else if (name == u"secim" || name == u"sira" || name == u"k")
                v = 0;
            else if (name == u"raporno" || name == u"bolum")
                v = 6;
            // Integers go out as 32-bit values, matching the qint32 ids of Target.
            params.append(RpcValue::integer(v));
            break;
        }
        default:
            // Other kinds get that kind's zero value.
            params.append(RpcValue::zero(p.kind));
        }
    }
    return params;
}

// What the login and the login window need; everything else needs a caller.
const QStringList kPublic = { u"BuyukGetir"_s, u"KayanYaziGetir"_s, u"BannerResimVer"_s,
    u"BannerResimVer2"_s, u"BannerResimVer3"_s, u"AcilisReklamAdet"_s, u"AcilisREklamVer"_s,
    u"AcilisEkranlarVer2"_s, u"TeslimVer"_s, u"KargoVer"_s, u"KargolarVer"_s };

// How the caller in hostileCallers is set up. Every scenario except OwnAccount aims the call at
// account 2.
enum class Scenario { NoHello, OtherAccount, CustomerAsStaff, Staff, OwnAccount, RateLimited };

} // namespace

// Each slot builds its own Fixture, so no test sees another's database or budgets.
class TestSampleCallers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileCallers_data();
    void hostileCallers();
    void guessBudgetEarnsBack();
    void writesAreBudgetedPerCaller();
    void helloAndRecordMustAgree();
    void withoutRequiredHelloCallsAreAnsweredAsBefore();
    void customerLinesStoreTheOffer();
    void balanceStaysWithinTheOrderAndWhole_data();
    void balanceStaysWithinTheOrderAndWhole();
    void searchTexts_data();
    void searchTexts();
    void mailRequestsAreBounded();
    void registrationsAreKeptApart_data();
    void registrationsAreKeptApart();
    void guessesFromManyAddresses_data();
    void guessesFromManyAddresses();
    void refusalsSayWhatToChange_data();
    void refusalsSayWhatToChange();
    void seedUsersHaveNoMachine();
    void overTheWireBeforeTheLogin();
};

// One row per available method and scenario, with the expected outcome. Public methods are
// answered in every scenario. Other methods are answered only as staff and on the customer's own
// account, and as another account only for ResimVer5. On its own account the customer is refused
// only BakiyeFiyatDegistir. Once the address's budget is spent, BuyukGetir is refused as well,
// though it is public.
void TestSampleCallers::hostileCallers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<bool>("refused");
    const QList<std::pair<const char *, Scenario>> scenarios = {
        { "no hello", Scenario::NoHello },
        { "another account", Scenario::OtherAccount },
        { "customer acting as staff", Scenario::CustomerAsStaff },
        { "staff", Scenario::Staff },
        { "own account", Scenario::OwnAccount },
        { "after the address's budget", Scenario::RateLimited },
    };
    for (const QString &method : SampleDispatcher::availableMethods()) {
        const bool isPublic = kPublic.contains(method);
        for (const auto &[label, scenario] : scenarios) {
            // For example, "KargoVer, no hello" is answered, "SepetVer2, no hello" is refused, and
            // "SepetVer2, staff" is answered.
            bool refused = !isPublic;
            // Pictures are for any logged-in caller: a customer's own hello is enough.
            if (scenario == Scenario::OtherAccount && method == u"ResimVer5")
                refused = false;
            if (scenario == Scenario::Staff)
                refused = false;
            if (scenario == Scenario::OwnAccount)
                refused = method == u"BakiyeFiyatDegistir"; // staff only
            if (scenario == Scenario::RateLimited && method == u"BuyukGetir")
                refused = true;
            // Rows are named "method, label", so a failure report names both the method and the
            // scenario.
            QTest::addRow("%s, %s", qPrintable(method), label) << method << scenario << refused;
        }
    }
}

// Each method with arguments aimed at an account: refused calls change nothing, and the
// customer's own and the staff's calls are answered.
void TestSampleCallers::hostileCallers()
{
    QFETCH(QString, method);
    QFETCH(Scenario, scenario);
    QFETCH(bool, refused);
    // Builds the target for account 1 first, then for account 2. Each target() call adds a basket
    // line to its account.
    Fixture f;
    const Target own = f.target(1);
    const Target other = f.target(2);
    // The Fixture's extra sanalpos row is what gives account 1 a receipt.
    QVERIFY(other.order && other.invoice && other.receipt && other.balanceLine && own.receipt);

    std::optional<TSonucBilgisi> hello;
    TSonucBilgisi record;
    // The call aims at account 2 unless the scenario is the customer's own account.
    Target aim = other;
    QHostAddress peer = kPeer;
    switch (scenario) {
    case Scenario::NoHello:
        // What an outsider can make: the machine identifier the seed once gave the manager.
        record.setBILGISAYARID(u"ORNEK-YONETICI"_s);
        record.setSIFRE(u"1234"_s);
        record.setCARINO(2);
        break;
    // A genuine hello of BAYI, with the parameter record changed to claim account 2.
    case Scenario::OtherAccount:
        hello = f.user(u"BAYI"_s);
        record = *hello;
        record.setCARINO(2);
        break;
    // The hello itself is an altered copy of BAYI, so hello and record agree with each other but
    // claim more than BAYI has.
    case Scenario::CustomerAsStaff:
        record = f.user(u"BAYI"_s);
        record.setMusteriTipi(1);
        record.setCARINO(2);
        hello = record;
        break;
    case Scenario::Staff:
        // The manager's record aimed at account 2, with a matching hello; every method must answer
        // it.
        record = f.user(u"YONETICI"_s);
        record.setCARINO(2);
        hello = record;
        break;
    case Scenario::OwnAccount:
        hello = f.user(u"BAYI"_s);
        record = *hello;
        aim = own;
        break;
    // Works from a separate address so that kPeer's budget stays whole for the check at the end.
    // Five calls with a wrong password, guessBurst of strictPolicy(), use up that address's
    // budget. Each of them must be refused.
    case Scenario::RateLimited: {
        record = f.user(u"YONETICI"_s);
        record.setCARINO(2);
        hello = record;
        peer = QHostAddress(u"192.0.2.66"_s);
        TSonucBilgisi guess = record;
        guess.setSIFRE(u"0000"_s);
        for (int i = 0; i < strictPolicy().guessBurst; ++i)
            QVERIFY(!f.refusal(u"SepetVer2"_s, { RpcValue::integer(2) }, guess, peer).isEmpty());
        break;
    }
    }

    // Taken after the scenario's set-up, so the failed guesses are not counted as changes.
    const QString before = f.fingerprint();
    const QList<RpcValue> params = paramsFor(method, aim, recordOf(record));
    const QString error = f.refusal(method, params, hello, peer);
    // Answered calls are checked only for having no error; what they change is not compared.
    if (!refused) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        return;
    }
    QVERIFY2(!error.isEmpty(), "answered");
    // A refused call must leave the basket, orders, order lines and requests exactly as they were.
    QCOMPARE(f.fingerprint(), before);
    if (scenario == Scenario::RateLimited) {
        QVERIFY2(error.contains(u"çok sayıda başarısız deneme"), qPrintable(error));
        // The same call from another address is answered.
        QVERIFY2(f.refusal(method, params, hello).isEmpty(), qPrintable(error));
    }
}

// The address's budget: spent by BuyukGetir and failed checks, earned back with time, its own.
void TestSampleCallers::guessBudgetEarnsBack()
{
    // The policy clock returns `now` by reference, so advancing `now` moves the dispatcher's time
    // without sleeping. `now` is declared before the fixture and outlives it.
    auto now = std::chrono::steady_clock::now();
    CallerPolicy policy = strictPolicy();
    // A budget of three lookups, with one returned every 10 seconds.
    policy.guessBurst = 3;
    policy.guessInterval = std::chrono::seconds(10);
    policy.clock = [&now] { return now; };
    Fixture f(policy);
    const TSonucBilgisi staff = f.user(u"YONETICI"_s);
    const QList<RpcValue> guess = { RpcValue::text(u"ORNEK-YONETICI"_s) };

    // Three lookups from kPeer spend the budget; the fourth is refused, and its message names the
    // 10 seconds to wait.
    for (int i = 0; i < 3; ++i)
        f.call(u"BuyukGetir"_s, guess);
    const QString refused = f.refusal(u"BuyukGetir"_s, guess);
    QVERIFY2(refused.contains(u"10 saniye sonra"), qPrintable(refused));
    // A right login record is refused too, so that a right guess looks like a wrong one.
    QVERIFY(!f.refusal(u"CariDurumVer"_s, { RpcValue::integer(0) }, staff).isEmpty());
    // Public content still answers, and another address has its own budget.
    f.call(u"KayanYaziGetir"_s, {});
    f.call(u"BuyukGetir"_s, guess, std::nullopt, QHostAddress(u"198.51.100.7"_s));
    // An IPv4 address reached over IPv6 is the same address; an IPv6 network is one address.
    QVERIFY(!f.refusal(u"BuyukGetir"_s, guess, std::nullopt, QHostAddress(u"::ffff:192.0.2.1"_s))
                 .isEmpty());
    // These four addresses share their leading 64 bits. Three lookups spend the budget and the
    // fourth address is refused, so they draw on one budget.
    for (int i = 0; i < 3; ++i)
        f.call(u"BuyukGetir"_s, guess, std::nullopt, QHostAddress(u"2001:db8::%1"_s.arg(i + 1)));
    QVERIFY(!f.refusal(u"BuyukGetir"_s, guess, std::nullopt, QHostAddress(u"2001:db8::ffff:1"_s))
                 .isEmpty());

    // Ten seconds return one lookup. The staff call is answered and, being a passed check, does
    // not spend it. The next BuyukGetir spends that one lookup, and the one after is refused.
    now += std::chrono::seconds(10);
    f.call(u"CariDurumVer"_s, { RpcValue::integer(0) }, staff);
    f.call(u"BuyukGetir"_s, guess);
    QVERIFY(!f.refusal(u"BuyukGetir"_s, guess).isEmpty());

    // A failed check spends as BuyukGetir does.
    now += std::chrono::seconds(30);
    TSonucBilgisi customer = f.user(u"BAYI"_s);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!f.refusal(u"SepetVer2"_s, { RpcValue::integer(2) }, customer).isEmpty());
    QVERIFY(f.refusal(u"SepetVer2"_s, { RpcValue::integer(1) }, customer)
                .contains(u"çok sayıda başarısız deneme"));
}

// Each row floods 20 addresses with three lookups each, then makes one more lookup and expects it
// answered or refused.
void TestSampleCallers::guessesFromManyAddresses_data()
{
    QTest::addColumn<bool>("floodHits"); // the flood looks up registered machines
    QTest::addColumn<QString>("then"); // the machine looked up after the flood
    QTest::addColumn<bool>("fromFlood"); // from one of the flood's addresses, else a fresh one
    QTest::addColumn<int>("waited"); // seconds after the flood
    QTest::addColumn<bool>("answered");
    // Worked cases: a registered machine from a fresh address is answered at once. From the last
    // flood address it is refused until the 60-second bar has passed. An unknown machine from a
    // fresh address is refused because the server's miss budget is spent, unless the flood asked
    // only for registered machines.
    QTest::newRow("registered, from a fresh address") << false << u"M-BAYI"_s << false << 0 << true;
    QTest::newRow("registered, from a guessing address")
        << false << u"M-BAYI"_s << true << 0 << false;
    QTest::newRow("unknown, from a fresh address") << false << u"YENI"_s << false << 0 << false;
    QTest::newRow("registered, from a guessing address after the bar")
        << false << u"M-BAYI"_s << true << 60 << true;
    QTest::newRow("unknown, after hits from everywhere") << true << u"YENI"_s << false << 0 << true;
}

// Misses from many addresses stop at the server's budget; a registered machine's look-up spends
// none of it and is answered at once, unless its address was caught guessing.
void TestSampleCallers::guessesFromManyAddresses()
{
    QFETCH(bool, floodHits);
    QFETCH(QString, then);
    QFETCH(bool, fromFlood);
    QFETCH(int, waited);
    QFETCH(bool, answered);
    auto now = std::chrono::steady_clock::now();
    CallerPolicy policy = strictPolicy();
    // Misses share one server-wide budget of eight, with one returned every 10 seconds. An address
    // caught guessing is barred for 60 seconds.
    policy.missBurst = 8;
    policy.missInterval = std::chrono::seconds(10);
    policy.barTime = std::chrono::seconds(60);
    policy.clock = [&now] { return now; };
    Fixture f(policy);
    const QStringList machines = { u"M-BAYI"_s, u"M-MUSTERI"_s, u"M-YONETICI"_s };

    constexpr int kAddresses = 20;
    int floodAnswered = 0;
    for (int a = 1; a <= kAddresses; ++a) {
        for (int i = 0; i < 3; ++i) {
            // Either the three registered machines or a distinct unknown name for every address
            // and try.
            const QString machine = floodHits ? machines[i] : u"TAHMIN-%1-%2"_s.arg(a).arg(i);
            const QString refusal = f.refusal(u"BuyukGetir"_s, { RpcValue::text(machine) },
                std::nullopt, QHostAddress(u"198.51.100.%1"_s.arg(a)));
            // Every refusal in the flood must be the wait-minutes message.
            QVERIFY2(refusal.isEmpty() || refusal.contains(u"dakika sonra"), qPrintable(refusal));
            floodAnswered += refusal.isEmpty() ? 1 : 0;
        }
    }
    // With hits, all 60 lookups are answered. With misses, only eight across all 20 addresses are
    // answered.
    QCOMPARE(floodAnswered, floodHits ? 3 * kAddresses : policy.missBurst);

    now += std::chrono::seconds(waited);
    const QHostAddress from(fromFlood ? u"198.51.100.%1"_s.arg(kAddresses) : u"203.0.113.5"_s);
    try {
        // `{}` sends no hello.
        const RpcAnswer answer = f.call(u"BuyukGetir"_s, { RpcValue::text(then) }, {}, from);
        QVERIFY(answered);
        const auto record = recordjson::fromJsonText<TSonucBilgisi>(
            answer.result.toRecord().value().toStdString());
        // An answered lookup finds a user only for the registered M- names; YENI comes back as a
        // record of nobody.
        QCOMPARE(record.Varmi(), then.startsWith(u"M-"));
    } catch (const ServiceError &e) {
        QVERIFY2(!answered, e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"dakika sonra"), e.what());
    }
}

// Three writes per caller, with one returned each second.
void TestSampleCallers::writesAreBudgetedPerCaller()
{
    auto now = std::chrono::steady_clock::now();
    CallerPolicy policy = strictPolicy();
    policy.writeBurst = 3;
    policy.writeInterval = std::chrono::seconds(1);
    policy.clock = [&now] { return now; };
    Fixture f(policy);
    const Target mine = f.target(1);
    const TSonucBilgisi customer = f.user(u"BAYI"_s);
    const QList<RpcValue> tick = { RpcValue::integer(mine.basketLine), RpcValue::integer(1) };
    // Three ticks of BAYI's own line are answered; the fourth is refused with the wait-a-little
    // message.
    for (int i = 0; i < 3; ++i)
        f.call(u"SepetSecimGuncelle"_s, tick, customer);
    QVERIFY(f.refusal(u"SepetSecimGuncelle"_s, tick, customer).contains(u"biraz bekleyip"));
    // Reading is not a write; another caller has a budget of its own; time gives it back.
    f.call(u"SepetVer2"_s, { RpcValue::integer(1) }, customer);
    // target(2) adds its line through the service directly, so it spends nobody's write budget.
    const Target theirs = f.target(2);
    f.call(u"SepetSecimGuncelle"_s, { RpcValue::integer(theirs.basketLine), RpcValue::integer(1) },
        f.user(u"MUSTERI"_s));
    // One second returns one write, so BAYI's next tick is answered.
    now += std::chrono::seconds(1);
    f.call(u"SepetSecimGuncelle"_s, tick, customer);
}

// A login record among the parameters must be the hello's user; without a hello it proves the
// caller itself (the login window's customer selection).
void TestSampleCallers::helloAndRecordMustAgree()
{
    Fixture f;
    const TSonucBilgisi staff = f.user(u"TEMSILCI"_s);
    const TSonucBilgisi other = f.user(u"YONETICI"_s);
    // Without a hello, TEMSILCI's record alone is accepted as proof of the caller.
    QCOMPARE(f.call(u"SepetSayisi"_s, { recordOf(staff) }).result.kind(), RpcKind::Integer);
    QCOMPARE(f.call(u"SepetSayisi"_s, { recordOf(staff) }, staff).result.kind(), RpcKind::Integer);
    // YONETICI's record under TEMSILCI's hello is refused, although it is a genuine record.
    QVERIFY(f.refusal(u"SepetSayisi"_s, { recordOf(other) }, staff)
                .contains(u"bu bağlantının kullanıcısına ait değil"));
    // A hello that is not a login record fails like a wrong one.
    RpcCall call;
    call.command = u"TServerMethods1.CariDurumVer"_s;
    call.method = u"CariDurumVer"_s;
    call.params = { RpcValue::integer(1) };
    // A truncated JSON text as the hello must raise AccessDenied, the same as a wrong hello.
    call.hello = QByteArray("{\"type\":");
    QVERIFY_THROWS_EXCEPTION(AccessDenied, f.dispatcher().dispatch(call));
}

// Test set-ups whose client presents no hello keep the old answers.
void TestSampleCallers::withoutRequiredHelloCallsAreAnsweredAsBefore()
{
    // With helloRequired off, a call without a hello may read and write account 2's basket.
    CallerPolicy policy = strictPolicy();
    policy.helloRequired = false;
    Fixture f(policy);
    const Target other = f.target(2);
    QVERIFY(!f.call(u"SepetVer2"_s, { RpcValue::integer(2) }).result.toDataSet().isEmpty());
    f.call(u"SepetSecimGuncelle"_s, { RpcValue::integer(other.basketLine), RpcValue::integer(0) });
    // Login records are still checked.
    TSonucBilgisi forged = f.user(u"BAYI"_s);
    forged.setCARINO(2);
    QVERIFY_THROWS_EXCEPTION(AccessDenied, f.call(u"SepetHepsiniSil"_s, { recordOf(forged) }));
}

// A customer's figures within half a kuruş of the offer are taken, and the line holds the offer.
void TestSampleCallers::customerLinesStoreTheOffer()
{
    // Checks that a customer's line always holds the offer, not the figures the customer sent.
    Fixture f;
    const Target mine = f.target(1);
    const TSonucBilgisi customer = f.user(u"BAYI"_s);
    QVERIFY(mine.price > 0);
    const auto stored = [&](qint32 line) {
        Statement q(
            f.sql(), "SELECT birimfiyat, ind1, ind2, ind3, ind4 FROM sepet WHERE sirano = ?");
        q.bind(1, line);
        q.step();
        return std::array { q.real(0), q.real(1), q.real(2), q.real(3), q.real(4) };
    };
    // The expected stored row: the offer price followed by the four rates, in the order of the
    // query above.
    const std::array offer { mine.price, mine.rates[0], mine.rates[1], mine.rates[2],
        mine.rates[3] };
    // By the rows of refusalsSayWhatToChange, index 5 is the quantity and index 7 the price. Index
    // 5 is set to the 1,000,000 that the quantity message names as its top. Index 8 is the first
    // rate.
    QList<RpcValue> add = paramsFor(u"SepetEkle2"_s, mine, recordOf(customer));
    add[5] = RpcValue::real(1000000);
    // The price is 0.0049 below the offer and the rate 0.0049 above, both inside half a kuruş. The
    // call is taken, yet the line stores the offer exactly.
    add[7] = RpcValue::real(mine.price - 0.0049);
    add[8] = RpcValue::real(mine.rates[0] + 0.0049);
    QCOMPARE(f.call(u"SepetEkle2"_s, add, customer).result.toInteger(), 1);
    const qint32 line = f.first("SELECT max(sirano) FROM sepet WHERE carino = ?", 1);
    QCOMPARE(stored(line), offer);

    // Index 10 is set to the line just added, and the quantity to 3. The price goes 0.0049 above
    // the offer, which is again taken and stored as the offer.
    QList<RpcValue> change = paramsFor(u"SepetGuncelle2"_s, mine, recordOf(customer));
    change[10] = RpcValue::integer(line);
    change[5] = RpcValue::real(3);
    change[7] = RpcValue::real(mine.price + 0.0049);
    QCOMPARE(f.call(u"SepetGuncelle2"_s, change, customer).result.toInteger(), 1);
    QCOMPARE(stored(line), offer);

    // Staff set their own price.
    TSonucBilgisi staff = f.user(u"TEMSILCI"_s);
    staff.setCARINO(1);
    change[0] = recordOf(staff);
    change[7] = RpcValue::real(12.5);
    QCOMPARE(f.call(u"SepetGuncelle2"_s, change, staff).result.toInteger(), 1);
    QCOMPARE(stored(line)[0], 12.5);
}

// Each row gives the new balance relative to the open quantity, and whether it is taken. The
// balance is clamped at 0, so -1e9 means nothing left.
void TestSampleCallers::balanceStaysWithinTheOrderAndWhole_data()
{
    QTest::addColumn<double>("above"); // the new balance less the open quantity
    QTest::addColumn<bool>("taken");
    QTest::newRow("the open quantity") << 0.0 << true;
    QTest::newRow("one less") << -1.0 << true;
    QTest::newRow("nothing left") << -1e9 << true;
    QTest::newRow("one more than open") << 1.0 << false;
    QTest::newRow("a million more") << 1000000.0 << false;
    QTest::newRow("half a piece less") << -0.5 << false;
}

void TestSampleCallers::balanceStaysWithinTheOrderAndWhole()
{
    QFETCH(double, above);
    QFETCH(bool, taken);
    Fixture f;
    const Target mine = f.target(1);
    const auto line = [&] {
        Statement q(
            f.sql(), "SELECT miktar, teslimedilen, iptal FROM siparissatir WHERE sirano = ?");
        q.bind(1, mine.balanceLine);
        q.step();
        return std::array { q.real(0), q.real(1), q.real(2) };
    };
    // The open quantity counts ordered minus delivered; earlier cancellations are left out of it.
    const auto [ordered, delivered, cancelled] = line();
    const double open = ordered - delivered;
    // For example, with 5 ordered and 0 delivered, "one less" sends 4 and is taken with a
    // cancelled quantity of 1. "one more" sends 6 and is refused. "half a piece less" sends 4.5
    // and is refused as not whole.
    const double balance = std::max(0.0, open + above);
    const TSonucBilgisi customer = f.user(u"BAYI"_s);
    QList<RpcValue> params = paramsFor(u"BakiyeDegistir"_s, mine, recordOf(customer));
    // Positions 4 and 5 of BakiyeDegistir's signature both get the new balance. paramsFor has
    // already named the balance line through sepetsirano.
    params[4] = RpcValue::real(balance);
    params[5] = RpcValue::real(balance);
    const QString error = f.refusal(u"BakiyeDegistir"_s, params, customer);
    if (!taken) {
        QVERIFY(!error.isEmpty());
        // A refused balance leaves all three quantities of the line as they were.
        QCOMPARE(line(), (std::array { ordered, delivered, cancelled }));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A taken balance replaces the cancelled quantity with open minus balance; the ordered and
    // delivered quantities stay the same.
    QCOMPARE(line(), (std::array { ordered, delivered, open - balance }));
}

// Texts up to 100 characters are searched whatever they hold: NUL, control characters, quotes,
// index operators, a lone surrogate or LIKE wildcards. At 101 characters and beyond, the text is
// refused.
void TestSampleCallers::searchTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a NUL") << u"fren\0balata"_s << false;
    QTest::newRow("only a NUL") << QString(1, QChar(0)) << false;
    QTest::newRow("control characters") << u"\x01\x1f\x7f"_s << false;
    QTest::newRow("quotes") << u"\"fren' \"\"\""_s << false;
    QTest::newRow("index operators") << u"fren* NEAR(a b) OR -^x: AND NOT ( )"_s << false;
    QTest::newRow("a lone surrogate") << QString(1, QChar(0xd800)) + u"abc"_s << false;
    QTest::newRow("like patterns") << u"%_% \\"_s << false;
    QTest::newRow("100 characters") << QString(100, u'x') << false;
    QTest::newRow("101 characters") << QString(101, u'x') << true;
    QTest::newRow("a megabyte") << QString(1 << 20, u'x') << true;
}

// Any text is searched for as text, and a long one is refused before any work.
void TestSampleCallers::searchTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    Fixture f;
    const TSonucBilgisi staff = f.user(u"YONETICI"_s);
    // Both search methods get the same text. CariAra takes the record first and the text second,
    // hence the swap.
    for (const QString &method : { u"StokAraGetir"_s, u"CariAra"_s }) {
        QList<RpcValue> params = { RpcValue::text(text), recordOf(staff) };
        if (method == u"CariAra")
            std::swap(params[0], params[1]);
        const QString error = f.refusal(method, params, staff);
        if (refused)
            QVERIFY2(
                error.startsWith(u"Arama metni en çok 100 karakter olabilir"), qPrintable(error));
        else
            QVERIFY2(error.isEmpty(), qPrintable(method + u": "_s + error));
    }
}

// Mail requests are bounded by field length, body length, the machine they come from and a daily
// count.
void TestSampleCallers::mailRequestsAreBounded()
{
    Fixture f;
    const TSonucBilgisi customer = f.user(u"BAYI"_s);
    // Sends the machine id, then 15 fields of the given length, then the body, as 17 texts in all.
    const auto mail = [&](const QString &machine, qsizetype fieldLength, qsizetype bodyLength) {
        QList<RpcValue> params;
        params.append(RpcValue::text(machine));
        for (int i = 1; i < 16; ++i)
            params.append(RpcValue::text(QString(fieldLength, u'a')));
        params.append(RpcValue::text(QString(bodyLength, u'b')));
        return f.refusal(u"MailGonserCariNormal"_s, params, customer);
    };
    // A 201-character field is refused, and the message names the "Başlık" field and its limit of
    // 200.
    QVERIFY(mail(u"M-BAYI"_s, 201, 10)
                .startsWith(u"İsteğin \"Başlık\" alanı en çok 200 karakter olabilir"));
    QVERIFY(mail(u"M-BAYI"_s, 10, 8001).startsWith(u"Mesaj en çok 8000 karakter"));
    // BAYI may not send on behalf of MUSTERI's machine.
    QVERIFY(mail(u"M-MUSTERI"_s, 10, 10).contains(u"Başka bir bilgisayar adına"));
    const QString before = f.fingerprint();
    // Twenty requests at the largest allowed sizes, 200-character fields and an 8000-character
    // body, are all stored.
    for (int i = 0; i < 20; ++i) {
        const QString error = mail(u"M-BAYI"_s, 200, 8000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The same machine, its id written with blanks elsewhere.
    for (const QString &same : { u"M-BAYI"_s, u"M- BAYI"_s, u"M-BA YI "_s })
        QVERIFY2(mail(same, 10, 10).contains(u"bugün en çok 20 istek"), qPrintable(same));
    // The stored requests raise the istek count that the fingerprint includes.
    QVERIFY(f.fingerprint() != before);
}

// The first row's eleventh registration from one address is refused, while ten from each of two
// addresses are all stored. Earlier registrations can fill their own store without touching the
// customer's 20 requests. A full request store refuses the customer but not registrations.
void TestSampleCallers::registrationsAreKeptApart_data()
{
    using R = SampleService::Registration;
    QTest::addColumn<int>("storedRequests"); // customers' requests of earlier days
    QTest::addColumn<int>("storedRegistrations"); // registrations of earlier days
    QTest::addColumn<int>("posts"); // registrations now, from 192.0.2.1, 192.0.2.2 … in turn
    QTest::addColumn<int>("addresses");
    QTest::addColumn<QString>("naming"); // their machine; empty: a new one each
    QTest::addColumn<R>("lastPost");
    QTest::addColumn<R>("anotherAddress");
    QTest::addColumn<int>("customerStores"); // of 21 requests of the customer's today
    QTest::newRow("a flood from one address")
        << 0 << 0 << 11 << 1 << QString() << R::AddressDayFull << R::Stored << 20;
    QTest::newRow("posts naming the customer's machine")
        << 0 << 0 << 20 << 2 << u"M-BAYI"_s << R::Stored << R::Stored << 20;
    QTest::newRow("registrations' store full")
        << 0 << 2000 << 1 << 1 << QString() << R::StoreFull << R::StoreFull << 20;
    QTest::newRow("requests' store full")
        << 5000 << 0 << 1 << 1 << QString() << R::Stored << R::Stored << 0;
}

// Registrations come from anyone: bounded per address and day, kept apart from the logged-in
// users' requests, never counted against the day of the machine they name.
void TestSampleCallers::registrationsAreKeptApart()
{
    QFETCH(int, storedRequests);
    QFETCH(int, storedRegistrations);
    QFETCH(int, posts);
    QFETCH(int, addresses);
    QFETCH(QString, naming);
    QFETCH(SampleService::Registration, lastPost);
    QFETCH(SampleService::Registration, anotherAddress);
    QFETCH(int, customerStores);
    Fixture f;
    // Generates the numbers 1 to rows with a recursive CTE and inserts one row per number. The
    // first column gets NULL, followed by the given columns. 'X' || i makes each row's text
    // different.
    const auto fill = [&](const char *table, const char *columns, int rows) {
        const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < "
            + QByteArray::number(rows) + ") INSERT INTO " + table + " SELECT NULL, " + columns
            + " FROM n";
        f.sql().exec(sql.constData());
    };
    if (storedRequests > 0)
        fill("istek", "'X' || i, '', '', '', 0", storedRequests);
    if (storedRegistrations > 0)
        fill("kayitistek", "'198.51.100.9', 'X' || i, '', 0", storedRegistrations);
    // Calls the service directly with the sender's address, so no dispatcher budget is involved.
    // Only the first three of the 16 texts are filled.
    const auto registration = [&](const QString &machine, const QString &sender) {
        QStringList texts(16);
        texts[0] = machine;
        texts[1] = u"Kayıt İsteği"_s;
        texts[2] = u"ÇINAR OTO"_s;
        return f.service().registrationRequest(texts, sender);
    };

    // Every row posts at least once, so `last` always holds a real result by the time it is
    // compared.
    SampleService::Registration last {};
    for (int i = 0; i < posts; ++i)
        last = registration(naming.isEmpty() ? u"YENI-%1"_s.arg(i) : naming,
            u"192.0.2.%1"_s.arg(1 + i % addresses));
    QCOMPARE(last, lastPost);
    // A registration from an address the loop never used, for comparing against the per-address
    // limit.
    QCOMPARE(registration(u"BASKA"_s, u"203.0.113.5"_s), anotherAddress);

    const TSonucBilgisi customer = f.user(u"BAYI"_s);
    QList<RpcValue> request
        = { RpcValue::text(u"M-BAYI"_s), RpcValue::text(u"Şifre Değiştirme İsteği"_s) };
    for (int i = 2; i < 16; ++i)
        request.append(RpcValue::text(u"x"_s));
    int stored = 0;
    QString refusal;
    // Twenty-one requests from BAYI's own machine. The last refusal is kept to check which limit
    // was met.
    for (int i = 0; i < 21; ++i) {
        refusal = f.refusal(u"MailGonserCari"_s, request, customer);
        stored += refusal.isEmpty() ? 1 : 0;
    }
    QCOMPARE(stored, customerStores);
    // With 20 stored, the 21st meets the daily limit; with none stored, every request meets the
    // full request box.
    QVERIFY2(refusal.startsWith(customerStores ? u"Bu bilgisayardan bugün en çok 20 istek"_s
                                               : u"İstek kutusu dolu"_s),
        qPrintable(refusal));
}

void TestSampleCallers::refusalsSayWhatToChange_data()
{
    // Each row names a method, a parameter index, a value, and the exact refusal expected. The
    // messages write numbers with dots for thousands and a comma for decimals.
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("param");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("price") << u"SepetEkle2"_s << 7 << 1e14
                           << u"Fiyat 0 ile 100.000.000 arasında olmalı, gönderilen: "
                              "100.000.000.000.000. Lütfen bu aralıkta bir değer girin."_s;
    QTest::newRow("quantity not a number")
        << u"SepetEkle2"_s << 5 << std::nan("")
        << u"Miktar 0 ile 1.000.000 arasında olmalı, gönderilen: bir sayı değil. Lütfen bu "
           "aralıkta bir değer girin."_s;
    QTest::newRow("half a piece") << u"SepetEkle2"_s << 5 << 1.5
                                  << u"ADET birimiyle satılan bir ürün küsuratlı olamaz, "
                                     "gönderilen: 1,5. Lütfen tam sayı girin."_s;
    QTest::newRow("report date") << u"RaporAlinanSiparisler"_s << 1 << -36522.0
                                 << u"Başlangıç tarihi 30.12.1899 ile 31.12.9999 arasında bir gün "
                                    "olmalı, gönderilen gün numarası: -36.522. Lütfen tarihi "
                                    "düzeltin."_s;
}

void TestSampleCallers::refusalsSayWhatToChange()
{
    QFETCH(QString, method);
    QFETCH(int, param);
    QFETCH(double, value);
    QFETCH(QString, expected);
    Fixture f;
    const Target mine = f.target(1);
    TSonucBilgisi staff = f.user(u"YONETICI"_s);
    staff.setCARINO(1);
    QList<RpcValue> params = paramsFor(method, mine, recordOf(staff));
    // Overwrites one parameter with a real value. The comparison is exact, so the wording and the
    // number format are both pinned.
    params[param] = RpcValue::real(value);
    QCOMPARE(f.refusal(method, params, staff), expected);
}

// No sample user has a machine until one is registered for it; a database seeded when they had
// fixed ones loses them when opened.
void TestSampleCallers::seedUsersHaveNoMachine()
{
    // This test uses its own database, not the shared seed, because it rewrites users.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"eski.sqlite"_s);
    {
        SampleService service(path, SeedOptions { 50 });
        for (const QString &name : { u"YONETICI"_s, u"TEMSILCI"_s, u"BAYI"_s, u"MUSTERI"_s })
            QVERIFY(!service.BuyukGetir(u"ORNEK-"_s + name)->Varmi());
        service.registerMachine(u"KAYITLI"_s, u"BAYI"_s);
        SqliteDb old(path);
        // Writes ORNEK-<name> ids straight into the table for every user but BAYI. The next lookup
        // finds the manager, so the service reads the column as it stands.
        old.exec("UPDATE kullanici SET bilgisayarid = 'ORNEK-' || adi WHERE adi <> 'BAYI'");
        QVERIFY(service.BuyukGetir(u"ORNEK-YONETICI"_s)->Varmi());
    }
    // The block above has closed the first service and the raw handle before the file is opened
    // again. On reopening, the ORNEK- id written for the manager is gone, while the registered
    // KAYITLI stays.
    SampleService reopened(path, SeedOptions { 50 });
    QVERIFY(!reopened.BuyukGetir(u"ORNEK-YONETICI"_s)->Varmi());
    QVERIFY(reopened.BuyukGetir(u"KAYITLI"_s)->Varmi());
}

// The server as deployed, through the client's proxy over a real socket, before the login: the
// manager's old machine identifier finds nobody, public content answers, account data does not.
void TestSampleCallers::overTheWireBeforeTheLogin()
{
    // A real server on a socket with a small seed and the portal off. The machine M-TEMSILCI is
    // registered through the server's service.
    SampleServerOptions options;
    options.seed.stockCount = 50;
    options.portal = false;
    SampleServer server(options);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.service().registerMachine(u"M-TEMSILCI"_s, u"TEMSILCI"_s);
    RpcConnection connection;
    connection.setHost(u"127.0.0.1"_s);
    // Connects the client's proxy to the server's RPC port on the loopback address.
    connection.setPort(QString::number(server.rpcPort()));
    connection.open();
    TServerMethods1Client proxy(connection);

    const std::optional<TSonucBilgisi> nobody = proxy.BuyukGetir(u"ORNEK-YONETICI"_s);
    // The manager's old id comes back as a record of nobody, with an empty password.
    QVERIFY(nobody && !nobody->Varmi() && nobody->SIFRE().isEmpty());
    QVERIFY(proxy.AcilisReklamAdet() > 0);
    // The proxy throws on an error, so this plain call asserts the public text is answered.
    proxy.KayanYaziGetir();
    try {
        proxy.SepetVer2(1);
        QFAIL("another account's basket was answered");
    } catch (const ServerError &e) {
        // The exact wording asking the caller to log in first.
        QCOMPARE(QString::fromUtf8(e.what()),
            u"Bu işlem için giriş yapılmış olmalı. Lütfen programa giriş yapın."_s);
    }
    // The staff's customer selection, during the login, sends the record itself.
    const TSonucBilgisi staff = *proxy.BuyukGetir(u"M-TEMSILCI"_s);
    QVERIFY(staff.Varmi());
    // TEMSILCI's record, sent as a parameter, is accepted for the customer search, and more than
    // one account comes back.
    QVERIFY(proxy.CariAra(staff, u""_s).rowCount() > 1);
}

// Generates main() for the test class without a GUI application. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSampleCallers)
#include "tst_samplecallers.moc"
