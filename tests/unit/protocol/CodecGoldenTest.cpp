/*
 * Pins the wire codec down with literal texts in both directions. The decoding tables run whole
 * text frames through a local helper and compare the packet's parts or the error code, while the
 * encoding tests compare the builders' output byte for byte with the expected frame. Between them
 * sit checks of the JSON parser against nlohmann's own, of the outer engine frames and of the
 * opening handshake. Small custom limits show which refusal comes first when a text is too large,
 * too deep or otherwise unusable.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/SocketIo.h"

namespace mirvo::protocol {
namespace {

using namespace std::string_literals;

// Decodes a whole text frame that must hold a message.
Result<Packet> Decode(std::string_view frame, const Limits& limits = {}) {
    // Size and depth limits both travel through this one call, so a test can tighten either
    // without a second helper.
    auto f = DecodeFrame(frame, limits);
    if (!f) return f.error();
    // A frame like "2" decodes well but carries no packet. Turning that into an error keeps the
    // tests to a single Result; the code is this helper's choice, not something DecodeFrame
    // reported.
    if (!f->packet) return MakeError(ErrorCode::UnknownEngineType, "not a message");
    // The frame is a local that ends here, so its packet is moved out instead of copying the JSON
    // tree.
    return std::move(*f->packet);
}

// One frame and the parts it must decode to. The query is given without its '?', so
// "40/table-1?token=x," expects "token=x" and "40/table-1?," expects an empty one.
struct GoodRow {
    std::string in;
    PacketType type;
    std::string nsp;
    std::string query;
    // An empty optional and 0 are different answers: "40" has no id, while "430[]" has the id 0.
    std::optional<std::uint64_t> ackId;
    std::string data;  // JSON text, empty for none
};

TEST(SocketIoDecode, GoldenPackets) {
    // Reading one row by hand: in 42/table-52,17["action",...] the 4 is the engine's message type,
    // 2 the event type, the namespace runs to the comma, 17 is the ack id and the rest is JSON.
    // Without a namespace the packet belongs to "/". Leading zeros of an id are dropped, so
    // 42007["e"] has the id 7, and 439007199254740991[] sits exactly on kMaxAckId.
    const GoodRow rows[] = {
        {R"(42["e",{}])", PacketType::Event, "/", "", {}, R"(["e",{}])"},
        {R"(43/table-52,1001[{"ok":true}])", PacketType::Ack, "/table-52", "", 1001, R"([{"ok":true}])"},
        {R"(42/table-52,17["action",{"playerId":2,"action":"chaal","xFactor":1}])", PacketType::Event,
         "/table-52", "", 17, R"(["action",{"playerId":2,"action":"chaal","xFactor":1}])"},
        {R"(44/nope,"Invalid namespace")", PacketType::Error, "/nope", "", {}, R"("Invalid namespace")"},
        {R"(44/nope,{"message":"Invalid namespace"})",
         PacketType::Error,
         "/nope",
         "",
         {},
         R"({"message":"Invalid namespace"})"},
        {"40", PacketType::Connect, "/", "", {}, ""},
        {"40/table-1?token=x,", PacketType::Connect, "/table-1", "token=x", {}, ""},
        {"40/table-1?,", PacketType::Connect, "/table-1", "", {}, ""},
        {R"(40/a,{"sid":"x"})", PacketType::Connect, "/a", "", {}, R"({"sid":"x"})"},
        {"41/x,", PacketType::Disconnect, "/x", "", {}, ""},
        {"41", PacketType::Disconnect, "/", "", {}, ""},
        {"41/x", PacketType::Disconnect, "/x", "", {}, ""},  // peers also accept a missing final comma
        {"40/,", PacketType::Connect, "/", "", {}, ""},
        {"430[]", PacketType::Ack, "/", "", 0, "[]"},
        {R"(42007["e"])", PacketType::Event, "/", "", 7, R"(["e"])"},
        {R"(42["ACK packPing",{"userId":5}])",
         PacketType::Event,
         "/",
         "",
         {},
         R"(["ACK packPing",{"userId":5}])"},
        {R"(42["chat","नमस्ते ગુજરાતી 🂡"])", PacketType::Event, "/", "", {}, R"(["chat","नमस्ते ગુજરાતી 🂡"])"},
        {R"(42[ "e" , 1 ])", PacketType::Event, "/", "", {}, R"(["e",1])"},
        {"439007199254740991[]", PacketType::Ack, "/", "", kMaxAckId, "[]"},
        {R"(44"plain")", PacketType::Error, "/", "", {}, R"("plain")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        auto r = Decode(row.in);
        // The lines below read through r, so a failed decode has to end the test here.
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->type, row.type);
        EXPECT_EQ(r->nsp, row.nsp);
        EXPECT_EQ(r->query, row.query);
        EXPECT_EQ(r->ackId, row.ackId);
        if (row.data.empty()) {
            EXPECT_FALSE(r->data.has_value());
        } else {
            ASSERT_TRUE(r->data.has_value());
            // Both sides are compared as parsed values, so the spaces in 42[ "e" , 1 ] make no
            // difference.
            EXPECT_EQ(*r->data, Json::parse(row.data));
        }
    }
}

TEST(SocketIoDecode, MalformedPacketsGetTypedErrors) {
    // Several rows fix which error wins. In 44/nope,5 the 5 is read as an ack id, which an error
    // packet may not carry, so the result is BadAckId and not InvalidPayload. The id
    // 9007199254740992 is one above the limit, and the row of nines would not fit 64 bits at all.
    // Ten attachments still reach the binary refusal, while eleven fail on the count. The row
    // ending in a NUL needs the s suffix, since a plain literal would lose that byte when
    // converted to a string.
    const std::pair<std::string, ErrorCode> rows[] = {
        {"", ErrorCode::EmptyFrame},
        {"4", ErrorCode::EmptyFrame},
        {"47", ErrorCode::UnknownPacketType},
        {"4x[]", ErrorCode::UnknownPacketType},
        {"4-1", ErrorCode::UnknownPacketType},
        {"4 2[\"e\"]", ErrorCode::UnknownPacketType},
        {"44 [1]", ErrorCode::InvalidPayload},
        // shapes the 2.x decoder refuses
        {"40[]", ErrorCode::InvalidPayload},
        {"40\"x\"", ErrorCode::InvalidPayload},
        {"40null", ErrorCode::InvalidPayload},
        {"41{}", ErrorCode::InvalidPayload},
        {"41/x,[]", ErrorCode::InvalidPayload},
        {"42", ErrorCode::InvalidPayload},
        {"42[]", ErrorCode::InvalidPayload},
        {"42[1,2]", ErrorCode::InvalidPayload},
        {"42{\"e\":1}", ErrorCode::InvalidPayload},
        {"42\"e\"", ErrorCode::InvalidPayload},
        {"42/x", ErrorCode::InvalidPayload},
        {"431{}", ErrorCode::InvalidPayload},
        {"431", ErrorCode::InvalidPayload},
        {"44", ErrorCode::InvalidPayload},
        {"44[1]", ErrorCode::InvalidPayload},
        {"44/nope,5", ErrorCode::BadAckId},
        {"44/nope,null", ErrorCode::InvalidPayload},
        // ack ids
        {"43[]", ErrorCode::BadAckId},
        {"43/x,[]", ErrorCode::BadAckId},
        {"439007199254740992[]", ErrorCode::BadAckId},
        {"4399999999999999999999999[]", ErrorCode::BadAckId},
        {"405", ErrorCode::BadAckId},
        {"4112", ErrorCode::BadAckId},
        // namespaces
        {"42/x?y,[\"e\"]", ErrorCode::BadNamespace},
        {"41/x?y,", ErrorCode::BadNamespace},
        // json
        {"42[\"e\"", ErrorCode::InvalidJson},
        {"42[\"e\"]x", ErrorCode::InvalidJson},
        {"42[\"e\"][]", ErrorCode::InvalidJson},
        {"42['e']", ErrorCode::InvalidJson},
        {"42[\"e\",]", ErrorCode::InvalidJson},
        {"42[\"\xff\"]", ErrorCode::InvalidJson},
        {"42[\"\xc3\"]", ErrorCode::InvalidJson},
        {"42[\"e\",NaN]", ErrorCode::InvalidJson},
        {"42/x,abc", ErrorCode::InvalidJson},
        {"42[\"e\"]\0"s, ErrorCode::InvalidJson},
        // binary packets are refused, after their attachment count is checked
        {"451-[\"e\",{\"_placeholder\":true,\"num\":0}]", ErrorCode::BinaryNotSupported},
        {"460-/x,1[]", ErrorCode::BinaryNotSupported},
        {"4510-[\"e\"]", ErrorCode::BinaryNotSupported},
        {"4511-[\"e\"]", ErrorCode::BadAttachments},
        {"451000-[\"e\"]", ErrorCode::BadAttachments},
        {"45-[\"e\"]", ErrorCode::BadAttachments},
        {"45a-[\"e\"]", ErrorCode::BadAttachments},
        {"451[\"e\"]", ErrorCode::BadAttachments},
        {"451", ErrorCode::BadAttachments},
        {"45", ErrorCode::BadAttachments},
    };
    for (const auto& [in, code] : rows) {
        SCOPED_TRACE(in);
        auto r = Decode(in);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, code) << r.error().message;
        // The code alone is not enough; each refusal must also explain itself in text.
        EXPECT_FALSE(r.error().message.empty());
    }
}

TEST(SocketIoDecode, SizeAndDepthCaps) {
    Limits limits;
    limits.maxFrameBytes = 24;
    limits.maxJsonDepth = 3;
    // Depth counts the open brackets including the payload's own array: this text has three,
    // exactly the limit, and the next one has four.
    EXPECT_TRUE(Decode(R"(42["e",[[1]]])", limits).ok());
    EXPECT_EQ(Decode(R"(42["e",[[[1]]]])", limits).error().code, ErrorCode::JsonTooDeep);
    // Objects and arrays count alike: array, object, object, array makes four. The frame is 23
    // bytes long, so it passes the size cap and fails on depth alone.
    EXPECT_EQ(Decode(R"(42["e",{"a":{"b":[1]}}])", limits).error().code, ErrorCode::JsonTooDeep);
    // brackets inside strings do not count
    EXPECT_TRUE(Decode(R"(42["[[[[\"{{{"])", limits).ok());
    // These 27 bytes exceed the cap of 24, although the JSON is valid and only one level deep.
    EXPECT_EQ(Decode(R"(42["e","01234567890123456"])", limits).error().code, ErrorCode::FrameTooLarge);

    // default depth: far deeper input is refused before parsing
    const std::string deep = "42[\"e\"," + std::string(100000, '[') + std::string(100000, ']') + "]";
    // The brackets are balanced, so the text is valid JSON and nothing but its depth can refuse
    // it.
    EXPECT_EQ(Decode(deep).error().code, ErrorCode::JsonTooDeep);
    const std::string big = "42[\"" + std::string(1'000'000, 'a') + "\"]";
    // The default size cap lies below a million characters, and its error comes before any
    // complaint about the content.
    EXPECT_EQ(DecodeFrame("4" + big).error().code, ErrorCode::FrameTooLarge);
}

TEST(ParseJson, AgreesWithTheReferenceParser) {
    // Many rows sit on a boundary. 18446744073709551615 is the largest unsigned 64-bit value and
    // the next row is one more; the negative pair does the same around the smallest signed value.
    // The escaped byte rows cover cut-off, overlong, surrogate and out-of-range UTF-8. A byte
    // order mark is tried both before and after the value, because the two places need not be
    // treated alike.
    const std::string inputs[] = {
        "0",
        "-0",
        "1",
        "-1",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1.5",
        "-1.5e-3",
        "1E400",
        "-1e400",
        "1e-400",
        "2.2250738585072014e-308",
        "0.1",
        "123456789012345678901234567890",
        "1e2",
        "01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "1e+",
        "--1",
        "0x10",
        "true",
        "false",
        "null",
        "tru",
        "nul",
        "True",
        "NaN",
        "Infinity",
        R"("")",
        R"("a\"b")",
        R"("\u00e9\u0000\uD83C\uDCA1")",
        R"("\uD83C")",
        R"("\uDCA1")",
        R"("\uD83Cx")",
        R"("\x")",
        R"("\u12")",
        "\"a\tb\"",
        "\"a\x01b\"",
        "\"\xc3\xa9\"",
        "\"\xc3\"",
        "\"\xe0\x80\x80\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf0\x9f\x82\xa1\"",
        "\"\x7f\"",
        "[]",
        "[1,2]",
        "[1,]",
        "[,1]",
        "[1 2]",
        "{}",
        R"({"a":1})",
        R"({"a":1,"b":2,"a":3})",
        R"({"a":1,})",
        R"({a:1})",
        R"({'a':1})",
        R"({"a" 1})",
        R"({"a":})",
        "[[[]]]",
        " \t\r\n[ 1 , { } ]\n ",
        "\xef\xbb\xbf[1]",
        "[1]\xef\xbb\xbf",
        "",
        " ",
        "[1] [2]",
        "/* c */ 1",
        "[\"\\/\"]",
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in);
        auto ours = ParseJson(in);
        // The nullptr means no callback and the false turns exceptions off, so a parse failure
        // comes back as a discarded value that can be compared with ours.
        const Json reference = Json::parse(in, nullptr, false);
        // Accepting too much is as wrong as accepting too little, so the two verdicts must be
        // equal, not merely both good on valid text.
        ASSERT_EQ(ours.ok(), !reference.is_discarded()) << (ours.ok() ? "" : ours.error().message);
        if (ours) {
            // Comparing the written text catches differences in value and in key order.
            EXPECT_EQ(DumpJson(*ours), DumpJson(reference));
            // The text alone cannot tell a signed 1 from an unsigned 1, since both are written the
            // same way, so the stored kind is compared as well.
            EXPECT_EQ(ours->type(), reference.type());
        } else {
            EXPECT_EQ(ours.error().code, ErrorCode::InvalidJson);
        }
    }
    // duplicate keys keep their first place and their last value, as in JavaScript
    EXPECT_EQ(DumpJson(ParseJson(R"({"a":1,"b":2,"a":3})").value()), R"({"a":3,"b":2})");
    // a depth limit beyond what the recursive parser takes falls back to the iterative one
    Limits deep;
    // The 4000 levels below fit under this limit but not under the default one, so the same text
    // succeeds first and is then refused.
    deep.maxJsonDepth = 5000;
    const std::string nested = std::string(4000, '[') + std::string(4000, ']');
    EXPECT_TRUE(ParseJson(nested, deep).ok());
    EXPECT_EQ(ParseJson(nested).error().code, ErrorCode::JsonTooDeep);
}

