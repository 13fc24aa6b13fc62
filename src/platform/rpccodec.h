#pragma once

// The frames and messages of the remote-method wire, shared by RpcConnection and RpcServer.
// docs/protocol.md is the reference; this file follows it.
//
// A frame is a 4-byte big-endian payload length followed by that many bytes of one CBOR map.
// Decoders throw ProtocolError for anything they cannot accept and never trust a length the peer
// claims beyond the bytes actually present.

#include "platform/rpcvalue.h"

#include <QList>
#include <QMap>

#include <chrono>

class QIODevice;

namespace rpc {

// The largest payload accepted; a longer frame is refused from its header, before any allocation.
inline constexpr qint64 kFrameCap = 64 * 1024 * 1024;
inline constexpr qint64 kFrameHeaderSize = 4;
// Containers nested deeper than this are refused (a data set needs four levels).
inline constexpr int kMaxDepth = 16;

// The most a data set in a message may cost its reader: rows, and bytes decoded as dataSetCost
// counts them. One past either is refused (ProtocolError with a Turkish text) while it is read,
// from the counts its arrays announce before anything is reserved for them, and as its columns
// and rows come. rpccodec.cpp explains the numbers.
inline constexpr qint64 kMaxDataSetRows = 4 * 1024 * 1024;
inline constexpr qint64 kMaxDataSetBytes = 256 * 1024 * 1024;
// What a data set of `fields` and `rows` rows costs decoded, counted from above: the fixed cost of
// each column and of each row's cells, plus `bytes`, the length of its encoding, which bounds
// its names, texts and byte strings.
qint64 dataSetCost(const QList<Field> &fields, qint64 rows, qint64 bytes);

// Every command text starts with this; the method name follows.
inline constexpr QLatin1StringView kCommandPrefix("TServerMethods1.");

struct Request {
    quint64 id = 0;
    QString command;
    QList<RpcValue> params; // by ordinal; out parameters are RpcValue::out placeholders
};

struct Reply {
    quint64 id = 0;
    // Set when the server reports a failure; `outs` and `result` are then empty.
    std::optional<QString> error;
    QMap<int, RpcValue> outs; // by parameter ordinal
    RpcValue result; // kind None for a method without a result
};

QByteArray encodeRequest(const Request &request);
Request decodeRequest(QByteArrayView payload);
QByteArray encodeReply(const Reply &reply);
Reply decodeReply(QByteArrayView payload);
// decodeReply through Qt's general stream reader alone, which decodeReply falls back to for forms
// its direct reader leaves out (indefinite lengths, tags). Both accept and refuse the same
// messages with the same values; tests and the fuzz target hold them to that.
Reply decodeReplyWithStreamReader(QByteArrayView payload);

// The payload length a frame's header announces. Throws ProtocolError for an empty frame or one
// over the cap.
qint64 frameLength(const char *header);

// The payload with its 4-byte length in front, written into free space in front of the payload
// when it has some. Throws ProtocolError when it exceeds the cap.
QByteArray frame(QByteArray payload);

// Reads one frame's payload from a device, waiting at most `timeout` for each further piece
// (an inactivity limit, so a large reply on a slow line is not cut off while it progresses).
// Throws ConnectionError on a timeout or when the device ends mid-frame, ProtocolError for a
// frame over the cap or an empty one.
QByteArray readFrame(QIODevice &device, std::chrono::milliseconds timeout);
// Writes one frame and waits until the device has taken all of it. Throws ConnectionError.
void writeFrame(QIODevice &device, const QByteArray &framed, std::chrono::milliseconds timeout);

} // namespace rpc
