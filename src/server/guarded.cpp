#include "server/guarded.h"

#include "server/utils.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

void reportException(std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        HataKutusuGoster(QString::fromUtf8(e.what()));
    } catch (...) {
        HataKutusuGoster(u"Beklenmeyen bir hata oluştu."_s);
    }
}
