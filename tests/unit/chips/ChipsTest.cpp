/*
 * Checks how chip amounts are read from JSON and how they are written for players. Reading yields
 * a value together with an error, so a caller can go on with a fallback and still report the
 * problem through Describe(). Formatting goes the other way, from a whole number to grouped text,
 * optionally with a currency symbol. Tables of cases hold the reading and money rules, including
 * both ends of the 64-bit range.
 */
#include "mirvo/chips/Chips.h"

#include <gtest/gtest.h>

namespace mirvo {
namespace {

using J = nlohmann::ordered_json;

// One input with its whole expected result. An error does not always mean a value of 0: 12.5 is
// cut to 12 and -2.5 to -2, both towards zero, and each still reports the fraction.
struct Row {
    const char* json;  // the value as it arrives
    ChipsSign sign;
    Chips value;
    ChipsError error;
};

TEST(ChipsTest, ReadsNumbersAndTextWithFallbacks) {
    const Row rows[] = {
        {"300", ChipsSign::NonNegative, 300, ChipsError::None},
        {"300.0", ChipsSign::NonNegative, 300, ChipsError::None},
        {"\"300\"", ChipsSign::NonNegative, 300, ChipsError::None},
        {"\" 1500.00 \"", ChipsSign::NonNegative, 1500, ChipsError::None},
        {"12.5", ChipsSign::NonNegative, 12, ChipsError::Fraction},
        {"\"12.5\"", ChipsSign::NonNegative, 12, ChipsError::Fraction},
        {"-5", ChipsSign::NonNegative, 0, ChipsError::Negative},
        {"\"-5\"", ChipsSign::NonNegative, 0, ChipsError::Negative},
        {"-5", ChipsSign::Signed, -5, ChipsError::None},
        {"\"-5\"", ChipsSign::Signed, -5, ChipsError::None},
        {"-2.5", ChipsSign::Signed, -2, ChipsError::Fraction},
        {"\"abc\"", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"\"\"", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"\"1e3\"", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"\".\"", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"\"3,000\"", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"true", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"[1]", ChipsSign::NonNegative, 0, ChipsError::NotANumber},
        {"null", ChipsSign::NonNegative, 0, ChipsError::Missing},
        {"9223372036854775807", ChipsSign::NonNegative, INT64_MAX, ChipsError::None},
        {"18446744073709551615", ChipsSign::NonNegative, 0, ChipsError::OutOfRange},
        {"\"99999999999999999999\"", ChipsSign::NonNegative, 0, ChipsError::OutOfRange},
        {"\"-9223372036854775808\"", ChipsSign::Signed, INT64_MIN, ChipsError::None},
        {"1e300", ChipsSign::NonNegative, 0, ChipsError::OutOfRange},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        const ChipsRead read = ReadChips(J::parse(r.json), r.sign);
        EXPECT_EQ(read.value, r.value);
        EXPECT_EQ(read.error, r.error);
        EXPECT_EQ(read.ok(), r.error == ChipsError::None);
        // The description is empty exactly when the read succeeded, so a caller can use it
        // directly as the message to log.
        EXPECT_EQ(read.Describe("x").empty(), read.ok());
    }
}

TEST(ChipsTest, ReadsMembersAndNamesTheProblem) {
    const J record = J::parse(R"({"balance": 1200, "pot": "x", "bet": 7.5})");
    EXPECT_EQ(ReadChips(record, "balance").value, 1200);
    EXPECT_EQ(ReadChips(record, "missing").error, ChipsError::Missing);
    // Looking up a name in something that is not an object counts as missing and does not throw.
    EXPECT_EQ(ReadChips(J::array(), "balance").error, ChipsError::Missing);
    // The value is dropped to 7 in the result, but the message still shows the number as it
    // arrived, with six decimals.
    EXPECT_EQ(ReadChips(record, "bet").Describe("bet"), "Chip amount bet: fraction (7.500000)");
    EXPECT_EQ(ReadChips(record, "pot").Describe("pot"), "Chip amount pot: not a number (x)");
    // Works with the unordered document type too.
    EXPECT_EQ(ReadChips(nlohmann::json::parse(R"({"b": "42"})"), "b").value, 42);
}

TEST(ChipsTest, FormatsGroupByThrees) {
    // Zero becomes empty text here, and FormatAmountWithZero() is the variant that prints it.
    EXPECT_EQ(FormatAmount(0), "");
    EXPECT_EQ(FormatAmountWithZero(0), "0");
    EXPECT_EQ(FormatAmount(999), "999");
    EXPECT_EQ(FormatAmount(1000), "1,000");
    EXPECT_EQ(FormatAmount(99999999), "99,999,999");
    EXPECT_EQ(FormatAmountWithZero(-1234567), "-1,234,567");
    // The lowest value has no positive counterpart in 64 signed bits, so negating it before
    // grouping the digits would overflow.
    EXPECT_EQ(FormatAmountWithZero(INT64_MIN), "-9,223,372,036,854,775,808");
}

TEST(ChipsTest, MoneyAsPlayersSeeIt) {
    struct Case {
        Chips value;
        // Decides what an amount of 0 looks like: the symbol with a 0, or nothing at all, symbol
        // included. Other amounts are not affected.
        ZeroShows zero;
        const char* currency;
        const char* shown;
    };
    const Case cases[] = {
        {283000, ZeroShows::Zero, "$", "$283,000"},     // the pot
        {10000, ZeroShows::Zero, "$", "$10,000"},       // a win
        {1000, ZeroShows::Nothing, "$", "$1,000"},      // a boot
        {999, ZeroShows::Zero, "$", "$999"},            // no separator below a thousand
        {0, ZeroShows::Zero, "$", "$0"},                // an empty pot: never a bare "$"
        {0, ZeroShows::Nothing, "$", ""},               // a stake of nothing
        {-500, ZeroShows::Zero, "$", "-$500"},          // the sign before the symbol
        {1234567, ZeroShows::Zero, "₹", "₹1,234,567"},  // a symbol of several bytes
        {INT64_MIN, ZeroShows::Zero, "$", "-$9,223,372,036,854,775,808"},
        {7, ZeroShows::Zero, "", "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMoney(c.currency, c.value, c.zero), c.shown) << c.value;
}

}  // namespace
}  // namespace mirvo
