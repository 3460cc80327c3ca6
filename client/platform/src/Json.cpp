/*
 * Reads values out of loosely typed JSON, and parses and writes its text. The As functions convert
 * one value by its actual type and fall back to zero, false or empty text; the keyed functions
 * look the value up with Find and pass it on. A missing key therefore reads the same as a fallback
 * value, and a caller who must tell them apart uses Find. Parse checks size and nesting before it
 * builds anything.
 */
#include "mirvo/platform/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mirvo::json {

const Json* Find(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // The pointer leads into the object and is good only as long as that member stays in place.
    return it == object.end() ? nullptr : &*it;
}

std::int64_t AsInt(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d)) return 0;
        // Casting a double outside the 64-bit range is undefined, so the bound sits just below
        // 2^63. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        if (d >= 9.2e18 || d <= -9.2e18) return 0;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        std::int64_t out = 0;
        auto first = s.data();
        auto last = s.data() + s.size();
        while (first < last && *first == ' ') ++first;
        auto [p, ec] = std::from_chars(first, last, out);
        // A decimal point may follow the digits: "12.5" gives 12, while "12px" and a number out of
        // range give 0.
        if (ec == std::errc() && (p == last || *p == '.')) return out;
        return 0;
    }
    return 0;
}

double AsFloat(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        double out = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // from_chars also accepts inf and nan, which are refused here. Text after the number is
        // ignored, so "1.5s" gives 1.5.
        if (ec == std::errc() && std::isfinite(out)) return out;
        return 0.0;
    }
    return 0.0;
}

bool AsBool(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return AsFloat(v) != 0.0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        return s == "true" || s == "True" || s == "1";
    }
    return false;
}

std::string AsText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null() || v.is_discarded()) return "";
    if (v.is_number() || v.is_boolean()) return v.dump();
    return "";
}

std::int64_t Int(const Json& o, std::string_view key) {
    auto* v = Find(o, key);
    return v ? AsInt(*v) : 0;
}

double Float(const Json& o, std::string_view key) {
    auto* v = Find(o, key);
    return v ? AsFloat(*v) : 0.0;
}

bool Bool(const Json& o, std::string_view key) {
    auto* v = Find(o, key);
    return v ? AsBool(*v) : false;
}

std::string Text(const Json& o, std::string_view key) {
    auto* v = Find(o, key);
    return v ? AsText(*v) : "";
}

namespace {

// The deepest nesting of arrays and objects outside strings; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The inner assignment runs only at a new maximum, so [[1],[2]] gives 2, and the scan
            // ends one level past the limit.
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::optional<Json> Parse(std::string_view text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<Json> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (text.size() > kMaxBytes) return fail("larger than " + std::to_string(kMaxBytes) + " bytes");
    if (NestingDepth(text, kMaxDepth) > kMaxDepth)
        return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // The final false makes the parser return a discarded value on bad input instead of throwing.
    Json out = Json::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) return fail("not JSON");
    return out;
}

std::string Dump(const Json& value) {
    // Invalid UTF-8 is replaced where the default handler would throw, and -1 keeps the output on
    // one line.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace mirvo::json