TEST(EngineIoDecode, FramesAndErrors) {
    struct Row {
        std::string in;
        EngineType type;
        std::string data;
    };
    // The data is whatever follows the first character, untouched: 42["e"] yields 2["e"], with the
    // packet type still in front. Open frames are covered with the handshake.
    const Row good[] = {
        {"1", EngineType::Close, ""},
        {"2", EngineType::Ping, ""},
        {"3", EngineType::Pong, ""},
        {"3probe", EngineType::Pong, "probe"},
        {"42[\"e\"]", EngineType::Message, "2[\"e\"]"},
        {"5", EngineType::Upgrade, ""},
        {"6", EngineType::Noop, ""},
    };
    for (const auto& row : good) {
        SCOPED_TRACE(row.in);
        auto r = DecodeEngineFrame(row.in);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->type, row.type);
        EXPECT_EQ(r->data, row.data);
    }
    EXPECT_EQ(DecodeEngineFrame("").error().code, ErrorCode::EmptyFrame);
    // The known types end at 6, so 7 is the first digit past them.
    EXPECT_EQ(DecodeEngineFrame("7").error().code, ErrorCode::UnknownEngineType);
    // The text form of a binary message starts with a letter, not a type digit, and is refused as
    // an unknown type, not as binary.
    EXPECT_EQ(DecodeEngineFrame("b4AAA").error().code, ErrorCode::UnknownEngineType);
    // This function returns an error directly and not a Result, because there is no binary frame
    // it accepts.
    EXPECT_EQ(DecodeEngineBinaryFrame("\x04\x01\x02").code, ErrorCode::BinaryNotSupported);
    EXPECT_EQ(DecodeEngineBinaryFrame("\x04").message, "binary not supported");
    // Emptiness is checked before the general refusal of binary.
    EXPECT_EQ(DecodeEngineBinaryFrame("").code, ErrorCode::EmptyFrame);
    Limits small;
    small.maxFrameBytes = 4;
    EXPECT_EQ(DecodeEngineFrame("3probe", small).error().code, ErrorCode::FrameTooLarge);
    // Five bytes against a cap of four: the size error also takes precedence over the binary one.
    EXPECT_EQ(DecodeEngineBinaryFrame("\x04xxxx", small).code, ErrorCode::FrameTooLarge);

    // a message frame decodes through to its packet
    auto f = DecodeFrame(R"(42/table-52,17["action",{}])");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->engine.type, EngineType::Message);
    ASSERT_TRUE(f->packet.has_value());
    EXPECT_EQ(f->packet->nsp, "/table-52");
    EXPECT_EQ(f->packet->ackId, 17u);
    // An error inside the packet fails the whole frame, even though the engine part could be read.
    EXPECT_EQ(DecodeFrame("4").error().code, ErrorCode::EmptyFrame);
    EXPECT_EQ(DecodeFrame("42[").error().code, ErrorCode::InvalidJson);
    auto ping = DecodeFrame("2");
    ASSERT_TRUE(ping.ok());
    // A ping is a success without a packet, so callers must test for the packet before they use
    // it.
    EXPECT_FALSE(ping->packet.has_value());
}

