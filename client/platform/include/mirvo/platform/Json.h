#pragma once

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

// Parses without throwing; nullopt when the text is not JSON.
std::optional<Json> Parse(std::string_view text);
// Serialises without throwing (invalid UTF-8 is replaced).
std::string Dump(const Json& value);

}  // namespace json
}  // namespace mirvo
