/*
 * Picks a loopback port nobody listens on by binding briefly and closing.
 */
#include "support/closedport.h"

#include <QTcpServer>

quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
