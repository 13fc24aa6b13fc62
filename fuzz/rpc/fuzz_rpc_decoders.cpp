// Feeds arbitrary bytes to every decoder of peer input: the frame reader, the request and reply
// decoders, and the record and JSON-array readers behind the proxy. Any exception other than the
// transport's typed errors, a crash, a leak or a hang is a finding. A reply is read by both of its
// readers (the direct one and Qt's stream reader), which must agree on whether it is accepted and
// on every value.

#include "platform/rpccodec.h"
#include "platform/rpcerrors.h"
#include "server/baglantiu.h"
#include "server/mobilstokunit.h"

#include <QBuffer>

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

template <class R> void readRecord(QByteArrayView bytes)
{
    try {
        (void)recordjson::fromJsonText<R>(std::string_view(bytes.data(), bytes.size()));
    } catch (const ProtocolError &) {
    }
}

// Equal values, where a NaN equals a NaN (both readers keep the sign and payload bits of a double,
// not necessarily of a narrower float).
bool sameValue(const RpcValue &a, const RpcValue &b)
{
    if (a == b)
        return true;
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == RpcKind::Double)
        return std::isnan(a.toDouble()) && std::isnan(b.toDouble());
    if (a.kind() != RpcKind::Table && a.kind() != RpcKind::DataPacket)
        return false;
    const DataSet &x = a.toDataSet(), &y = b.toDataSet();
    if (x.fields() != y.fields() || x.rowCount() != y.rowCount())
        return false;
    for (int r = 0; r < x.rowCount(); ++r) {
        for (int c = 0; c < x.columnCount(); ++c) {
            const QVariant u = x.value(r, c), v = y.value(r, c);
            const bool bothNaN = x.fields().at(c).type == FieldType::Float && u.isValid()
                && v.isValid() && std::isnan(u.toDouble()) && std::isnan(v.toDouble());
            if (u != v && !bothNaN)
                return false;
        }
    }
    return true;
}

void readValueOf(const RpcValue &v)
{
    if (v.kind() == RpcKind::Record) {
        if (const auto json = v.toRecord()) {
            readRecord<TSonucBilgisi>(*json);
            readRecord<TAcilisEkranlariki>(*json);
            readRecord<TMobilStoklar>(*json);
        }
    }
}

// Both readers of a reply; a disagreement aborts, which libFuzzer reports with the input.
std::optional<rpc::Reply> decodeReplyBothWays(const QByteArray &bytes)
{
    std::optional<rpc::Reply> direct, stream;
    try {
        direct = rpc::decodeReply(bytes);
    } catch (const ProtocolError &) {
    }
    try {
        stream = rpc::decodeReplyWithStreamReader(bytes);
    } catch (const ProtocolError &) {
    }
    if (direct.has_value() != stream.has_value())
        qFatal("the reply readers disagree on accepting the message");
    if (direct
        && (direct->id != stream->id || direct->error != stream->error
            || !sameValue(direct->result, stream->result)
            || direct->outs.keys() != stream->outs.keys()))
        qFatal("the reply readers disagree on its values");
    if (direct) {
        for (auto it = direct->outs.cbegin(); it != direct->outs.cend(); ++it) {
            if (!sameValue(it.value(), stream->outs.value(it.key())))
                qFatal("the reply readers disagree on an out value");
        }
    }
    return direct;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto mode = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (mode) {
        case 0:
            if (const auto reply = decodeReplyBothWays(bytes)) {
                readValueOf(reply->result);
                for (const RpcValue &v : reply->outs)
                    readValueOf(v);
            }
            break;
        case 1:
            for (const RpcValue &v : rpc::decodeRequest(bytes).params)
                readValueOf(v);
            break;
        case 2: {
            QByteArray copy = bytes;
            QBuffer device(&copy);
            device.open(QIODevice::ReadOnly);
            (void)rpc::decodeReply(rpc::readFrame(device, std::chrono::milliseconds(0)));
            break;
        }
        case 3:
            readRecord<TSonucBilgisi>(bytes);
            readRecord<TAcilisEkranlariki>(bytes);
            readRecord<TMobilCariBilgisi>(bytes);
            break;
        }
    } catch (const RpcError &) {
    }
    return 0;
}
