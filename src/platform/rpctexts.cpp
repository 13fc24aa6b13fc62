/*
 * Builds the Turkish failure messages that the RPC transport throws, as std::string, from
 * timeouts, endpoints and limits. Every timeout goes through secondsText, which writes
 * milliseconds as whole seconds plus a comma-separated fraction without trailing zeros. The other
 * functions return fixed texts or fill placeholders with QString::arg before converting to
 * std::string.
 */
#include "platform/rpctexts.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

QString secondsText(std::chrono::milliseconds timeout)
{
    // A negative timeout is clamped to zero, so it reads "0".
    const qint64 ms = std::max<qint64>(0, timeout.count());
    QString text = QString::number(ms / 1000);
    if (const qint64 fraction = ms % 1000; fraction != 0) {
        // The fraction is padded to three digits so that 50 ms stays "050" before trailing zeros
        // go: 1500 ms gives "1,5", 1050 ms gives "1,05" and 2000 ms gives plain "2".
        QString digits = u"%1"_s.arg(fraction, 3, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u',' + digits;
    }
    return text;
}

std::string cannotConnectText(const QString &host, const QString &port, const QString &reason)
{
    // A blank or whitespace-only host drops the host:port part, and only the reason appears inside
    // the parentheses.
    const QString where = host.trimmed().isEmpty() ? reason : host + u':' + port + u", "_s + reason;
    return QString(u"Sunucuya bağlanılamadı ("_s + where + u')').toStdString();
}

std::string noAnswerText(std::chrono::milliseconds timeout)
{
    return u"Sunucu %1 saniye içinde cevap vermedi"_s.arg(secondsText(timeout)).toStdString();
}

std::string notSentText(std::chrono::milliseconds timeout)
{
    return u"İstek %1 saniye içinde sunucuya gönderilemedi"_s.arg(secondsText(timeout))
        .toStdString();
}

std::string closedText(bool midMessage)
{
    return midMessage ? u"Bağlantı bir mesajın ortasında kesildi"_s.toStdString()
                      : u"Sunucu bağlantıyı kapattı"_s.toStdString();
}

std::string readFailedText()
{
    return u"Bağlantıdan okunamadı"_s.toStdString();
}

std::string writeFailedText()
{
    return u"Bağlantıya yazılamadı"_s.toStdString();
}

std::string notOpenText()
{
    return u"Sunucu bağlantısı açık değil"_s.toStdString();
}

std::string helloAnswerNotUnderstoodText()
{
    return u"Sunucu oturum bilgisine anlaşılmayan bir cevap verdi. Sunucunun sürümünü "
           u"yöneticinize sorun."_s.toStdString();
}

std::string dataSetTooLargeText(qint64 maxRows, qint64 maxBytes)
{
    // maxRows gets Turkish digit grouping; maxBytes becomes whole mebibytes, rounded down, so
    // 52428800 shows as 50 and 1.5 MiB shows as 1.
    return u"Sunucudan gelen liste çok büyük (en çok %1 satır ve %2 MB alınabilir). Aramayı "
           u"daraltıp yeniden deneyin."_s
               .arg(QLocale(QLocale::Turkish, QLocale::Turkey).toString(maxRows))
               .arg(maxBytes / (1024 * 1024))
               .toStdString();
}

} // namespace rpc
