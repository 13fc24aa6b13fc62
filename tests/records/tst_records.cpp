/*
 * Checks how the login and stock records turn into JSON text and back through recordjson: the
 * exact text of a fresh login record, field defaults, round trips of filled records and lists,
 * reading that tolerates missing, unknown and null members, and refusal of malformed input with
 * ProtocolError. It also checks Kopyala, which copies a record's fields into its target and throws
 * std::invalid_argument, leaving the target as it was, when the optional source is empty. The
 * helpers build records with non-default values, so a round trip or a copy that drops or alters a
 * field shows up as an inequality.
 */
#include "server/baglantiu.h"
#include "server/mobilstokunit.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets each of the twenty fields that the marshalled login record lists, each to a value other
// than its default (MusteriTipi 3 instead of 1, Version the smallest int instead of 1), so a field
// lost in a round trip or a copy breaks equality.
TSonucBilgisi filledLogin()
{
    TSonucBilgisi r;
    r.setBILGISAYARID(u"WD-WCC6Y1234567"_s);
    r.setSaticiMail(u"satis@tovrane.com.tr"_s);
    r.setSirano(17);
    // Turkish capitals carry non-ASCII text through the JSON writer and reader.
    r.setCariAdi(u"ÇAĞRI OTO YEDEK PARÇA LTD. ŞTİ."_s);
    // The double quote and the backslash must be escaped on writing and restored on reading, or
    // the round trip fails.
    r.setSIFRE(u"gizli\"şifre\\"_s);
    r.setSaticiNo(4);
    r.setCARINO(1204);
    r.setAKTIF(1);
    r.setKullanicimail(u"ali@cagri.com.tr"_s);
    r.setADI(u"ALİ"_s);
    r.setSaticiTelefon(u"0 212 555 12 12"_s);
    r.setcarikod(u"120.01.204"_s);
    r.setVarmi(true);
    r.setSaticiAdi(u"MEHMET YILMAZ"_s);
    r.setBilgiSayarAdi(u"muhasebe-pc"_s);
    r.setDisip(u"127.0.0.1"_s);
    r.setIcip(u"192.168.1.20"_s);
    r.setBilgisayarKullanici(u"ali"_s);
    r.setMusteriTipi(3);
    // The smallest 32-bit int is written as a subtraction because the literal 2147483648 does not
    // fit in an int, so negating it would not yield an int.
    r.setVersion(-2147483647 - 1);
    return r;
}

// Advert n carries n in its number and title, and its search tag alternates with parity, so
// advert(1) and advert(2) differ in three fields and list tests can tell elements apart and check
// their order.
TAcilisEkran advert(int n)
{
    TAcilisEkran a;
    a.setSiraNo(n);
    a.setResim(u"FFD8FFE0"_s);
    a.setBaslik(u"Kampanya %1"_s.arg(n));
    a.setArama(n % 2 ? u"#KAMPANYA#"_s : u"#YENİ#"_s);
    return a;
}

// Writes the record to JSON text and reads it back as the same type; callers compare the result
// with the original through the record's operator==.
template <class R> R roundTrip(const R &record)
{
    return recordjson::fromJsonText<R>(recordjson::toJsonText(record));
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newLoginRecordMarshalsExactly();
    void defaults();
    void roundTripEveryRecord();
    void advertListRoundTrip_data();
    void advertListRoundTrip();
    void lenientReading();
    void malformedInputFails_data();
    void malformedInputFails();
    void kopyalaCopiesEverything();
    void kopyalaWithoutSourceThrows();
};

void TestRecords::newLoginRecordMarshalsExactly()
{
    // The expected text fixes the member order, the "unit.Class" type name, id 1 for the outer
    // object and every default, including MusteriTipi and Version at 1 rather than 0.
    const std::string expected
        = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"","FSaticiMail":"",)"
          R"("FSirano":0,"FCariAdi":"","FSIFRE":"","FSaticiNo":0,"FCARINO":0,"FAKTIF":0,)"
          R"("FKullanicimail":"","FADI":"","FSaticiTelefon":"","Fcarikod":"","FVarmi":false,)"
          R"("FSaticiAdi":"","FBilgiSayarAdi":"","FDisip":"","FIcip":"","FBilgisayarKullanici":"",)"
          R"("FMusteriTipi":1,"FVersion":1}})";
    QCOMPARE(recordjson::toJsonText(TSonucBilgisi()), expected);
}

