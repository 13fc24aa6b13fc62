/*
 * Tests the TServerMethods1Client proxy against an in-process ScriptedServer. Each test sets the
 * server dispatcher's script, which turns the received RpcCall into an RpcAnswer. It then calls a
 * typed proxy method and checks dispatcher.lastCall(), the returned value, the out arguments or
 * the thrown exception. For every test function, init builds the server, then a connection from
 * it, then the proxy over that connection, and cleanup destroys them in reverse order. The tests
 * cover the method table, how each value kind is encoded, record JSON, and whether server errors,
 * transport faults and malformed replies leave the connection open or closed.
 */
#include "platform/rpcerrors.h"
#include "server/proxim.h"
#include "support/scriptedserver.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a dataset with one column per FieldType and three rows: ordinary values, extreme or empty
// values, and all nulls. The kind is a parameter so the same content can be checked both as a
// DataPacket and as a Table result.
DataSet everyColumnType(DataSetKind kind)
{
    DataSet rows({ { u"STOK_STOKNO"_s, FieldType::Integer, 0 }, { u"IDNO"_s, FieldType::Int64, 0 },
                     { u"FIYAT"_s, FieldType::Float, 0 }, { u"SEC"_s, FieldType::Boolean, 0 },
                     { u"ADI"_s, FieldType::Text, 60 }, { u"TARIH"_s, FieldType::DateTime, 0 },
                     { u"RESIM"_s, FieldType::Bytes, 0 } },
        kind);
    // 1 << 40 needs more than 32 bits, so the Int64 column really carries 64. The date is a leap
    // day with milliseconds, and the bytes include a NUL and 0xff, so any truncation would show.
    rows.appendRow({ 17, qlonglong(1) << 40, 1234.5, true, u"FREN BALATASI ÖN ğüşıİç"_s,
        QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250)), QByteArray("\x00\xff", 2) });
    // The minimum 32-bit int is written as -2147483647 - 1 because the literal 2147483648 does not
    // fit in int. Negating it would give a wider type.
    rows.appendRow({ -2147483647 - 1, qlonglong(-1), -0.01, false, QString(),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QByteArray() });
    // An all-null row, so null survives for every column type separately from empty text and empty
    // bytes.
    rows.appendRow(
        { QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant() });
    return rows;
}

// A filled TSonucBilgisi used as a record argument and as an expected result. Each call builds an
// equal record, so comparisons against a second login() hold.
TSonucBilgisi login()
{
    TSonucBilgisi r;
    r.setBILGISAYARID(u"WD-WCC6Y1234567"_s);
    r.setCARINO(1204);
    r.setADI(u"ALİ"_s);
    r.setVarmi(true);
    r.setMusteriTipi(3);
    return r;
}

} // namespace

// Each private slot is a QtTest test function. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestProxy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyMethodSendsItsCommandAndParameterKinds();
    void signaturesOfSomeMethods_data();
    void signaturesOfSomeMethods();
    void inputKindsArriveWithTheirValues();
    void loginRecordOnTheWireByteForByte();
    void nullRecordArgumentAndResult();
    void resultKinds();
    void outParametersComeBack();
    void streamSizeIsTheAnnouncedOne();
    void methodWithoutResult();
    void recordListsTravelInFItems();
    void serverErrorKeepsTextAndProxyUsable();
    void transportFailureClosesAndProxyRecovers_data();
    void transportFailureClosesAndProxyRecovers();
    void badRepliesAreProtocolErrors_data();
    void badRepliesAreProtocolErrors();
    void recordBoundsBeforeParsing();
    void arrayResultWithANulIsRefused();
    void constructingOverClosedConnectionFails();
    void serversCheckCallsAgainstTheTable();

private:
    // Declared in build order. Destruction is also done explicitly in cleanup, proxy first, so the
    // proxy never outlasts the connection it was constructed over.
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<RpcConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
};

void TestProxy::init()
{
    m_server = std::make_unique<ScriptedServer>();
    // If the server is not listening, QVERIFY returns from init, and QtTest skips the test
    // function.
    QVERIFY(m_server->server.isListening());
    m_connection = m_server->openConnection();
    m_proxy = std::make_unique<TServerMethods1Client>(*m_connection);
}

