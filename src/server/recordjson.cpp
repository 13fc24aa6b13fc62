/*
 * Checks and reads the pieces of record JSON that come from the peer. shapeFault scans the raw
 * text once, with no parse, and requireShape turns its verdict into a ProtocolError, so oversized
 * or overly deep text is stopped before any tree is built. The valueFromJson overloads convert one
 * parsed member into a QString, qint32, double or bool, and throw through fail whenever the JSON
 * value has another type or does not fit.
 */
#include "server/recordjson.h"

namespace recordjson {

void fail(const std::string &what)
{
    throw ProtocolError("record JSON: " + what);
}

ShapeFault shapeFault(std::string_view text, std::size_t maxBytes)
{
    // The length test comes first, so an overlong text is rejected without being scanned at all.
    if (text.size() > maxBytes)
        return ShapeFault::TooLong;
    int depth = 0;
    // Every value but the first follows a comma or a colon, or opens a container.
    std::size_t values = 1;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Inside a string, brackets, commas and colons are only text. escaped marks the character
        // after a backslash, so in "a\"b" the middle quote does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            // For example, with kMaxDepth at 16, the seventeenth opening bracket that is not yet
            // closed returns TooDeep.
            if (++depth > kMaxDepth)
                return ShapeFault::TooDeep;
            // An opening bracket also starts a value, so it counts like a comma or colon. For
            // {"a":1} the count reaches 3: the start, the brace and the colon.
            [[fallthrough]];
        case ',':
        case ':':
            if (++values > kMaxValues)
                return ShapeFault::TooManyValues;
            break;
        case '}':
        case ']':
            --depth;
            break;
        default:
            break;
        }
    }
    return ShapeFault::None;
}

void requireShape(std::string_view text, std::size_t maxBytes)
{
    // The parser takes a NUL byte for the end of the text and would accept whatever follows it.
    if (text.find('\0') != std::string_view::npos)
        fail("a NUL byte in the text");
    // Every fault case ends in fail, which never returns, so no case runs into the next one.
    switch (shapeFault(text, maxBytes)) {
    case ShapeFault::None:
        return;
    case ShapeFault::TooLong:
        fail("a text of " + std::to_string(text.size()) + " bytes, more than "
            + std::to_string(maxBytes));
    case ShapeFault::TooDeep:
        fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    case ShapeFault::TooManyValues:
        fail("more than " + std::to_string(kMaxValues) + " values");
    }
}

void valueFromJson(const Json &j, QString &out, const char *name)
{
    if (!j.is_string())
        fail(std::string("field ") + name + " is not a text");
    out = QString::fromStdString(j.get_ref<const std::string &>());
}

void valueFromJson(const Json &j, qint32 &out, const char *name)
{
    // A non-negative integer is read as uint64 first, so a huge value is range-tested before any
    // conversion. For example, 3000000000 is over 2147483647 and fails.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint32>::max()))
            fail(std::string("field ") + name + " is out of the Integer range");
        out = static_cast<qint32>(v);
        return;
    }
    // A JSON float such as 2.0 or 1.5 is not an integer and is rejected here, even when it is
    // whole.
    if (!j.is_number_integer())
        fail(std::string("field ") + name + " is not an Integer");
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        fail(std::string("field ") + name + " is out of the Integer range");
    out = static_cast<qint32>(v);
}

void valueFromJson(const Json &j, double &out, const char *name)
{
    // is_number also accepts integers, so 3 becomes 3.0.
    if (!j.is_number())
        fail(std::string("field ") + name + " is not a number");
    out = j.get<double>();
}

void valueFromJson(const Json &j, bool &out, const char *name)
{
    if (!j.is_boolean())
        fail(std::string("field ") + name + " is not a Boolean");
    out = j.get<bool>();
}

} // namespace recordjson
