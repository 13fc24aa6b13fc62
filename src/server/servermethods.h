#pragma once

// The application server's method set, once: name, parameters in order (kind and name) and result
// kind. The proxy's methods, their bodies and the method table that tests and the sample server
// read are all expanded from this list, so they cannot disagree.
//
// Parameter kinds: Text, Int (32-bit), Double, Bool, Login (a TSonucBilgisi or none), AnyRecord (a
// record of any class or none), Callback, and the out kinds OutInt64, OutText, OutDouble, OutBool,
// OutInt. Result kinds: None, Text, Int, Bool, Table, DataPacket, Stream, JsonArray, or the class
// name of a record result.
//
// M(name, result, (kind, parameter)...)

// clang-format off
#define TOVRANE_SERVER_METHODS(M) \
    M(SepetVer2, DataPacket, (Int, carino)) \
    M(OncekiSiparisler, Table, (Int, carino)) \
    M(CariEkstreVer, Table, (Int, carino)) \
    M(KampanyaliVer2, DataPacket, (Int, cario), (Int, satici)) \
    M(BakiyelerVer2, Table, (Int, carino)) \
    M(BuyukGetir, TSonucBilgisi, (Text, idsi)) \
    M(ResimVer5, Stream, (Int, stokno), (OutInt64, boy)) \
    M(SAnalPosPdfVer, Stream, (Int, sirano), (OutInt64, boy)) \
    M(StokAraGetir, DataPacket, (Text, kod), (Login, bilgi)) \
    M(YenilerVer2, DataPacket, (Int, carino)) \
    M(TeslimVer, Table) \
    M(KargoVer, Table) \
    M(KargolarVer, Table, (Int, gn)) \
    M(SepetEkle2, Int, (Login, bilgim), (Int, carino), (Int, stokno), (Text, barkod), \
        (Text, stokadi), (Double, miktar), (Double, kdv), (Double, fiyat), (Double, ind1), \
        (Int, verenid), (Int, k), (Double, ind2), (Double, ind3), (Double, ind4)) \
    M(SepetGuncelle2, Int, (Login, bilgim), (Int, carino), (Int, stokno), (Text, barkod), \
        (Text, stokadi), (Double, miktar), (Double, kdv), (Double, fiyat), (Double, ind1), \
        (Int, verenid), (Int, _sepetsirano), (Double, ind2), (Double, ind3), (Double, ind4)) \
    M(SepetHepsiniSil, Int, (Login, bilgi)) \
    M(SepetSatirSil, Int, (Login, bilgi), (Int, satirno), (Text, aciklamam)) \
    M(SiparisKaydet, Bool, (Login, BB), (Int, _carino), (Int, _teslim), (Int, _kargo), \
        (Text, _aciklama), (Int, _verenid), (Int, _kargoyeni)) \
    M(SiparisAyrintisi2, Table, (Int, carino), (Int, idnosu)) \
    M(FaturaGetir, Table, (Int, carino), (Int, idnosu)) \
    M(FaturaAltGetir, Table, (Int, idnosu)) \
    M(Tahsilat, Table, (Int, idnosu)) \
    M(SanalposSiranoVer, Int, (Int, idnosu)) \
    M(BakiyeDuzenle, Int, (Login, k), (Int, stokno), (Int, sepetsirano), (Int, siparissirano), \
        (Double, Adet), (Double, Bakiye), (Text, barkod)) \
    M(BakiyeDegistir, Int, (Login, k), (Int, stokno), (Int, sepetsirano), (Int, siparissirano), \
        (Double, Adet), (Double, Bakiye), (Text, barkod)) \
    M(BakiyeFiyatDegistir, Int, (Login, k), (Int, stokno), (Int, sepetsirano), \
        (Int, siparissirano), (Double, Adet), (Double, Bakiye), (Text, barkod), (Double, fiyat), \
        (Double, ind)) \
    M(SiparisAytintisiDip, TSiparisDipAyrinti, (Int, carino), (Int, siranosu)) \
    M(CariAra, Table, (Login, bil), (Text, aranan)) \
    M(SepetSayisi, Int, (Login, bil)) \
    M(TusSonuclariVer, TTusSonuclari, (Login, bil)) \
    M(CariSepetVer, Table, (Login, bil), (Int, n)) \
    M(KayanYaziGetir, Text) \
    M(BannerResimVer, Stream, (OutInt64, size)) \
    M(BannerResimVer2, Stream, (OutInt64, size)) \
    M(BannerResimVer3, Stream, (OutInt64, size)) \
    M(RaporGetir, Stream, (Int, raporno), (Int, bolum), (Int, idno), (Int, carino), \
        (Text, saticiadi), (Double, tarih1), (Double, tarih2), (OutInt64, size)) \
    M(BalonGetir, Table, (Login, bil)) \
    M(TumSiparislerVer, Table, (Int, carino), (Int, stokno)) \
    M(SepetSecimGuncelle, None, (Int, sirano), (Int, secim)) \
    M(MailGonserCari, Int, (Text, idsi), (Text, baslik), (Text, firmaadi), (Text, adres1), \
        (Text, adres2), (Text, ilce), (Text, sehir), (Text, telefon), (Text, fax), (Text, vd), \
        (Text, vn), (Text, yetkili), (Text, kullaniciadi), (Text, sifre), (Text, mail), \
        (Text, kargoambar)) \
    M(MailGonserCariNormal, Int, (Text, idsi), (Text, baslik), (Text, firmaadi), \
        (Text, adres1), (Text, adres2), (Text, ilce), (Text, sehir), (Text, telefon), \
        (Text, fax), (Text, vd), (Text, vn), (Text, yetkili), (Text, kullaniciadi), \
        (Text, sifre), (Text, mail), (Text, kargoambar), (Text, konu)) \
    M(MobilCariBilgisiGetir, TMobilCariBilgisi, (Int, sirano), (Text, _idsi)) \
    M(AcilisReklamAdet, Int) \
    M(AcilisREklamVer, TAcilisEkran, (Int, sira)) \
    M(AcilisEkranlarVer2, TAcilisEkranlariki) \
    M(RaporAlinanSiparisler, Table, (Login, bilgi), (Double, tarih1), (Double, tarih2)) \
    M(RaporEnCokSatilanStoklar, Table, (Login, bilgi), (Double, tarih1), (Double, tarih2)) \
    M(CariDurumVer, Text, (Int, carino)) \
    M(CariVadeGunGecmismiBul, Text, (Int, carino)) \
    M(StokHareketVer, DataPacket, (Int, carino), (Int, stokno)) \
    M(DSServerModuleCreate, None, (AnyRecord, Sender)) \
    M(EchoString, Text, (Text, Value)) \
    M(ReverseString, Text, (Text, Value)) \
    M(StokAra, Table, (Text, kod), (Text, carino), (Int, satici)) \
    M(SepetVer, Table, (Int, carino)) \
    M(SepetVerMorva, DataPacket, (Int, carino)) \
    M(OncekiSiparisler2, Table, (Int, carino)) \
    M(CariEkstreVer2, Table, (Int, carino), (Double, TARIH1), (Double, TARIH2)) \
    M(CariEkstreVer2Baslik, Table, (Int, carino), (Double, tarih1)) \
    M(YenilerVer, Table, (Int, carino)) \
    M(DinqYenilerVer, Table, (Int, carino)) \
    M(YenilerVerMobile, Table, (Int, carino)) \
    M(KampanyaliVer, Table, (Int, cario), (Int, satici)) \
    M(KampanyaliVer2Morva, DataPacket, (Int, cario), (Int, satici)) \
    M(DinqKampanyaliVer, Table, (Int, cario), (Int, satici)) \
    M(KampanyaliVermMobil, Table, (Int, cario), (Int, satici)) \
    M(DuyuruVer, Table) \
    M(DuyuruVer2, Table) \
    M(BakiyelerVer, Table, (Int, carino)) \
    M(ResimVer6, JsonArray, (Int, stokno), (OutInt64, boy)) \
    M(StokAraPivra, Table, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirGostel, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirTuvq, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirVaskoMirel, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirMorva, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirVunt, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirKolvi, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraGetirYsmar, DataPacket, (Text, kod), (Login, bilgi)) \
    M(StokAraBrenvik2, DataPacket, (Text, kod), (Login, bilgi)) \
    M(YenilerVer2Morva, DataPacket, (Int, carino)) \
    M(TilvoRask, Table, (Text, kod), (Login, bilgi)) \
    M(StokAraDinq, Table, (Text, kod), (Login, bilgi)) \
    M(StokAraBrenvik, Table, (Text, kod), (Login, bilgi)) \
    M(SepetEkle, Int, (Login, bilgim), (Int, carino), (Int, stokno), (Text, barkod), \
        (Text, stokadi), (Double, miktar), (Double, kdv), (Double, fiyat), (Double, indirim), \
        (Int, verenid), (Int, k)) \
    M(SepetGuncelle, Int, (Login, bilgim), (Int, carino), (Int, stokno), (Text, barkod), \
        (Text, stokadi), (Double, miktar), (Double, kdv), (Double, fiyat), (Double, indirim), \
        (Int, verenid), (Int, _sepetsirano)) \
    M(CikisGonder, None, (Login, bilgi)) \
    M(Oncekiler, Table, (Int, carino)) \
    M(SiparisAyrintisi, Table, (Int, carino), (Int, idnosu)) \
    M(DosyaIndir, Stream, (OutInt64, size)) \
    M(BelgeIndir, Stream, (Int, sirano), (OutInt64, size), (OutText, adi)) \
    M(BelgeIndir2, Stream, (Int, sirano), (OutInt64, size), (OutText, adi), (Login, bilgi)) \
    M(KurlariAl, Int, (OutDouble, usd), (OutDouble, eur)) \
    M(MobilStokara, TMobilStoklar, (Text, kod), (Login, bilgi), (Int, neresi), (Int, nekadar)) \
    M(MobilStokNoAra, TMobilStok, (Int, stokno), (Login, bilgi)) \
    M(SepetMobilVer, TMobilSepetler, (Int, carino)) \
    M(AcilisEkranlarVer, TAcilisEkranlar) \
    M(MobilStokaraGeri, Int, (Text, kod), (Login, bilgi), (Int, neresi), (Int, nekadar), \
        (Callback, geri)) \
    M(MobilStokaraAdimli, TMobilStoklar, (Text, kod), (Login, bilgi), (Int, neresi), \
        (Int, nekadar), (Int, ilk), (Int, Adet), (OutBool, kalan), (OutInt, toplam)) \
    M(DepartmanlariGetir, Table) \
    M(DinqdeAra, Table, (Text, s)) \
    M(DosyaListesi, Table) \
    M(DosyaListesi2, Table) \
    M(AcilisEkranlariVerData, Table) \
    M(BuyukResimVer, Text, (Int, stokno), (OutInt, boy)) \
    M(HttpResimVer, None, (Int, stokno)) \
    M(KucukResimVer, Text, (Int, stokno)) \
    M(SifremiUnuttum, Bool, (Text, idsi), (OutInt, mailvarmi)) \
    M(BalonGetir2, Int, (Int, carino), (OutInt, sepet), (OutInt, yenistok), \
        (OutInt, kampnayali), (OutInt, duyuru), (OutInt, Bakiye), (OutInt, dosya)) \
    M(MobilSiparisKaydet, Int, (Int, idnosu)) \
    M(AramaGonderAl, None, (Login, b), (Text, kod), (Int, Adet)) \
    M(CarileriVer, JsonArray) \
    M(QuelsandorixVer, Stream) \
    M(SiparisAlinirmi, Text, (Int, carino)) \
    M(DepartmanlariVer, Text) \
    M(AnaGrupVer, Text) \
    M(AltGrupVer, Text, (Text, anagrup)) \
    M(StokAraGetirQov, DataPacket, (Text, kod), (Text, _deparman), (Text, _anagrup), \
        (Text, _altgrup), (Bool, _kampanya), (Bool, _yeni), (Bool, _var), (Bool, _resim), \
        (Login, bilgi)) \
    M(BelgoStokAraGetir, DataPacket, (Text, kod), (Login, bilgi)) \
    M(EkfiyatIndirimVer, Text) \
    M(SiparisKaydetKolvi, Bool, (Login, BB), (Int, _carino), (Int, _teslim), (Int, _kargo), \
        (Text, _aciklama), (Int, _verenid), (Int, _kargoyeni), (Double, ekindirim), \
        (Text, ebilgi))
