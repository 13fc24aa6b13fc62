#include "sampledispatcher.h"

#include "sampleservice.h"

#include "platform/rpcerrors.h"
#include "server/servermethods.h"

#include <QThread>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw ServiceError(what.toStdString());
}

// A record's JSON text is parsed into a tree, which costs many times its size; these bounds, met
// before parsing, keep one call's memory small. A login record takes about 400 bytes and two
// levels.
constexpr qsizetype kMaxRecordBytes = 64 * 1024;
constexpr int kMaxRecordDepth = 16;

// Refuses a record text longer or nested deeper (objects and arrays, outside strings) than the
// bounds, in one pass without allocating.
void requireRecordShape(const QByteArray &json, const QString &method, int index)
{
    if (json.size() > kMaxRecordBytes)
        fail(u"%1: parameter %2 is a record of %3 bytes, more than %4"_s.arg(method)
                 .arg(index)
                 .arg(json.size())
                 .arg(kMaxRecordBytes));
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxRecordDepth)
                fail(u"%1: parameter %2 is a record nested deeper than %3 levels"_s.arg(method)
                         .arg(index)
                         .arg(kMaxRecordDepth));
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
}

// The parameters of one call, checked against the method table before the method runs.
class Args {
public:
    Args(const ServerMethod &signature, const QList<RpcValue> &params)
        : m_method(QString::fromLatin1(signature.name))
        , m_params(params)
    {
        if (static_cast<std::size_t>(params.size()) != signature.params.size())
            fail(u"%1: %2 parameters expected, %3 given"_s.arg(m_method)
                     .arg(signature.params.size())
                     .arg(params.size()));
        for (qsizetype i = 0; i < params.size(); ++i) {
            const RpcValue &p = params[i];
            const ServerMethodParam &expected = signature.params[static_cast<std::size_t>(i)];
            if (p.kind() != expected.kind || p.outKind() != expected.outKind)
                fail(u"%1: parameter %2 (%3) is of the wrong kind (%4)"_s.arg(m_method)
                         .arg(i)
                         .arg(QLatin1StringView(expected.name))
                         .arg(rpcKindName(p.kind())));
        }
    }

    QString text(int i) const { return m_params[i].toText(); }
    qint32 integer(int i) const { return m_params[i].toInteger(); }
    double real(int i) const { return m_params[i].toDouble(); }
    TSonucBilgisi login(int i) const
    {
        const std::optional<QByteArray> json = m_params[i].toRecord();
        if (!json)
            fail(u"%1: parameter %2 needs a login record"_s.arg(m_method).arg(i));
        requireRecordShape(*json, m_method, i);
        return recordjson::fromJsonText<TSonucBilgisi>(json->toStdString());
    }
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
    RpcAnswer answer;
    answer.packedResult = std::move(value);
    return answer;
}

// A stream's size goes back in the out Int64 that the transport fills from the bytes.
RpcAnswer stream(QByteArray bytes)
{
    return value(RpcValue::stream(std::move(bytes)));
}

using Handler = std::function<RpcAnswer(SampleService &, const Args &)>;

struct Method {
    QString name;
    Handler run;
};

