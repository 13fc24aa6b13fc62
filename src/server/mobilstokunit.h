/*
 * Declares eight records of the "mobilstokunit" unit in the same way as the login records: an
 * X-macro list of type, name and default for each field, passed to TOVRANE_RECORD as the whole
 * class body. Four are data records: the account card, the advert, the stock item and the basket
 * line. The other four each wrap a std::vector of one of these. After the classes, the
 * recordjson::kLongRecord flag is set to true for every type here except TMobilCariBilgisi.
 */
#pragma once

// The account card, advert and stock records, and the lists that only travel through server methods
// the client never calls.

#include "server/recordjson.h"

// The account card. Every field is text except the integer CARINO and the three doubles TLBORC,
// TLALACAK and TLBAKIYE, which start at 0.0. BILGISAYARID, SIFRE and CARINO also appear, under the
// same names, in TSonucBilgisi.
#define TMOBILCARIBILGISI_FIELDS(X)                                                                \
    X(QString, BILGISAYARID, {})                                                                   \
    X(QString, SEHIR, {})                                                                          \
    X(QString, FAX1, {})                                                                           \
    X(QString, SATICIMAIL, {})                                                                     \
    X(QString, SATICIADI, {})                                                                      \
    X(QString, CARIADI, {})                                                                        \
    X(QString, EMAIL, {})                                                                          \
    X(QString, VERGIDAIRESI, {})                                                                   \
    X(QString, YETKILI, {})                                                                        \
    X(QString, AltGrup, {})                                                                        \
    X(QString, TEL2, {})                                                                           \
    X(QString, SIFRE, {})                                                                          \
    X(QString, GSM, {})                                                                            \
    X(QString, TEL1, {})                                                                           \
    X(QString, ADRES2, {})                                                                         \
    X(double, TLBORC, 0.0)                                                                         \
    X(double, TLALACAK, 0.0)                                                                       \
    X(QString, ADRES1, {})                                                                         \
    X(QString, ULKE, {})                                                                           \
    X(QString, AnaGrup, {})                                                                        \
    X(qint32, CARINO, 0)                                                                           \
    X(double, TLBAKIYE, 0.0)                                                                       \
    X(QString, VERGINO, {})                                                                        \
    X(QString, MAIL, {})                                                                           \
    X(QString, OzelKod, {})                                                                        \
    X(QString, KULLANICIADI, {})                                                                   \
    X(QString, SATICITELEFON, {})                                                                  \
    X(QString, CARIKOD, {})                                                                        \
    X(QString, FAX2, {})                                                                           \
    X(QString, ILCE, {})

// TMobilCariBilgisi is the one record of this header without a kLongRecord specialisation, so
// recordjson keeps the primary template's value for it.
class TMobilCariBilgisi {
    TOVRANE_RECORD(TMobilCariBilgisi, "mobilstokunit", TMOBILCARIBILGISI_FIELDS)
};

// One opening-screen advert; Resim is the picture's bytes as hexadecimal text, two digits a byte.
#define TACILISEKRAN_FIELDS(X)                                                                     \
    X(qint32, SiraNo, 0)                                                                           \
    X(QString, Resim, {})                                                                          \
    X(QString, Baslik, {})                                                                         \
    X(QString, Arama, {})

// Resim is the kind of text HexToStream in hexstream.h reads. A blank, sign or prefix in it makes
// that function throw HexHatasi, and an odd length ends the bytes with one of value 0 to 15.
class TAcilisEkran {
    TOVRANE_RECORD(TAcilisEkran, "mobilstokunit", TACILISEKRAN_FIELDS)
};

// All adverts, in the server's order.
#define TACILISEKRANLARIKI_FIELDS(X) X(std::vector<TAcilisEkran>, Ekranlar, {})

// TAcilisEkranlariki and TAcilisEkranlar hold the same element type, but the first names its
// vector Ekranlar and the second Items. Each must be read through its own field name, and the two
// are not interchangeable.
class TAcilisEkranlariki {
    TOVRANE_RECORD(TAcilisEkranlariki, "mobilstokunit", TACILISEKRANLARIKI_FIELDS)
};

