#pragma once

#include <string>
#include <string_view>

#include "mirvo/protocol/Codec.h"
#include "mirvo/protocol/JsonReader.h"

namespace mirvo::protocol::detail {

// Largest nesting the recursive parser takes on; deeper limits use nlohmann's iterative parser.
inline constexpr int kFastParserMaxDepth = 256;

// Strict RFC 8259 parsing into the same values nlohmann's parser builds (a leading UTF-8 BOM is skipped as
// it does; duplicate keys keep their first position and their last value). False with `error` set on
// invalid input or nesting deeper than `maxDepth`; `tooDeep` tells which.
bool ParseJsonFast(std::string_view text, int maxDepth, Json& out, std::string& error, bool& tooDeep);

// The next value of a reader as a tree (the reader's depth limit applies). False when the reader failed.
bool BuildJson(JsonReader& reader, Json& out);

}  // namespace mirvo::protocol::detail