// clang-format on

// Applies MACRO to every (kind, name) pair of a parameter list; C++20's __VA_OPT__ makes the
// recursion end on an empty list. The expansion depth covers far more parameters than any method
// has.
#define TOVRANE_PARENS ()
#define TOVRANE_EXPAND(...) TOVRANE_EXPAND3(TOVRANE_EXPAND3(TOVRANE_EXPAND3(__VA_ARGS__)))
#define TOVRANE_EXPAND3(...) TOVRANE_EXPAND2(TOVRANE_EXPAND2(TOVRANE_EXPAND2(__VA_ARGS__)))
#define TOVRANE_EXPAND2(...) TOVRANE_EXPAND1(TOVRANE_EXPAND1(TOVRANE_EXPAND1(__VA_ARGS__)))
#define TOVRANE_EXPAND1(...) __VA_ARGS__
#define TOVRANE_FOR_EACH(MACRO, ...)                                                               \
    __VA_OPT__(TOVRANE_EXPAND(TOVRANE_FOR_EACH_STEP(MACRO, __VA_ARGS__)))
#define TOVRANE_FOR_EACH_STEP(MACRO, pair, ...)                                                    \
    MACRO pair __VA_OPT__(TOVRANE_FOR_EACH_AGAIN TOVRANE_PARENS(MACRO, __VA_ARGS__))