void TestProxy::cleanup()
{
    m_proxy.reset();
    m_connection.reset();
    m_server.reset();
}

// Calls every method with default arguments through its typed C++ signature, and checks what
// reached the server against the method table.
void TestProxy::everyMethodSendsItsCommandAndParameterKinds()
{
    // Answers each call with the zero value of the method's declared result kind, so every typed
    // call can return normally whatever its result type. An unknown name gets an empty RpcValue.
    m_server->dispatcher.script = [](const RpcCall &call) {
        const ServerMethod *m = findServerMethod(call.method);
        return answerWith(m ? RpcValue::zero(m->result) : RpcValue());
    };

    QList<std::pair<const char *, std::function<void(TServerMethods1Client &)>>> invocations;
// Declares a value-initialised local of the parameter's type with references and const stripped,
// so out parameters get a writable object to bind to.
#define TEST_DECLARE_ARG(kind, name) std::decay_t<TOVRANE_PARAM_TYPE_##kind> name {};
// Emits a comma before each argument name; TOVRANE_TAIL is applied to the result before it becomes
// the argument list.
#define TEST_PASS_ARG(kind, name) , name
// Records the method name and a lambda that calls the method with default arguments. The result is
// discarded because only what reaches the server is checked here.
#define TEST_INVOKE(method, result, ...)                                                           \
    invocations.append({ #method, [](TServerMethods1Client &proxy) {                               \
                            TOVRANE_FOR_EACH(TEST_DECLARE_ARG, __VA_ARGS__)                        \
                            (void)proxy.method(                                                    \
                                TOVRANE_TAIL(TOVRANE_FOR_EACH(TEST_PASS_ARG, __VA_ARGS__)));       \
                        } });
    // Expands TEST_INVOKE once per entry of the method list, in list order. The loop below relies
    // on that order matching serverMethods() index by index.
    TOVRANE_SERVER_METHODS(TEST_INVOKE)
#undef TEST_INVOKE
#undef TEST_PASS_ARG
#undef TEST_DECLARE_ARG

    const auto &table = serverMethods();
    // The table and the macro expansion must both have 120 entries; a method added to one but not
    // the other fails here.
    QCOMPARE(table.size(), std::size_t(120));
    QCOMPARE(invocations.size(), qsizetype(120));
    QSet<QString> names;
    for (qsizetype i = 0; i < invocations.size(); ++i) {
        const ServerMethod &m = table[std::size_t(i)];
        const QString name = QLatin1StringView(m.name);
        // Wire names must be unique, or findServerMethod could resolve a name to the wrong entry.
        QVERIFY2(!names.contains(name), m.name);
        names.insert(name);
        QCOMPARE(QLatin1StringView(invocations[i].first), name);

        // Calls are synchronous, so lastCall() right after the invocation is the call it just
        // made.
        invocations[i].second(*m_proxy);
        const RpcCall call = m_server->dispatcher.lastCall();
        // The command carries the "TServerMethods1." prefix, while call.method, which the scripts
        // test against, is the bare name.
        QCOMPARE(call.command, u"TServerMethods1."_s + name);
        QCOMPARE(call.params.size(), qsizetype(m.params.size()));
        for (qsizetype p = 0; p < call.params.size(); ++p) {
            // Out parameters are checked by both kind and outKind, so an out double sent as an out
            // integer is caught.
            QVERIFY2(call.params[p].kind() == m.params[std::size_t(p)].kind, m.name);
            QVERIFY2(call.params[p].outKind() == m.params[std::size_t(p)].outKind, m.name);
        }
    }
    // Exactly one call per invocation reached the server, so no method sends extra or zero calls.
    QCOMPARE(m_server->dispatcher.calls().size(), qsizetype(120));
    // The irregular spellings are the wire names.
    for (const char *irregular :
        { "AcilisREklamVer", "SAnalPosPdfVer", "MailGonserCari", "SiparisAytintisiDip" })
        QVERIFY(names.contains(QLatin1StringView(irregular)));
}

