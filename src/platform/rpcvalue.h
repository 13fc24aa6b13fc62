#pragma once

#include "platform/dataset.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// The kinds a remote-method parameter, out value or result can have. `Out` marks the placeholder a
// request carries for an out parameter; the kind the caller expects back travels with it.
enum class RpcKind : quint8 {
    None,
    Text,
    Integer,
    Int64,
    Double,
    Boolean,
    Record,
    Callback,
    Table,
    DataPacket,
    Stream,
    JsonArray,
    Out,
};

// The wire name of a kind ("text", "integer", ...), and back; nullopt for an unknown name.
QLatin1StringView rpcKindName(RpcKind kind);
std::optional<RpcKind> rpcKindFromName(QStringView name);

// One typed value of a remote call. A value type; accessors check the kind and throw ProtocolError
// when it differs, so a reply of the wrong kind never turns into a silent default.
class RpcValue {
public:
    RpcValue() = default; // kind None

    static RpcValue text(QString value);
    static RpcValue integer(qint32 value);
    static RpcValue int64(qint64 value);
    static RpcValue real(double value);
    static RpcValue boolean(bool value);
    // A record as the JSON text of its object form; no value is the null record.
    static RpcValue record(std::optional<QByteArray> json);
    // A callback travels as its identifier only; the transport has no channel back to the client.
    static RpcValue callback(QString id);
    static RpcValue table(DataSet rows);
    static RpcValue dataPacket(DataSet rows);
    static RpcValue stream(QByteArray bytes);
    // A JSON array as its JSON text.
    static RpcValue jsonArray(QByteArray json);
    // The placeholder of an out parameter whose value will be of kind `of`.
    static RpcValue out(RpcKind of);

    RpcKind kind() const { return m_kind; }
    // The kind an out placeholder expects; None for every other value.
    RpcKind outKind() const { return m_outKind; }

    const QString &toText() const;
    qint32 toInteger() const;
    qint64 toInt64() const;
    double toDouble() const;
    bool toBoolean() const;
    // The record's JSON text, or no value for the null record.
    std::optional<QByteArray> toRecord() const;
    const QString &toCallback() const;
    // Table and data packet alike; the data set's kind matches.
    const DataSet &toDataSet() const;
    const QByteArray &toStream() const;
    const QByteArray &toJsonArray() const;

    // The zero value of a kind: what an out parameter holds when the server set none.
    static RpcValue zero(RpcKind kind);

    friend bool operator==(const RpcValue &, const RpcValue &);

private:
    using Storage
        = std::variant<std::monostate, QString, qint32, qint64, double, bool, QByteArray, DataSet>;

    RpcValue(RpcKind kind, Storage value)
        : m_kind(kind)
        , m_value(std::move(value))
    {
    }
    void expect(RpcKind kind) const;

    RpcKind m_kind = RpcKind::None;
    RpcKind m_outKind = RpcKind::None;
    Storage m_value;
};