void TestRecords::defaults()
{
    const TSonucBilgisi login;
    QCOMPARE(login.MusteriTipi(), 1);
    QCOMPARE(login.Version(), 1);
    QCOMPARE(login.CARINO(), 0);
    QVERIFY(!login.Varmi());
    QVERIFY(login.ADI().isEmpty());

    // Summing the six counters checks that all start at zero in one comparison.
    const TTusSonuclari counts;
    QCOMPARE(counts.Alindi() + counts.Onaylandi() + counts.ParcaliHazirlandi() + counts.SevkEdildi()
            + counts.Hazirlandi() + counts.Goruldu(),
        0);

    // Stock defaults are not all zero: the unit starts as "ADET" and KDV as 20.
    const TMobilStok stock;
    QCOMPARE(stock.Birim(), u"ADET"_s);
    QCOMPARE(stock.KDV(), 20.0);
    QCOMPARE(stock.Fiyat(), 0.0);

    QCOMPARE(TMobilSepet(), TMobilSepet());
    // A new holder starts with an empty advert list.
    QVERIFY(TAcilisEkranlariki().Ekranlar().empty());
}

void TestRecords::roundTripEveryRecord()
{
    const TSonucBilgisi login = filledLogin();
    QCOMPARE(roundTrip(login), login);

    // The footer texts carry CR LF, an em dash and an emoji outside the basic plane, which takes a
    // surrogate pair in QString and four bytes in UTF-8.
    TSiparisDipAyrinti footer;
    footer.setSizinMesaj(u"Acil gönderin\r\nteşekkürler"_s);
    footer.setDurumu(u"Onaylandı"_s);
    footer.setVeren(u"ALİ"_s);
    footer.setKargo(u"Yurtiçi"_s);
    footer.setBizimMesaj(u"—"_s);
    footer.setTeslimCinsi(u"Kargo"_s);
    footer.setKargoCinsi(u"Alıcı Ödemeli"_s);
    footer.setSaticiNotu(u"😀 emoji"_s);
    QCOMPARE(roundTrip(footer), footer);

    TTusSonuclari counts;
    counts.setAlindi(2);
    counts.setOnaylandi(3);
    counts.setParcaliHazirlandi(5);
    counts.setSevkEdildi(7);
    counts.setHazirlandi(6);
    // The largest 32-bit int must survive unchanged.
    counts.setGoruldu(2147483647);
    QCOMPARE(roundTrip(counts), counts);

    TMobilCariBilgisi card;
    card.setCARIADI(u"ÖZTÜRK OTOMOTİV"_s);
    card.setTLBORC(1234.56);
    // -0.1 has no exact binary form; it compares equal after the round trip only if the writer
    // emits enough digits to restore the same double.
    card.setTLBAKIYE(-0.1);
    card.setCARINO(99);
    card.setILCE(u"Şişli"_s);
    QCOMPARE(roundTrip(card), card);

    QCOMPARE(roundTrip(advert(1)), advert(1));

    TMobilStok stock;
    stock.setKod(u"FR-100"_s);
    stock.setKDV(10.0);
    stock.setPKod(u"P1"_s);
    stock.setDpKod(u"D1"_s);
    TMobilSepet line;
    // A fractional double field must come back exactly.
    line.setTARIH(46003.5);
    line.setSEC(1);
    TMobilStoklar stocks;
    // The second element is a default stock, so a list mixing filled and default items must
    // round-trip too.
    stocks.setItems({ stock, TMobilStok() });
    TMobilSepetler lines;
    lines.setItems({ line });
    TAcilisEkranlar adverts;
    adverts.setItems({ advert(1), advert(2) });
    QCOMPARE(roundTrip(stock), stock);
    QCOMPARE(roundTrip(line), line);
    QCOMPARE(roundTrip(stocks), stocks);
    QCOMPARE(roundTrip(lines), lines);
    QCOMPARE(roundTrip(adverts), adverts);
}

