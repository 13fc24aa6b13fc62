#pragma once
// TEMPORARY shim until the sample server's address module lands.
#include <QString>
#include <QUrl>
namespace adresler {
inline QString sunucuHost()
{
    return qEnvironmentVariable("TOVRANE_HOST", QStringLiteral("127.0.0.1"));
}
inline QString sunucuPort()
{
    return qEnvironmentVariable("TOVRANE_PORT", QStringLiteral("9090"));
}
inline QString portalAdresi()
{
    return qEnvironmentVariable("TOVRANE_PORTAL", QStringLiteral("http://127.0.0.1:8080/"));
}
inline QString webSitesiAdresi()
{
    return portalAdresi();
}
inline QUrl kurulumAdresi()
{
    return QUrl(portalAdresi() + QStringLiteral("exe/TovraneSetup.exe"));
}
} // namespace adresler
