/*
 * Builds the portal's pages and binds each to a path on the PortalHttpServer this Portal owns,
 * with each page built per request inside the constructor's handlers. Shop pages are fixed text,
 * and the payment page echoes query values. The registration page shows a form on GET and passes a
 * POST's fields to SampleService, answering according to its verdict. Stock pictures come from the
 * service by numeric id, and port() stays 0 until listen binds.
 */
#include "portal.h"

#include "peeraddress.h"
#include "sampleservice.h"

#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps a body in the shared page shell; the title is escaped here but the body goes in as given,
// so callers must escape any visitor text first.
PortalResponse page(const QString &title, const QString &body)
{
    const QString html
        = u"<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\">"
          "<title>%1</title><style>body{font-family:sans-serif;margin:2em;"
          "color:#222}h1{color:#00468c}label{display:block;margin-top:.6em}"
          "</style></head><body><h1>%1</h1>%2</body></html>\n"_s.arg(title.toHtmlEscaped(), body);
    return { 200, "text/html; charset=utf-8"_ba, html.toUtf8() };
}

// The registration form's outcome.
PortalResponse result(int status, const QString &text)
{
    PortalResponse response
        = page(u"Tovrane B2B İstek Formu"_s, u"<p id=\"sonuc\">%1</p>"_s.arg(text));
    // page always answers 200, so the outcome's own status is set over it.
    response.status = status;
    return response;
}

// Query values as the browser sent them: percent-decoded, then escaped for the page.
QString queryValue(const PortalRequest &request, const QString &key)
{
    // Escaping matters because page inserts the body unescaped; a missing key gives an empty
    // string.
    return QUrlQuery(request.url).queryItemValue(key, QUrl::FullyDecoded).toHtmlEscaped();
}

} // namespace

