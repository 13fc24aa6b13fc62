#pragma once

// The JSON object form in which records travel: {"type": "unit.Class", "id": n, "fields": {...}},
// the fields named with their leading F and written in declaration order. QJsonObject would sort
// the members, so records are written and read with nlohmann's ordered_json.
//
// Each record class lists its fields once, in an X-macro, which gives its members, accessors and
// the `visitFields` walk that this file serialises. Reading is lenient where the server may differ
// (a missing member keeps its default, an unknown one is ignored) and strict where a value would be
// guessed (a wrong value type, another class, a "ref"): those throw ProtocolError.

#include "platform/rpcerrors.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using Json = nlohmann::ordered_json;

// Declares one field: the member F<Name> with its default, and the accessor pair Name()/setName().
#define TOVRANE_RECORD_FIELD(Type, Name, Default)                                                  \
public:                                                                                            \
    const Type &Name() const                                                                       \
    {                                                                                              \
        return F##Name;                                                                            \
    }                                                                                              \
    void set##Name(const Type &value)                                                              \
    {                                                                                              \
        F##Name = value;                                                                           \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type F##Name = Default;

#define TOVRANE_RECORD_VISIT(Type, Name, Default) visitor("F" #Name, self.F##Name);

// The record boilerplate: qualified name, field walk, equality and Kopyala. FIELDS is the class's
// X-macro of fields.
#define TOVRANE_RECORD(Class, Unit, FIELDS)                                                        \
public:                                                                                            \
    static constexpr std::string_view kQualifiedName = Unit "." #Class;                            \
    template <class Self, class Visitor> static void visitFields(Self &self, Visitor &&visitor)    \
    {                                                                                              \
        FIELDS(TOVRANE_RECORD_VISIT)                                                               \
    }                                                                                              \
    /* Copies every field of source; afterwards the two are equal and independent. */              \
    void Kopyala(const Class &source)                                                              \
    {                                                                                              \
        *this = source;                                                                            \
    }                                                                                              \
    /* With no source (a null record result) throws and leaves this record as it was. */           \
    void Kopyala(const std::optional<Class> &source)                                               \
    {                                                                                              \
        if (!source)                                                                               \
            throw std::invalid_argument("Kopyala: no source record (" #Class ")");                 \
        *this = *source;                                                                           \
    }                                                                                              \
    friend bool operator==(const Class &, const Class &) = default;                                \
    FIELDS(TOVRANE_RECORD_FIELD)

namespace recordjson {

template <class R>
concept Record = requires
{
    R::kQualifiedName;
};

[[noreturn]] void fail(const std::string &what);

// Bounds met before a JSON text from the peer is parsed. The parsed tree costs many times the
// text: a text nested millions of levels deep, or holding millions of tiny values, would take
// gigabytes. Records nest five levels at most (a list's element's fields); a login record takes
// about 400 bytes.
inline constexpr int kMaxDepth = 16;
inline constexpr std::size_t kMaxBytes = 64 * 1024;
// Lists and records carrying pictures (hex text) are as long as the frame lets them be; their
// values stay countable.
inline constexpr std::size_t kMaxValues = 1 << 20;

// The record classes that may be long; the others are held to kMaxBytes.
template <class R> inline constexpr bool kLongRecord = false;

// What makes a record's text too big to parse: checked on the raw text, so that neither a reader
// nor a server builds a tree from it first.
enum class ShapeFault { None, TooLong, TooDeep, TooManyValues };

// The first fault of `text`: over `maxBytes`, nested (objects and arrays, outside strings) deeper
// than kMaxDepth, or holding more than kMaxValues values. One pass, no allocation.
ShapeFault shapeFault(std::string_view text, std::size_t maxBytes);

// Throws ProtocolError for the fault shapeFault() finds.
void requireShape(std::string_view text, std::size_t maxBytes);

template <Record R> Json toJson(const R &record, int &nextId);

inline Json valueToJson(const QString &v, int &)
{
    return v.toStdString();
}
inline Json valueToJson(qint32 v, int &)
{
    return v;
}
inline Json valueToJson(double v, int &)
{
    return v;
}
inline Json valueToJson(bool v, int &)
{
    return v;
}

template <Record R> Json valueToJson(const std::vector<R> &items, int &nextId)
{
    Json array = Json::array();
    for (const R &item : items)
        array.push_back(toJson(item, nextId));
    return array;
}

template <Record R> Json toJson(const R &record, int &nextId)
{
    Json object = Json::object();
    object["type"] = std::string(R::kQualifiedName);
    object["id"] = nextId++;
    Json fields = Json::object();
    R::visitFields(record,
        [&](const char *name, const auto &value) { fields[name] = valueToJson(value, nextId); });
    object["fields"] = std::move(fields);
    return object;
}

// The top object of a message takes id 1, its array elements the following numbers.
template <Record R> Json toJson(const R &record)
{
    int nextId = 1;
    return toJson(record, nextId);
}

template <Record R> std::string toJsonText(const R &record)
{
    return toJson(record).dump();
}

template <Record R> R fromJson(const Json &json);

void valueFromJson(const Json &j, QString &out, const char *name);
void valueFromJson(const Json &j, qint32 &out, const char *name);
void valueFromJson(const Json &j, double &out, const char *name);
void valueFromJson(const Json &j, bool &out, const char *name);

template <Record R> void valueFromJson(const Json &j, std::vector<R> &out, const char *name)
{
    // The server writes an empty array as null.
    if (j.is_null()) {
        out.clear();
        return;
    }
    if (!j.is_array())
        fail(std::string("field ") + name + " is not an array");
    std::vector<R> items;
    items.reserve(j.size());
    for (const Json &element : j)
        items.push_back(fromJson<R>(element));
    out = std::move(items);
}

template <Record R> R fromJson(const Json &json)
{
    if (!json.is_object())
        fail("a record is not a JSON object");
    if (json.contains("ref"))
        fail("shared object references are not accepted");
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string())
        fail("a record has no type");
    if (type->get_ref<const std::string &>() != R::kQualifiedName)
        fail("expected " + std::string(R::kQualifiedName) + ", got "
            + type->get_ref<const std::string &>());
    R record;
    const auto fields = json.find("fields");
    if (fields == json.end())
        return record;
    if (!fields->is_object())
        fail("the fields of " + std::string(R::kQualifiedName) + " are not an object");
    R::visitFields(record, [&](const char *name, auto &value) {
        const auto member = fields->find(name);
        if (member != fields->end())
            valueFromJson(*member, value, name);
    });
    return record;
}

template <Record R> R fromJsonText(std::string_view text)
{
    requireShape(text, kLongRecord<R> ? std::numeric_limits<std::size_t>::max() : kMaxBytes);
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        fail("not valid JSON");
    return fromJson<R>(json);
}

} // namespace recordjson