const QList<Method> &methods()
{
    using S = SampleService;
    using A = Args;
    static const QList<Method> list = {
        { u"SepetVer2"_s, [](S &s, const A &a) { return packet(s.SepetVer2(a.integer(0))); } },
        { u"OncekiSiparisler"_s,
            [](S &s, const A &a) { return table(s.OncekiSiparisler(a.integer(0))); } },
        { u"CariEkstreVer"_s,
            [](S &s, const A &a) { return table(s.CariEkstreVer(a.integer(0))); } },
        { u"KampanyaliVer2"_s,
            [](S &s, const A &a) {
                return packed(s.KampanyaliVer2Packed(a.integer(0), a.integer(1)));
            } },
        { u"BakiyelerVer2"_s,
            [](S &s, const A &a) { return table(s.BakiyelerVer2(a.integer(0))); } },
        { u"BuyukGetir"_s,
            [](S &s, const A &a) {
                const auto record = s.BuyukGetir(a.text(0));
                return value(record ? recordValue(*record) : RpcValue::record(std::nullopt));
            } },
        { u"ResimVer5"_s, [](S &s, const A &a) { return stream(s.ResimVer5(a.integer(0))); } },
        { u"SAnalPosPdfVer"_s,
            [](S &s, const A &a) { return stream(s.SAnalPosPdfVer(a.integer(0))); } },
        { u"StokAraGetir"_s,
            [](S &s, const A &a) { return packed(s.StokAraGetirPacked(a.text(0), a.login(1))); } },
        { u"YenilerVer2"_s,
            [](S &s, const A &a) { return packed(s.YenilerVer2Packed(a.integer(0))); } },
        { u"TeslimVer"_s, [](S &s, const A &) { return table(s.TeslimVer()); } },
        { u"KargoVer"_s, [](S &s, const A &) { return table(s.KargoVer()); } },
        { u"KargolarVer"_s, [](S &s, const A &a) { return table(s.KargolarVer(a.integer(0))); } },
        { u"SepetEkle2"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SepetEkle2(a.login(0), a.integer(1), a.integer(2),
                    a.text(3), a.text(4), a.real(5), a.real(6), a.real(7), a.real(8), a.integer(9),
                    a.integer(10), a.real(11), a.real(12), a.real(13))));
            } },
        { u"SepetGuncelle2"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SepetGuncelle2(a.login(0), a.integer(1),
                    a.integer(2), a.text(3), a.text(4), a.real(5), a.real(6), a.real(7), a.real(8),
                    a.integer(9), a.integer(10), a.real(11), a.real(12), a.real(13))));
            } },
        { u"SepetHepsiniSil"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SepetHepsiniSil(a.login(0))));
            } },
        { u"SepetSatirSil"_s,
            [](S &s, const A &a) {
                return value(
                    RpcValue::integer(s.SepetSatirSil(a.login(0), a.integer(1), a.text(2))));
            } },
        { u"SiparisKaydet"_s,
            [](S &s, const A &a) {
                return value(RpcValue::boolean(s.SiparisKaydet(a.login(0), a.integer(1),
                    a.integer(2), a.integer(3), a.text(4), a.integer(5), a.integer(6))));
            } },
        { u"SiparisAyrintisi2"_s,
            [](S &s, const A &a) {
                return table(s.SiparisAyrintisi2(a.integer(0), a.integer(1)));
            } },
        { u"FaturaGetir"_s,
            [](S &s, const A &a) { return table(s.FaturaGetir(a.integer(0), a.integer(1))); } },
        { u"FaturaAltGetir"_s,
            [](S &s, const A &a) { return table(s.FaturaAltGetir(a.integer(0))); } },
        { u"Tahsilat"_s, [](S &s, const A &a) { return table(s.Tahsilat(a.integer(0))); } },
        { u"SanalposSiranoVer"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.SanalposSiranoVer(a.integer(0))));
            } },
        { u"BakiyeDuzenle"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.BakiyeDuzenle(a.login(0), a.integer(1),
                    a.integer(2), a.integer(3), a.real(4), a.real(5), a.text(6))));
            } },
        { u"BakiyeDegistir"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.BakiyeDegistir(a.login(0), a.integer(1),
                    a.integer(2), a.integer(3), a.real(4), a.real(5), a.text(6))));
            } },
        { u"BakiyeFiyatDegistir"_s,
            [](S &s, const A &a) {
                return value(
                    RpcValue::integer(s.BakiyeFiyatDegistir(a.login(0), a.integer(1), a.integer(2),
                        a.integer(3), a.real(4), a.real(5), a.text(6), a.real(7), a.real(8))));
            } },
        { u"SiparisAytintisiDip"_s,
            [](S &s, const A &a) {
                return value(recordValue(s.SiparisAytintisiDip(a.integer(0), a.integer(1))));
            } },
        { u"CariAra"_s, [](S &s, const A &a) { return table(s.CariAra(a.login(0), a.text(1))); } },
        { u"SepetSayisi"_s,
            [](S &s, const A &a) { return value(RpcValue::integer(s.SepetSayisi(a.login(0)))); } },
        { u"TusSonuclariVer"_s,
            [](S &s, const A &a) { return value(recordValue(s.TusSonuclariVer(a.login(0)))); } },
        { u"CariSepetVer"_s,
            [](S &s, const A &a) { return table(s.CariSepetVer(a.login(0), a.integer(1))); } },
        { u"KayanYaziGetir"_s,
            [](S &s, const A &) { return value(RpcValue::text(s.KayanYaziGetir())); } },
        { u"BannerResimVer"_s, [](S &s, const A &) { return stream(s.BannerResimVer()); } },
        { u"BannerResimVer2"_s, [](S &s, const A &) { return stream(s.BannerResimVer2()); } },
        { u"BannerResimVer3"_s, [](S &s, const A &) { return stream(s.BannerResimVer3()); } },
        { u"RaporGetir"_s,
            [](S &s, const A &a) {
                return stream(s.RaporGetir(a.integer(0), a.integer(1), a.integer(2), a.integer(3),
                    a.text(4), a.real(5), a.real(6)));
            } },
        { u"BalonGetir"_s, [](S &s, const A &a) { return table(s.BalonGetir(a.login(0))); } },
        { u"TumSiparislerVer"_s,
            [](S &s, const A &a) {
                return table(s.TumSiparislerVer(a.integer(0), a.integer(1)));
            } },
        { u"SepetSecimGuncelle"_s,
            [](S &s, const A &a) {
                s.SepetSecimGuncelle(a.integer(0), a.integer(1));
                return RpcAnswer {};
            } },
        { u"MailGonserCari"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.MailGonserCari(a.texts(0, 16))));
            } },
        { u"MailGonserCariNormal"_s,
            [](S &s, const A &a) {
                return value(RpcValue::integer(s.MailGonserCariNormal(a.texts(0, 16), a.text(16))));
            } },
        { u"MobilCariBilgisiGetir"_s,
            [](S &s, const A &a) {
                return value(recordValue(s.MobilCariBilgisiGetir(a.integer(0), a.text(1))));
            } },
        { u"AcilisReklamAdet"_s,
            [](S &s, const A &) { return value(RpcValue::integer(s.AcilisReklamAdet())); } },
        { u"AcilisREklamVer"_s,
            [](S &s, const A &a) { return value(recordValue(s.AcilisREklamVer(a.integer(0)))); } },
        { u"AcilisEkranlarVer2"_s,
            [](S &s, const A &) { return value(recordValue(s.AcilisEkranlarVer2())); } },
        { u"RaporAlinanSiparisler"_s,
            [](S &s, const A &a) {
                return table(s.RaporAlinanSiparisler(a.login(0), a.real(1), a.real(2)));
            } },
        { u"RaporEnCokSatilanStoklar"_s,
            [](S &s, const A &a) {
                return table(s.RaporEnCokSatilanStoklar(a.login(0), a.real(1), a.real(2)));
            } },
        { u"CariDurumVer"_s,
            [](S &s, const A &a) { return value(RpcValue::text(s.CariDurumVer(a.integer(0)))); } },
        { u"CariVadeGunGecmismiBul"_s,
            [](S &s, const A &a) {
                return value(RpcValue::text(s.CariVadeGunGecmismiBul(a.integer(0))));
            } },
        { u"StokHareketVer"_s,
            [](S &s, const A &a) { return packet(s.StokHareketVer(a.integer(0), a.integer(1))); } },
    };
    return list;
}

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

} // namespace

