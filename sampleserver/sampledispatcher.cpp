/*
 * Routes each remote call to SampleService through a static method table, checking it before
 * anything runs. dispatch records the call for the test hooks and applies any injected fault. It
 * then finds the wire signature and the table entry, checks the per-address guessing budget, and
 * validates the parameters through Args. Next it reads the connection's login record, charges the
 * write budget for writes, and runs the handler, turning known errors into ServiceError. Four
 * RateLimiters share the policy's clock: guesses per address, misses shared by all addresses, bars
 * per address, and writes per caller. m_mutex guards only the fault, call-count and argument maps.
 */
#include "sampledispatcher.h"

#include "peeraddress.h"
#include "ratelimiter.h"
#include "sampleservice.h"
#include "sqlitedb.h"

#include "platform/rpcerrors.h"
#include "server/recordjson.h"
#include "server/servermethods.h"

#include <QThread>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Throws ServiceError, so it never returns; that is why the switch cases that call it need no
// break and the caller's code after it is unreachable.
[[noreturn]] void fail(const QString &what)
{
    throw ServiceError(what.toStdString());
}

// A record's JSON text is parsed into a tree, which costs many times its size; the client's
// reader's bounds, met before parsing, keep one call's memory small. A login record takes about
// 400 bytes and two levels.
void requireRecordShape(const QByteArray &json, const QString &what, int index)
{
    // A view over the bytes without a copy, so the shape is judged before anything is parsed.
    const std::string_view text(json.constData(), static_cast<std::size_t>(json.size()));
    // Every ShapeFault value is handled: None returns and each of the others throws through fail.
    // `index` is only the parameter position shown in the message.
    switch (recordjson::shapeFault(text, recordjson::kMaxBytes)) {
    case recordjson::ShapeFault::None:
        return;
    case recordjson::ShapeFault::TooLong:
        fail(u"%1: %2. parametredeki kayıt %3 bayt, en çok %4 bayt olabilir."_s.arg(what)
                 .arg(index)
                 .arg(json.size())
                 .arg(recordjson::kMaxBytes));
    case recordjson::ShapeFault::TooDeep:
        fail(u"%1: %2. parametredeki kayıt %3 düzeyden derin."_s.arg(what).arg(index).arg(
            recordjson::kMaxDepth));
    case recordjson::ShapeFault::TooManyValues:
        fail(u"%1: %2. parametredeki kayıtta %3 değerden çok değer var."_s.arg(what).arg(index).arg(
            recordjson::kMaxValues));
    }
}

// The parameters of one call, checked against the method table before the method runs.
// The longest text a parameter takes unless its method says otherwise: names, codes, bar codes,
// a machine identifier. A search must not make the server hold and fold megabytes.
constexpr qsizetype kMaxText = 200;

// A text parameter with its own bound, and how the refusal names it; later entries win.
struct TextBound {
    // Matches any parameter because the check in Args compares `param` against this value as well
    // as against the index.
    static constexpr int kEvery = -1; // every text parameter of the method
    int param;
    qsizetype chars;
    const char16_t *label;
};

// Checks the count, kinds and text lengths of the parameters once, in its constructor. After that
// the accessors read by index with no further checks. It holds a reference to the caller's list,
// so it must not outlive that list; dispatch keeps it local to the call.
class Args {
public:
    Args(const ServerMethod &signature, const QList<RpcValue> &params,
        const QList<TextBound> &bounds)
        : m_method(QString::fromLatin1(signature.name))
        , m_params(params)
    {
        // The count is rejected first, so indexing `signature.params` by the parameter index below
        // stays in range.
        if (static_cast<std::size_t>(params.size()) != signature.params.size())
            fail(u"%1: %2 parametre beklendi, %3 geldi."_s.arg(m_method)
                     .arg(signature.params.size())
                     .arg(params.size()));
        for (qsizetype i = 0; i < params.size(); ++i) {
            const RpcValue &p = params[i];
            const ServerMethodParam &expected = signature.params[static_cast<std::size_t>(i)];
            // Both the kind and the out kind must match exactly, so an Out parameter of the wrong
            // declared type is refused, just as a wrong plain type is.
            if (p.kind() != expected.kind || p.outKind() != expected.outKind)
                fail(u"%1: %2. parametre (%3) %4 türünde olmalı, %5 geldi."_s.arg(m_method)
                         .arg(i)
                         .arg(QLatin1StringView(expected.name))
                         .arg(rpcKindName(expected.kind), rpcKindName(p.kind())));
            if (p.kind() != RpcKind::Text)
                continue;
            // Starts from kMaxText and a label naming the parameter; each matching bound overrides
            // both, so the last match wins. Example for MailGonserCariNormal: parameters 0–15
            // match only the kEvery entry (8000, "İsteğin bir alanı"), while parameter 16 matches
            // both entries and ends with 8000 and "Mesaj".
            qsizetype most = kMaxText;
            QString label = u"\"%1\" metni"_s.arg(QLatin1StringView(expected.name));
            for (const TextBound &b : bounds) {
                if (b.param == i || b.param == TextBound::kEvery) {
                    most = b.chars;
                    label = QString::fromUtf16(b.label);
                }
            }
            // QString::size counts UTF-16 code units, so a character outside the BMP counts as two
            // toward the bound.
            const qsizetype length = p.toText().size();
            if (length > most)
                fail(
                    u"%1 en çok %2 karakter olabilir, gönderilen: %3. Lütfen kısaltın."_s.arg(label)
                        .arg(most)
                        .arg(length));
        }
    }

