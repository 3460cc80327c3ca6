#pragma once

// One set of decoders for two kinds of input: a parsed tree (`const Json&`) and a value read in place from a
// protocol::JsonReader (`Value&`, read at most once, passed over when the decoder does not read it). The
// decoders visit an object's members in their order and read each value once, so both inputs give the same
// result. The lenient reading rules are those of mirvo/platform/Json.h, applied to a `Scalar`.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "mirvo/chips/Chips.h"
#include "mirvo/model/Decoded.h"
#include "mirvo/protocol/Codec.h"
#include "mirvo/protocol/JsonReader.h"

namespace mirvo::model::gen {

using protocol::JsonKind;
using protocol::JsonNumber;

// Largest chip amount taken from the wire: 2^53 - 1, the largest integer every peer holds exactly.
inline constexpr Chips kMaxWireChips = (Chips{1} << 53) - 1;

// A value's scalar content, read once. Arrays and objects keep only their kind.
struct Scalar {
    JsonKind kind = JsonKind::Null;
    JsonNumber number;
    bool boolean = false;
    std::string_view text;  // a string's content; lives until the next read of the same input
};

// A member's name compared with a literal (a fixed-size compare the compiler inlines).
template <std::size_t N>
bool Is(std::string_view key, const char (&literal)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

// ---- Trees

inline JsonKind KindOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return JsonKind::Null;
        case Json::value_t::boolean:
            return JsonKind::Bool;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return JsonKind::Number;
        case Json::value_t::string:
            return JsonKind::String;
        case Json::value_t::array:
            return JsonKind::Array;
        case Json::value_t::object:
            return JsonKind::Object;
        case Json::value_t::binary:
            return JsonKind::Invalid;
    }
    return JsonKind::Invalid;
}

inline Scalar ScalarOf(const Json& v) {
    Scalar s;
    s.kind = KindOf(v);
    if (v.is_number_unsigned()) {
        s.number = {JsonNumber::Kind::Unsigned, v.get<std::uint64_t>(), 0, 0};
    } else if (v.is_number_integer()) {
        s.number = {JsonNumber::Kind::Signed, 0, v.get<std::int64_t>(), 0};
    } else if (v.is_number_float()) {
        s.number = {JsonNumber::Kind::Float, 0, 0, v.get<double>()};
    } else if (v.is_boolean()) {
        s.boolean = v.get<bool>();
    } else if (v.is_string()) {
        s.text = v.get_ref<const std::string&>();
    }
    return s;
}

template <class F>
void Members(const Json& v, F&& f) {
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end(); ++it) f(std::string_view(it.key()), *it);
}

template <class F>
void Items(const Json& v, F&& f) {
    if (!v.is_array()) return;
    for (const Json& item : v) f(item);
}

inline std::string DumpOf(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- Values read in place

class Value {
  public:
    explicit Value(protocol::JsonReader& reader) : r(reader) {}
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    protocol::JsonReader& r;
    bool used = false;  // read (or passed over) already
};

inline JsonKind KindOf(Value& v) {
    return v.used ? JsonKind::Invalid : v.r.Peek();
}

inline Scalar ScalarOf(Value& v) {
    Scalar s;
    if (v.used) return s;
    v.used = true;
    s.kind = v.r.Peek();
    switch (s.kind) {
        case JsonKind::Null:
            v.r.ReadNull();
            break;
        case JsonKind::Bool:
            v.r.ReadBool(s.boolean);
            break;
        case JsonKind::Number:
            v.r.ReadNumber(s.number);
            break;
        case JsonKind::String:
            v.r.ReadString(s.text);
            break;
        case JsonKind::Array:
        case JsonKind::Object:
            v.r.Skip();
            break;
        case JsonKind::Invalid:
            break;
    }
    if (!v.r.ok()) return Scalar{};
    return s;
}

template <class F>
void Members(Value& v, F&& f) {
    if (KindOf(v) != JsonKind::Object) return;
    v.used = true;
    v.r.EnterObject();
    std::string_view key;
    while (v.r.NextMember(key)) {
        Value member(v.r);
        f(key, member);
        if (!member.used) v.r.Skip();
    }
}

template <class F>
void Items(Value& v, F&& f) {
    if (KindOf(v) != JsonKind::Array) return;
    v.used = true;
    v.r.EnterArray();
    while (v.r.NextItem()) {
        Value item(v.r);
        f(item);
        if (!item.used) v.r.Skip();
    }
}

inline std::string DumpOf(Value& v) {
    if (v.used) return "null";
    v.used = true;
    Json tree;
    if (!protocol::ReadJsonTree(v.r, tree)) return "null";
    return DumpOf(tree);
}

// ---- Lenient conversions (as mirvo/platform/Json.h reads a tree)

std::int64_t AsInt(const Scalar& s);
int AsInt32(const Scalar& s);  // AsInt clamped to 32 bits
double AsFloat(const Scalar& s);
bool AsBool(const Scalar& s);
std::string AsText(const Scalar& s);
// ReadChips of a scalar (an array or object is NotANumber, its text given by the caller).
ChipsRead ChipsOfScalar(const Scalar& s);

template <class V>
std::int64_t Int(V& v) {
    return AsInt(ScalarOf(v));
}
template <class V>
int Int32(V& v) {
    return AsInt32(ScalarOf(v));
}
template <class V>
double Float(V& v) {
    return AsFloat(ScalarOf(v));
}
template <class V>
bool Bool(V& v) {
    return AsBool(ScalarOf(v));
}
template <class V>
std::string Text(V& v) {
    return AsText(ScalarOf(v));
}

// A chip amount, checked: a whole amount from 0 to kMaxWireChips. nullopt when refused (negative, beyond
// the range, not a number), with a warning naming `what`; a fraction reads as its whole part with a
// warning; a null reads as 0 without one.
template <class V>
std::optional<Chips> CheckedChips(V& v, std::string_view what, Warnings& warnings) {
    ChipsRead r;
    const JsonKind kind = KindOf(v);
    if (kind == JsonKind::Array || kind == JsonKind::Object) {
        r = ChipsRead{0, ChipsError::NotANumber, DumpOf(v)};
    } else {
        r = ChipsOfScalar(ScalarOf(v));
    }
    if (r.error == ChipsError::Missing) return Chips{0};
    if ((r.ok() || r.error == ChipsError::Fraction) && r.value > kMaxWireChips)
        r = ChipsRead{0, ChipsError::OutOfRange, std::to_string(r.value)};
    if (r.ok()) return r.value;
    warnings.push_back(r.Describe(what));
    if (r.error == ChipsError::Fraction) return r.value;
    return std::nullopt;
}

// The same, reading a refused amount as 0.
template <class V>
Chips ChipsOf(V& v, std::string_view what, Warnings& warnings) {
    return CheckedChips(v, what, warnings).value_or(0);
}

}  // namespace mirvo::model::gen
