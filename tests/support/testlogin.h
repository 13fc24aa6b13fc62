#pragma once

// A client of ours (a session, the main window) against the in-process test server. Header only:
// the clients live in the layers the support library does not link.

#include "platform/rpcconnection.h"
#include "support/testserver.h"

#include <QString>

// Points a client's connection at the test server.
inline void useTestServer(RpcConnection &bagc, const TestServer &server)
{
    bagc.setHost(QStringLiteral("127.0.0.1"));
    bagc.setPort(QString::number(server.port()));
}

// Points `client` at the test server and gives it the login record of the sample user `user`,
// as a successful login leaves it (no customer layout applied yet).
template <class Client>
void logInOnTestServer(Client &client, TestServer &server, const QString &user)
{
    useTestServer(client.bagc(), server);
    client.sbilgi() = server.loginRecord(user);
}