    // These accessors trust that each handler uses the positions and kinds its signature declares,
    // which the constructor already checked.
    QString text(int i) const { return m_params[i].toText(); }
    qint32 integer(int i) const { return m_params[i].toInteger(); }
    double real(int i) const { return m_params[i].toDouble(); }
    TSonucBilgisi login(int i) const
    {
        // An absent record is refused as AccessDenied rather than ServiceError, so dispatch also
        // spends a guess for it.
        const std::optional<QByteArray> json = m_params[i].toRecord();
        if (!json)
            throw AccessDenied("Giriş bilgisi gönderilmedi. Lütfen programa yeniden giriş yapın.");
        // The shape is checked before fromJsonText builds its tree, so an oversized record is
        // refused without ever being parsed.
        requireRecordShape(*json, m_method, i);
        return recordjson::fromJsonText<TSonucBilgisi>(json->toStdString());
    }
    // The machine identifier of the first login record among the parameters, blanks removed
    // (unchecked: only a key for the write budget).
    QString recordMachine() const
    {
        // Takes the first Record parameter that actually carries a value. Any shape or parse
        // failure yields an empty string, which makes dispatch fall back to the address as the
        // key.
        for (const RpcValue &p : m_params) {
            if (p.kind() != RpcKind::Record || !p.toRecord())
                continue;
            try {
                // The index 0 in any message does not matter here, because the exception is
                // swallowed below.
                requireRecordShape(*p.toRecord(), m_method, 0);
                QString id = recordjson::fromJsonText<TSonucBilgisi>(p.toRecord()->toStdString())
                                 .BILGISAYARID();
                return id.remove(u' ');
            } catch (const std::exception &) {
                return {};
            }
        }
        return {};
    }
    // Collects `count` consecutive text parameters from `first` onward, e.g. positions 0–15 for a
    // request's sixteen fields.
    QStringList texts(int first, int count) const
    {
        QStringList list;
        for (int i = first; i < first + count; ++i)
            list.append(text(i));
        return list;
    }

private:
    QString m_method;
    const QList<RpcValue> &m_params;
};

// Serialises the record to its JSON text and sends it as a record value.
template <class R> RpcValue recordValue(const R &record)
{
    return RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(record)));
}

RpcAnswer value(RpcValue result)
{
    RpcAnswer answer;
    answer.result = std::move(result);
    return answer;
}

// The DataSet's kind is set to Table before wrapping, so the same rows can be sent either as a
// table or as a data packet.
RpcAnswer table(DataSet rows)
{
    rows.setKind(DataSetKind::Table);
    return value(RpcValue::table(std::move(rows)));
}

RpcAnswer packet(DataSet rows)
{
    rows.setKind(DataSetKind::DataPacket);
    return value(RpcValue::dataPacket(std::move(rows)));
}

// A data packet already in its wire form.
RpcAnswer packed(QByteArray value)
{
    // Sets packedResult and leaves result empty, so the bytes go out exactly as the service
    // produced them.
    RpcAnswer answer;
    answer.packedResult = std::move(value);
    return answer;
}

// A stream's size goes back in the out Int64 that the transport fills from the bytes.
RpcAnswer stream(QByteArray bytes)
{
    return value(RpcValue::stream(std::move(bytes)));
}