#define TOVRANE_FOR_EACH_AGAIN() TOVRANE_FOR_EACH_STEP
// Drops the leading comma of a list built as ", a, b".
#define TOVRANE_TAIL(...) TOVRANE_TAIL_(__VA_ARGS__)
#define TOVRANE_TAIL_(first, ...) __VA_ARGS__

// C++ types of parameter and result kinds, used by the proxy's signatures.
#define TOVRANE_PARAM_TYPE_Text const QString &
#define TOVRANE_PARAM_TYPE_Int qint32
#define TOVRANE_PARAM_TYPE_Double double
#define TOVRANE_PARAM_TYPE_Bool bool
#define TOVRANE_PARAM_TYPE_Login const std::optional<TSonucBilgisi> &
#define TOVRANE_PARAM_TYPE_AnyRecord const AnyRecord &
#define TOVRANE_PARAM_TYPE_Callback const RpcCallback &
#define TOVRANE_PARAM_TYPE_OutInt64 qint64 &
#define TOVRANE_PARAM_TYPE_OutText QString &
#define TOVRANE_PARAM_TYPE_OutDouble double &
#define TOVRANE_PARAM_TYPE_OutBool bool &
#define TOVRANE_PARAM_TYPE_OutInt qint32 &

#define TOVRANE_RESULT_TYPE_None void
#define TOVRANE_RESULT_TYPE_Text QString
#define TOVRANE_RESULT_TYPE_Int qint32
#define TOVRANE_RESULT_TYPE_Bool bool
#define TOVRANE_RESULT_TYPE_Table DataSet
#define TOVRANE_RESULT_TYPE_DataPacket DataSet
#define TOVRANE_RESULT_TYPE_Stream QByteArray
#define TOVRANE_RESULT_TYPE_JsonArray Json
#define TOVRANE_RESULT_TYPE_TSonucBilgisi std::optional<TSonucBilgisi>
#define TOVRANE_RESULT_TYPE_TSiparisDipAyrinti std::optional<TSiparisDipAyrinti>
#define TOVRANE_RESULT_TYPE_TTusSonuclari std::optional<TTusSonuclari>
#define TOVRANE_RESULT_TYPE_TMobilCariBilgisi std::optional<TMobilCariBilgisi>
#define TOVRANE_RESULT_TYPE_TAcilisEkran std::optional<TAcilisEkran>
#define TOVRANE_RESULT_TYPE_TAcilisEkranlariki std::optional<TAcilisEkranlariki>
#define TOVRANE_RESULT_TYPE_TMobilStoklar std::optional<TMobilStoklar>
#define TOVRANE_RESULT_TYPE_TMobilStok std::optional<TMobilStok>
#define TOVRANE_RESULT_TYPE_TMobilSepetler std::optional<TMobilSepetler>
#define TOVRANE_RESULT_TYPE_TAcilisEkranlar std::optional<TAcilisEkranlar>