TEST(EngineIoOpen, ParsesHandshakeAndRefusesBadOnes) {
    // ParseOpen takes the JSON alone; the leading type digit has already been removed by
    // DecodeEngineFrame.
    auto v4 = ParseOpen(
        R"({"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    ASSERT_TRUE(v4.ok()) << v4.error().message;
    EXPECT_EQ(v4->sid, "abc");
    EXPECT_TRUE(v4->upgrades.empty());
    EXPECT_EQ(v4->pingInterval, 25000);
    EXPECT_EQ(v4->pingTimeout, 20000);
    EXPECT_EQ(v4->maxPayload, 1000000);

    // Here maxPayload is absent and an unknown key is present. Neither is an error; the first just
    // leaves the optional empty.
    auto v2 =
        ParseOpen(R"({"sid":"s","upgrades":["websocket"],"pingInterval":100,"pingTimeout":5000,"x":1})");
    ASSERT_TRUE(v2.ok());
    EXPECT_EQ(v2->upgrades, std::vector<std::string>{"websocket"});
    EXPECT_FALSE(v2->maxPayload.has_value());

    // Even text that is not JSON must give BadOpenPacket, so callers have one code to handle. The
    // sid must be a non-empty string, and the two times must be whole numbers above zero.
    // 2147483648 is already too large, and 18446744073709551615 must not slip through by wrapping
    // to a negative number. Upgrades may be missing, as the accepted text after this loop shows,
    // but a present value of the wrong type is fatal.
    const std::string bad[] = {
        "",
        "[]",
        "{",
        R"({"upgrades":[],"pingInterval":1,"pingTimeout":1})",
        R"({"sid":"","upgrades":[],"pingInterval":1,"pingTimeout":1})",
        R"({"sid":5,"upgrades":[],"pingInterval":1,"pingTimeout":1})",
        R"({"sid":"s","upgrades":"websocket","pingInterval":1,"pingTimeout":1})",
        R"({"sid":"s","upgrades":[1],"pingInterval":1,"pingTimeout":1})",
        R"({"sid":"s","pingTimeout":1})",
        R"({"sid":"s","pingInterval":0,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":-5,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":"25000","pingTimeout":1})",
        R"({"sid":"s","pingInterval":2.5,"pingTimeout":1})",
        R"({"sid":"s","pingInterval":1,"pingTimeout":2147483648})",
        R"({"sid":"s","pingInterval":1,"pingTimeout":18446744073709551615})",
    };
    for (const auto& in : bad) {
        SCOPED_TRACE(in);
        auto r = ParseOpen(in);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, ErrorCode::BadOpenPacket);
    }
    // a maxPayload of the wrong type is ignored, not fatal
    auto odd = ParseOpen(R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":"big"})");
    ASSERT_TRUE(odd.ok());
    EXPECT_FALSE(odd->maxPayload.has_value());

    // With no maxPayload set, the key is left out of the written frame and not written as null.
    OpenInfo info{"sid-1", {}, 25000, 20000, std::nullopt};
    EXPECT_EQ(OpenFrame(info), R"(0{"sid":"sid-1","upgrades":[],"pingInterval":25000,"pingTimeout":20000})");
    auto back = DecodeEngineFrame(OpenFrame(info));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->type, EngineType::Open);
    // Going out through OpenFrame and back through both decoding steps must restore an equal
    // value.
    EXPECT_EQ(ParseOpen(back->data).value(), info);
}