// The fields of a request are typed by the user: the service bounds them and names each in its
// refusal; the wire's bound only keeps their size in check.
const QList<TextBound> kRequestTexts = { { TextBound::kEvery, 8000, u"İsteğin bir alanı" } };

using Handler = std::function<RpcAnswer(SampleService &, const Args &)>;

// Who may call a method: anyone (what the login and the login window need), or a caller whose
// connection presented its login record; writes also spend from the caller's write budget.
enum class Access { Public, Read, Write };

// One entry of the method table. A null `run` means dispatch answers the call itself through
// lookUpMachine. An empty `texts` leaves every text parameter at kMaxText.
struct Method {
    QString name;
    Access access;
    Handler run;
    QList<TextBound> texts = {};
};

const QList<Method> &methods()
{
    using S = SampleService;
    using A = Args;
    // Built once, on the first call; the language makes a static local's initialisation
    // thread-safe. Order does not matter, since lookups are linear by name.
    static const QList<Method> list = {
        { u"SepetVer2"_s, Access::Read,
            [](S &s, const A &a) { return packet(s.SepetVer2(a.integer(0))); } },
        { u"OncekiSiparisler"_s, Access::Read,
            [](S &s, const A &a) { return table(s.OncekiSiparisler(a.integer(0))); } },
        { u"CariEkstreVer"_s, Access::Read,
            [](S &s, const A &a) { return table(s.CariEkstreVer(a.integer(0))); } },
        { u"KampanyaliVer2"_s, Access::Read,
            [](S &s, const A &a) {
                return packed(s.KampanyaliVer2Packed(a.integer(0), a.integer(1)));
            } },
        { u"BakiyelerVer2"_s, Access::Read,
            [](S &s, const A &a) { return table(s.BakiyelerVer2(a.integer(0))); } },
        // Answered by the dispatcher itself, within the budgets for guessing (lookUpMachine).
        { u"BuyukGetir"_s, Access::Public, nullptr },
        { u"ResimVer5"_s, Access::Read,
            [](S &s, const A &a) { return stream(s.ResimVer5(a.integer(0))); } },
        { u"SAnalPosPdfVer"_s, Access::Read,
            [](S &s, const A &a) { return stream(s.SAnalPosPdfVer(a.integer(0))); } },
        { u"StokAraGetir"_s, Access::Read,
            [](S &s, const A &a) { return packed(s.StokAraGetirPacked(a.text(0), a.login(1))); },
            { { 0, 100, u"Arama metni" } } },
        { u"YenilerVer2"_s, Access::Read,
            [](S &s, const A &a) { return packed(s.YenilerVer2Packed(a.integer(0))); } },
        { u"TeslimVer"_s, Access::Public, [](S &s, const A &) { return table(s.TeslimVer()); } },
        { u"KargoVer"_s, Access::Public, [](S &s, const A &) { return table(s.KargoVer()); } },
        { u"KargolarVer"_s, Access::Public,
            [](S &s, const A &a) { return table(s.KargolarVer(a.integer(0))); } },
        { u"SepetEkle2"_s, Access::Write,
            [](S &s, const A &a) {
                // Argument positions and accessors must follow the wire signature; a mismatch in
                // kind would already have been refused by Args.
                return value(RpcValue::integer(s.SepetEkle2(a.login(0), a.integer(1), a.integer(2),
                    a.text(3), a.text(4), a.real(5), a.real(6), a.real(7), a.real(8), a.integer(9),
                    a.integer(10), a.real(11), a.real(12), a.real(13))));
            } },
        { u"SepetGuncelle2"_s, Access::Write,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SepetGuncelle2(a.login(0), a.integer(1),
                    a.integer(2), a.text(3), a.text(4), a.real(5), a.real(6), a.real(7), a.real(8),
                    a.integer(9), a.integer(10), a.real(11), a.real(12), a.real(13))));
            } },
        { u"SepetHepsiniSil"_s, Access::Write,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SepetHepsiniSil(a.login(0))));
            } },
        { u"SepetSatirSil"_s, Access::Write,
            [](S &s, const A &a) {
                return value(
                    RpcValue::integer(s.SepetSatirSil(a.login(0), a.integer(1), a.text(2))));
            },
            { { 2, 500, u"Satırın açıklaması" } } },
        { u"SiparisKaydet"_s, Access::Write,
            [](S &s, const A &a) {
                return value(RpcValue::boolean(s.SiparisKaydet(a.login(0), a.integer(1),
                    a.integer(2), a.integer(3), a.text(4), a.integer(5), a.integer(6))));
            },
            { { 4, 2000, u"Sipariş notu" } } },
        { u"SiparisAyrintisi2"_s, Access::Read,
            [](S &s, const A &a) {
                return table(s.SiparisAyrintisi2(a.integer(0), a.integer(1)));
            } },
        { u"FaturaGetir"_s, Access::Read,
            [](S &s, const A &a) { return table(s.FaturaGetir(a.integer(0), a.integer(1))); } },
        { u"FaturaAltGetir"_s, Access::Read,
            [](S &s, const A &a) { return table(s.FaturaAltGetir(a.integer(0))); } },
        { u"Tahsilat"_s, Access::Read,
            [](S &s, const A &a) { return table(s.Tahsilat(a.integer(0))); } },
        { u"SanalposSiranoVer"_s, Access::Read,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SanalposSiranoVer(a.integer(0))));
            } },
        { u"BakiyeDuzenle"_s, Access::Write,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.BakiyeDuzenle(a.login(0), a.integer(1),
                    a.integer(2), a.integer(3), a.real(4), a.real(5), a.text(6))));
            } },
        { u"BakiyeDegistir"_s, Access::Write,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.BakiyeDegistir(a.login(0), a.integer(1),
                    a.integer(2), a.integer(3), a.real(4), a.real(5), a.text(6))));
            } },
        { u"BakiyeFiyatDegistir"_s, Access::Write,
            [](S &s, const A &a) {
                return value(
                    RpcValue::integer(s.BakiyeFiyatDegistir(a.login(0), a.integer(1), a.integer(2),
                        a.integer(3), a.real(4), a.real(5), a.text(6), a.real(7), a.real(8))));
            } },
        { u"SiparisAytintisiDip"_s, Access::Read,
            [](S &s, const A &a) {
                return value(recordValue(s.SiparisAytintisiDip(a.integer(0), a.integer(1))));
            } },
        { u"CariAra"_s, Access::Read,
            [](S &s, const A &a) { return table(s.CariAra(a.login(0), a.text(1))); },
            { { 1, 100, u"Arama metni" } } },
        { u"SepetSayisi"_s, Access::Read,
            [](S &s, const A &a) { return value(RpcValue::integer(s.SepetSayisi(a.login(0)))); } },
        { u"TusSonuclariVer"_s, Access::Read,
            [](S &s, const A &a) { return value(recordValue(s.TusSonuclariVer(a.login(0)))); } },
        { u"CariSepetVer"_s, Access::Read,
            [](S &s, const A &a) { return table(s.CariSepetVer(a.login(0), a.integer(1))); } },
        { u"KayanYaziGetir"_s, Access::Public,
            [](S &s, const A &) { return value(RpcValue::text(s.KayanYaziGetir())); } },
        { u"BannerResimVer"_s, Access::Public,
            [](S &s, const A &) { return stream(s.BannerResimVer()); } },
        { u"BannerResimVer2"_s, Access::Public,
            [](S &s, const A &) { return stream(s.BannerResimVer2()); } },
        { u"BannerResimVer3"_s, Access::Public,
            [](S &s, const A &) { return stream(s.BannerResimVer3()); } },
        { u"RaporGetir"_s, Access::Read,
            [](S &s, const A &a) {
                return stream(s.RaporGetir(a.integer(0), a.integer(1), a.integer(2), a.integer(3),
                    a.text(4), a.real(5), a.real(6)));
            } },
        { u"BalonGetir"_s, Access::Read,
            [](S &s, const A &a) { return table(s.BalonGetir(a.login(0))); } },
        { u"TumSiparislerVer"_s, Access::Read,
            [](S &s, const A &a) {
                return table(s.TumSiparislerVer(a.integer(0), a.integer(1)));
            } },
        { u"SepetSecimGuncelle"_s, Access::Write,
            [](S &s, const A &a) {
                // This method has no result, so an empty answer is returned.
                s.SepetSecimGuncelle(a.integer(0), a.integer(1));
                return RpcAnswer {};
            } },
        { u"MailGonserCari"_s, Access::Write,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.MailGonserCari(a.texts(0, 16))));
            },
            kRequestTexts },
        { u"MailGonserCariNormal"_s, Access::Write,
            [](S &s, const A &a) {
                // The message is the seventeenth parameter, index 16, after the sixteen request
                // fields.
                return value(RpcValue::integer(s.MailGonserCariNormal(a.texts(0, 16), a.text(16))));
            },
            kRequestTexts + QList<TextBound> { { 16, 8000, u"Mesaj" } } },
        { u"MobilCariBilgisiGetir"_s, Access::Read,
            [](S &s, const A &a) {
                return value(recordValue(s.MobilCariBilgisiGetir(a.integer(0), a.text(1))));
            } },
        { u"AcilisReklamAdet"_s, Access::Public,
            [](S &s, const A &) { return value(RpcValue::integer(s.AcilisReklamAdet())); } },
        { u"AcilisREklamVer"_s, Access::Public,
            [](S &s, const A &a) { return value(recordValue(s.AcilisREklamVer(a.integer(0)))); } },
        { u"AcilisEkranlarVer2"_s, Access::Public,
            [](S &s, const A &) { return value(recordValue(s.AcilisEkranlarVer2())); } },
        { u"RaporAlinanSiparisler"_s, Access::Read,
            [](S &s, const A &a) {
                return table(s.RaporAlinanSiparisler(a.login(0), a.real(1), a.real(2)));
            } },
        { u"RaporEnCokSatilanStoklar"_s, Access::Read,
            [](S &s, const A &a) {
                return table(s.RaporEnCokSatilanStoklar(a.login(0), a.real(1), a.real(2)));
            } },
        { u"CariDurumVer"_s, Access::Read,
            [](S &s, const A &a) { return value(RpcValue::text(s.CariDurumVer(a.integer(0)))); } },
        { u"CariVadeGunGecmismiBul"_s, Access::Read,
            [](S &s, const A &a) {
                return value(RpcValue::text(s.CariVadeGunGecmismiBul(a.integer(0))));
            } },
        { u"StokHareketVer"_s, Access::Read,
            [](S &s, const A &a) { return packet(s.StokHareketVer(a.integer(0), a.integer(1))); } },
    };
    return list;
}

