/*
 * Checks the JSON helpers, which answer unusable input with a fallback value or a refusal rather
 * than an exception, and the encoding of form bodies. The readers take an object and a key; Parse
 * gives a result that tests false on failure and can put the reason in an error string.
 */
#include <gtest/gtest.h>

#include "mirvo/platform/Http.h"
#include "mirvo/platform/Json.h"

namespace mirvo {
namespace {

TEST(Json, LenientReadersFallBackToZeroAndEmpty) {
    auto o = Json::parse(R"({"i": 5, "f": 2.5, "s": "12", "sf": "3.75", "b": true, "bs": "true", "n": null,
                            "o": {}, "bad": "12abc", "big": 1e300})");
    EXPECT_EQ(json::Int(o, "i"), 5);
    EXPECT_EQ(json::Int(o, "s"), 12);
    // Fractions are cut, not rounded, for text and numbers alike: "3.75" gives 3 and 2.5 gives 2.
    EXPECT_EQ(json::Int(o, "sf"), 3);
    EXPECT_EQ(json::Int(o, "f"), 2);
    // Trailing letters spoil the whole text; the leading 12 is not used.
    EXPECT_EQ(json::Int(o, "bad"), 0);
    // 1e300 fits no integer type, and converting it directly would be undefined in C++, so the
    // reader gives 0.
    EXPECT_EQ(json::Int(o, "big"), 0);
    EXPECT_EQ(json::Int(o, "missing"), 0);
    EXPECT_EQ(json::Int(o, "o"), 0);
    EXPECT_DOUBLE_EQ(json::Float(o, "sf"), 3.75);
    EXPECT_DOUBLE_EQ(json::Float(o, "n"), 0.0);
    EXPECT_TRUE(json::Bool(o, "b"));
    EXPECT_TRUE(json::Bool(o, "bs"));
    EXPECT_FALSE(json::Bool(o, "missing"));
    EXPECT_EQ(json::Text(o, "i"), "5");
    EXPECT_EQ(json::Text(o, "n"), "");
    EXPECT_EQ(json::Text(o, "o"), "");
    EXPECT_EQ(json::Text(Json::array(), "x"), "");
}

TEST(Json, ParseAndDumpNeverThrow) {
    EXPECT_FALSE(json::Parse("{not json"));
    EXPECT_FALSE(json::Parse(""));
    EXPECT_TRUE(json::Parse("[1,2]"));
    // Neither byte can occur in valid UTF-8, so Dump has to cope with text that JSON cannot carry
    // as it is.
    Json bad = std::string("\xff\xfe");
    EXPECT_FALSE(json::Dump(bad).empty());
    // Key order is kept.
    EXPECT_EQ(json::Dump(*json::Parse(R"({"b":1,"a":2})")), R"({"b":1,"a":2})");
}

TEST(Json, NestingAndSizeAreCappedBeforeParsing) {
    auto nested = [](int depth, const char* open, const char* close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    std::string error;
    // The limit itself is still accepted; one level more is refused below.
    EXPECT_TRUE(json::Parse(nested(json::kMaxDepth, "[", "]"), &error)) << error;
    // A reply nested 60,000 deep would overflow the stack when copied; it is refused with the reason.
    EXPECT_FALSE(json::Parse(nested(60000, "[", "]"), &error));
    EXPECT_EQ(error, "nested deeper than 128 levels");
    EXPECT_FALSE(json::Parse(nested(json::kMaxDepth + 1, "{\"a\":", "}"), &error));
    // Brackets inside strings, escaped quotes among them, are text.
    const std::string inString = "[\"" + nested(500, "[", "]") + "\\\"{{{\"]";
    // Counted as nesting, these 500 brackets would pass the limit of 128, so the depth check has
    // to follow strings and their escapes.
    EXPECT_TRUE(json::Parse(inString, &error)) << error;
    EXPECT_FALSE(json::Parse(std::string(json::kMaxBytes + 1, ' '), &error));
    EXPECT_EQ(error, "larger than 16777216 bytes");
    EXPECT_FALSE(json::Parse("[1,", &error));
    EXPECT_EQ(error, "not JSON");
}

TEST(Http, FormEncoding) {
    // A space becomes a plus, and é becomes its two UTF-8 bytes, each escaped separately.
    EXPECT_EQ(FormEncode("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
    // A plus inside a value has to be escaped, or it would be read back as a space. The = and &
    // that join the pairs stay plain.
    EXPECT_EQ(FormEncode({{"email", "x@y.in"}, {"pass", "p+q"}}), "email=x%40y.in&pass=p%2Bq");
}

}  // namespace
}  // namespace mirvo