Portal::Portal(SampleService &service, const PortalLimits &limits)
    : m_service(service)
    , m_http(std::make_unique<PortalHttpServer>(limits))
{
    m_http->route(u"/"_s, [](const PortalRequest &) {
        return page(u"Tovrane Otomotiv Yedek Parça"_s,
            u"<p>Binlerce yedek parça, aynı gün kargo.</p><ul>"
            "<li><a href=\"iletisim.html\">İletişim</a></li>"
            "<li><a href=\"exe/TovraneSetup.exe\">Tovrane B2B Programını İndir</a></li></ul>"_s);
    });
    m_http->route(u"/iletisim.html"_s, [](const PortalRequest &) {
        return page(u"İletişim"_s,
            u"<p>Tovrane Otomotiv Yedek Parça A.Ş.<br>İkitelli OSB Mah. Parça Sanayi Sitesi "
            "No: 12<br>Başakşehir / İSTANBUL</p><p>Telefon: 0212 555 10 10<br>"
            "E-posta: <a href=\"mailto:destek@tovrane.com.tr\">destek@tovrane.com.tr</a></p>"_s);
    });
    // The route returns this page whatever the method, so the form's POST comes back here and its
    // body is not read; the four shown values come only from the query.
    m_http->route(u"/Damorelkit.html"_s, [](const PortalRequest &request) {
        return page(u"Online Ödeme"_s,
            u"<form method=\"post\"><p>Cari No: <b id=\"carino\">%1</b></p>"
            "<p>Şube: <b id=\"sube\">%2</b></p><p>Firma: <b id=\"firmasi\">%3</b></p>"
            "<p>Güncel Bakiye: <b id=\"bakiye\">%4</b> TL</p>"
            "<label>Ödenecek Tutar <input name=\"tutar\"></label>"
            "<label>Kart Numarası <input name=\"kart\" autocomplete=\"off\"></label>"
            "<p><button type=\"submit\">Ödeme Yap</button></p></form>"_s.arg(
                queryValue(request, u"carino"_s), queryValue(request, u"sube"_s),
                queryValue(request, u"firmasi"_s), queryValue(request, u"bakiye"_s)));
    });
    m_http->route(u"/formmailgonder.aspx"_s, [this](const PortalRequest &request) {
        if (request.isPost()) {
            const QUrlQuery form(QString::fromUtf8(request.body));
            // Sixteen empty slots, of which six are filled at fixed positions and passed as they
            // stand to registrationRequest; each value is cut to a set length, so a 300-character
            // firm name keeps its first 200.
            QStringList texts(16);
            texts[0] = form.queryItemValue(u"id"_s, QUrl::FullyDecoded).left(200);
            texts[1] = u"Kayıt İsteği"_s;
            texts[2] = form.queryItemValue(u"firma"_s, QUrl::FullyDecoded).left(200);
            texts[7] = form.queryItemValue(u"telefon"_s, QUrl::FullyDecoded).left(50);
            texts[12] = form.queryItemValue(u"yetkili"_s, QUrl::FullyDecoded).left(100);
            texts[14] = form.queryItemValue(u"mail"_s, QUrl::FullyDecoded).left(100);
            // The same answer whether the machine named is registered or not: the form must not
            // tell a guesser which machines are.
            switch (m_service.registrationRequest(texts, peerKey(request.peer))) {
            // Stored leaves the switch and gets the 200 answer below.
            case SampleService::Registration::Stored:
                break;
            case SampleService::Registration::AddressDayFull:
                return result(429,
                    u"Bu adresten bugün gönderilebilecek kayıt isteklerinin tümü gönderildi. "
                    "Lütfen yarın yeniden deneyin."_s);
            case SampleService::Registration::StoreFull:
                return result(
                    503, u"İsteğiniz şu anda alınamadı. Lütfen daha sonra yeniden deneyin."_s);
            }
            return result(200, u"İsteğiniz alındı. En kısa sürede size dönüş yapılacaktır."_s);
        }
        // Only GET or HEAD reach here, since the server answers other methods 405; the machine id
        // from the query is carried as a hidden field so the POST sends it back.
        return page(u"Tovrane B2B İstek Formu"_s,
            u"<p>Bu bilgisayar sistemde kayıtlı değil. Kullanıcı kaydı için formu doldurunuz.</p>"
            "<form method=\"post\"><input type=\"hidden\" name=\"id\" value=\"%1\">"
            "<p>Bilgisayar No: <b id=\"bilgisayarid\">%1</b></p>"
            "<label>Firma Adı <input name=\"firma\"></label>"
            "<label>Yetkili <input name=\"yetkili\"></label>"
            "<label>Telefon <input name=\"telefon\"></label>"
            "<label>E-posta <input name=\"mail\"></label>"
            "<p><button type=\"submit\">Gönder</button></p></form>"_s.arg(
                queryValue(request, u"id"_s)));
    });
    m_http->route(u"/resimgoster.ashx"_s, [this](const PortalRequest &request) {
        bool ok = false;
        // With no id, or one that is not a whole number, ok stays false and the service is not
        // asked.
        const int id = QUrlQuery(request.url).queryItemValue(u"id"_s).toInt(&ok);
        const QByteArray picture = ok ? m_service.stockPicture(id) : QByteArray();
        // An unknown id and a non-number both answer 404.
        if (picture.isEmpty())
            return PortalResponse { 404, "text/plain; charset=utf-8"_ba, "Not Found\n"_ba };
        return PortalResponse { 200, "image/jpeg"_ba, picture };
    });
    m_http->route(u"/exe/TovraneSetup.exe"_s, [](const PortalRequest &) {
        return PortalResponse { 200, "application/octet-stream"_ba, installerBytes() };
    });
}

Portal::~Portal() = default;

// The HTTP server reports a failed bind as port 0, which also serves as the not-listening value.
bool Portal::listen(const QHostAddress &address, quint16 port)
{
    m_port = m_http->listen(address, port);
    return m_port != 0;
}

QByteArray Portal::installerBytes()
{
    // Not a real installer: the client saves and starts whatever arrives, so the sample serves
    // a small recognisable file.
    QByteArray bytes = "MZ"_ba;
    bytes += "\nTovrane B2B kurulum dosyasi (ornek sunucu)\n"_ba;
    // Pads with zero bytes to a fixed 4096, so the file size does not change with the text.
    bytes.resize(4096, '\0');
    return bytes;
}
