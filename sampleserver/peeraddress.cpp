/*
 * Builds a peer's counting key: IPv4, even when mapped into IPv6, as plain text, and any other
 * IPv6 address as its /64.
 */
#include "peeraddress.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString peerKey(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer.toString();
    Q_IPV6ADDR network = peer.toIPv6Address();
    // Zeroes the last eight bytes.
    std::fill(std::begin(network.c) + 8, std::end(network.c), quint8 { 0 });
    return QHostAddress(network).toString() + u"/64"_s;
}