// A linear search that compares the QString with each signature's Latin-1 name.
const ServerMethod *findSignature(const QString &name)
{
    for (const ServerMethod &m : serverMethods()) {
        if (name == QLatin1StringView(m.name))
            return &m;
    }
    return nullptr;
}

const Method *findMethod(const QString &name)
{
    for (const Method &m : methods()) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

// Rounds up to whole seconds and never reports less than one. For example, 1200 ms gives 2 and 0
// ms gives 1.
qint64 secondsOf(std::chrono::milliseconds wait)
{
    return std::max<qint64>(1, std::chrono::ceil<std::chrono::seconds>(wait).count());
}

// The hello's login record. One that cannot be read is a failed caller check.
TSonucBilgisi helloRecord(const QByteArray &json)
{
    // Any shape or parse failure becomes AccessDenied, which dispatch answers by spending one of
    // the address's guesses.
    try {
        requireRecordShape(json, u"Bağlantının giriş bilgisi"_s, 0);
        return recordjson::fromJsonText<TSonucBilgisi>(json.toStdString());
    } catch (const std::exception &) {
        throw AccessDenied("Bağlantının giriş bilgisi okunamadı. Lütfen programa yeniden giriş "
                           "yapın.");
    }
}

} // namespace

// m_barred has a burst of 1 and an interval of barTime, so one take empties an address's bucket
// and it is available again after barTime.
SampleDispatcher::SampleDispatcher(SampleService &service, const CallerPolicy &policy)
    : m_service(service)
    , m_policy(policy)
    , m_guesses(
          std::make_unique<RateLimiter>(policy.guessBurst, policy.guessInterval, policy.clock))
    , m_misses(std::make_unique<RateLimiter>(policy.missBurst, policy.missInterval, policy.clock))
    , m_barred(std::make_unique<RateLimiter>(1, policy.barTime, policy.clock))
    , m_writes(std::make_unique<RateLimiter>(policy.writeBurst, policy.writeInterval, policy.clock))
{
}

