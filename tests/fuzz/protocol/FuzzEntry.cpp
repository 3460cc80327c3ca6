/*
 * Feeds one input to the JSON parser and to the packet, frame and open decoders, and aborts
 * through Require when a result breaks a law. The parser is first compared with nlohmann's, then
 * the same bytes are decoded under the default limits and again under tight ones. Packets that
 * decode go through an encode and decode round trip.
 */
#include "FuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/SocketIo.h"

namespace mirvo::protocol {
namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "protocol invariant broken: %s\n", what);
        std::abort();
    }
}

// Re-encoding a decoded packet must succeed, decode again, and reach a fixed point.
void CheckCanonical(const Packet& packet) {
    auto encoded = EncodePacket(packet);
    Require(encoded.ok(), "decoded packet does not encode");
    // The encoded text can be longer than the input that passed the caller's cap, so the cap
    // follows its size: 100 encoded bytes allow 101.
    Limits roomy;
    roomy.maxFrameBytes = encoded->size() + 1;
    auto again = DecodePacket(*encoded, roomy);
    Require(again.ok(), "encoded packet does not decode");
    auto reencoded = EncodePacket(*again);
    Require(reencoded.ok() && *reencoded == *encoded, "encoding is not canonical");
    Require(again->type == packet.type && again->nsp == packet.nsp && again->query == packet.query &&
                again->ackId == packet.ackId,
            "packet header changed in a round trip");
    if (packet.type == PacketType::Event) Require(ToEvent(packet).ok(), "decoded EVENT is not an event");
    (void)ErrorText(packet.data);
}

// The codec's JSON parser must accept exactly what nlohmann's accepts and build the same value.
void CheckJsonAgainstReference(std::string_view input) {
    Limits limits;
    auto ours = ParseJson(input, limits);
    // The reference runs without a depth cap, so a refusal for depth has nothing to be compared
    // with.
    if (!ours && ours.error().code == ErrorCode::JsonTooDeep) return;
    if (input.find('\0') != std::string_view::npos) {
        Require(!ours.ok(), "NUL byte accepted");
        return;
    }
    const Json reference = Json::parse(input.begin(), input.end(), nullptr, false);
    // One flag means accepted and the other refused, so agreement shows as a difference: true and
    // false when both accept, false and true when both refuse.
    Require(ours.ok() != reference.is_discarded(), "JSON accepted by one parser only");
    if (ours) Require(DumpJson(*ours) == DumpJson(reference), "JSON parsed to a different value");
}

void CheckWith(std::string_view input, const Limits& limits) {
    auto frame = DecodeFrame(input, limits);
    if (frame) {
        if (frame->engine.type == EngineType::Message)
            Require(frame->packet.has_value(), "message without packet");
        if (frame->packet) CheckCanonical(*frame->packet);
    } else {
        Require(!frame.error().message.empty(), "error without a message");
    }
    if (auto packet = DecodePacket(input, limits)) {
        Require(input.size() <= limits.maxFrameBytes, "size cap not applied");
        CheckCanonical(*packet);
    }
    if (auto open = ParseOpen(input, limits)) {
        // ParseOpen takes the data without its engine type, so the frame is built and decoded
        // first to get that data back.
        auto engine = DecodeEngineFrame(OpenFrame(*open));
        Require(engine.ok() && engine->type == EngineType::Open, "open frame does not decode");
        auto back = ParseOpen(engine->data);
        Require(back.ok() && *back == *open, "open packet does not round-trip");
    }
    (void)DecodeEngineBinaryFrame(input, limits);
}

}  // namespace

void CheckProtocolInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckJsonAgainstReference(input);
    CheckWith(input, Limits{});
    // Small caps let short inputs reach the limit branches: 65 bytes must no longer decode as a
    // packet.
    Limits tight;
    tight.maxFrameBytes = 64;
    tight.maxJsonDepth = 3;
    CheckWith(input, tight);
}

}  // namespace mirvo::protocol
