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
// at the very most, far less in practice).
constexpr qsizetype kMaxRequestField = 200;
constexpr qsizetype kMaxMailText = 8000;
constexpr int kRequestsPerMachineAndDay = 20;
constexpr int kMaxStoredRequests = 5000;

// The sixteen texts of a request as the user-data and mail forms name them.
constexpr std::array<const char16_t *, 16> kRequestFields = { u"Bilgisayar numarası", u"Başlık",
    u"Firma adı", u"Adres 1", u"Adres 2", u"İlçe", u"Şehir", u"Telefon", u"Faks", u"Vergi dairesi",
    u"Vergi numarası", u"Yetkili", u"Kullanıcı adı", u"Şifre", u"E-posta", u"Kargo ambarı" };

} // namespace

qint32 SampleService::MailGonserCari(const QStringList &texts)
{
    return MailGonserCariNormal(texts, QString());
}

qint32 SampleService::MailGonserCariNormal(const QStringList &texts, const QString &konu)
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
    const double today = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    Transaction transaction(db());
    Statement counts(db(),
        "SELECT (SELECT count(*) FROM istek), "
        "(SELECT count(*) FROM istek WHERE bilgisayarid = ?1 AND tarih = ?2)");
    // Counted and kept under the id as compared above: blanks placed anew in one's own id must
    // not make another machine of it.
    counts.bind(1, machine).bind(2, today);
    counts.step();
    const bool full = counts.int64(0) >= kMaxStoredRequests;
    const bool enough = counts.int64(1) >= kRequestsPerMachineAndDay;
    // The portal's handlers must not throw into the HTTP server's event loop.
    if ((full || enough) && !onWire())
        return 0;
    if (full)
        reject(u"İstek kutusu dolu, isteğiniz alınamadı. Lütfen firmanızı telefonla arayın."_s);
    if (enough)
        reject(u"Bu bilgisayardan bugün en çok %1 istek gönderilebilir. Lütfen yarın yeniden "
               "deneyin."_s.arg(kRequestsPerMachineAndDay));
    counts.reset();
    Statement ins(db(),
        "INSERT INTO istek (bilgisayarid, baslik, alanlar, konu, tarih) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, machine).bind(2, texts[1]).bind(3, texts.mid(2).join(u'\n')).bind(4, konu);
    ins.bind(5, today);
    ins.exec();
    transaction.commit();
    return 1;
}