TEST(SocketIoEncode, BuildersProduceTheWireForm) {
    const Json payload = Json::parse(R"({"playerId":2,"action":"chaal","xFactor":1})");
    EXPECT_EQ(EventFrame("/", "e", Json::array({Json::object()})).value(), R"(42["e",{}])");
    // A namespace other than "/" is written with a closing comma, and the ack id follows directly
    // after it, before the array.
    EXPECT_EQ(EventFrame("/table-52", "action", Json::array({payload}), 17).value(),
              R"(42/table-52,17["action",{"playerId":2,"action":"chaal","xFactor":1}])");
    // Without arguments the array still holds the name, because a decoder refuses an empty event.
    EXPECT_EQ(EventFrame("/", "ACK leaveFuncPing").value(), R"(42["ACK leaveFuncPing"])");
    EXPECT_EQ(AckFrame("/table-52", 1001, Json::array({1, "x"})).value(), R"(43/table-52,1001[1,"x"])");
    // An id of 0 is a real id and must be written; treating it as "none" would make the ack
    // undecodable.
    EXPECT_EQ(AckFrame("/", 0).value(), "430[]");
    // The root namespace is implied, so neither the slash nor a comma appears, while "/table-1"
    // keeps its comma even with nothing after it.
    EXPECT_EQ(ConnectFrame("/").value(), "40");
    EXPECT_EQ(ConnectFrame("/table-1", "token=x").value(), "40/table-1?token=x,");
    EXPECT_EQ(ConnectFrame("/table-1").value(), "40/table-1,");
    EXPECT_EQ(DisconnectFrame("/x").value(), "41/x,");
    EXPECT_EQ(DisconnectFrame("/").value(), "41");
    EXPECT_EQ(ErrorFrame("/nope", "Invalid namespace").value(), R"(44/nope,"Invalid namespace")");
    // The nested braces build an object with one member, not an array of two strings.
    EXPECT_EQ(ErrorFrame("/nope", Json{{"message", "Invalid namespace"}}).value(),
              R"(44/nope,{"message":"Invalid namespace"})");
    EXPECT_EQ(PingFrame(), "2");
    EXPECT_EQ(PongFrame(), "3");
    EXPECT_EQ(CloseFrame(), "1");

    // key order is kept; text beyond ASCII is written as UTF-8, invalid UTF-8 is replaced
    Json ordered = Json::object();
    // "z" goes in before "a" on purpose: a map that sorts its keys would swap them in the expected
    // text.
    ordered["z"] = 1;
    ordered["a"] = "ગુજરાતી";
    EXPECT_EQ(EventFrame("/", "e", Json::array({ordered})).value(), R"(42["e",{"z":1,"a":"ગુજરાતી"}])");
    EXPECT_EQ(EventFrame("/", "e", Json::array({std::string("a\xff")})).value(),
              "42[\"e\",\"a\xef\xbf\xbd\"]");
}

