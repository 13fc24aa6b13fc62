#pragma once

// Where the client finds the application server and the web portal. Deployment values: each has
// a default for the sample server on this machine and an environment variable that overrides it
// (read at every call, so tests can change them):
//
//   TOVRANE_SERVER_HOST   application server host        default 127.0.0.1
//   TOVRANE_SERVER_PORT   application server port        default 9090
//   TOVRANE_PORTAL_URL    portal base address (http)     default http://127.0.0.1:8080/
//   TOVRANE_SECURE_URL    base of the payment and contact pages (https in production)
//                                                        default: the portal base address
//   TOVRANE_DOWNLOAD_URL  base of the installer download default: the portal base address
//
// Base addresses always end with "/"; the pages' paths follow them ("resimgoster.ashx?id=",
// "iletisim.html", "Damorelkit.html?...", "formmailgonder.aspx?...", "exe/TovraneSetup.exe").

#include <QString>

QString sunucuHost();
QString sunucuPort();
QString portalAdresi();
QString guvenliPortalAdresi();
QString indirmeAdresi();
