/*
 * Turns each server method into a remote call. A ProxyCall gathers the command name and the
 * parameters in order, recording for each out parameter its ordinal and the caller's variable. run
 * sends them through RpcConnection::call, converts the result to the method's C++ type, then
 * writes the out values back through the stored pointers. The generated TServerMethods1Client
 * members build one ProxyCall per call, so the out pointers only need to live until run returns.
 */
#include "server/proxim.h"

#include "platform/rpcerrors.h"

#include <variant>

namespace {

// One command being built: parameters by ordinal, and where each out value goes afterwards.
class ProxyCall {
public:
    // The command is kCommandPrefix followed by the method's name as spelled in the method list,
    // read as Latin-1.
    ProxyCall(RpcConnection &connection, const char *method)
        : m_connection(connection)
        , m_command(rpc::kCommandPrefix + QLatin1StringView(method))
    {
    }

    void addText(const QString &v) { m_params.append(RpcValue::text(v)); }
    void addInt(qint32 v) { m_params.append(RpcValue::integer(v)); }
    void addDouble(double v) { m_params.append(RpcValue::real(v)); }
    void addBool(bool v) { m_params.append(RpcValue::boolean(v)); }
    void addLogin(const std::optional<TSonucBilgisi> &v) { addAnyRecord(AnyRecord(v)); }
    void addAnyRecord(const AnyRecord &v) { m_params.append(RpcValue::record(v.json())); }
    void addCallback(const RpcCallback &v) { m_params.append(RpcValue::callback(v.id)); }
    void addOutInt64(qint64 &v) { addOut(RpcKind::Int64, &v); }
    void addOutText(QString &v) { addOut(RpcKind::Text, &v); }
    void addOutDouble(double &v) { addOut(RpcKind::Double, &v); }
    void addOutBool(bool &v) { addOut(RpcKind::Boolean, &v); }
    void addOutInt(qint32 &v) { addOut(RpcKind::Integer, &v); }

    template <class T> T run(RpcKind resultKind)
    {
        auto reply = m_connection.call(m_command, m_params, resultKind);
        // Nothing is assigned until the whole reply is known to be good; the connection has
        // checked every out value's kind already.
        try {
            if constexpr (std::is_void_v<T>) {
                assignOuts(reply.outs);
            } else {
                T result = convert<T>(reply.result);
                assignOuts(reply.outs);
                return result;
            }
        } catch (const ProtocolError &) {
            // A ProtocolError during conversion or assignment closes the connection before it is
            // rethrown. Any other exception leaves the connection as the call left it.
            m_connection.close();
            throw;
        }
    }

private:
    using Target = std::variant<qint64 *, QString *, double *, bool *, qint32 *>;

    template <class P> void addOut(RpcKind kind, P *target)
    {
        // The ordinal is the index the out placeholder takes in m_params, which is the key
        // assignOuts later looks up in the reply. For example, after two inputs the out goes in at
        // ordinal 2.
        m_outs.append({ int(m_params.size()), Target(target) });
        m_params.append(RpcValue::out(kind));
    }

    void assignOuts(const QMap<int, RpcValue> &outs)
    {
        for (const auto &[ordinal, target] : m_outs) {
            // QMap::value gives a default-constructed RpcValue for an ordinal missing from the
            // reply, rather than throwing.
            const RpcValue &v = outs.value(ordinal);
            std::visit(
                [&](auto *p) {
                    using P = std::remove_pointer_t<decltype(p)>;
                    if constexpr (std::is_same_v<P, qint64>)
                        *p = v.toInt64();
                    else if constexpr (std::is_same_v<P, QString>)
                        *p = v.toText();
                    else if constexpr (std::is_same_v<P, double>)
                        *p = v.toDouble();
                    else if constexpr (std::is_same_v<P, bool>)
                        *p = v.toBoolean();
                    else
                        *p = v.toInteger();
                },
                target);
        }
    }

    // Any result type not listed is taken as a std::optional of a record; its value_type names the
    // record that convertRecord decodes.
    template <class T> static T convert(const RpcValue &v)
    {
        if constexpr (std::is_same_v<T, QString>)
            return v.toText();
        else if constexpr (std::is_same_v<T, qint32>)
            return v.toInteger();
        else if constexpr (std::is_same_v<T, bool>)
            return v.toBoolean();
        else if constexpr (std::is_same_v<T, DataSet>)
            return v.toDataSet();
        else if constexpr (std::is_same_v<T, QByteArray>)
            return v.toStream();
        else if constexpr (std::is_same_v<T, Json>)
            return parseJsonArray(v.toJsonArray());
        else
            return convertRecord<typename T::value_type>(v);
    }

    template <class R> static std::optional<R> convertRecord(const RpcValue &v)
    {
        const std::optional<QByteArray> json = v.toRecord();
        if (!json)
            return std::nullopt;
        return recordjson::fromJsonText<R>(std::string_view(json->constData(), json->size()));
    }

    static Json parseJsonArray(const QByteArray &text)
    {
        recordjson::requireShape(std::string_view(text.constData(), text.size()),
            std::numeric_limits<std::size_t>::max());
        // With no callback and exceptions turned off, malformed text yields a discarded value
        // instead of throwing. The check below turns that, or any value that is not an array, into
        // a ProtocolError.
        Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (json.is_discarded() || !json.is_array())
            throw ProtocolError("wire: a JSON array result is not a JSON array");
        return json;
    }

    RpcConnection &m_connection;
    QString m_command;
    QList<RpcValue> m_params;
    QList<std::pair<int, Target>> m_outs;
};

} // namespace

TServerMethods1Client::TServerMethods1Client(RpcConnection &connection)
    : m_connection(connection)
{
    // A client can only be built on an open connection; the check runs once, here, not before each
    // call.
    if (!connection.isOpen())
        throw ConnectionError(
            "Connection cannot be nil.  Make sure the connection has been opened.");
}

#define TOVRANE_PARAM_ADD(kind, name) call.add##kind(name);
// Each entry of TOVRANE_SERVER_METHODS becomes a member that creates a ProxyCall under its own
// name. It adds every parameter in declaration order through the add function its kind names, then
// runs the call with the result type and wire kind pasted from the result name.
#define TOVRANE_PROXY_DEFINE(name, result, ...)                                                    \
    TOVRANE_RESULT_TYPE_##result TServerMethods1Client::TOVRANE_SIGNATURE(name, __VA_ARGS__)       \
    {                                                                                              \
        ProxyCall call(m_connection, #name);                                                       \
        TOVRANE_FOR_EACH(TOVRANE_PARAM_ADD, __VA_ARGS__)                                           \
        return call.run<TOVRANE_RESULT_TYPE_##result>(TOVRANE_RESULT_KIND_##result);               \
    }

TOVRANE_SERVER_METHODS(TOVRANE_PROXY_DEFINE)
