#include "sampleservice.h"

#include "servicecommon.h"
#include "sqlitedb.h"

#include <QDate>

#include <array>

using namespace Qt::Literals::StringLiterals;
using namespace service;

// ---------------------------------------------------------------------------------------------
// Requests (registration and mail)

namespace {

// Requests are kept until the distributor reads them, so what a caller can store is bounded: a
// request's texts, the requests of one machine in a day, and all requests together (below 200 MB
// at the very most, far less in practice). The portal's registration form is sent by anyone, so
// its requests are kept apart, bounded per sender address and day and in all: a flood of them
// neither reaches a logged-in user's requests nor counts against the day of the machine it names.
constexpr qsizetype kMaxRequestField = 200;
constexpr qsizetype kMaxMailText = 8000;
constexpr int kRequestsPerMachineAndDay = 20;
constexpr int kMaxStoredRequests = 5000;
constexpr int kRegistrationsPerAddressAndDay = 10;
constexpr int kMaxStoredRegistrations = 2000;

// The sixteen texts of a request as the user-data and mail forms name them.
constexpr std::array<const char16_t *, 16> kRequestFields = { u"Bilgisayar numarası", u"Başlık",
    u"Firma adı", u"Adres 1", u"Adres 2", u"İlçe", u"Şehir", u"Telefon", u"Faks", u"Vergi dairesi",
    u"Vergi numarası", u"Yetkili", u"Kullanıcı adı", u"Şifre", u"E-posta", u"Kargo ambarı" };

void requireRequestTexts(const QStringList &texts)
{
    if (texts.size() != 16)
        reject(u"İstek 16 alandan oluşmalı."_s);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts[i].size() > kMaxRequestField)
            reject(
                u"İsteğin \"%1\" alanı en çok %2 karakter olabilir, yazılan: %3. Lütfen "
                "kısaltın."_s.arg(QString::fromUtf16(kRequestFields[static_cast<std::size_t>(i)]))
                    .arg(kMaxRequestField)
                    .arg(texts[i].size()));
    }
}

double today()
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// The requests a store holds, and those of them that one sender (the store's `senderColumn`
// equal to `sender`) sent on `day`.
struct Held {
    qint64 all = 0;
    qint64 sendersToday = 0;
};

Held heldRequests(
    SqliteDb &db, const QByteArray &table, const QByteArray &senderColumn, const QString &sender)
{
    Statement counts(db,
        "SELECT (SELECT count(*) FROM " + table + "), (SELECT count(*) FROM " + table + " WHERE "
            + senderColumn + " = ?1 AND tarih = ?2)");
    counts.bind(1, sender).bind(2, today());
    counts.step();
    return { counts.int64(0), counts.int64(1) };
}

} // namespace

qint32 SampleService::MailGonserCari(const QStringList &texts)
{
    return MailGonserCariNormal(texts, QString());
}

qint32 SampleService::MailGonserCariNormal(const QStringList &texts, const QString &konu)
{
    requireRequestTexts(texts);
    if (konu.size() > kMaxMailText)
        reject(u"Mesaj en çok %1 karakter olabilir, yazılan: %2. Lütfen mesajı kısaltın."_s
                   .arg(kMaxMailText)
                   .arg(konu.size()));
    const QString machine = QString(texts[0]).remove(u' ');
    const Caller caller = connectionCaller();
    if (!caller.staff() && machine != caller.machine)
        throw AccessDenied(
            "Başka bir bilgisayar adına istek gönderilemez; istek kendi bilgisayarınızın "
            "numarasıyla gönderilmeli.");
    Transaction transaction(db());
    // Counted and kept under the id as compared above: blanks placed anew in one's own id must
    // not make another machine of it.
    const Held held = heldRequests(db(), "istek", "bilgisayarid", machine);
    if (held.all >= kMaxStoredRequests)
        reject(u"İstek kutusu dolu, isteğiniz alınamadı. Lütfen firmanızı telefonla arayın."_s);
    if (held.sendersToday >= kRequestsPerMachineAndDay)
        reject(u"Bu bilgisayardan bugün en çok %1 istek gönderilebilir. Lütfen yarın yeniden "
               "deneyin."_s.arg(kRequestsPerMachineAndDay));
    Statement ins(db(),
        "INSERT INTO istek (bilgisayarid, baslik, alanlar, konu, tarih) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, machine).bind(2, texts[1]).bind(3, texts.mid(2).join(u'\n')).bind(4, konu);
    ins.bind(5, today());
    ins.exec();
    transaction.commit();
    return 1;
}

SampleService::Registration SampleService::registrationRequest(
    const QStringList &texts, const QString &sender)
{
    requireRequestTexts(texts);
    Transaction transaction(db());
    const Held held = heldRequests(db(), "kayitistek", "adres", sender);
    if (held.sendersToday >= kRegistrationsPerAddressAndDay)
        return Registration::AddressDayFull;
    if (held.all >= kMaxStoredRegistrations)
        return Registration::StoreFull;
    Statement ins(
        db(), "INSERT INTO kayitistek (adres, bilgisayarid, alanlar, tarih) VALUES (?, ?, ?, ?)");
    ins.bind(1, sender).bind(2, QString(texts[0]).remove(u' ')).bind(3, texts.mid(2).join(u'\n'));
    ins.bind(4, today());
    ins.exec();
    transaction.commit();
    return Registration::Stored;
}
