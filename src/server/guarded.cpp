#include "server/guarded.h"

#include "platform/rpcerrors.h"
#include "server/utils.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

QString hataMetni(const std::exception &failure)
{
    const QString text = QString::fromUtf8(failure.what());
    // The transport's own texts are Turkish and say what to do; every other text is the server's
    // or a library's, in whatever language they speak, so a Turkish line says what happened.
    if (dynamic_cast<const ConnectionError *>(&failure))
        return text;
    if (dynamic_cast<const ServerError *>(&failure))
        return u"Sunucu isteği yerine getiremedi:\n"_s + text;
    if (dynamic_cast<const ProtocolError *>(&failure))
        return u"Sunucunun cevabı okunamadı:\n"_s + text;
    return u"Beklenmeyen bir hata oluştu:\n"_s + text;
}

void reportException(std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        HataKutusuGoster(hataMetni(e));
    } catch (...) {
        HataKutusuGoster(u"Beklenmeyen bir hata oluştu."_s);
    }
}