// Defined here, where RateLimiter is a complete type, as the unique_ptr members need for their
// deleters.
SampleDispatcher::~SampleDispatcher() = default;

// Includes BuyukGetir, whose entry has no handler but is still answered by the dispatcher.
QStringList SampleDispatcher::availableMethods()
{
    QStringList names;
    for (const Method &m : methods())
        names.append(m.name);
    return names;
}

// Wire methods that have no table entry. The search is quadratic, but both lists are small and
// fixed.
QStringList SampleDispatcher::unavailableMethods()
{
    QStringList names;
    for (const ServerMethod &m : serverMethods()) {
        const QString name = QString::fromLatin1(m.name);
        if (!findMethod(name))
            names.append(name);
    }
    return names;
}

// Replaces any fault already set for the method.
void SampleDispatcher::setFault(const QString &method, const InjectedFault &fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.insert(method, fault);
}

void SampleDispatcher::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

int SampleDispatcher::callCount(const QString &method) const
{
    std::lock_guard lock(m_mutex);
    // QHash::value returns 0 for a method that has never been called.
    return m_calls.value(method);
}

QList<RpcValue> SampleDispatcher::lastArguments(const QString &method) const
{
    std::lock_guard lock(m_mutex);
    return m_lastArguments.value(method);
}

// A lookup by identifier, with two budgets against guessing. An address that is already barred is
// refused before the service is asked. A miss takes from one budget shared by all addresses, keyed
// by the empty string. Only when that shared budget is spent is the missing address barred and
// refused. Example: with missBurst 5 and no refill in between, the sixth miss bars its address for
// barTime.
RpcAnswer SampleDispatcher::lookUpMachine(const QString &idsi, const QString &address)
{
    const auto refuse = [&] {
        // Rounds the remaining bar up to whole minutes and shows at least 1.
        const auto minutes = std::chrono::ceil<std::chrono::minutes>(m_barred->wait(address));
        fail(u"Bu adresten çok sayıda başarısız deneme yapıldı. Lütfen %1 dakika sonra yeniden "
             "deneyin."_s.arg(std::max<qint64>(1, minutes.count())));
    };
    if (!m_barred->available(address))
        refuse();
    // Decided before any budget is charged: a hit spends nothing of the server's, so others'
    // misses never hold it back.
    const std::optional<TSonucBilgisi> record = m_service.BuyukGetir(idsi);
    // Short-circuit evaluation calls take only on a miss, so a hit costs nothing of the shared
    // budget.
    if ((!record || !record->Varmi()) && !m_misses->take(QString())) {
        m_barred->take(address);
        refuse();
    }
    // A hit, or a found record with Varmi false while budget remains, is returned. No record at
    // all goes back as an empty record.
    return value(record ? recordValue(*record) : RpcValue::record(std::nullopt));
}