// A handful of signatures written out by hand, so that a slip in the table shows.
void TestProxy::signaturesOfSomeMethods_data()
{
    // Each signature is the parameter kind names separated by spaces, with out parameters as
    // "out:" plus their outKind, then "->" and the result kind.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("signature");
    QTest::newRow("SepetEkle2") << u"SepetEkle2"_s
                                << u"record integer integer text text double double double double "
                                   "integer integer double double double -> integer"_s;
    QTest::newRow("RaporGetir") << u"RaporGetir"_s
                                << u"integer integer integer integer text double double out:int64 "
                                   "-> stream"_s;
    QTest::newRow("MobilStokaraAdimli")
        << u"MobilStokaraAdimli"_s
        << u"text record integer integer integer integer out:boolean out:integer -> record"_s;
    QTest::newRow("BelgeIndir2") << u"BelgeIndir2"_s
                                 << u"integer out:int64 out:text record -> stream"_s;
    QTest::newRow("SepetSecimGuncelle") << u"SepetSecimGuncelle"_s << u"integer integer -> none"_s;
    QTest::newRow("MobilStokaraGeri")
        << u"MobilStokaraGeri"_s << u"text record integer integer callback -> integer"_s;
    QTest::newRow("ResimVer6") << u"ResimVer6"_s << u"integer out:int64 -> jsonarray"_s;
    QTest::newRow("StokAraGetirQov")
        << u"StokAraGetirQov"_s
        << u"text text text text boolean boolean boolean boolean record -> datapacket"_s;
    QTest::newRow("KurlariAl") << u"KurlariAl"_s << u"out:double out:double -> integer"_s;
}

// Rebuilds the signature string from the table entry. For example, KurlariAl's two out doubles and
// integer result give "out:double out:double -> integer".
void TestProxy::signaturesOfSomeMethods()
{
    QFETCH(QString, method);
    QFETCH(QString, signature);
    const ServerMethod *m = findServerMethod(method);
    QVERIFY(m);
    QStringList parts;
    for (const ServerMethodParam &p : m->params) {
        parts.append(p.kind == RpcKind::Out ? u"out:"_s + rpcKindName(p.outKind)
                                            : QString(rpcKindName(p.kind)));
    }
    parts.append(u"->"_s);
    parts.append(rpcKindName(m->result));
    QCOMPARE(parts.join(u' '), signature);
}

void TestProxy::inputKindsArriveWithTheirValues()
{
    // Any call gets integer 1, so the return value of SepetEkle2 is checked together with the
    // arguments.
    m_server->dispatcher.script = [](const RpcCall &) { return answerWith(RpcValue::integer(1)); };
    QCOMPARE(m_proxy->SepetEkle2(login(), 1204, 55, u"BRK-1"_s, u"BALATA ĞÜŞ"_s, 2.5, 20.0, 99.99,
                 10.0, 17, 1, 2.0, 3.0, 4.5),
        1);
    const RpcCall call = m_server->dispatcher.lastCall();
    // All 14 arguments arrive, the record first. The spot checks cover integer, ASCII and
    // non-ASCII text, and double positions.
    QCOMPARE(call.params.size(), qsizetype(14));
    QCOMPARE(call.params[1].toInteger(), 1204);
    QCOMPARE(call.params[3].toText(), u"BRK-1"_s);
    QCOMPARE(call.params[4].toText(), u"BALATA ĞÜŞ"_s);
    QCOMPARE(call.params[5].toDouble(), 2.5);
    QCOMPARE(call.params[7].toDouble(), 99.99);
    QCOMPARE(call.params[13].toDouble(), 4.5);

    m_server->dispatcher.script
        = [](const RpcCall &) { return answerWith(RpcValue::dataPacket(DataSet())); };
    // An empty text argument and alternating booleans check that neither is lost or shifted
    // between positions.
    m_proxy->StokAraGetirQov(u""_s, u"D"_s, u"A"_s, u"B"_s, true, false, true, false, login());
    const RpcCall qov = m_server->dispatcher.lastCall();
    QCOMPARE(qov.params[0].toText(), QString());
    QCOMPARE(qov.params[4].toBoolean(), true);
    QCOMPARE(qov.params[5].toBoolean(), false);

    m_server->dispatcher.script = [](const RpcCall &) { return answerWith(RpcValue::integer(0)); };
    // A callback argument travels as its identifier text and is read back with toCallback.
    m_proxy->MobilStokaraGeri(u"X"_s, login(), 0, 10, RpcCallback { u"cb-7"_s });
    QCOMPARE(m_server->dispatcher.lastCall().params[4].toCallback(), u"cb-7"_s);
}