void TestRecords::advertListRoundTrip_data()
{
    // Zero, one and three elements: an empty array, a single element and several in order.
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestRecords::advertListRoundTrip()
{
    // Builds a holder with count adverts, inspects the JSON tree directly and then checks a full
    // round trip.
    QFETCH(int, count);
    TAcilisEkranlariki holder;
    std::vector<TAcilisEkran> adverts;
    for (int i = 1; i <= count; ++i)
        adverts.push_back(advert(i));
    holder.setEkranlar(adverts);

    const Json json = recordjson::toJson(holder);
    // List classes are named with the "mobilstokunit." prefix, while the login record uses
    // "baglantiu.".
    QCOMPARE(json["type"].get<std::string>(), std::string("mobilstokunit.TAcilisEkranlariki"));
    QCOMPARE(json["id"].get<int>(), 1);
    const Json &array = json["fields"]["FEkranlar"];
    QVERIFY(array.is_array());
    QCOMPARE(int(array.size()), count);
    // The holder takes id 1 and element i takes i + 2, so three adverts carry ids 2, 3 and 4.
    for (int i = 0; i < count; ++i) {
        QCOMPARE(array[i]["type"].get<std::string>(), std::string("mobilstokunit.TAcilisEkran"));
        QCOMPARE(array[i]["id"].get<int>(), i + 2); // ids continue through the message
    }
    QCOMPARE(roundTrip(holder), holder);
}

void TestRecords::lenientReading()
{
    // A missing member keeps its default, an unknown one is ignored, the server's null array is
    // empty.
    const auto login = recordjson::fromJsonText<TSonucBilgisi>(
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":"VELİ","FYeniAlan":[1,2],"FCARINO":7}})");
    QCOMPARE(login.ADI(), u"VELİ"_s);
    QCOMPARE(login.CARINO(), 7);
    // MusteriTipi and Version are absent from the input and keep their default of 1.
    QCOMPARE(login.MusteriTipi(), 1);
    QCOMPARE(login.Version(), 1);

    const auto holder = recordjson::fromJsonText<TAcilisEkranlariki>(
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":null}})");
    QVERIFY(holder.Ekranlar().empty());

    // An integral number is accepted for a Double field.
    const auto card = recordjson::fromJsonText<TMobilCariBilgisi>(
        R"({"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":{"FTLBORC":12}})");
    QCOMPARE(card.TLBORC(), 12.0);
}

void TestRecords::malformedInputFails_data()
{
    // Each row names input that reading must refuse with ProtocolError.
    QTest::addColumn<QByteArray>("json");
    const auto row
        = [](const char *name, const char *json) { QTest::newRow(name) << QByteArray(json); };
    row("not json", "{\"type\":");
    row("empty", "");
    row("array", "[]");
    row("no type", R"({"id":1,"fields":{}})");
    row("type not text", R"({"type":5,"id":1,"fields":{}})");
    row("unknown class", R"({"type":"baglantiu.TBilinmeyen","id":1,"fields":{}})");
    // The type names a known record class, but not the one being read.
    row("another class", R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{}})");
    // An object given as a reference, without fields, is refused at the top level.
    row("ref", R"({"type":"baglantiu.TSonucBilgisi","ref":1})");
    row("fields not object", R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":[]})");
    // No conversion between text and numbers, and no float for an integer field, although a Double
    // field does take an integral number.
    row("text as number", R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":5}})");
    row("integer as text", R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"5"}})");
    row("integer as float",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":5.5}})");
    // 2147483648 is one past the largest 32-bit int, and -2147483649 one below the smallest.
    row("integer too large",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":2147483648}})");
    row("integer too small",
        R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":-2147483649}})");
    // A boolean field takes only JSON true or false.
    row("boolean as number", R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FVarmi":1}})");
    // null is read as empty only for an array member, not for a text.
    row("text null", R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":null}})");
    // The byte 0xff never occurs in UTF-8.
    row("invalid utf-8",
        "{\"type\":\"baglantiu.TSonucBilgisi\",\"id\":1,\"fields\":{\"FADI\":\"\xff\"}}");
    row("element of another class",
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"baglantiu.TSonucBilgisi","id":2,"fields":{}}]}})");
    row("element ref",
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"mobilstokunit.TAcilisEkran","ref":1}]}})");
    row("array not array",
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":{}}})");
    // A NUL byte ends the text for the JSON parser: a record followed by one, and anything after
    // it, must not pass for the record alone.
    const QByteArray login = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})";
    const QByteArray list = R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{}})";
    // A one-byte array holding NUL; a string literal would end at it.
    const QByteArray nul(1, '\0');
    QTest::newRow("NUL after the record") << login + nul;
    QTest::newRow("NUL and junk after the record") << login + nul + "junk{[";
    QTest::newRow("NUL and a second record") << login + nul + login;
    QTest::newRow("NUL after a long record") << list + nul + "junk";
    // chopped(2) removes the closing "}}", so the member lands inside the empty fields object:
    // {"type":...,"fields":{"FADI":"a<NUL>b"}}.
    QTest::newRow("NUL in a text") << login.chopped(2) + R"("FADI":"a)" + nul + R"(b"}})";
}