RpcAnswer SampleDispatcher::dispatch(const RpcCall &call)
{
    // The command text is cut to 200 characters before being echoed back.
    if (call.method.isEmpty())
        fail(u"Bilinmeyen komut: %1"_s.arg(call.command.left(200)));
    std::optional<InjectedFault> fault;
    {
        // Counts and arguments are recorded before any check, so calls that are later refused are
        // still counted.
        std::lock_guard lock(m_mutex);
        ++m_calls[call.method];
        m_lastArguments.insert(call.method, call.params);
        const auto it = m_faults.find(call.method);
        if (it != m_faults.end()) {
            fault = *it;
            // A positive `times` counts down and the fault is erased when it reaches zero; zero or
            // less keeps it indefinitely. Example with times 2: the first call leaves 1 and the
            // second erases it.
            if (it->times > 0 && --it->times == 0)
                m_faults.erase(it);
        }
    }
    if (fault) {
        // ServerError and DropBeforeReply end the call before any budget or parameter check. Delay
        // only holds the call. The last two kinds are applied to the answer after the method has
        // run.
        switch (fault->kind) {
        case InjectedFault::Kind::ServerError:
            fail(fault->message);
        case InjectedFault::Kind::DropBeforeReply: {
            RpcAnswer answer;
            answer.drop = RpcAnswer::Drop::BeforeReply;
            return answer;
        }
        case InjectedFault::Kind::Delay:
            // Sleeps on the dispatching thread while the mutex is not held, so other calls are not
            // blocked.
            QThread::msleep(static_cast<unsigned long>(fault->delay.count()));
            break;
        case InjectedFault::Kind::DropMidReply:
        case InjectedFault::Kind::WrongStreamSize:
            break;
        }
    }

    // The wire signature is checked first, so a name the protocol does not know gets a different
    // message from a known method with no handler.
    const ServerMethod *signature = findSignature(call.method);
    if (!signature)
        fail(u"Bilinmeyen sunucu yöntemi: %1"_s.arg(call.method.left(200)));
    const Method *method = findMethod(call.method);
    if (!method)
        fail(u"TServerMethods1.%1 bu sunucuda yok."_s.arg(call.method));

    // One budget per address for guessing: every BuyukGetir spends from it, and so does every
    // failed caller check; an address that has spent it is refused both without a look at what
    // it sent, so a right guess cannot be told from a wrong one.
    const QString address = peerKey(call.peer);
    // BuyukGetir spends one guess per call. Other non-public methods only check that a guess is
    // left; they spend one when a caller check fails (the AccessDenied handler below). Public
    // methods other than BuyukGetir never touch this budget.
    if (method->access != Access::Public || method->name == u"BuyukGetir") {
        const bool left = method->name == u"BuyukGetir" ? m_guesses->take(address)
                                                        : m_guesses->available(address);
        if (!left)
            fail(u"Bu adresten çok sayıda başarısız deneme yapıldı. Lütfen %1 saniye sonra "
                 "yeniden deneyin."_s.arg(secondsOf(m_guesses->wait(address))));
    }
    RpcAnswer answer;
    try {
        const Args args(*signature, call.params, method->texts);
        std::optional<TSonucBilgisi> hello;
        // The hello is read only for non-public methods, so public calls ignore a malformed one.
        if (method->access != Access::Public && call.hello)
            hello = helloRecord(*call.hello);
        const SampleService::WireCall wire(std::move(hello), m_policy.helloRequired);
        // A login record among the parameters is as good a proof as the hello, and is checked
        // by the method itself (against the hello, when there is one).
        const bool carriesRecord = std::any_of(signature->params.begin(), signature->params.end(),
            [](const ServerMethodParam &p) { return p.kind == RpcKind::Record; });
        if (method->access != Access::Public) {
            SampleService::Caller caller;
            // connectionCaller is asked whenever there is no record parameter or a hello was sent.
            // Otherwise the caller stays default and the method's own login check has to prove who
            // the caller is.
            if (!carriesRecord || call.hello)
                caller = m_service.connectionCaller();
            if (method->access == Access::Write) {
                // Keyed by who the caller is: the connection's machine, else the one its
                // record names, else (a test set-up without hellos) the address.
                QString writer = caller.machine;
                if (writer.isEmpty())
                    writer = args.recordMachine();
                if (writer.isEmpty())
                    writer = address;
                // take spends nothing when the bucket is empty, so refused writes do not push the
                // limit back further.
                if (!m_writes->take(writer))
                    fail(u"Çok kısa sürede çok sayıda değişiklik istendi. Lütfen biraz bekleyip "
                         "yeniden deneyin."_s);
            }
        }
        // A null handler can only be BuyukGetir, whose identifier is its first text parameter.
        answer = method->run ? method->run(m_service, args) : lookUpMachine(args.text(0), address);
    } catch (const AccessDenied &) {
        // An AccessDenied from anywhere in the try block spends one guess for the address before
        // it is rethrown. This covers the hello, a login record, the caller check and the service
        // itself.
        m_guesses->take(address);
        throw;
    } catch (const ProtocolError &e) {
        // A ProtocolError's own text is passed to the caller, prefixed with the method name.
        fail(u"%1: kayıt okunamadı (%2)."_s.arg(call.method, QString::fromUtf8(e.what())));
    } catch (const SqliteError &e) {
        // The database's own words mean nothing to the user and tell an attacker too much.
        qWarning("%s: %s", qPrintable(call.method), e.what());
        fail(u"Sunucu bu isteği veritabanında yerine getiremedi. Lütfen isteği değiştirip yeniden "
             "deneyin."_s);
    }
    // Fault markers are applied only after a successful run, so the method's side effects have
    // already happened when the reply is dropped.
    if (fault && fault->kind == InjectedFault::Kind::DropMidReply)
        answer.drop = RpcAnswer::Drop::MidReply;
    if (fault && fault->kind == InjectedFault::Kind::WrongStreamSize) {
        // Each Out Int64 parameter receives the announced size at its own index, replacing the
        // size the transport would take from the stream's bytes.
        for (qsizetype i = 0; i < call.params.size(); ++i) {
            if (call.params[i].kind() == RpcKind::Out && call.params[i].outKind() == RpcKind::Int64)
                answer.outs.insert(static_cast<int>(i), RpcValue::int64(fault->announcedSize));
        }
    }
    return answer;
}