// The wire kind of a result token; every record class maps to Record.
#define TOVRANE_RESULT_KIND_None RpcKind::None
#define TOVRANE_RESULT_KIND_Text RpcKind::Text
#define TOVRANE_RESULT_KIND_Int RpcKind::Integer
#define TOVRANE_RESULT_KIND_Bool RpcKind::Boolean
#define TOVRANE_RESULT_KIND_Table RpcKind::Table
#define TOVRANE_RESULT_KIND_DataPacket RpcKind::DataPacket
#define TOVRANE_RESULT_KIND_Stream RpcKind::Stream
#define TOVRANE_RESULT_KIND_JsonArray RpcKind::JsonArray
#define TOVRANE_RESULT_KIND_TSonucBilgisi RpcKind::Record
#define TOVRANE_RESULT_KIND_TSiparisDipAyrinti RpcKind::Record
#define TOVRANE_RESULT_KIND_TTusSonuclari RpcKind::Record
#define TOVRANE_RESULT_KIND_TMobilCariBilgisi RpcKind::Record
#define TOVRANE_RESULT_KIND_TAcilisEkran RpcKind::Record
#define TOVRANE_RESULT_KIND_TAcilisEkranlariki RpcKind::Record
#define TOVRANE_RESULT_KIND_TMobilStoklar RpcKind::Record
#define TOVRANE_RESULT_KIND_TMobilStok RpcKind::Record
#define TOVRANE_RESULT_KIND_TMobilSepetler RpcKind::Record
#define TOVRANE_RESULT_KIND_TAcilisEkranlar RpcKind::Record

