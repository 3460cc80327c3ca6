#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirvo/protocol/Codec.h"
#include "mirvo/protocol/EngineIo.h"
#include "mirvo/protocol/JsonReader.h"

namespace mirvo::protocol {

// Socket.IO protocol revision 4 packet types (the 2.x wire format); the wire form is the ASCII digit.
enum class PacketType : std::uint8_t {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    Error = 4,
    BinaryEvent = 5,
    BinaryAck = 6,
};

const char* ToString(PacketType type);

// Wire form: <type>[<attachments>-][<nsp>[?<query>],][<ackId>][JSON]. The namespace is omitted for "/".
// Payload rules: CONNECT an object or nothing, DISCONNECT nothing, EVENT an array whose first item is a
// string, ACK an array, ERROR a string or an object. Ack ids only on EVENT (optional) and ACK (required);
// a query only on CONNECT.
struct Packet {
    PacketType type = PacketType::Event;
    std::string nsp = "/";
    std::string query;  // CONNECT only: the text after '?', without it
    std::optional<std::uint64_t> ackId;
    std::optional<Json> data;

    bool operator==(const Packet&) const = default;
};

inline constexpr std::uint64_t kMaxAckId = (std::uint64_t{1} << 53) - 1;  // largest exact integer in JS
inline constexpr int kMaxAttachments = 10;

// Decodes the data of an Engine.IO message packet (the text after the '4').
Result<Packet> DecodePacket(std::string_view text, const Limits& limits = {});
// Encodes a packet without the Engine.IO prefix. Fails on a packet that DecodePacket would refuse.
Result<std::string> EncodePacket(const Packet& packet);
// The whole WebSocket text frame: '4' + the packet, refused when over limits.maxFrameBytes.
Result<std::string> EncodeMessageFrame(const Packet& packet, const Limits& limits = {});

// One decoded text frame. For a message, `packet` holds its content and `engine.data` is left empty.
struct Frame {
    EnginePacket engine;
    std::optional<Packet> packet;
};
Result<Frame> DecodeFrame(std::string_view frame, const Limits& limits = {});

// A text frame taken apart without parsing its JSON; the views point into the frame. For a message, the
// packet's header and the text of its payload; otherwise the engine packet's data.
struct FrameHead {
    EngineType engine = EngineType::Noop;
    std::string_view engineData;  // not a message: the text after the type
    PacketType type = PacketType::Event;
    std::string_view nsp = "/";
    std::string_view query;
    std::optional<std::uint64_t> ackId;
    std::string_view json;  // the payload's JSON text; empty when there is none
};
// Every check of DecodeFrame that needs no JSON (size, types, attachments, namespace, ack id), with the
// same errors.
Result<FrameHead> DecodeFrameHead(std::string_view frame, const Limits& limits = {});
// The packet of a message head: its JSON parsed into a tree and checked as DecodePacket does.
Result<Packet> ToPacket(const FrameHead& head, const Limits& limits = {});

// An EVENT's payload read in place, without a tree: the name, then the arguments through a JsonReader.
// Needs ReadsWithoutTree(limits). The errors are those DecodePacket gives for the same text.
//
//   EventPayloadReader event(head.json, limits);
//   std::string_view name;
//   if (!event.Begin(name)) return event.error();
//   while (event.args().NextItem()) event.args().Skip();   // or read them
//   if (auto err = event.Finish()) return *err;
class EventPayloadReader {
  public:
    EventPayloadReader(std::string_view json, const Limits& limits = {});

    // Reads up to the name; false when the text is not an EVENT's payload (error() then says why, after the
    // whole text was checked so that a malformed one is an InvalidJson as in DecodePacket). The name's view
    // lives as long as this reader.
    bool Begin(std::string_view& name);
    // Positioned before the first argument: NextItem() before each.
    JsonReader& args() { return reader_; }
    // Passes over the arguments not read (each argument is read whole or not at all) and checks the end of
    // the text. Once: later calls give the same answer.
    std::optional<Error> Finish();
    const Error& error() const { return error_; }

  private:
    bool Refuse(Error error);
    bool ShapeError();

    Limits limits_;
    JsonReader reader_;
    std::string name_;
    Error error_{ErrorCode::InvalidPayload, {}};
    bool nul_ = false;
    bool finished_ = false;
};

// Frame builders for both roles. `args` is the JSON array of arguments after the event name.
Result<std::string> EventFrame(std::string_view nsp, std::string_view name, const Json& args = Json::array(),
                               std::optional<std::uint64_t> ackId = std::nullopt, const Limits& limits = {});
Result<std::string> AckFrame(std::string_view nsp, std::uint64_t ackId, const Json& args = Json::array(),
                             const Limits& limits = {});
// "40" for the root without a query, otherwise "40/nsp[?query],".
Result<std::string> ConnectFrame(std::string_view nsp, std::string_view query = {},
                                 std::optional<Json> data = std::nullopt);
Result<std::string> DisconnectFrame(std::string_view nsp);
Result<std::string> ErrorFrame(std::string_view nsp, const Json& data);

// An EVENT packet taken apart.
struct Event {
    std::string nsp = "/";
    std::string name;
    Json args = Json::array();  // the arguments after the name
    std::optional<std::uint64_t> ackId;

    bool operator==(const Event&) const = default;
};
// Fails unless `packet` is a well-formed EVENT.
Result<Event> ToEvent(Packet packet);

// Readable text of an ERROR payload: a string as is, an object's "message" string, otherwise its JSON.
std::string ErrorText(const std::optional<Json>& data);

}  // namespace mirvo::protocol
