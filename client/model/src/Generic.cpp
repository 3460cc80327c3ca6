/*
 * Converts one scalar, already read from a tree or a reader, into an integer, a double, a bool,
 * text or a chip amount. The plain conversions never report failure: what they can't read becomes
 * 0, false or empty text. Chip amounts instead carry an error kind and often the offending text,
 * from which the callers in Generic.h and Decoders.h build warnings and apply the upper limit.
 */
#include "Generic.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mirvo::model::gen {

std::int64_t AsInt(const Scalar& s) {
    switch (s.kind) {
        case JsonKind::Number:
            switch (s.number.kind) {
                case JsonNumber::Kind::Unsigned:
                    return static_cast<std::int64_t>(s.number.u);
                case JsonNumber::Kind::Signed:
                    return s.number.i;
                case JsonNumber::Kind::Float: {
                    const double d = s.number.d;
                    if (!std::isfinite(d)) return 0;
                    // Casting a double outside the 64-bit range is undefined, so the bound sits
                    // just under 2^63 (about 9.223e18). Such values give 0, not the nearest limit.
                    if (d >= 9.2e18 || d <= -9.2e18) return 0;
                    return static_cast<std::int64_t>(d);
                }
            }
            return 0;
        case JsonKind::Bool:
            return s.boolean ? 1 : 0;
        case JsonKind::String: {
            std::int64_t out = 0;
            // from_chars skips no blanks itself, hence the loop over leading spaces.
            const char* first = s.text.data();
            const char* last = first + s.text.size();
            while (first < last && *first == ' ') ++first;
            auto [p, ec] = std::from_chars(first, last, out);
            // The digits must run to the end or to a dot: " 42.9" gives 42, while "42a", "1e3" and
            // an overflowing number give 0.
            if (ec == std::errc() && (p == last || *p == '.')) return out;
            return 0;
        }
        default:
            return 0;
    }
}

// Clamps instead of wrapping, so 3000000000 becomes 2147483647. A float too large for AsInt has
// already become 0 there.
int AsInt32(const Scalar& s) {
    const std::int64_t i = AsInt(s);
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(i);
}

double AsFloat(const Scalar& s) {
    switch (s.kind) {
        case JsonKind::Number:
            return s.number.AsDouble();
        case JsonKind::Bool:
            return s.boolean ? 1.0 : 0.0;
        case JsonKind::String: {
            double out = 0;
            auto [p, ec] = std::from_chars(s.text.data(), s.text.data() + s.text.size(), out);
            // Only the start of the text has to be a number, so "1.5x" gives 1.5, but a leading
            // space gives 0. The finite check is needed because from_chars accepts "inf" and
            // "nan".
            if (ec == std::errc() && std::isfinite(out)) return out;
            return 0.0;
        }
        default:
            return 0.0;
    }
}

bool AsBool(const Scalar& s) {
    switch (s.kind) {
        case JsonKind::Bool:
            return s.boolean;
        case JsonKind::Number:
            return AsFloat(s) != 0.0;
        case JsonKind::String:
            // Exact spellings only; "TRUE" or "yes" is false.
            return s.text == "true" || s.text == "True" || s.text == "1";
        default:
            return false;
    }
}

std::string AsText(const Scalar& s) {
    switch (s.kind) {
        case JsonKind::String:
            return std::string(s.text);
        case JsonKind::Bool:
            return s.boolean ? "true" : "false";
        case JsonKind::Number:
            switch (s.number.kind) {
                case JsonNumber::Kind::Unsigned:
                    return std::to_string(s.number.u);
                case JsonNumber::Kind::Signed:
                    return std::to_string(s.number.i);
                case JsonNumber::Kind::Float:
                    return Json(s.number.d).dump();  // the tree's own number format
            }
            return "";
        default:
            return "";
    }
}

ChipsRead ChipsOfScalar(const Scalar& s) {
    switch (s.kind) {
        case JsonKind::Null:
        case JsonKind::Invalid:
            // Missing is not a refusal: Judge and CheckedChips turn it into 0 without a warning.
            return ChipsRead{0, ChipsError::Missing, {}};
        case JsonKind::Number:
            switch (s.number.kind) {
                case JsonNumber::Kind::Unsigned:
                    return ReadChipsUnsigned(s.number.u, ChipsSign::NonNegative);
                case JsonNumber::Kind::Signed:
                    return ReadChipsInteger(s.number.i, ChipsSign::NonNegative);
                case JsonNumber::Kind::Float: {
                    const double d = s.number.d;
                    // The cheap cases here; the others (with their text for the log) as ReadChips reads them.
                    if (d >= 0 && d < 9007199254740992.0 && std::trunc(d) == d)
                        return ChipsRead{static_cast<Chips>(d), ChipsError::None, {}};
                    // Only fractions get this far, as whole amounts returned above. 12.5 yields
                    // the value 12, the error Fraction and the text "12.5".
                    if (d > 0 && d < 9007199254740992.0) {
                        // The shortest form of a double takes at most 24 characters, so the buffer
                        // suffices and the to_chars error needs no check.
                        char text[32];
                        const auto end = std::to_chars(text, text + sizeof text, d).ptr;
                        return ChipsRead{static_cast<Chips>(d), ChipsError::Fraction, std::string(text, end)};
                    }
                    // Left for this call are negatives, NaN, infinities and values from 2^53 up.
                    return ReadChipsNumber(d, ChipsSign::NonNegative);
                }
            }
            break;
        case JsonKind::String:
            return ParseChips(s.text, ChipsSign::NonNegative);
        case JsonKind::Bool:
            // Stricter than AsInt, which reads true as 1: a bool is no amount.
            return ChipsRead{0, ChipsError::NotANumber, s.boolean ? "true" : "false"};
        case JsonKind::Array:
        case JsonKind::Object:
            break;
    }
    // A Scalar keeps no content of an array or object, so the text is empty here; ReadAmount and
    // CheckedChips catch both kinds beforehand and supply the dump themselves.
    return ChipsRead{0, ChipsError::NotANumber, {}};
}

}  // namespace mirvo::model::gen
