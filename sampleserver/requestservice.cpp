#include "sampleservice.h"

#include "servicecommon.h"
#include "sqlitedb.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;
using namespace service;

// ---------------------------------------------------------------------------------------------
// Requests (registration and mail)

qint32 SampleService::MailGonserCari(const QStringList &texts)
{
    return MailGonserCariNormal(texts, QString());
}

qint32 SampleService::MailGonserCariNormal(const QStringList &texts, const QString &konu)
{
    if (texts.size() != 16)
        reject(u"16 texts expected"_s);
    Transaction transaction(db());
    Statement ins(db(),
        "INSERT INTO istek (bilgisayarid, baslik, alanlar, konu, tarih) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, texts[0]).bind(2, texts[1]).bind(3, texts.mid(2).join(u'\n')).bind(4, konu);
    ins.bind(5, static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    ins.exec();
    transaction.commit();
    return 1;
}
