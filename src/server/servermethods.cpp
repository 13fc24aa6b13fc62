/*
 * Builds the method table from the TOVRANE_SERVER_METHODS list and answers lookups and call checks
 * against it. Each list entry expands through TOVRANE_METHOD_ENTRY into one ServerMethod, whose
 * parameters come from the TOVRANE_PARAM_ENTRY_ macro for each kind. serverMethods holds all the
 * entries in one static vector. findServerMethod scans that vector by name, and checkServerCall
 * uses the entry it finds to test a call's parameter count and kinds.
 */
#include "server/servermethods.h"

#include "server/baglantiu.h"
#include "server/mobilstokunit.h"

#include <stdexcept>

namespace {

// Maps a result type to its record's qualified name. Results that are not optional records, such
// as QString or DataSet, get nullptr.
template <class T> struct RecordClassOf {
    static constexpr const char *qualified = nullptr;
};
template <class R> struct RecordClassOf<std::optional<R>> {
    // data() works as a C string here because kQualifiedName views a whole string literal, and a
    // literal ends in NUL.
    static constexpr const char *qualified = R::kQualifiedName.data();
};

} // namespace

// clang-format off
#define TOVRANE_PARAM_ENTRY_Text(n) { #n, RpcKind::Text, RpcKind::None, nullptr }
#define TOVRANE_PARAM_ENTRY_Int(n) { #n, RpcKind::Integer, RpcKind::None, nullptr }
#define TOVRANE_PARAM_ENTRY_Double(n) { #n, RpcKind::Double, RpcKind::None, nullptr }
#define TOVRANE_PARAM_ENTRY_Bool(n) { #n, RpcKind::Boolean, RpcKind::None, nullptr }
#define TOVRANE_PARAM_ENTRY_Login(n) \
    { #n, RpcKind::Record, RpcKind::None, TSonucBilgisi::kQualifiedName.data() }
#define TOVRANE_PARAM_ENTRY_AnyRecord(n) { #n, RpcKind::Record, RpcKind::None, nullptr }
#define TOVRANE_PARAM_ENTRY_Callback(n) { #n, RpcKind::Callback, RpcKind::None, nullptr }
// Out parameters carry kind Out, with the value's own kind in outKind; input parameters leave
// outKind as None.
#define TOVRANE_PARAM_ENTRY_OutInt64(n) { #n, RpcKind::Out, RpcKind::Int64, nullptr }
#define TOVRANE_PARAM_ENTRY_OutText(n) { #n, RpcKind::Out, RpcKind::Text, nullptr }
#define TOVRANE_PARAM_ENTRY_OutDouble(n) { #n, RpcKind::Out, RpcKind::Double, nullptr }
#define TOVRANE_PARAM_ENTRY_OutBool(n) { #n, RpcKind::Out, RpcKind::Boolean, nullptr }
#define TOVRANE_PARAM_ENTRY_OutInt(n) { #n, RpcKind::Out, RpcKind::Integer, nullptr }
// clang-format on

#define TOVRANE_PARAM_ENTRY(kind, name) , TOVRANE_PARAM_ENTRY_##kind(name)
// Each parameter entry starts with a comma, and TOVRANE_TAIL drops the first one. So M(TeslimVer,
// Table) yields empty params, result RpcKind::Table and resultClass nullptr.
#define TOVRANE_METHOD_ENTRY(name, result, ...)                                                    \
    ServerMethod { #name, { TOVRANE_TAIL(TOVRANE_FOR_EACH(TOVRANE_PARAM_ENTRY, __VA_ARGS__)) },    \
        TOVRANE_RESULT_KIND_##result, RecordClassOf<TOVRANE_RESULT_TYPE_##result>::qualified },

const std::vector<ServerMethod> &serverMethods()
{
    // The function-local static is built once, on the first call, and never changes afterwards, so
    // the pointers that findServerMethod returns stay valid.
    static const std::vector<ServerMethod> methods { TOVRANE_SERVER_METHODS(TOVRANE_METHOD_ENTRY) };
    return methods;
}

const ServerMethod *findServerMethod(QStringView name)
{
    for (const ServerMethod &m : serverMethods()) {
        // An exact, case-sensitive comparison, done as a linear scan in table order.
        if (name == QLatin1StringView(m.name))
            return &m;
    }
    return nullptr;
}

void checkServerCall(QStringView method, const QList<RpcValue> &params)
{
    const ServerMethod *m = findServerMethod(method);
    if (!m)
        throw std::invalid_argument("unknown method " + method.toString().toStdString());
    // The count is checked before the loop, so params[i] stays within range.
    if (params.size() != qsizetype(m->params.size())) {
        throw std::invalid_argument(std::string(m->name) + " takes "
            + std::to_string(m->params.size()) + " parameters, got "
            + std::to_string(params.size()));
    }
    for (std::size_t i = 0; i < m->params.size(); ++i) {
        const ServerMethodParam &expected = m->params[i];
        const RpcValue &got = params[qsizetype(i)];
        // An Integer argument where OutInt is listed fails here, because its kind is Integer
        // rather than Out.
        if (got.kind() != expected.kind || got.outKind() != expected.outKind) {
            throw std::invalid_argument(std::string(m->name) + ": parameter " + std::to_string(i)
                + " (" + expected.name + ") is of kind "
                + rpcKindName(got.kind()).toString().toStdString() + ", expected "
                + rpcKindName(expected.kind).toString().toStdString());
        }
    }
}
