#pragma once

// The key under which the sample server counts what a peer does (the wire's budgets per address,
// the portal's connections and registration requests): an IPv4 address, also when reached over
// IPv6, and an IPv6 peer's /64 network, since one site holds all of its addresses.

#include <QHostAddress>
#include <QString>

QString peerKey(const QHostAddress &peer);