void TestRecords::malformedInputFails()
{
    QFETCH(QByteArray, json);
    // The view takes an explicit length, so bytes after an embedded NUL are kept; building it from
    // the char pointer alone would stop at the first NUL.
    const std::string_view text(json.constData(), static_cast<size_t>(json.size()));
    // Rows whose bytes mention the list class are read as that class and all others as a login
    // record, so "unknown class" and "another class" are read as a login record.
    if (json.contains("TAcilisEkranlariki"))
        QVERIFY_THROWS_EXCEPTION(ProtocolError, recordjson::fromJsonText<TAcilisEkranlariki>(text));
    else
        QVERIFY_THROWS_EXCEPTION(ProtocolError, recordjson::fromJsonText<TSonucBilgisi>(text));
}

void TestRecords::kopyalaCopiesEverything()
{
    const TSonucBilgisi source = filledLogin();
    TSonucBilgisi copy;
    // Kopyala overwrites the fields of the default target with the source's.
    copy.Kopyala(source);
    QCOMPARE(copy, source);
    QCOMPARE(copy.SIFRE(), source.SIFRE()); // a copy is a complete login record
    // Changing the copy leaves the source's value as it was, so the copy holds its own values.
    copy.setCariAdi(u"BAŞKA"_s);
    QCOMPARE(source.CariAdi(), u"ÇAĞRI OTO YEDEK PARÇA LTD. ŞTİ."_s);

    TMobilStok stock;
    stock.setPKod(u"P"_s);
    stock.setDpKod(u"D"_s);
    TMobilStok stockCopy;
    stockCopy.Kopyala(stock);
    QCOMPARE(stockCopy, stock); // every field, the two codes included

    TAcilisEkranlariki holder;
    holder.setEkranlar({ advert(1), advert(2) });
    TAcilisEkranlariki holderCopy;
    // Here the source is passed wrapped in std::optional.
    holderCopy.Kopyala(std::optional(holder));
    QCOMPARE(holderCopy, holder);
}

void TestRecords::kopyalaWithoutSourceThrows()
{
    // The target is filled, so that an unchanged target can be told apart from a cleared one after
    // the throw.
    TSonucBilgisi target = filledLogin();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, target.Kopyala(std::optional<TSonucBilgisi>()));
    QCOMPARE(target, filledLogin());

    TTusSonuclari counts;
    counts.setAlindi(4);
    // The same rule holds for the counters record: the throw leaves the counter at 4.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, counts.Kopyala(std::optional<TTusSonuclari>()));
    QCOMPARE(counts.Alindi(), 4);
}

// QTEST_GUILESS_MAIN runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