// A method's signature from its table entry: "name(type param, ...)".
#define TOVRANE_PARAM_DECL(kind, name) , TOVRANE_PARAM_TYPE_##kind name
#define TOVRANE_SIGNATURE(name, ...)                                                               \
    name(TOVRANE_TAIL(TOVRANE_FOR_EACH(TOVRANE_PARAM_DECL, __VA_ARGS__)))

#include "platform/rpcvalue.h"

#include <vector>

// The method table as data, for whoever checks calls against it (tests, the sample server).
struct ServerMethodParam {
    const char *name;
    RpcKind kind; // Out for an out parameter
    RpcKind outKind; // the out value's kind; None for inputs
    const char *recordClass; // qualified class of a record parameter; nullptr for any class
};

struct ServerMethod {
    const char *name;
    std::vector<ServerMethodParam> params;
    RpcKind result;
    const char *resultClass; // qualified class of a record result, else nullptr
};

// All 120 methods in table order.
const std::vector<ServerMethod> &serverMethods();
// The entry of a method by its exact name, or nullptr.
const ServerMethod *findServerMethod(QStringView name);

// For servers: throws std::invalid_argument, with a text fit for an error reply, when `method` is
// not in the table or `params` differ from its parameters in number, kind or out kind.
void checkServerCall(QStringView method, const QList<RpcValue> &params);
