/*
 * Implements RpcValue, which pairs an RpcKind tag with variant storage, and the table that maps
 * kinds to wire names. Factories choose both the tag and the stored alternative. Accessors call
 * expect, which throws ProtocolError naming both kinds when the tag differs, and then read the
 * alternative. Several kinds share one alternative: Text and Callback hold QString; Record, Stream
 * and JsonArray hold QByteArray; Table and DataPacket hold DataSet. So the tag, not the variant
 * index, decides what a value means. An Out placeholder stores nothing and carries the kind it
 * expects in m_outKind.
 */
#include "platform/rpcvalue.h"

#include "platform/rpcerrors.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct KindName {
    RpcKind kind;
    QLatin1StringView name;
};

// One table serves both lookups, and both scan it in order. A kind or name listed twice would
// resolve to its first entry.
constexpr KindName kKindNames[] = {
    { RpcKind::None, "none"_L1 },
    { RpcKind::Text, "text"_L1 },
    { RpcKind::Integer, "integer"_L1 },
    { RpcKind::Int64, "int64"_L1 },
    { RpcKind::Double, "double"_L1 },
    { RpcKind::Boolean, "boolean"_L1 },
    { RpcKind::Record, "record"_L1 },
    { RpcKind::Callback, "callback"_L1 },
    { RpcKind::Table, "table"_L1 },
    { RpcKind::DataPacket, "datapacket"_L1 },
    { RpcKind::Stream, "stream"_L1 },
    { RpcKind::JsonArray, "jsonarray"_L1 },
    { RpcKind::Out, "out"_L1 },
};

} // namespace

QLatin1StringView rpcKindName(RpcKind kind)
{
    for (const auto &k : kKindNames) {
        if (k.kind == kind)
            return k.name;
    }
    // Reached only for an RpcKind value that has no entry, such as one cast from an out-of-range
    // integer.
    return "?"_L1;
}

std::optional<RpcKind> rpcKindFromName(QStringView name)
{
    for (const auto &k : kKindNames) {
        // The comparison is exact and case-sensitive, so "Text" gives nullopt.
        if (k.name == name)
            return k.kind;
    }
    return std::nullopt;
}

RpcValue RpcValue::text(QString value)
{
    return RpcValue(RpcKind::Text, std::move(value));
}

RpcValue RpcValue::integer(qint32 value)
{
    return RpcValue(RpcKind::Integer, value);
}

RpcValue RpcValue::int64(qint64 value)
{
    return RpcValue(RpcKind::Int64, value);
}

RpcValue RpcValue::real(double value)
{
    return RpcValue(RpcKind::Double, value);
}

RpcValue RpcValue::boolean(bool value)
{
    return RpcValue(RpcKind::Boolean, value);
}

RpcValue RpcValue::record(std::optional<QByteArray> json)
{
    // The null record is stored as monostate rather than an empty QByteArray, so toRecord can tell
    // null from empty text.
    if (!json)
        return RpcValue(RpcKind::Record, std::monostate());
    return RpcValue(RpcKind::Record, std::move(*json));
}

RpcValue RpcValue::callback(QString id)
{
    return RpcValue(RpcKind::Callback, std::move(id));
}

RpcValue RpcValue::table(DataSet rows)
{
    // The data set is stamped with the matching kind, so toDataSet's result always agrees with the
    // value's kind.
    rows.setKind(DataSetKind::Table);
    return RpcValue(RpcKind::Table, std::move(rows));
}

RpcValue RpcValue::dataPacket(DataSet rows)
{
    rows.setKind(DataSetKind::DataPacket);
    return RpcValue(RpcKind::DataPacket, std::move(rows));
}

RpcValue RpcValue::stream(QByteArray bytes)
{
    return RpcValue(RpcKind::Stream, std::move(bytes));
}

RpcValue RpcValue::jsonArray(QByteArray json)
{
    return RpcValue(RpcKind::JsonArray, std::move(json));
}

RpcValue RpcValue::out(RpcKind of)
{
    // Built through the default constructor: the storage stays monostate and only the two kind
    // fields are set.
    RpcValue v;
    v.m_kind = RpcKind::Out;
    v.m_outKind = of;
    return v;
}

RpcValue RpcValue::zero(RpcKind kind)
{
    switch (kind) {
    case RpcKind::Text:
        return text({});
    case RpcKind::Integer:
        return integer(0);
    case RpcKind::Int64:
        return int64(0);
    case RpcKind::Double:
        return real(0.0);
    case RpcKind::Boolean:
        return boolean(false);
    case RpcKind::Record:
        return record(std::nullopt);
    case RpcKind::Callback:
        return callback({});
    case RpcKind::Table:
        return table({});
    case RpcKind::DataPacket:
        return dataPacket({});
    case RpcKind::Stream:
        return stream({});
    case RpcKind::JsonArray:
        // The zero array is the JSON text "[]", not empty bytes, so it still parses as an array.
        return jsonArray(QByteArrayLiteral("[]"));
    case RpcKind::None:
    case RpcKind::Out:
        break;
    }
    // None and Out have no zero value; both yield a default value of kind None.
    return {};
}

void RpcValue::expect(RpcKind kind) const
{
    if (m_kind != kind) {
        // A text value read as an integer, for example, throws "expected a value of kind integer,
        // got text".
        throw ProtocolError("expected a value of kind " + rpcKindName(kind).toString().toStdString()
            + ", got " + rpcKindName(m_kind).toString().toStdString());
    }
}

const QString &RpcValue::toText() const
{
    expect(RpcKind::Text);
    return std::get<QString>(m_value);
}

qint32 RpcValue::toInteger() const
{
    expect(RpcKind::Integer);
    return std::get<qint32>(m_value);
}

qint64 RpcValue::toInt64() const
{
    expect(RpcKind::Int64);
    return std::get<qint64>(m_value);
}

double RpcValue::toDouble() const
{
    expect(RpcKind::Double);
    return std::get<double>(m_value);
}

bool RpcValue::toBoolean() const
{
    expect(RpcKind::Boolean);
    return std::get<bool>(m_value);
}

std::optional<QByteArray> RpcValue::toRecord() const
{
    expect(RpcKind::Record);
    // get_if is used because a null record holds monostate, which std::get would reject with an
    // exception.
    if (const auto *json = std::get_if<QByteArray>(&m_value))
        return *json;
    return std::nullopt;
}

const QString &RpcValue::toCallback() const
{
    expect(RpcKind::Callback);
    return std::get<QString>(m_value);
}

const DataSet &RpcValue::toDataSet() const
{
    // DataPacket passes straight through. Every other kind is checked against Table, so the error
    // names table as the expected kind.
    if (m_kind != RpcKind::DataPacket)
        expect(RpcKind::Table);
    return std::get<DataSet>(m_value);
}

const QByteArray &RpcValue::toStream() const
{
    expect(RpcKind::Stream);
    return std::get<QByteArray>(m_value);
}

const QByteArray &RpcValue::toJsonArray() const
{
    expect(RpcKind::JsonArray);
    return std::get<QByteArray>(m_value);
}

bool operator==(const RpcValue &a, const RpcValue &b)
{
    // Kind, out kind and stored value must all match. So text("a") differs from callback("a"), and
    // out(Text) differs from out(Integer).
    return a.m_kind == b.m_kind && a.m_outKind == b.m_outKind && a.m_value == b.m_value;
}
