#pragma once

// The failure texts of our transport. The retry routine shows them to the user word for word, so
// they are Turkish; what kind of failure it was is the exception's type, never its words.

#include <QString>

#include <chrono>
#include <string>

namespace rpc {

// A timeout in seconds as the user reads it: "30", "0,5".
QString secondsText(std::chrono::milliseconds timeout);

// "Sunucuya bağlanılamadı (127.0.0.1:9090, bağlantı reddedildi)"
std::string cannotConnectText(const QString &host, const QString &port, const QString &reason);
// "Sunucu 30 saniye içinde cevap vermedi"
std::string noAnswerText(std::chrono::milliseconds timeout);
// The request could not be handed over within the timeout.
std::string notSentText(std::chrono::milliseconds timeout);
// The peer closed the connection, between messages or in the middle of one.
std::string closedText(bool midMessage);
std::string readFailedText();
std::string writeFailedText();
std::string notOpenText();
// The server answered a hello with something that is no answer to one.
std::string helloAnswerNotUnderstoodText();
// A data set past what the client takes from the server: `maxRows` rows, `maxBytes` decoded.
std::string dataSetTooLargeText(qint64 maxRows, qint64 maxBytes);

} // namespace rpc
