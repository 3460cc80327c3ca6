// The server writes its event and acknowledgement frames without the codec's packet and copies: the bytes
// must be the codec's, for every kind of payload, and the size cap must refuse what the codec refuses.
#include "Frames.h"

#include "mirvo/protocol/SocketIo.h"

#include <gtest/gtest.h>

namespace mirvo::server::realtime {
namespace {

using protocol::Json;

std::vector<Json> Payloads() {
    return {
        Json::object(),
        Json{{"playerId", 3}, {"action", "chaal"}, {"xFactor", 1}, {"amount", -12.5}},
        Json::array({1, "two", nullptr, true, Json::array()}),
        Json("text with \"quotes\", \\ and \n newline, \u00e9 \u0915 \U0001F600"),
        Json(std::string("bad utf-8 \xff\xfe here")),  // replaced by U+FFFD, as the codec does
        Json(1e308),
        Json(nullptr),
        Json{{"nested", {{"deep", {{"deeper", Json::array({Json::object()})}}}}}},
    };
}

TEST(RealtimeFrames, EventAndAckFramesAreTheCodecsBytes) {
    const protocol::Limits limits;
    for (const std::string nsp : {"/", "/table-52"}) {
        for (const Json& payload : Payloads()) {
            const auto mine = WriteEventFrame(nsp, "roundInit", payload, limits);
            const auto codec =
                protocol::EventFrame(nsp, "roundInit", Json::array({payload}), std::nullopt, limits);
            ASSERT_TRUE(mine && codec);
            EXPECT_EQ(*mine, *codec) << payload.dump();

            const Json args = Json::array({payload, 7});
            for (std::uint64_t id : {std::uint64_t{0}, std::uint64_t{17}, protocol::kMaxAckId}) {
                const auto ack = WriteAckFrame(nsp, id, args, limits);
                const auto codecAck = protocol::AckFrame(nsp, id, args, limits);
                ASSERT_TRUE(ack && codecAck);
                EXPECT_EQ(*ack, *codecAck);
            }
        }
    }
    // An event name that needs escaping.
    EXPECT_EQ(*WriteEventFrame("/", "a\"b", Json(1), limits),
              *protocol::EventFrame("/", "a\"b", Json::array({1}), std::nullopt, limits));
}

TEST(RealtimeFrames, RefusesWhatTheCodecRefuses) {
    protocol::Limits limits;
    limits.maxFrameBytes = 40;
    const Json small{{"a", 1}};
    const Json large{{"text", std::string(40, 'x')}};
    EXPECT_TRUE(WriteEventFrame("/", "e", small, limits));
    EXPECT_FALSE(WriteEventFrame("/", "e", large, limits));
    EXPECT_FALSE(protocol::EventFrame("/", "e", Json::array({large}), std::nullopt, limits));
    EXPECT_FALSE(WriteAckFrame("/", 1, Json::array({large}), limits));
    EXPECT_FALSE(WriteAckFrame("/", 1, Json::object(), limits));  // acknowledgements carry an array
    EXPECT_FALSE(WriteAckFrame("/", protocol::kMaxAckId + 1, Json::array(), limits));
    EXPECT_FALSE(WriteAckFrameOfText(1, std::string(40, '1'), limits));
    // Exactly at the cap is allowed: "43" "1" "[" 35 digits "]" is 40 bytes.
    EXPECT_TRUE(WriteAckFrameOfText(1, std::string(35, '1'), limits));
    EXPECT_FALSE(WriteAckFrameOfText(1, std::string(36, '1'), limits));
}

TEST(RealtimeFrames, ArgumentsTextIsWhatFollowsTheName) {
    struct Case {
        const char* json;
        std::optional<std::string> args;
    };
    const Case cases[] = {
        {R"(["benchEcho",{"a":1},2])", R"({"a":1},2)"},
        {R"(["benchEcho"])", ""},
        {R"( [ "benchEcho" , {"a" : [1, 2]} ,  "x" ]  )", R"({"a" : [1, 2]} ,  "x")"},
        {R"(["benchEcho" ])", ""},
        {R"(["benchEcho"x])", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string_view json(c.json);
        const std::size_t afterName = json.find("\"benchEcho\"") + 11;
        const auto args = ArgumentsText(json, afterName);
        ASSERT_EQ(args.has_value(), c.args.has_value()) << c.json;
        // Put back between brackets, the arguments are the array the tree parser reads after the name.
        if (args) {
            EXPECT_EQ(std::string(*args), *c.args) << c.json;
            Json whole = Json::parse(json);
            whole.erase(whole.begin());
            EXPECT_EQ(Json::parse("[" + std::string(*args) + "]"), whole) << c.json;
        }
    }
    EXPECT_FALSE(ArgumentsText("[]", 5));
}

}  // namespace
}  // namespace mirvo::server::realtime
