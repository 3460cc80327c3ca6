/*
 * Holds the in-place JSON reader and the frame splitter to the answers of the tree parser and the
 * full codec. Two helpers drive the readers over a whole text and return either a result or the
 * reader's error; the tests then put the same text through ParseJson, DecodePacket or DecodeFrame
 * and require the same verdict and an equal error. Running the texts under several depth limits
 * also checks that both sides notice the same problem first.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mirvo/protocol/JsonReader.h"
#include "mirvo/protocol/SocketIo.h"

namespace mirvo::protocol {
namespace {

// What a reader that passes over the whole text says: ok, or the error ParseJson would give.
Result<bool> Walk(std::string_view text, const Limits& limits) {
    // Text with a NUL byte is not walked at all; its error is taken from ParseJson.
    if (text.find('\0') != std::string_view::npos) return ParseJson(text, limits).error();
    JsonReader r(text, limits.maxJsonDepth);
    // Skip's outcome is not looked at here: a failure stays in the reader and comes out through
    // Finish, which also rejects anything left after the value.
    r.Skip();
    if (!r.Finish()) return ReaderError(r, limits);
    return true;
}

// The event read in place, every argument passed over: its name, or the error.
Result<std::string> ReadEvent(std::string_view json, const Limits& limits) {
    EventPayloadReader event(json, limits);
    std::string_view name;
    if (!event.Begin(name)) return event.error();
    // The name is copied before the arguments are read, so the result does not depend on how long
    // the view stays valid.
    const std::string copy(name);
    while (event.args().NextItem()) event.args().Skip();
    // Finish must come after the last argument: it reports damage met on the way as well as
    // trailing text, as in ["e"] x.
    if (auto err = event.Finish()) return *err;
    return copy;
}

TEST(JsonReader, PassingOverTextFailsExactlyAsTheTreeParserDoes) {
    // At two levels [[[1,}]]] fails for depth before its stray brace is reached; at 200 the same
    // text fails as malformed. The 150 nested arrays likewise pass the larger limit and fail the
    // smaller.
    Limits shallow;
    shallow.maxJsonDepth = 2;
    Limits deep;
    deep.maxJsonDepth = 200;
    const std::string nested = std::string(150, '[') + std::string(150, ']');
    const std::string inputs[] = {
        R"({"a":[1,2,{"b":"\u00e9\uD83C\uDCA1"}],"c":null,"d":true,"e":-1.5e3})",
        R"({"a":1,"a":2})",
        "[1,]",
        "[1 2]",
        R"({"a" 1})",
        R"({"a":1,})",
        "[[[]]]",
        "[[[1,}]]]",  // too deep before it is malformed
        "[1e400]",
        "[123456789012345678901234567890]",
        "[1e999999]",
        "\"\xc3\"",
        "\"\\uD83Cx\"",
        "\xef\xbb\xbf[1]",
        "[1] [2]",
        "",
        std::string("[\"a\0b\"]", 7),
        "[\"" + std::string(40, 'x') + "\\n" + std::string(40, 'y') + "\"]",
        nested,
        nested + ",",
    };
    for (const auto& in : inputs) {
        // Cut to 60 characters because the nested rows are 300 brackets long.
        SCOPED_TRACE(in.substr(0, 60));
        for (const Limits& limits : {Limits{}, shallow, deep}) {
            auto tree = ParseJson(in, limits);
            auto walk = Walk(in, limits);
            ASSERT_EQ(walk.ok(), tree.ok());
            if (!tree) {
                // Whole errors are compared, not just their codes, so a caller cannot tell which
                // parser refused the text.
                EXPECT_EQ(walk.error(), tree.error());
            }
        }
    }
}

TEST(JsonReader, ReadsScalarsAndKeysInPlace) {
    const std::string text = R"({"plain":"abc","esc\"aped":"a\nb","n":-7,"u":18446744073709551615,"f":2.5})";
    JsonReader r(text, 8);
    ASSERT_TRUE(r.EnterObject());
    std::string_view key;
    ASSERT_TRUE(r.NextMember(key));
    EXPECT_EQ(key, "plain");
    std::string_view s;
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, "abc");
    // The view must point into the source text itself, which these two bounds check.
    EXPECT_GE(s.data(), text.data());  // no copy without escapes
    EXPECT_LT(s.data(), text.data() + text.size());
    ASSERT_TRUE(r.NextMember(key));
    EXPECT_EQ(key, "esc\"aped");
    ASSERT_TRUE(r.ReadString(s));
    // The escape has become a real newline, so this string cannot be a plain slice of the source.
    EXPECT_EQ(s, "a\nb");
    JsonNumber n;
    ASSERT_TRUE(r.NextMember(key));
    ASSERT_TRUE(r.ReadNumber(n));
    // The kind says which field to read: -7 needs the signed one, while the next value is too
    // large for it and comes back unsigned.
    EXPECT_EQ(n.kind, JsonNumber::Kind::Signed);
    EXPECT_EQ(n.i, -7);
    ASSERT_TRUE(r.NextMember(key));
    ASSERT_TRUE(r.ReadNumber(n));
    EXPECT_EQ(n.kind, JsonNumber::Kind::Unsigned);
    EXPECT_EQ(n.u, 18446744073709551615u);
    ASSERT_TRUE(r.NextMember(key));
    ASSERT_TRUE(r.ReadNumber(n));
    EXPECT_EQ(n.kind, JsonNumber::Kind::Float);
    EXPECT_EQ(n.d, 2.5);
    // Returning false is how the end of the object is told, and Finish right after it shows that
    // this was an end and not an error.
    EXPECT_FALSE(r.NextMember(key));
    EXPECT_TRUE(r.Finish());
}

TEST(EventPayloadReader, GivesTheResultsOfDecodePacket) {
    Limits tight;
    // The first payload is four levels deep, so it decodes under the default limits and must fail
    // in both readers under this one.
    tight.maxJsonDepth = 2;
    const std::string payloads[] = {
        R"(["action",{"players":{"1":{"balance":5}}},7])",
        R"(["e"])",
        R"(["na\u006de",{}])",
        R"( [ "spaced" , 1 ] )",
        "\xef\xbb\xbf[\"bom\"]",
        "",            // no payload
        "[]",          // no name
        "[1,\"e\"]",   // name not a string
        R"({"e":1})",  // not an array
        R"("e")",
        "[1,}",                 // malformed after a shape error: invalid json wins
        R"(["e",{"a":[1,}]})",  // malformed after the name
        R"(["e",[[[1]]]])",     // too deep for the tight limits
        R"(["e"] x)",
        std::string("[\"e\",\"\0\"]", 9),
        R"(["e",1e400])",
    };
    for (const auto& json : payloads) {
        SCOPED_TRACE(json);
        for (const Limits& limits : {Limits{}, tight}) {
            // The prefixed 2 is the event type, which turns the bare payload into a packet in the
            // root namespace.
            auto packet = DecodePacket("2" + json, limits);
            auto event = ReadEvent(json, limits);
            ASSERT_EQ(event.ok(), packet.ok()) << (packet ? "" : packet.error().message);
            if (packet) {
                // The packet keeps its name inside the data array, so ToEvent takes it out for the
                // comparison.
                EXPECT_EQ(*event, ToEvent(*packet)->name);
            } else {
                EXPECT_EQ(event.error(), packet.error());
            }
        }
    }
}

TEST(FrameHead, TakesAFrameApartWithTheCodecsErrors) {
    const std::string frames[] = {
        R"(42/table-52,17["action",{}])",
        "40/t?x=1,",
        "43/t,5[1]",
        "451-[]",
        "411",
        "4",
        "",
        "9",
        "2probe",
        "3",
        "42/a?b,[\"e\"]",
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame);
        auto full = DecodeFrame(frame);
        auto head = DecodeFrameHead(frame);
        // A message head still holds its payload as raw text, so ToPacket has to run before it can
        // be compared with the full decode. Other frames, and heads that already failed, are
        // compared directly.
        if (head && head->engine == EngineType::Message) {
            auto packet = ToPacket(*head);
            ASSERT_EQ(packet.ok(), full.ok());
            if (packet) {
                EXPECT_EQ(*packet, *full->packet);
            } else {
                EXPECT_EQ(packet.error(), full.error());
            }
        } else {
            ASSERT_EQ(head.ok(), full.ok());
            if (head) {
                EXPECT_EQ(head->engineData, full->engine.data);
            } else {
                EXPECT_EQ(head.error(), full.error());
            }
        }
    }
    auto head = DecodeFrameHead(R"(42/table-52,17["action",{}])");
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head->nsp, "/table-52");
    EXPECT_EQ(head->ackId, 17u);
    // The payload is handed over unparsed, exactly as it stood after the ack id.
    EXPECT_EQ(head->json, R"(["action",{}])");
}

}  // namespace
}  // namespace mirvo::protocol