// The default-constructed record is compared byte for byte. Field order, the "type" and "id" keys
// and default values such as FMusteriTipi 1 and FVersion 1 are therefore all part of what is
// checked.
void TestProxy::loginRecordOnTheWireByteForByte()
{
    m_server->dispatcher.script
        = [](const RpcCall &) { return answerWith(RpcValue::boolean(true)); };
    QVERIFY(m_proxy->SiparisKaydet(TSonucBilgisi(), 1204, 1, 2, u"not"_s, 17, 3));
    const std::optional<QByteArray> json = m_server->dispatcher.lastCall().params[0].toRecord();
    QVERIFY(json);
    QCOMPARE(*json,
        QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"",)"
                   R"("FSaticiMail":"","FSirano":0,"FCariAdi":"","FSIFRE":"","FSaticiNo":0,)"
                   R"("FCARINO":0,"FAKTIF":0,"FKullanicimail":"","FADI":"","FSaticiTelefon":"",)"
                   R"("Fcarikod":"","FVarmi":false,"FSaticiAdi":"","FBilgiSayarAdi":"",)"
                   R"("FDisip":"","FIcip":"","FBilgisayarKullanici":"","FMusteriTipi":1,)"
                   R"("FVersion":1}})"));
}

// A std::nullopt record argument goes out as a null record. A null record result comes back as
// std::nullopt, not an error, and leaves the connection open.
void TestProxy::nullRecordArgumentAndResult()
{
    m_server->dispatcher.script = [](const RpcCall &call) {
        return answerWith(call.method == u"BuyukGetir"_s ? RpcValue::record(std::nullopt)
                                                         : RpcValue::dataPacket(DataSet()));
    };
    m_proxy->StokAraGetir(u"FREN"_s, std::nullopt);
    QCOMPARE(m_server->dispatcher.lastCall().params[1].toRecord(), std::nullopt);
    QCOMPARE(m_proxy->BuyukGetir(u"ID"_s), std::nullopt);
    QVERIFY(m_connection->isOpen());

    m_server->dispatcher.script = [](const RpcCall &) { return answerWith(RpcValue()); };
    // A default AnyRecord is sent as a null record. A concrete record passed where AnyRecord is
    // expected is sent with its class name in the JSON.
    m_proxy->DSServerModuleCreate(AnyRecord());
    QCOMPARE(m_server->dispatcher.lastCall().params[0].toRecord(), std::nullopt);
    m_proxy->DSServerModuleCreate(TTusSonuclari());
    QVERIFY(
        m_server->dispatcher.lastCall().params[0].toRecord()->contains("baglantiu.TTusSonuclari"));
}

