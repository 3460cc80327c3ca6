/*
 * Sends generated values through the encoders and back through the decoders and requires equality.
 * A seeded generator builds packets that keep the encoder's rules for each type, so a refusal or a
 * difference counts as a failure. Engine frames and handshakes get the same treatment with simpler
 * random fields.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/SocketIo.h"

namespace mirvo::protocol {
namespace {

// Generates packets of every valid shape, with text beyond ASCII and awkward characters.
class PacketGenerator {
  public:
    // The seed fixes the sequence, so a failing packet can be produced again with the same
    // standard library; the distributions may differ between libraries.
    explicit PacketGenerator(unsigned seed) : rng(seed) {}

    Packet Next() {
        Packet p;
        // Pick(5) yields 0 to 4, which leaves out the binary types that the encoder refuses.
        p.type = static_cast<PacketType>(Pick(5));
        p.nsp = Pick(3) == 0 ? "/" : "/" + Name();
        switch (p.type) {
            case PacketType::Connect:
                // The second '?' is deliberate: only the first one separates the namespace from
                // the query, and later ones belong to the query's text.
                if (Pick(2)) p.query = "token=" + Name() + "&EIO=3?x";
                if (Pick(3) == 0) p.data = Object(2);
                break;
            case PacketType::Disconnect:
                break;
            case PacketType::Event: {
                // An event's first element must be a string, its name, so text goes in before the
                // values of arbitrary kind.
                Json data = Json::array({Text()});
                for (int n = Pick(4); n > 0; --n) data.push_back(Value(3));
                p.data = std::move(data);
                if (Pick(2)) p.ackId = AckId();
                break;
            }
            case PacketType::Ack: {
                Json data = Json::array();
                for (int n = Pick(3); n > 0; --n) data.push_back(Value(3));
                p.data = std::move(data);
                // Unlike an event's, an ack's id is not optional; without it the encoder reports
                // BadAckId.
                p.ackId = AckId();
                break;
            }
            default:
                // An error carries either text or an object, the two payloads the encoder accepts.
                p.data = Pick(2) ? Json(Text()) : Object(2);
                break;
        }
        return p;
    }

  private:
    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::uint64_t AckId() {
        // A uniform draw over the whole range would almost never hit the ends, so small ids and
        // the exact maximum get a third of the draws each.
        switch (Pick(3)) {
            case 0:
                return static_cast<std::uint64_t>(Pick(10));
            case 1:
                return kMaxAckId;
            default:
                return std::uniform_int_distribution<std::uint64_t>(0, kMaxAckId)(rng);
        }
    }

    // Namespace-safe names: no ',' and no '?'.
    std::string Name() {
        static const char* parts[] = {"table-", "52", "x", "lobby", "नमस्", "a/b", "é", "-", "_", "9"};
        std::string s;
        // The 10 is the length of the table above and has to change with it. At least one part is
        // taken, though one to three may be joined.
        for (int n = 1 + Pick(3); n > 0; --n) s += parts[Pick(10)];
        return s;
    }

    std::string Text() {
        static const char* parts[] = {"",       "e",  "action", "\"", "\\",          "/",      ",",
                                      "?",      "\n", "\t",     "{",  "]",           "ગુજરાતી", "🂡",
                                      "\u2028", "0",  "\x01",   " ",  "ACK packPing"};
        std::string s;
        // Zero to three parts, so empty text is common. The 19 must match the number of entries in
        // the table.
        for (int n = Pick(4); n > 0; --n) s += parts[Pick(19)];
        return s;
    }

    Json Object(int depth) {
        Json o = Json::object();
        // Keys can repeat, and a repeated key overwrites its earlier value, so the object may end
        // up with fewer members than were drawn.
        for (int n = Pick(4); n > 0; --n) o[Text()] = Value(depth - 1);
        return o;
    }

    Json Value(int depth) {
        // At depth 0 only the first seven cases, all scalars, can be drawn. This is what ends the
        // recursion through objects and arrays.
        switch (Pick(depth > 0 ? 9 : 7)) {
            case 0:
                return nullptr;
            case 1:
                return Pick(2) == 1;
            case 2:
                // A positive number made here is stored as signed but parsed back as unsigned; the
                // packets still compare equal because Json compares integers by value.
                return std::uniform_int_distribution<std::int64_t>(INT64_MIN, INT64_MAX)(rng);
            case 3:
                return std::uniform_int_distribution<std::uint64_t>(0, UINT64_MAX)(rng);
            case 4:
                return std::uniform_real_distribution<double>(-1e12, 1e12)(rng);
            case 5:
                return Text();
            case 6:
                return Pick(100);
            case 7:
                return Object(depth);
            default: {
                Json a = Json::array();
                for (int n = Pick(4); n > 0; --n) a.push_back(Value(depth - 1));
                return a;
            }
        }
    }

    std::mt19937_64 rng;
};

TEST(ProtocolRoundTrip, EveryGeneratedPacketDecodesToItself) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        PacketGenerator gen(seed);
        for (int i = 0; i < 2000; ++i) {
            const Packet p = gen.Next();
            // Refusal is a failure in itself, since the generator is meant to make only packets
            // the encoder takes.
            auto frame = EncodeMessageFrame(p);
            ASSERT_TRUE(frame.ok()) << frame.error().message;
            auto back = DecodeFrame(*frame);
            ASSERT_TRUE(back.ok()) << *frame << ": " << back.error().message;
            ASSERT_TRUE(back->packet.has_value());
            ASSERT_EQ(*back->packet, p) << *frame;
            // the encoding is canonical: encoding the decoded packet gives the same bytes
            ASSERT_EQ(EncodeMessageFrame(*back->packet).value(), *frame);
        }
    }
}

TEST(ProtocolRoundTrip, EngineFramesAndOpenPackets) {
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        // The remainder gives 0 to 6, the seven engine types.
        const auto type = static_cast<EngineType>(rng() % 7);
        const std::string data = i % 3 ? "probe" : "";
        EXPECT_EQ(DecodeEngineFrame(EncodeEngineFrame(type, data)).value(), (EnginePacket{type, data}));

        OpenInfo info;
        info.sid = "s" + std::to_string(rng());
        // The added 1 keeps the time between 1 and kMaxHeartbeatMs; a 0 would be refused by
        // ParseOpen.
        info.pingInterval = 1 + static_cast<std::int64_t>(rng() % kMaxHeartbeatMs);
        info.pingTimeout = 1 + static_cast<std::int64_t>(rng() % kMaxHeartbeatMs);
        // Set on odd rounds only, so the missing key is tested as often as the present one.
        if (i % 2) info.maxPayload = rng();
        const auto open = DecodeEngineFrame(OpenFrame(info)).value();
        EXPECT_EQ(ParseOpen(open.data).value(), info);
    }
}

}  // namespace
}  // namespace mirvo::protocol