// A new stock record counts in pieces ("ADET") at 20 % VAT.
#define TMOBILSTOK_FIELDS(X)                                                                       \
    X(qint32, StokNo, 0)                                                                           \
    X(qint32, ResimVar, 0)                                                                         \
    X(QString, Resim, {})                                                                          \
    X(qint32, Yeni, 0)                                                                             \
    X(QString, Departman, {})                                                                      \
    X(double, VerilenSiparis, 0.0)                                                                 \
    X(QString, AltGrup, {})                                                                        \
    X(qint32, Durum, 0)                                                                            \
    X(QString, Renk, {})                                                                           \
    X(QString, Birim, QStringLiteral("ADET"))                                                      \
    X(double, KDV, 20.0)                                                                           \
    X(double, AlinanSiparis, 0.0)                                                                  \
    X(double, Isk2, 0.0)                                                                           \
    X(QString, AnaGrup, {})                                                                        \
    X(QString, Kod, {})                                                                            \
    X(double, Isk3, 0.0)                                                                           \
    X(double, ListeFiyati, 0.0)                                                                    \
    X(QString, Beden, {})                                                                          \
    X(double, NetFiyat, 0.0)                                                                       \
    X(double, Isk1, 0.0)                                                                           \
    X(double, KDVliFiyat, 0.0)                                                                     \
    X(double, Isk4, 0.0)                                                                           \
    X(QString, OzelKod, {})                                                                        \
    X(qint32, Kampnayali, 0)                                                                       \
    X(QString, Barkod, {})                                                                         \
    X(double, IndirimOran, 0.0)                                                                    \
    X(double, Kalan, 0.0)                                                                          \
    X(QString, UreticiKod, {})                                                                     \
    X(double, KampanyaliFiyat, 0.0)                                                                \
    X(QString, OemNo, {})                                                                          \
    X(qint32, BarkodNo, 0)                                                                         \
    X(QString, PKod, {})                                                                           \
    X(QString, DpKod, {})                                                                          \
    X(QString, Adi, {})                                                                            \
    X(double, Fiyat, 0.0)

// TMobilStok: apart from the defaults noted above, every number starts at 0 and every text empty.
// The discount rates are declared in the order Isk2, Isk3, Isk1, Isk4. NetFiyat, KDVliFiyat,
// KampanyaliFiyat and Fiyat are separate stored fields; nothing here computes one from another, so
// each holds only what the server or the caller puts in it.
class TMobilStok {
    TOVRANE_RECORD(TMobilStok, "mobilstokunit", TMOBILSTOK_FIELDS)
};

// A basket line; the TDate fields are day numbers (days since 30 December 1899).
#define TMOBILSEPET_FIELDS(X)                                                                      \
    X(qint32, KARGOID, 0)                                                                          \
    X(qint32, StokNo, 0)                                                                           \
    X(double, TARIH, 0.0)                                                                          \
    X(qint32, SIRANO, 0)                                                                           \
    X(QString, CARIADI, {})                                                                        \
    X(double, VERILISTARIHI, 0.0)                                                                  \
    X(qint32, Durum, 0)                                                                            \
    X(double, MIKTAR, 0.0)                                                                         \
    X(qint32, VERENIDNO, 0)                                                                        \
    X(double, NETTUTAR, 0.0)                                                                       \
    X(double, KDVLITUTAR, 0.0)                                                                     \
    X(double, KDV, 0.0)                                                                            \
    X(qint32, AKTAR, 0)                                                                            \
    X(QString, SAAT, {})                                                                           \
    X(double, VERGITUTARI, 0.0)                                                                    \
    X(QString, PKod, {})                                                                           \
    X(QString, MODEL, {})                                                                          \
    X(double, INDIRIMTUTAR, 0.0)                                                                   \
    X(qint32, STOK_STOKNO, 0)                                                                      \
    X(double, BIRIMFIYAT, 0.0)                                                                     \
    X(qint32, SEC, 0)                                                                              \
    X(QString, OEM2, {})                                                                           \
    X(QString, OEM3, {})                                                                           \
    X(QString, AnaGrup, {})                                                                        \
    X(QString, MARKA, {})                                                                          \
    X(QString, VEREN, {})                                                                          \
    X(QString, STOKADI, {})                                                                        \
    X(QString, OEM1, {})                                                                           \
    X(qint32, CARINO, 0)                                                                           \
    X(qint32, VERENSIRANO, 0)                                                                      \
    X(qint32, ACIKLAMA, 0)                                                                         \
    X(double, INDIRIMORANI2, 0.0)                                                                  \
    X(QString, OEM4, {})                                                                           \
    X(QString, KUR, {})                                                                            \
    X(double, INDIRIMORANI3, 0.0)                                                                  \
    X(qint32, SIPARISNO, 0)                                                                        \
    X(double, IDNO, 0.0)                                                                           \
    X(QString, OzelKod, {})                                                                        \
    X(QString, DpKod, {})                                                                          \
    X(double, KURTL, 0.0)                                                                          \
    X(double, INDIRIMORANI1, 0.0)                                                                  \
    X(QString, DIGERADI, {})                                                                       \
    X(QString, Barkod, {})                                                                         \
    X(double, TUTAR, 0.0)                                                                          \
    X(QString, URETICIKODU, {})                                                                    \
    X(double, Kalan, 0.0)                                                                          \
    X(QString, FINISHKOD, {})                                                                      \
    X(QString, CARIKOD, {})                                                                        \
    X(double, NETBIRIMFIYAT, 0.0)                                                                  \
    X(QString, OemNo, {})                                                                          \
    X(qint32, TESLIMID, 0)                                                                         \
    X(qint32, ResimVar, 0)                                                                         \
    X(QString, Resim, {})