void TestProxy::resultKinds()
{
    const DataSet packet = everyColumnType(DataSetKind::DataPacket);
    const DataSet table = everyColumnType(DataSetKind::Table);
    const TSonucBilgisi user = login();
    TAcilisEkranlariki adverts;
    TAcilisEkran first;
    first.setSiraNo(1);
    first.setResim(u"FFD8"_s);
    first.setArama(u"#YENİ#"_s);
    adverts.setEkranlar({ first, TAcilisEkran() });

    // Captures the expected values by reference and picks the answer by bare method name. Unlisted
    // methods get an empty value.
    m_server->dispatcher.script = [&](const RpcCall &call) {
        if (call.method == u"SepetVer2"_s)
            return answerWith(RpcValue::dataPacket(packet));
        if (call.method == u"OncekiSiparisler"_s)
            return answerWith(RpcValue::table(table));
        if (call.method == u"BuyukGetir"_s)
            return answerWith(
                RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(user))));
        if (call.method == u"AcilisEkranlarVer2"_s)
            return answerWith(
                RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(adverts))));
        if (call.method == u"KayanYaziGetir"_s)
            return answerWith(RpcValue::text(u"<b>Kampanya</b> ÇĞİÖŞÜ"_s));
        if (call.method == u"SepetSayisi"_s)
            return answerWith(RpcValue::integer(-5));
        if (call.method == u"SiparisKaydet"_s)
            return answerWith(RpcValue::boolean(false));
        if (call.method == u"CarileriVer"_s)
            return answerWith(RpcValue::jsonArray(R"([{"a":1},"b",null])"));
        return answerWith(RpcValue());
    };

    const DataSet gotPacket = m_proxy->SepetVer2(1);
    QCOMPARE(gotPacket, packet);
    QCOMPARE(gotPacket.kind(), DataSetKind::DataPacket);
    // Row 0's date keeps its milliseconds through the wire encoding.
    QCOMPARE(gotPacket.value(0, u"TARIH"),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250))));
    // Row 2, column 4 (ADI) stays null after the round trip, distinct from row 1's empty text.
    QVERIFY(gotPacket.isNull(2, 4));
    QCOMPARE(m_proxy->OncekiSiparisler(1), table);
    QCOMPARE(m_proxy->BuyukGetir(u"x"_s), std::optional(user));
    QCOMPARE(m_proxy->AcilisEkranlarVer2(), std::optional(adverts));
    QCOMPARE(m_proxy->KayanYaziGetir(), u"<b>Kampanya</b> ÇĞİÖŞÜ"_s);
    QCOMPARE(m_proxy->SepetSayisi(user), -5);
    QCOMPARE(m_proxy->SiparisKaydet(user, 1, 1, 1, QString(), 1, 1), false);
    // The JSON array arrives parsed with its three elements: an object, a string and a null.
    const Json array = m_proxy->CarileriVer();
    QCOMPARE(array.size(), std::size_t(3));
    QCOMPARE(array[1].get<std::string>(), std::string("b"));
}

// Out values in RpcAnswer::outs are keyed by their position among all parameters, inputs included.
// KurlariAl's outs are 0 and 1, BelgeIndir's name is 2, and MobilStokaraAdimli's six inputs put
// its outs at 6 and 7.
void TestProxy::outParametersComeBack()
{
    m_server->dispatcher.script = [](const RpcCall &call) {
        RpcAnswer a;
        if (call.method == u"KurlariAl"_s) {
            a.outs.insert(0, RpcValue::real(32.25));
            a.outs.insert(1, RpcValue::real(35.5));
            a.result = RpcValue::integer(1);
        } else if (call.method == u"BelgeIndir"_s) {
            // Only the name out is answered; the size out at position 1 is left empty.
            a.outs.insert(2, RpcValue::text(u"irsaliye ş.pdf"_s));
            a.result = RpcValue::stream("%PDF-1.4");
        } else if (call.method == u"MobilStokaraAdimli"_s) {
            a.outs.insert(6, RpcValue::boolean(true));
            a.outs.insert(7, RpcValue::integer(240));
            a.result = RpcValue::record(std::nullopt);
        } else if (call.method == u"BalonGetir2"_s) {
            for (int i = 1; i <= 6; ++i)
                a.outs.insert(i, RpcValue::integer(i * 10));
            a.result = RpcValue::integer(7);
        }
        return a;
    };
    double usd = 0, eur = 0;
    QCOMPARE(m_proxy->KurlariAl(usd, eur), 1);
    QCOMPARE(usd, 32.25);
    QCOMPARE(eur, 35.5);

    qint64 size = -1;
    QString name;
    QCOMPARE(m_proxy->BelgeIndir(3, size, name), QByteArray("%PDF-1.4"));
    // With no size sent by the server, the size out receives the stream length: 8 bytes for
    // "%PDF-1.4".
    QCOMPARE(size, 8);
    QCOMPARE(name, u"irsaliye ş.pdf"_s);

    bool kalan = false;
    qint32 toplam = 0;
    QCOMPARE(
        m_proxy->MobilStokaraAdimli(u"A"_s, login(), 0, 1, 0, 10, kalan, toplam), std::nullopt);
    QVERIFY(kalan);
    QCOMPARE(toplam, 240);

    qint32 outs[6] = {};
    // BalonGetir2's outs at positions 1 to 6 receive 10 to 60, so outs[5] is 60.
    QCOMPARE(m_proxy->BalonGetir2(1, outs[0], outs[1], outs[2], outs[3], outs[4], outs[5]), 7);
    QCOMPARE(outs[5], 60);
}

