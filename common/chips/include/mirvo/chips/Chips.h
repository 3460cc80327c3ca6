#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirvo {

// A chip amount: always a whole number of chips.
using Chips = std::int64_t;

// Why a value could not be read as a chip amount.
enum class ChipsError {
    None,
    Missing,     // no value (a missing key or null)
    NotANumber,  // neither a number nor decimal text
    Fraction,    // a number with a fractional part
    Negative,    // below zero where only amounts of zero or more are allowed
    OutOfRange,  // outside the 64-bit range
};
const char* ToString(ChipsError error);

enum class ChipsSign { NonNegative, Signed };

// The result of reading a chip amount. On an error `value` is the fallback: a fraction reads as its whole
// part toward zero (never more chips than were sent), anything else as 0.
struct ChipsRead {
    Chips value = 0;
    ChipsError error = ChipsError::None;
    bool ok() const { return error == ChipsError::None; }
    // "Fraction in balance: 12.5" and the like, for a log line; empty when the read succeeded.
    std::string Describe(std::string_view what) const;
    std::string text;  // the value as received, for Describe
};

// Reads decimal text: optional sign, digits, an optional fractional part ("300", "-5", "300.0", "12.5").
// Surrounding white space is allowed.
ChipsRead ParseChips(std::string_view text, ChipsSign sign = ChipsSign::NonNegative);
ChipsRead ReadChipsNumber(double value, ChipsSign sign);
ChipsRead ReadChipsInteger(std::int64_t value, ChipsSign sign);
ChipsRead ReadChipsUnsigned(std::uint64_t value, ChipsSign sign);

// Reads a JSON number or decimal text. Works with both nlohmann::json and nlohmann::ordered_json.
template <class J>
ChipsRead ReadChips(const J& value, ChipsSign sign = ChipsSign::NonNegative) {
    if (value.is_null()) return ChipsRead{0, ChipsError::Missing, {}};
    if (value.is_number_unsigned()) return ReadChipsUnsigned(value.template get<std::uint64_t>(), sign);
    if (value.is_number_integer()) return ReadChipsInteger(value.template get<std::int64_t>(), sign);
    if (value.is_number_float()) return ReadChipsNumber(value.template get<double>(), sign);
    if (value.is_string()) return ParseChips(value.template get_ref<const std::string&>(), sign);
    return ChipsRead{0, ChipsError::NotANumber, value.dump()};
}

// Reads the member `key` of an object; a missing member (or a value that is not an object) is Missing.
template <class J>
ChipsRead ReadChips(const J& object, std::string_view key, ChipsSign sign = ChipsSign::NonNegative) {
    if (!object.is_object()) return ChipsRead{0, ChipsError::Missing, {}};
    auto it = object.find(key);
    if (it == object.end()) return ChipsRead{0, ChipsError::Missing, {}};
    return ReadChips(*it, sign);
}

// Display formats. "###,###": digits grouped by threes, 0 prints as "". "#,##0": the same, 0 prints as "0".
std::string FormatAmount(Chips value);
std::string FormatAmountWithZero(Chips value);

// An amount as shown to a player: the currency symbol, then the digits grouped ("$283,000", "-$500").
// Zero shows as "$0" with `ZeroShows::Zero` and as nothing at all with `ZeroShows::Nothing`: never a bare
// symbol.
enum class ZeroShows { Zero, Nothing };
std::string FormatMoney(std::string_view currency, Chips value, ZeroShows zero = ZeroShows::Zero);

}  // namespace mirvo
