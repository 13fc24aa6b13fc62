// Feeds arbitrary bytes to every decoder of peer input: the frame reader, the request and reply
// decoders, and the record and JSON-array readers behind the proxy. Any exception other than the
// transport's typed errors, a crash, a leak or a hang is a finding.

#include "platform/rpccodec.h"
#include "platform/rpcerrors.h"
#include "server/baglantiu.h"
#include "server/mobilstokunit.h"

#include <QBuffer>

#include <cstdint>

namespace {

template <class R> void readRecord(QByteArrayView bytes)
{
    try {
        (void)recordjson::fromJsonText<R>(std::string_view(bytes.data(), bytes.size()));
    } catch (const ProtocolError &) {
    }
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto mode = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (mode) {
        case 0: {
            const rpc::Reply reply = rpc::decodeReply(bytes);
            readValueOf(reply.result);
            for (const RpcValue &v : reply.outs)
                readValueOf(v);
            break;
        }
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