void TestProxy::streamSizeIsTheAnnouncedOne()
{
    // Four bytes repeated 1000 times, a 4000-byte stream.
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4).repeated(1000);
    qint64 announced = -1;
    m_server->dispatcher.script = [&](const RpcCall &) {
        RpcAnswer a = answerWith(RpcValue::stream(jpeg));
        // A negative announced value means the size out is not sent.
        if (announced >= 0)
            a.outs.insert(1, RpcValue::int64(announced));
        return a;
    };
    qint64 boy = -1;
    QCOMPARE(m_proxy->ResimVer5(7, boy), jpeg);
    // Without an announced size, boy becomes the stream length, 4000.
    QCOMPARE(boy, jpeg.size());

    // A server may announce another size than it sends; both reach the caller, who decides.
    announced = 10;
    QCOMPARE(m_proxy->ResimVer5(7, boy), jpeg);
    QCOMPARE(boy, 10);

    announced = 0;
    m_server->dispatcher.script = [](const RpcCall &) {
        RpcAnswer a = answerWith(RpcValue::stream({}));
        return a;
    };
    qint64 size = -1;
    // An empty stream returns an empty byte array and sets the size out to 0.
    QCOMPARE(m_proxy->BannerResimVer3(size), QByteArray());
    QCOMPARE(size, 0);
}

void TestProxy::methodWithoutResult()
{
    m_proxy->SepetSecimGuncelle(55, 1);
    const RpcCall call = m_server->dispatcher.lastCall();
    QCOMPARE(call.method, u"SepetSecimGuncelle"_s);
    QCOMPARE(call.params[0].toInteger(), 55);
    QCOMPARE(call.params[1].toInteger(), 1);

    // A result where none is expected is a protocol fault, not something to ignore silently.
    m_server->dispatcher.script = [](const RpcCall &) { return answerWith(RpcValue::integer(1)); };
    // The proxy throws ProtocolError when a method with no result gets integer 1.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, m_proxy->SepetSecimGuncelle(55, 0));
}

void TestProxy::recordListsTravelInFItems()
{
    TMobilStoklar list;
    TMobilStok a;
    a.setStokNo(5);
    a.setAdi(u"FİLTRE"_s);
    list.setItems({ a, TMobilStok() });
    // The server answers with the list serialised by the same recordjson writer the proxy reads
    // with.
    m_server->dispatcher.script = [&](const RpcCall &) {
        return answerWith(
            RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(list))));
    };
    const auto got = m_proxy->MobilStokara(u"F"_s, login(), 0, 2);
    QCOMPARE(got, std::optional(list));
    const Json wire = Json::parse(recordjson::toJsonText(list));
    // A record list has a single field, FItems.
    QCOMPARE(wire["fields"].size(), std::size_t(1));
    // Ids are numbered across the whole record tree: the list is 1, the first item 2, so the
    // second item is 3.
    QCOMPARE(wire["fields"]["FItems"][1]["id"].get<int>(), 3);
}

void TestProxy::serverErrorKeepsTextAndProxyUsable()
{
    // Throwing from the script makes the server reply with an error carrying the exception text.
    m_server->dispatcher.script = [](const RpcCall &call) -> RpcAnswer {
        if (call.params.at(0).toInteger() == 0)
            throw std::runtime_error("Stok bulunamadı: \"0\"\r\nİşlem iptal");
        return answerWith(RpcValue::table(DataSet()));
    };
    try {
        m_proxy->KargolarVer(0);
        QFAIL("no error");
    } catch (const ServerError &e) {
        // The message survives intact, including the escaped quotes, CR LF and non-ASCII letters.
        QCOMPARE(QString::fromUtf8(e.what()), u"Stok bulunamadı: \"0\"\r\nİşlem iptal"_s);
    }
    // A server error is not a transport failure, so the connection stays open and the next call
    // succeeds.
    QVERIFY(m_connection->isOpen());
    QCOMPARE(m_proxy->KargolarVer(1).rowCount(), 0);
}

