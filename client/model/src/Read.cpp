#include "Read.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mirvo::model::read {

const Json* Find(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::int64_t AsInt(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return 0;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        const char* first = s.data();
        const char* last = s.data() + s.size();
        while (first < last && *first == ' ') ++first;
        std::int64_t out = 0;
        auto [p, ec] = std::from_chars(first, last, out);
        if (ec == std::errc() && (p == last || *p == '.')) return out;
    }
    return 0;
}

int AsInt32(const Json& v) {
    const std::int64_t i = AsInt(v);
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(i);
}

double AsFloat(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        double out = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        if (ec == std::errc() && std::isfinite(out)) return out;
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
    if (v.is_number() || v.is_boolean()) return v.dump();
    return "";
}

std::int64_t Int(const Json& o, std::string_view key) {
    const Json* v = Find(o, key);
    return v ? AsInt(*v) : 0;
}

int Int32(const Json& o, std::string_view key) {
    const Json* v = Find(o, key);
    return v ? AsInt32(*v) : 0;
}

double Float(const Json& o, std::string_view key) {
    const Json* v = Find(o, key);
    return v ? AsFloat(*v) : 0.0;
}

bool Bool(const Json& o, std::string_view key) {
    const Json* v = Find(o, key);
    return v ? AsBool(*v) : false;
}

std::string Text(const Json& o, std::string_view key) {
    const Json* v = Find(o, key);
    return v ? AsText(*v) : "";
}

Chips ChipsOf(const Json& value, std::string_view what, Warnings& warnings) {
    const ChipsRead r = ReadChips(value);
    // A null reads as 0 without complaint, like a missing key.
    if (!r.ok() && r.error != ChipsError::Missing) warnings.push_back(r.Describe(what));
    return r.value;
}

Chips ChipsAt(const Json& object, std::string_view key, std::string_view what, Warnings& warnings) {
    const Json* v = Find(object, key);
    return v ? ChipsOf(*v, what, warnings) : 0;
}

std::optional<int> OptInt32(const Json& object, std::string_view key) {
    const Json* v = Find(object, key);
    if (!v) return std::nullopt;
    return AsInt32(*v);
}

std::optional<bool> OptBool(const Json& object, std::string_view key) {
    const Json* v = Find(object, key);
    if (!v) return std::nullopt;
    return AsBool(*v);
}

std::optional<std::string> OptText(const Json& object, std::string_view key) {
    const Json* v = Find(object, key);
    if (!v) return std::nullopt;
    return AsText(*v);
}

std::optional<Chips> OptChips(const Json& object, std::string_view key, std::string_view what,
                              Warnings& warnings) {
    const Json* v = Find(object, key);
    if (!v) return std::nullopt;
    return ChipsOf(*v, what, warnings);
}

}  // namespace mirvo::model::read
