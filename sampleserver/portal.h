#pragma once

// The distributor's web portal in miniature, on loopback HTTP: stock pictures, the contact,
// payment and registration request pages, a home page and the installer download. It lives on
// the thread that creates it and serves from that thread's event loop, within the limits of
// PortalLimits (portalhttp.h).

#include "portalhttp.h"

#include <QHostAddress>
#include <QString>

#include <memory>

class SampleService;

class Portal {
public:
    explicit Portal(SampleService &service, const PortalLimits &limits = {});
    ~Portal();
    Portal(const Portal &) = delete;
    Portal &operator=(const Portal &) = delete;

    // Port 0 takes an ephemeral port. False when the address cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_port; }
    int connectionCount() const { return m_http->connectionCount(); }

    // The bytes served as exe/TovraneSetup.exe.
    static QByteArray installerBytes();

private:
    SampleService &m_service;
    std::unique_ptr<PortalHttpServer> m_http;
    quint16 m_port = 0;
};
