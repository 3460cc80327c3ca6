/*
 * Thin readers over the platform's json functions that the model uses to take single values out of
 * wire records. Readers that take a key find the member first and fall back to a zero value or
 * nullopt when it is missing. 32-bit reads share one clamp, and chip reads share one path that
 * reports bad amounts to the caller's warnings.
 */
#include "Read.h"

#include "mirvo/platform/Json.h"

#include <limits>

namespace mirvo::model::read {

// The plain readers are the seam's (mirvo/platform/Json.h); the model adds 32-bit ids, chip amounts with
// warnings and the present-key variants of partial records.

const Json* Find(const Json& object, std::string_view key) {
    return json::Find(object, key);
}

std::int64_t AsInt(const Json& v) {
    return json::AsInt(v);
}

int AsInt32(const Json& v) {
    const std::int64_t i = AsInt(v);
    // Out-of-range numbers stop at the nearest limit instead of wrapping: 3000000000 reads as
    // 2147483647.
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(i);
}

double AsFloat(const Json& v) {
    return json::AsFloat(v);
}

bool AsBool(const Json& v) {
    return json::AsBool(v);
}

std::string AsText(const Json& v) {
    return json::AsText(v);
}

std::int64_t Int(const Json& o, std::string_view key) {
    return json::Int(o, key);
}

int Int32(const Json& o, std::string_view key) {
    // Goes through AsInt32, so a keyed read gets the same clamp as a bare value.
    const Json* v = Find(o, key);
    return v ? AsInt32(*v) : 0;
}

double Float(const Json& o, std::string_view key) {
    return json::Float(o, key);
}

bool Bool(const Json& o, std::string_view key) {
    return json::Bool(o, key);
}

std::string Text(const Json& o, std::string_view key) {
    return json::Text(o, key);
}

Chips ChipsOf(const Json& value, std::string_view what, Warnings& warnings) {
    const ChipsRead r = ReadChips(value);
    // A null reads as 0 without complaint, like a missing key.
    if (!r.ok() && r.error != ChipsError::Missing) warnings.push_back(r.Describe(what));
    return r.value;
}

Chips ChipsAt(const Json& object, std::string_view key, std::string_view what, Warnings& warnings) {
    const Json* v = Find(object, key);
    // A missing key gives 0 and adds no warning; a value that is present is judged by ChipsOf.
    return v ? ChipsOf(*v, what, warnings) : 0;
}

std::optional<int> OptInt32(const Json& object, std::string_view key) {
    const Json* v = Find(object, key);
    // Only a failed lookup gives nullopt. A present value of the wrong type still comes back as a
    // value, so a partial record can overwrite with it.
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
    // Once the key is found the result is engaged, even when the amount was bad and a warning was
    // added.
    return ChipsOf(*v, what, warnings);
}

}  // namespace mirvo::model::read