// The builders write the frame themselves; it must be the packet encoder's text, escaped names included.
TEST(SocketIoEncode, BuildersMatchThePacketEncoder) {
    // The arguments bring a float, characters that need escapes, nested containers and a string
    // cut off in the middle of a UTF-8 character.
    const Json args = Json::array({1.5, "q\"\\\n", Json::parse(R"({"b":[null,true],"a":{}})"), "ok\xc3"});
    for (const std::string name :
         {"plain", "quo\"te", "back\\slash", "tab\t", "ctl\x01", "del\x7f", "ગુજરાતી", "bad\xff", ""}) {
        for (const std::optional<std::uint64_t> ack :
             {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{7}}) {
            // The packet keeps the name as the first element of its data, with the arguments after
            // it.
            Json data = Json::array({name});
            // Elements are added one at a time; pushing args as a whole would nest it as a single
            // argument.
            for (const auto& a : args) data.push_back(a);
            const auto expected = EncodeMessageFrame(Packet{PacketType::Event, "/t", "", ack, data});
            EXPECT_EQ(EventFrame("/t", name, args, ack).value(), expected.value()) << name;
        }
    }
    const auto expected = EncodeMessageFrame(Packet{PacketType::Ack, "/t", "", 9, args});
    EXPECT_EQ(AckFrame("/t", 9, args).value(), expected.value());
}

