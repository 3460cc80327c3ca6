#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/protocol/Codec.h"

namespace mirvo::protocol {

// Engine.IO revision 3 packet types; the wire form is the ASCII digit.
enum class EngineType : std::uint8_t {
    Open = 0,
    Close = 1,
    Ping = 2,
    Pong = 3,
    Message = 4,
    Upgrade = 5,
    Noop = 6
};

const char* ToString(EngineType type);

// One Engine.IO packet: one WebSocket text frame.
struct EnginePacket {
    EngineType type = EngineType::Noop;
    std::string data;

    bool operator==(const EnginePacket&) const = default;
};

// Decodes a WebSocket text frame. Oversize and empty frames and unknown types are errors.
Result<EnginePacket> DecodeEngineFrame(std::string_view frame, const Limits& limits = {});
// A WebSocket binary frame. Always an error: this codec carries text only.
Error DecodeEngineBinaryFrame(std::string_view bytes, const Limits& limits = {});

std::string EncodeEngineFrame(EngineType type, std::string_view data = {});
inline std::string EncodeEngineFrame(const EnginePacket& packet) {
    return EncodeEngineFrame(packet.type, packet.data);
}

inline std::string PingFrame() {
    return EncodeEngineFrame(EngineType::Ping);
}
inline std::string PongFrame() {
    return EncodeEngineFrame(EngineType::Pong);
}
inline std::string CloseFrame() {
    return EncodeEngineFrame(EngineType::Close);
}

// The handshake the server sends first: 0{"sid":..,"upgrades":[],"pingInterval":..,"pingTimeout":..}.
struct OpenInfo {
    std::string sid;
    std::vector<std::string> upgrades;
    std::int64_t pingInterval = 25000;  // ms
    std::int64_t pingTimeout = 20000;   // ms
    std::optional<std::int64_t> maxPayload;

    bool operator==(const OpenInfo&) const = default;
};

// Largest ping interval or time-out accepted from a handshake, in ms.
inline constexpr std::int64_t kMaxHeartbeatMs = 0x7fffffff;

// Parses the data of an open packet (the text after the '0'). Unknown keys are ignored.
Result<OpenInfo> ParseOpen(std::string_view data, const Limits& limits = {});
// Builds the whole open frame, '0' included.
std::string OpenFrame(const OpenInfo& info);

}  // namespace mirvo::protocol