// TMobilSepet: a fresh line has TARIH and VERILISTARIHI at 0.0, which by the day count above is 30
// December 1899 itself; 1.0 would be 31 December 1899. KDV here starts at 0.0, not at the stock
// record's 20.0. IDNO is a double, unlike the qint32 numbers SIRANO, SIPARISNO and TESLIMID.
class TMobilSepet {
    TOVRANE_RECORD(TMobilSepet, "mobilstokunit", TMOBILSEPET_FIELDS)
};

// The lists have no fields of their own; on the wire their elements travel as the one member
// "FItems" of their "fields" object.
#define TMOBILSTOKLAR_FIELDS(X) X(std::vector<TMobilStok>, Items, {})
// TMobilSepetler's only field is a std::vector<TMobilSepet> named Items, which starts empty.
#define TMOBILSEPETLER_FIELDS(X) X(std::vector<TMobilSepet>, Items, {})
// TAcilisEkranlar names its vector Items like the other lists, not Ekranlar as TAcilisEkranlariki
// does.
#define TACILISEKRANLAR_FIELDS(X) X(std::vector<TAcilisEkran>, Items, {})

// The three list classes differ from one another only in the list macro they pass in.
class TMobilStoklar {
    TOVRANE_RECORD(TMobilStoklar, "mobilstokunit", TMOBILSTOKLAR_FIELDS)
};

class TMobilSepetler {
    TOVRANE_RECORD(TMobilSepetler, "mobilstokunit", TMOBILSEPETLER_FIELDS)
};

class TAcilisEkranlar {
    TOVRANE_RECORD(TAcilisEkranlar, "mobilstokunit", TACILISEKRANLAR_FIELDS)
};

// Pictures travel in these as hex text, and lists hold as many items as the server sends.
namespace recordjson {
// These specialisations must follow the class definitions and come before any use of kLongRecord
// with these types, because using the primary template for a type before its explicit
// specialisation is seen makes the program ill-formed. Keeping them in this header means every
// file that includes it sees them.
template <> inline constexpr bool kLongRecord<TAcilisEkran> = true;
template <> inline constexpr bool kLongRecord<TAcilisEkranlariki> = true;
template <> inline constexpr bool kLongRecord<TAcilisEkranlar> = true;
// Element types and their lists are flagged in pairs, TMobilStok with TMobilStoklar and
// TMobilSepet with TMobilSepetler, so a new list or element type needs its own line here as well.
template <> inline constexpr bool kLongRecord<TMobilStok> = true;
template <> inline constexpr bool kLongRecord<TMobilStoklar> = true;
template <> inline constexpr bool kLongRecord<TMobilSepet> = true;
template <> inline constexpr bool kLongRecord<TMobilSepetler> = true;
} // namespace recordjson
