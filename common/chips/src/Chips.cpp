/*
 * Turns numbers and decimal text into whole 64-bit chip amounts and prints such amounts with
 * grouped digits. The readers report trouble in the returned struct instead of throwing, and test
 * the range before they narrow a value, so an amount is never wrapped to fit. Integer input shares
 * one sign check, while floating and text input make their own because they must also notice a
 * lost fraction. The printing functions build on one another, with a single function doing the
 * grouping. No state is kept between calls.
 */
#include "mirvo/chips/Chips.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mirvo {

const char* ToString(ChipsError error) {
    switch (error) {
        case ChipsError::None:
            return "ok";
        case ChipsError::Missing:
            return "missing";
        case ChipsError::NotANumber:
            return "not a number";
        case ChipsError::Fraction:
            return "fraction";
        case ChipsError::Negative:
            return "negative";
        case ChipsError::OutOfRange:
            return "out of range";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "unknown";
}

std::string ChipsRead::Describe(std::string_view what) const {
    if (ok()) return {};
    std::string out = "Chip amount ";
    out += what;
    out += ": ";
    out += ToString(error);
    if (!text.empty()) {
        out += " (";
        // Long input is cut to 40 characters plus "..." to keep log lines short.
        out += text.size() > 40 ? text.substr(0, 40) + "..." : text;
        out += ")";
    }
    return out;
}

namespace {

// The text is kept only on failure; a successful read leaves it empty.
ChipsRead Checked(Chips v, ChipsSign sign, std::string text) {
    if (sign == ChipsSign::NonNegative && v < 0) return ChipsRead{0, ChipsError::Negative, std::move(text)};
    return ChipsRead{v, ChipsError::None, {}};
}

}  // namespace

ChipsRead ReadChipsInteger(std::int64_t value, ChipsSign sign) {
    return Checked(value, sign, std::to_string(value));
}

ChipsRead ReadChipsUnsigned(std::uint64_t value, ChipsSign sign) {
    // Compared as unsigned before the cast, since a value above the signed maximum would otherwise
    // turn negative.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<Chips>::max()))
        return ChipsRead{0, ChipsError::OutOfRange, std::to_string(value)};
    return Checked(static_cast<Chips>(value), sign, {});
}

ChipsRead ReadChipsNumber(double value, ChipsSign sign) {
    // NaN fails every comparison and would slip through the range test below, so it is caught
    // first.
    if (!std::isfinite(value)) return ChipsRead{0, ChipsError::NotANumber, "non-finite"};
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // The limits are uneven on purpose: -2^63 fits in 64 signed bits, 2^63 does not. This must
    // precede the cast, which is undefined for a double out of range.
    if (value >= kLimit || value < -kLimit)
        return ChipsRead{0, ChipsError::OutOfRange, std::to_string(value)};
    const double whole = std::trunc(value);
    const Chips v = static_cast<Chips>(whole);
    // Tests the original value, not the truncated one: -0.5 truncates to 0 but is still reported
    // as Negative.
    if (sign == ChipsSign::NonNegative && value < 0)
        return ChipsRead{0, ChipsError::Negative, std::to_string(value)};
    if (whole != value) return ChipsRead{v, ChipsError::Fraction, std::to_string(value)};
    return ChipsRead{v, ChipsError::None, {}};
}

ChipsRead ParseChips(std::string_view text, ChipsSign sign) {
    // Copied before trimming, because `text` shrinks as it is parsed; capped at 64 characters.
    const std::string original(text.substr(0, 64));
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) return ChipsRead{0, ChipsError::NotANumber, original};

    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    // Without a dot the whole text is the integer part. "5." and ".5" are accepted with one side
    // empty; in "1.2.3" the second dot lands in the fraction and fails the digit test.
    std::string_view intPart = text.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (intPart.empty() && fracPart.empty()) return ChipsRead{0, ChipsError::NotANumber, original};
    if (!digits(intPart) || !digits(fracPart) ||
        (dot != std::string_view::npos && fracPart.empty() && intPart.empty()))
        return ChipsRead{0, ChipsError::NotANumber, original};

    std::uint64_t magnitude = 0;
    if (!intPart.empty()) {
        auto [ptr, ec] = std::from_chars(intPart.data(), intPart.data() + intPart.size(), magnitude);
        // The characters are known to be digits by now, so a failure here means the number exceeds
        // 64 unsigned bits.
        if (ec != std::errc{} || ptr != intPart.data() + intPart.size())
            return ChipsRead{0, ChipsError::OutOfRange, original};
    }
    // The negative side reaches one further: 9223372036854775808 is accepted only with a minus
    // sign.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<Chips>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return ChipsRead{0, ChipsError::OutOfRange, original};
    // Negated while unsigned, so the lowest amount does not overflow: 0 - 5 wraps to 2^64 - 5,
    // which converts to -5.
    Chips v = negative ? static_cast<Chips>(0 - magnitude) : static_cast<Chips>(magnitude);
    bool fraction = false;
    for (char c : fracPart) fraction = fraction || c != '0';

    // "-0" and "-0.0" pass as zero, while "-0.5" is Negative although its whole part is 0.
    if (sign == ChipsSign::NonNegative && negative && (magnitude != 0 || fraction))
        return ChipsRead{0, ChipsError::Negative, original};
    if (fraction) return ChipsRead{v, ChipsError::Fraction, original};
    return ChipsRead{v, ChipsError::None, {}};
}

std::string FormatAmountWithZero(Chips value) {
    // Magnitude as unsigned so the most negative value does not overflow.
    std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) out += '-';
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in when the digits left are a multiple of three: for 1234567 that is at i =
        // 1 and i = 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string FormatAmount(Chips value) {
    if (value == 0) return "";
    return FormatAmountWithZero(value);
}

std::string FormatMoney(std::string_view currency, Chips value, ZeroShows zero) {
    if (value == 0 && zero == ZeroShows::Nothing) return "";
    std::string digits = FormatAmountWithZero(value);
    std::string out;
    if (value < 0) {
        out += '-';
        // The minus sign is already written ahead of the symbol, so the one from the grouped
        // digits is dropped: "-1,500" with "$" becomes "-$1,500".
        digits.erase(0, 1);
    }
    out += currency;
    out += digits;
    return out;
}

}  // namespace mirvo
