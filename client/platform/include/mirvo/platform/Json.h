#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirvo {

using Json = nlohmann::ordered_json;

// Lenient readers: a missing key or a value of the wrong type reads as 0, 0.0, false or "". Numbers given as
// decimal text are accepted where a number is expected, and numbers are written as text where text is
// expected.
namespace json {

const Json* Find(const Json& object, std::string_view key);
std::int64_t Int(const Json& object, std::string_view key);
double Float(const Json& object, std::string_view key);
bool Bool(const Json& object, std::string_view key);
std::string Text(const Json& object, std::string_view key);

std::int64_t AsInt(const Json& value);
double AsFloat(const Json& value);
bool AsBool(const Json& value);
std::string AsText(const Json& value);

// Every text parsed is capped: deeper nesting would overflow the stack when the value is copied or freed,
// and nothing the client reads (replies, settings, configs, layouts) comes near either limit.
inline constexpr int kMaxDepth = 128;
inline constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

// Parses without throwing; nullopt when the text is not JSON, is nested deeper than kMaxDepth or is longer
// than kMaxBytes. `error`, when given, says which.
std::optional<Json> Parse(std::string_view text, std::string* error = nullptr);
// Serialises without throwing (invalid UTF-8 is replaced).
std::string Dump(const Json& value);

}  // namespace json
}  // namespace mirvo
