/*
 * Answers the start-up and lookup calls from the SQLite tables: the ticker text from ayar, banner
 * files by name, adverts and announcements from ekran, and the delivery, cargo and carrier lists.
 * Each call builds one Statement on db(), steps it and turns the row or rows into its reply.
 * advertFrom reads a row by column position, so every query that feeds it selects sirano, baslik,
 * arama and resim in that order.
 */
#include "sampleservice.h"

#include "media.h"
#include "servicecommon.h"
#include "sqlitedb.h"

using namespace Qt::Literals::StringLiterals;
using namespace service;

// ---------------------------------------------------------------------------------------------
// Start-up data and adverts

QString SampleService::KayanYaziGetir()
{
    Statement query(db(), "SELECT deger FROM ayar WHERE ad = 'kayanyazi'");
    // With no kayanyazi setting the reply is an empty string rather than a refusal.
    return query.step() ? query.text(0) : QString();
}

QByteArray SampleService::BannerResimVer()
{
    return fileBytes("banner1");
}

QByteArray SampleService::BannerResimVer2()
{
    return fileBytes("banner2");
}

QByteArray SampleService::BannerResimVer3()
{
    return fileBytes("banner3");
}

qint32 SampleService::AcilisReklamAdet()
{
    Statement query(db(), "SELECT count(*) FROM ekran WHERE tur = 'REKLAM'");
    // count(*) yields exactly one row, so the step's result needs no check.
    query.step();
    return query.integer(0);
}

namespace {

TAcilisEkran advertFrom(const Statement &row)
{
    TAcilisEkran advert;
    advert.setSiraNo(row.integer(0));
    advert.setBaslik(row.text(1));
    advert.setArama(row.text(2));
    // The picture blob travels as upper-case hexadecimal text, two characters a byte.
    advert.setResim(media::toHexText(row.blob(3)));
    return advert;
}

} // namespace

TAcilisEkran SampleService::AcilisREklamVer(qint32 sira)
{
    Statement query(db(),
        "SELECT sirano, baslik, arama, resim FROM ekran WHERE tur = 'REKLAM' ORDER BY sirano "
        "LIMIT 1 OFFSET ?");
    // sira is a zero-based position among the adverts in sirano order, bound as the OFFSET, so 0
    // gives the first advert; a negative position and one past the last advert get the same
    // message.
    if (sira < 0)
        reject(u"%1 numaralı açılış reklamı yok."_s.arg(sira));
    query.bind(1, sira);
    if (!query.step())
        reject(u"%1 numaralı açılış reklamı yok."_s.arg(sira));
    return advertFrom(query);
}

TAcilisEkranlariki SampleService::AcilisEkranlarVer2()
{
    // Announcements are the DUYURU rows, read with the same columns as adverts so that advertFrom
    // serves both; no rows give an empty list.
    Statement query(db(),
        "SELECT sirano, baslik, arama, resim FROM ekran WHERE tur = 'DUYURU' ORDER BY sirano");
    std::vector<TAcilisEkran> list;
    while (query.step())
        list.push_back(advertFrom(query));
    TAcilisEkranlariki all;
    all.setEkranlar(list);
    return all;
}

// ---------------------------------------------------------------------------------------------
// Delivery and cargo kinds

DataSet SampleService::TeslimVer()
{
    return select({ { u"ID"_s, FieldType::Integer, "id" }, { u"ADI"_s, FieldType::Text, "adi" } },
        "FROM teslim ORDER BY id", {});
}

DataSet SampleService::KargoVer()
{
    return select({ { u"ID"_s, FieldType::Integer, "id" }, { u"ADI"_s, FieldType::Text, "adi" } },
        "FROM kargo ORDER BY id", {});
}

DataSet SampleService::KargolarVer(qint32 gn)
{
    // gn fills the single placeholder, so only carriers of that cargo kind come back, in sirano
    // order.
    return select(
        { { u"SIRANO"_s, FieldType::Integer, "sirano" }, { u"ADI"_s, FieldType::Text, "adi" },
            { u"UYARI"_s, FieldType::Text, "uyari" },
            { u"KARGOID"_s, FieldType::Integer, "kargoid" } },
        "FROM tasiyici WHERE kargoid = ? ORDER BY sirano", { gn });
}
