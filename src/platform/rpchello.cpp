#include "platform/rpchello.h"

#include "platform/rpcerrors.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

namespace {

constexpr QLatin1StringView kHelloKey("hello");
constexpr QLatin1StringView kErrorKey("error");

[[noreturn]] void fail(const std::string &what)
{
    throw ProtocolError("wire: " + what);
}

// A text string of at most `limit` UTF-8 bytes; nullopt when it is longer (the reader then
// stands somewhere inside it).
std::optional<QByteArray> readText(QCborStreamReader &reader, qsizetype limit)
{
    if (!reader.isString())
        fail("a hello member is not a text");
    // The UTF-8 is read as it stands into a block of its own size: by way of a QString each
    // record of a burst of hellos would pass through blocks two and three times its size on the
    // workers, which stay with the process.
    QByteArray utf8;
    for (;;) {
        const qsizetype size = std::max<qsizetype>(reader.currentStringChunkSize(), 0);
        if (size > limit - utf8.size())
            return std::nullopt;
        const qsizetype at = utf8.size();
        utf8.reserve(at + size);
        utf8.resize(at + size);
        const auto chunk = reader.readStringChunk(utf8.data() + at, size);
        utf8.resize(at + std::max<qsizetype>(chunk.data, 0));
        // Each chunk is whole text of its own in CBOR: no letter is cut between two.
        if (chunk.status == QCborStreamReader::Error
            || !QByteArrayView(utf8).sliced(at).isValidUtf8())
            fail("a hello member is not valid text");
        if (chunk.status == QCborStreamReader::EndOfString)
            return utf8;
    }
}

// Opens the payload's one map of exactly one member and reads that member's key.
QString openSingleMember(QCborStreamReader &reader)
{
    if (!reader.isMap())
        fail("a hello is not a map");
    if (reader.isLengthKnown() && reader.length() != 1)
        fail("a hello has other members");
    reader.enterContainer();
    if (!reader.hasNext())
        fail("a hello has no member");
    const std::optional<QByteArray> key = readText(reader, 64);
    if (!key)
        fail("a hello key is too long");
    return QString::fromUtf8(*key);
}

// After the member's value: the map ends there and nothing follows it.
void closeSingleMember(QCborStreamReader &reader, QByteArrayView payload)
{
    if (reader.hasNext())
        fail("a hello has other members");
    if (!reader.leaveContainer())
        fail("a hello is cut short");
    if (reader.currentOffset() != payload.size())
        fail("a hello is followed by other bytes");
}

} // namespace

QByteArray encodeHello(const QByteArray &record)
{
    QByteArray out;
    QCborStreamWriter writer(&out);
    writer.startMap(1);
    writer.append(kHelloKey);
    writer.appendTextString(record.constData(), record.size());
    writer.endMap();
    return out;
}

HelloRequest decodeHello(QByteArrayView payload)
{
    QCborStreamReader reader(payload.data(), payload.size()); // read in place, not copied
    if (openSingleMember(reader) != kHelloKey)
        fail("not a hello");
    HelloRequest hello;
    const std::optional<QByteArray> record = readText(reader, kMaxHello);
    if (!record) {
        hello.refusal = u"Oturum bilgisi çok uzun (en çok %1 bayt)"_s.arg(kMaxHello);
        return hello;
    }
    closeSingleMember(reader, payload);
    hello.record = *record;
    return hello;
}

QByteArray encodeHelloAnswer(const std::optional<QString> &refusal)
{
    QByteArray out;
    QCborStreamWriter writer(&out);
    writer.startMap(1);
    if (refusal) {
        writer.append(kErrorKey);
        writer.append(*refusal);
    } else {
        writer.append(kHelloKey);
        writer.append(true);
    }
    writer.endMap();
    return out;
}

void checkHelloAnswer(QByteArrayView payload)
{
    QCborStreamReader reader(payload.toByteArray());
    const QString key = openSingleMember(reader);
    if (key == kHelloKey) {
        if (reader.type() != QCborStreamReader::SimpleType || !reader.isTrue())
            fail("a hello answer is not true");
        reader.next();
        closeSingleMember(reader, payload);
        return;
    }
    if (key != kErrorKey)
        fail("not an answer to a hello");
    // A server's error text is short; one that is not is no answer we can show.
    const std::optional<QByteArray> text = readText(reader, 64 * 1024);
    if (!text)
        fail("the answer to a hello has an overlong error text");
    closeSingleMember(reader, payload);
    throw ServerError(text->toStdString());
}

} // namespace rpc