TEST(SocketIoEncode, RefusesWhatADecoderWouldRefuse) {
    // Success becomes an empty optional, so a builder that wrongly accepts its input shows up as a
    // mismatch with the expected code.
    const auto code = [](const Result<std::string>& r) {
        return r.ok() ? std::optional<ErrorCode>{} : r.error().code;
    };
    // A namespace must begin with a slash, which rules out the empty one too. A comma or '?'
    // inside it would be read back as its end or as the start of the query.
    EXPECT_EQ(code(EventFrame("table-52", "e")), ErrorCode::BadNamespace);
    EXPECT_EQ(code(EventFrame("", "e")), ErrorCode::BadNamespace);
    EXPECT_EQ(code(EventFrame("/a,b", "e")), ErrorCode::BadNamespace);
    EXPECT_EQ(code(EventFrame("/a?b", "e")), ErrorCode::BadNamespace);
    EXPECT_EQ(code(EventFrame("/", "e", Json::object())), ErrorCode::InvalidPayload);
    // One above the largest id a decoder takes.
    EXPECT_EQ(code(EventFrame("/", "e", Json::array(), kMaxAckId + 1)), ErrorCode::BadAckId);
    // On the wire the comma would end the query after "a" and leave "b" to be read as payload.
    EXPECT_EQ(code(ConnectFrame("/x", "a,b")), ErrorCode::BadNamespace);
    // Connect data has to be an object, an error's payload text or an object, and the arguments of
    // events and acks an array.
    EXPECT_EQ(code(ConnectFrame("/x", "", Json::array())), ErrorCode::InvalidPayload);
    EXPECT_EQ(code(ErrorFrame("/x", 5)), ErrorCode::InvalidPayload);
    EXPECT_EQ(code(AckFrame("/", 1, Json::object())), ErrorCode::InvalidPayload);

    // These packets are filled in by hand because the builders' parameters cannot express such
    // shapes, for example an ack without an id. EncodePacket therefore has to check them itself.
    Packet p;
    p.type = PacketType::Disconnect;
    p.data = Json::object();
    EXPECT_EQ(code(EncodePacket(p)), ErrorCode::InvalidPayload);
    p = Packet{PacketType::Ack, "/", "", std::nullopt, Json::array()};
    EXPECT_EQ(code(EncodePacket(p)), ErrorCode::BadAckId);
    p = Packet{PacketType::Connect, "/", "", 3, std::nullopt};
    EXPECT_EQ(code(EncodePacket(p)), ErrorCode::BadAckId);
    // A query belongs to connect packets only.
    p = Packet{PacketType::Event, "/", "q=1", std::nullopt, Json::array({"e"})};
    EXPECT_EQ(code(EncodePacket(p)), ErrorCode::BadNamespace);
    p = Packet{PacketType::BinaryEvent, "/", "", std::nullopt, Json::array({"e"})};
    EXPECT_EQ(code(EncodePacket(p)), ErrorCode::BinaryNotSupported);
    // The cast gives a value that names no packet type, which the encoder must answer with an
    // error.
    p = Packet{static_cast<PacketType>(9), "/", "", std::nullopt, std::nullopt};
    EXPECT_EQ(code(EncodePacket(p)), ErrorCode::UnknownPacketType);

    Limits limits;
    // The limit is inclusive: 42["e","1234"] is exactly 14 bytes and passes, and one more digit
    // makes 15.
    limits.maxFrameBytes = 14;
    EXPECT_EQ(EventFrame("/", "e", Json::array({"1234"}), {}, limits).value(), R"(42["e","1234"])");
    EXPECT_EQ(code(EventFrame("/", "e", Json::array({"12345"}), {}, limits)), ErrorCode::FrameTooLarge);
}