SampleDispatcher::SampleDispatcher(SampleService &service)
    : m_service(service)
{
}

QStringList SampleDispatcher::availableMethods()
{
    QStringList names;
    for (const Method &m : methods())
        names.append(m.name);
    return names;
}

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
    return m_calls.value(method);
}

QList<RpcValue> SampleDispatcher::lastArguments(const QString &method) const
{
    std::lock_guard lock(m_mutex);
    return m_lastArguments.value(method);
}

RpcAnswer SampleDispatcher::dispatch(const RpcCall &call)
{
    if (call.method.isEmpty())
        fail(u"unknown command %1"_s.arg(call.command.left(200)));
    std::optional<InjectedFault> fault;
    {
        std::lock_guard lock(m_mutex);
        ++m_calls[call.method];
        m_lastArguments.insert(call.method, call.params);
        const auto it = m_faults.find(call.method);
        if (it != m_faults.end()) {
            fault = *it;
            if (it->times > 0 && --it->times == 0)
                m_faults.erase(it);
        }
    }
    if (fault) {
        switch (fault->kind) {
        case InjectedFault::Kind::ServerError:
            fail(fault->message);
        case InjectedFault::Kind::DropBeforeReply: {
            RpcAnswer answer;
            answer.drop = RpcAnswer::Drop::BeforeReply;
            return answer;
        }
        case InjectedFault::Kind::Delay:
            QThread::msleep(static_cast<unsigned long>(fault->delay.count()));
            break;
        case InjectedFault::Kind::DropMidReply:
        case InjectedFault::Kind::WrongStreamSize:
            break;
        }
    }

    const ServerMethod *signature = findSignature(call.method);
    if (!signature)
        fail(u"unknown method %1"_s.arg(call.method.left(200)));
    const Method *method = findMethod(call.method);
    if (!method)
        fail(u"TServerMethods1.%1 is not available on this server"_s.arg(call.method));
    const Args args(*signature, call.params);
    RpcAnswer answer;
    try {
        const SampleService::WireCall checked;
        answer = method->run(m_service, args);
    } catch (const ProtocolError &e) {
        fail(u"%1: %2"_s.arg(call.method, QString::fromUtf8(e.what())));
    }
    if (fault && fault->kind == InjectedFault::Kind::DropMidReply)
        answer.drop = RpcAnswer::Drop::MidReply;
    if (fault && fault->kind == InjectedFault::Kind::WrongStreamSize) {
        for (qsizetype i = 0; i < call.params.size(); ++i) {
            if (call.params[i].kind() == RpcKind::Out && call.params[i].outKind() == RpcKind::Int64)
                answer.outs.insert(static_cast<int>(i), RpcValue::int64(fault->announcedSize));
        }
    }
    return answer;
}
