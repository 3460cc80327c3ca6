#pragma once

// Lenient readers of the wire records, as the client reads them everywhere: a missing key or a value of the
// wrong type reads as 0, 0.0, false or "".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirvo/chips/Chips.h"
#include "mirvo/model/Decoded.h"

namespace mirvo::model::read {

const Json* Find(const Json& object, std::string_view key);

std::int64_t AsInt(const Json& value);
int AsInt32(const Json& value);  // AsInt clamped to 32 bits
double AsFloat(const Json& value);
bool AsBool(const Json& value);
std::string AsText(const Json& value);

std::int64_t Int(const Json& object, std::string_view key);
int Int32(const Json& object, std::string_view key);
double Float(const Json& object, std::string_view key);
bool Bool(const Json& object, std::string_view key);
std::string Text(const Json& object, std::string_view key);

// A chip amount; a value that is there but not a whole amount of zero or more reads as ReadChips' fallback
// and adds a warning naming `what`.
Chips ChipsOf(const Json& value, std::string_view what, Warnings& warnings);
Chips ChipsAt(const Json& object, std::string_view key, std::string_view what, Warnings& warnings);

// Present-key variants for partial records: nullopt when the key is missing.
std::optional<int> OptInt32(const Json& object, std::string_view key);
std::optional<bool> OptBool(const Json& object, std::string_view key);
std::optional<std::string> OptText(const Json& object, std::string_view key);
std::optional<Chips> OptChips(const Json& object, std::string_view key, std::string_view what,
                              Warnings& warnings);

}  // namespace mirvo::model::read
