#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "mirvo/platform/Json.h"

namespace mirvo::net_detail {

// What an event needs as its first argument.
enum class PayloadKind {
    Object,         // a JSON object; anything else is dropped
    ObjectOrArray,  // a list (or an object holding one)
    Any,            // nothing is read from it
};

// The event's first argument when it has the kind asked for, else null. Null `args` (not an array) counts
// as no arguments.
inline const Json* Payload(const Json& args, PayloadKind kind) {
    static const Json kEmpty = Json::object();
    const Json* first = (args.is_array() && !args.empty()) ? &args[0] : nullptr;
    switch (kind) {
        case PayloadKind::Object:
            return (first && first->is_object()) ? first : nullptr;
        case PayloadKind::ObjectOrArray:
            return (first && (first->is_object() || first->is_array())) ? first : nullptr;
        case PayloadKind::Any:
            return first ? first : &kEmpty;
    }
    return nullptr;
}

inline std::string ShapeOf(const Json& args) {
    if (!args.is_array()) return std::string("arguments of type ") + args.type_name();
    if (args.empty()) return "no payload";
    return std::string("payload of type ") + args[0].type_name();
}

// Entries of a `players` record (an object keyed by id, or an array); 0 for anything else.
inline std::size_t CountEntries(const Json& object, std::string_view key) {
    const Json* v = json::Find(object, key);
    if (!v || !(v->is_object() || v->is_array())) return 0;
    return v->size();
}

// Decimal text of a 32-bit integer, allowing blanks around it and a sign; nullopt otherwise.
inline std::optional<std::int32_t> ParseInt32(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int32_t out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}

}  // namespace mirvo::net_detail