TEST(SocketIoEvent, TakesApartAnEventAndReadsErrorTexts) {
    // The first element becomes the name and only the rest stays in args, so two arguments remain
    // from an array of three.
    auto e = ToEvent(Decode(R"(42/table-52,17["action",{"a":1},2])").value());
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->nsp, "/table-52");
    EXPECT_EQ(e->name, "action");
    EXPECT_EQ(e->ackId, 17u);
    EXPECT_EQ(e->args, Json::parse(R"([{"a":1},2])"));
    // An ack is not an event, and an event with an empty array has no name to take; both are
    // errors.
    EXPECT_FALSE(ToEvent(Decode("430[]").value()).ok());
    EXPECT_FALSE(ToEvent(Packet{PacketType::Event, "/", "", std::nullopt, Json::array()}).ok());

    // Text is returned as it is, an object gives its "message", an object without one is written
    // out as JSON, and no payload gives an empty string.
    EXPECT_EQ(ErrorText(Json("Invalid namespace")), "Invalid namespace");
    EXPECT_EQ(ErrorText(Json{{"message", "Invalid namespace"}}), "Invalid namespace");
    EXPECT_EQ(ErrorText(Json{{"code", 3}}), R"({"code":3})");
    EXPECT_EQ(ErrorText(std::nullopt), "");
}

}  // namespace
}  // namespace mirvo::protocol
