/*
 * Checks the functions that turn amounts, message placeholders, durations and timestamps into
 * text. They are called directly with fixed inputs and need no application or fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "mirvo/core/Format.h"

namespace mirvo {
namespace {

TEST(AmountFormat, GroupsByThreesAndZeroPrintsPerFormat) {
    struct Case {
        std::int64_t value;
        const char* grouped;
        const char* withZero;
    };
    // Zero is where the two formats differ: empty text in one, "0" in the other. The smallest
    // 64-bit value is included because its positive counterpart does not fit the type, so simply
    // negating it would overflow.
    const Case cases[] = {
        {0, "", "0"},
        {7, "7", "7"},
        {999, "999", "999"},
        {1000, "1,000", "1,000"},
        {100000, "100,000", "100,000"},
        {1234567, "1,234,567", "1,234,567"},
        {-1500, "-1,500", "-1,500"},
        {5'000'000'000'000, "5,000,000,000,000", "5,000,000,000,000"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808",
         "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatAmount(c.value), c.grouped) << c.value;
        EXPECT_EQ(FormatAmountWithZero(c.value), c.withZero) << c.value;
    }
}

TEST(Placeholders, ReplacesNamesAndAmountOnceWithoutRescanning) {
    // The first name itself contains "##". It must come out as "A##", which shows that inserted
    // text is not searched for placeholders again.
    MessageArgs args{.firstUser = "A##", .secondUser = "Bob", .amount = 25000, .currency = "₹"};
    EXPECT_EQ(ReplacePlaceholders("@@ asks ## for $$$", args), "A## asks Bob for ₹25,000");
    EXPECT_EQ(ReplacePlaceholders("@@ left", MessageArgs{.firstUser = "Ann"}), "Ann left");
    // A placeholder without a value stays.
    EXPECT_EQ(ReplacePlaceholders("pay $$$", MessageArgs{.firstUser = "x"}), "pay $$$");
}

TEST(TimeFormat, LongShortAndDaysDropped) {
    // 10799 = 2 * 3600 + 59 * 60 + 59, one second short of three hours.
    EXPECT_EQ(FormatLongTime(10799), "02:59:59");
    EXPECT_EQ(FormatLongTime(25 * 3600), "01:00:00");
    EXPECT_EQ(FormatLongTime(0), "00:00:00");
    EXPECT_EQ(FormatShortTime(3599), "59:59");
    // The choice changes at 3600 seconds: 3599 still has the short form, and 3600 is the first
    // value with hours.
    EXPECT_EQ(FormatShortOrLongTime(3599), "59:59");
    EXPECT_EQ(FormatShortOrLongTime(3600), "01:00:00");
    EXPECT_EQ(FormatShortOrLongTime(1800), "30:00");
}

TEST(LogTime, MonthDayYearTwoDigitsUtc) {
    // 2026-12-17 14:37:10 UTC
    EXPECT_EQ(FormatLogTime(1'797'518'230'000), "12/17/2026 14:37:10");
    // 2027-01-05 09:03:04 UTC
    EXPECT_EQ(FormatLogTime(1'799'139'784'000), "01/05/2027 09:03:04");
}

}  // namespace
}  // namespace mirvo