void TestProxy::transportFailureClosesAndProxyRecovers_data()
{
    // Non-negative values are RpcAnswer::Drop faults. -1 means the server sleeps 600 ms, past the
    // 200 ms read timeout set in the test.
    QTest::addColumn<int>("fault");
    QTest::newRow("dropped before the reply") << int(RpcAnswer::Drop::BeforeReply);
    QTest::newRow("dropped in the middle of the reply") << int(RpcAnswer::Drop::MidReply);
    QTest::newRow("no answer within the read timeout") << -1;
}

void TestProxy::transportFailureClosesAndProxyRecovers()
{
    QFETCH(int, fault);
    m_connection->setReadTimeout(std::chrono::milliseconds(200));
    std::atomic<bool> faulty = true;
    m_server->dispatcher.script = [&](const RpcCall &call) {
        RpcAnswer a = answerWith(RpcValue::integer(call.params.at(0).toInteger()));
        // exchange makes only the first call faulty, so the call after reopening gets a normal
        // answer.
        if (faulty.exchange(false)) {
            if (fault < 0)
                QThread::msleep(600);
            else
                a.drop = RpcAnswer::Drop(fault);
        }
        return a;
    };
    // After a transport failure the connection is closed. The next call fails with ConnectionError
    // too, until open() is called.
    QVERIFY_THROWS_EXCEPTION(ConnectionError, m_proxy->SanalposSiranoVer(1));
    QVERIFY(!m_connection->isOpen());
    QVERIFY_THROWS_EXCEPTION(ConnectionError, m_proxy->SanalposSiranoVer(2));

    // Call 1 may still be answered late after reopening. Expecting 3 shows that no such answer is
    // taken as this call's result.
    m_connection->open();
    // A late answer to the failed call must never be taken for this one.
    QCOMPARE(m_proxy->SanalposSiranoVer(3), 3);
}

void TestProxy::badRepliesAreProtocolErrors_data()
{
    QTest::addColumn<RpcValue>("result");
    // Each row is a record result that must end in ProtocolError and a closed connection.
    const auto record = [](const char *json) { return RpcValue::record(QByteArray(json)); };
    QTest::newRow("another kind") << RpcValue::text(u"1"_s);
    QTest::newRow("a table for a record") << RpcValue::table(DataSet());
    QTest::newRow("another class")
        << record(R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{}})");
    QTest::newRow("an unknown class") << record(R"({"type":"x.TYok","id":1,"fields":{}})");
    QTest::newRow("a ref") << record(R"({"type":"baglantiu.TSonucBilgisi","ref":1})");
    QTest::newRow("bad JSON") << record(R"({"type":"baglantiu.TSonucBilgisi","id":1,)");
    QTest::newRow("a field of the wrong type")
        << record(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"12"}})");
    QTest::newRow("not an object") << record("[1]");
    // Refused before parsing, which would cost many times the text: in an unknown member that
    // the reader would otherwise ignore, the record reading as an empty one.
    const auto wrapped = [](const QByteArray &member) {
        return RpcValue::record(
            R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{},"x":)" + member + "}");
    };
    // 16 arrays inside the record object make 17 levels, refused. recordBoundsBeforeParsing
    // accepts 16.
    QTest::newRow("nested 17 levels") << wrapped(QByteArray(16, '[') + QByteArray(16, ']'));
    QTest::newRow("nested a million levels")
        << wrapped(QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']'));
    // A string just over 64 KiB in the unknown member is refused, while a 1 MiB string in a known
    // field is accepted in recordBoundsBeforeParsing.
    QTest::newRow("over 64 KiB") << wrapped('"' + QByteArray(64 * 1024, 'a') + '"');
}

