/*
 * Reads integers and chip amounts from JSON, clamping integers to 32 bits and logging chip amounts
 * that are present but unreadable.
 */
#include "mirvo/core/Decode.h"

#include <limits>

namespace mirvo {

// Clamps because a plain narrowing cast would change the number: 3000000000 becomes 2147483647
// here.
std::int32_t ToInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t Int32(const Json& object, std::string_view key) {
    return ToInt32(json::Int(object, key));
}

namespace {

// A missing amount is not logged; other errors are, and the value held by the read is returned
// either way.
Chips Logged(const ChipsRead& read, std::string_view what, Logger& log) {
    if (!read.ok() && read.error != ChipsError::Missing) log.Write(read.Describe(what));
    return read.value;
}

}  // namespace

Chips ReadAmount(const Json& object, std::string_view key, Logger& log, ChipsSign sign) {
    return Logged(ReadChips(object, key, sign), key, log);
}

Chips ReadAmountValue(const Json& value, std::string_view what, Logger& log, ChipsSign sign) {
    return Logged(ReadChips(value, sign), what, log);
}

// Lets the caller tell a failed read, including a missing key, from a real amount.
std::optional<Chips> ReadAmountIfValid(const Json& object, std::string_view key, Logger& log,
                                       ChipsSign sign) {
    const ChipsRead read = ReadChips(object, key, sign);
    Logged(read, key, log);
    if (!read.ok()) return std::nullopt;
    return read.value;
}

}  // namespace mirvo
