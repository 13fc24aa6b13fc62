/*
 * Reads each server and portal address from its environment variable at every call, trimmed, with
 * a blank value counting as unset. The secure and download bases fall back to the resolved portal
 * base, so setting TOVRANE_PORTAL_URL alone moves all three.
 */
#include "server/adresler.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace {

QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

QString withSlash(QString address)
{
    if (!address.endsWith(u'/'))
        address += u'/';
    return address;
}

} // namespace

QString sunucuHost()
{
    return fromEnvironment("TOVRANE_SERVER_HOST", u"127.0.0.1"_s);
}

QString sunucuPort()
{
    return fromEnvironment("TOVRANE_SERVER_PORT", u"9090"_s);
}

QString portalAdresi()
{
    return withSlash(fromEnvironment("TOVRANE_PORTAL_URL", u"http://127.0.0.1:8080/"_s));
}

QString guvenliPortalAdresi()
{
    return withSlash(fromEnvironment("TOVRANE_SECURE_URL", portalAdresi()));
}

QString indirmeAdresi()
{
    return withSlash(fromEnvironment("TOVRANE_DOWNLOAD_URL", portalAdresi()));
}