void TestProxy::badRepliesAreProtocolErrors()
{
    QFETCH(RpcValue, result);
    // The first argument selects the bad or the good answer, so the same script serves the failing
    // call and the call after reopening.
    m_server->dispatcher.script = [&](const RpcCall &call) {
        return call.params.at(0).toText() == u"bad"_s
            ? answerWith(result)
            : answerWith(
                RpcValue::record(QByteArray::fromStdString(recordjson::toJsonText(login()))));
    };
    QVERIFY_THROWS_EXCEPTION(ProtocolError, m_proxy->BuyukGetir(u"bad"_s));
    // A protocol error closes the connection, so the test reopens it before the good call.
    QVERIFY(!m_connection->isOpen());
    m_connection->open();
    QCOMPARE(m_proxy->BuyukGetir(u"good"_s), std::optional(login()));
}

// A list result followed by a NUL and anything else is no list, as a record is not.
void TestProxy::arrayResultWithANulIsRefused()
{
    // A NUL followed by more bytes after an otherwise valid array.
    QByteArray answer = QByteArray(R"([{"a":1}])") + '\0' + "junk";
    m_server->dispatcher.script
        = [&](const RpcCall &) { return answerWith(RpcValue::jsonArray(answer)); };
    QVERIFY_THROWS_EXCEPTION(ProtocolError, m_proxy->CarileriVer());
    // The refused reply closed the connection, so it is reopened. answer is captured by reference,
    // so the next call sends the shortened text.
    m_connection->open();
    answer = R"([{"a":1}])";
    QCOMPARE(m_proxy->CarileriVer().size(), std::size_t(1));
}

// Lists and records carrying pictures may be long, but not made of millions of values nor nested
// deeper than a record goes; a login record nests as deep as it may.
void TestProxy::recordBoundsBeforeParsing()
{
    // Captured by reference and replaced between calls.
    QByteArray answer;
    m_server->dispatcher.script
        = [&](const RpcCall &) { return answerWith(RpcValue::record(answer)); };
    // A 1 MiB string in FResim, accepted.
    const QByteArray picture(1024 * 1024, 'A');
    answer = R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[)"
             R"({"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FResim":")"
        + picture + R"("}}]}})";
    const auto adverts = m_proxy->AcilisEkranlarVer2();
    QVERIFY(adverts);
    QCOMPARE(adverts->Ekranlar().at(0).Resim().size(), picture.size());

    answer = R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{},"x":[)";
    // Just over a million numbers (1 << 20 plus one) in an unknown member, refused.
    for (int i = 0; i < (1 << 20); ++i)
        answer += "0,";
    answer += "0]}";
    QVERIFY_THROWS_EXCEPTION(ProtocolError, m_proxy->AcilisEkranlarVer2());
    QVERIFY(!m_connection->isOpen());

    m_connection->open();
    // 15 arrays inside the object make 16 levels, accepted, and the known field FADI is still
    // read.
    answer = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":"A"},"x":)"
        + QByteArray(15, '[') + QByteArray(15, ']') + "}";
    QCOMPARE(m_proxy->BuyukGetir(u"x"_s)->ADI(), u"A"_s);
}

void TestProxy::constructingOverClosedConnectionFails()
{
    // Unlike init, the connection from connection() is not opened with openConnection(), so
    // constructing a proxy over it throws ConnectionError.
    auto closed = m_server->connection();
    QVERIFY_THROWS_EXCEPTION(ConnectionError, TServerMethods1Client { *closed });
}

void TestProxy::serversCheckCallsAgainstTheTable()
{
    // checkServerCall checks a name and its arguments against the method table. It throws
    // std::invalid_argument for a name in the wrong letter case, a wrong argument count, a wrong
    // input kind, or a wrong out kind.
    checkServerCall(u"SepetSecimGuncelle", { RpcValue::integer(1), RpcValue::integer(0) });
    checkServerCall(u"ResimVer5", { RpcValue::integer(1), RpcValue::out(RpcKind::Int64) });
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, checkServerCall(u"sepetsecimguncelle", {}));
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument, checkServerCall(u"SepetSecimGuncelle", { RpcValue::integer(1) }));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
        checkServerCall(u"SepetSecimGuncelle", { RpcValue::integer(1), RpcValue::text(u"0"_s) }));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
        checkServerCall(u"ResimVer5", { RpcValue::integer(1), RpcValue::out(RpcKind::Integer) }));
}

// QTEST_GUILESS_MAIN runs the slots with a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProxy)
#include "tst_proxy.moc"
