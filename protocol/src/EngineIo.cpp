/*
 * Splits an Engine.IO frame into its one-digit type and its data, joins the two again, and reads
 * and writes the JSON of the open packet. Both frame decoders check the size first, then
 * emptiness, so an oversized frame is FrameTooLarge whatever it holds. ParseOpen takes the text
 * that follows the type digit of an open packet, and OpenFrame writes the same keys behind that
 * digit. Failures are returned as Error values.
 */
#include "mirvo/protocol/EngineIo.h"

namespace mirvo::protocol {

const char* ToString(EngineType type) {
    switch (type) {
        case EngineType::Open:
            return "open";
        case EngineType::Close:
            return "close";
        case EngineType::Ping:
            return "ping";
        case EngineType::Pong:
            return "pong";
        case EngineType::Message:
            return "message";
        case EngineType::Upgrade:
            return "upgrade";
        case EngineType::Noop:
            return "noop";
    }
    return "unknown";
}

namespace {

Error TooLarge(std::size_t size, const Limits& limits) {
    return MakeError(ErrorCode::FrameTooLarge, "frame of " + std::to_string(size) + " bytes exceeds " +
                                                   std::to_string(limits.maxFrameBytes));
}

// A positive integer of at most kMaxHeartbeatMs, or nullopt.
std::optional<std::int64_t> HeartbeatValue(const Json& object, const char* key) {
    const auto it = object.find(key);
    // A missing key, a string and a float such as 25000.0 are all refused alike.
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    // Unsigned values are compared before the cast: read directly as int64, 18446744073709551615
    // would wrap to -1.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v == 0 || v > static_cast<std::uint64_t>(kMaxHeartbeatMs)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    // The parser gives a signed number only for text with a minus sign, but a tree built in code
    // may hold a positive signed value.
    const auto v = it->get<std::int64_t>();
    if (v <= 0 || v > kMaxHeartbeatMs) return std::nullopt;
    return v;
}

}  // namespace

Result<EnginePacket> DecodeEngineFrame(std::string_view frame, const Limits& limits) {
    if (frame.size() > limits.maxFrameBytes) return TooLarge(frame.size(), limits);
    if (frame.empty()) return MakeError(ErrorCode::EmptyFrame, "empty frame");
    const char c = frame.front();
    // The types end at 6, so '7' to '9' are refused too. front() needs the emptiness check above.
    if (c < '0' || c > '6') {
        return MakeError(ErrorCode::UnknownEngineType, "unknown engine packet type");
    }
    // For "42[]" the type is 4 and the data "2[]", copied out of the frame.
    return EnginePacket{static_cast<EngineType>(c - '0'), std::string(frame.substr(1))};
}

// Has no success result: a binary frame that passes the size and emptiness checks is still refused
// as unsupported.
Error DecodeEngineBinaryFrame(std::string_view bytes, const Limits& limits) {
    if (bytes.size() > limits.maxFrameBytes) return TooLarge(bytes.size(), limits);
    if (bytes.empty()) return MakeError(ErrorCode::EmptyFrame, "empty frame");
    return MakeError(ErrorCode::BinaryNotSupported, "binary not supported");
}

std::string EncodeEngineFrame(EngineType type, std::string_view data) {
    std::string out;
    out.reserve(1 + data.size());
    // Relies on the enumerator values being the wire digits, as DecodeEngineFrame does in the
    // other direction.
    out.push_back(static_cast<char>('0' + static_cast<int>(type)));
    out.append(data);
    return out;
}

// Any failure, malformed JSON included, becomes BadOpenPacket, with the parser's own message kept
// in the text. A non-empty sid and both heartbeat values are required; upgrades and maxPayload may
// be absent.
Result<OpenInfo> ParseOpen(std::string_view data, const Limits& limits) {
    auto parsed = ParseJson(data, limits);
    if (!parsed) return MakeError(ErrorCode::BadOpenPacket, "open packet: " + parsed.error().message);
    const Json& j = *parsed;
    if (!j.is_object()) return MakeError(ErrorCode::BadOpenPacket, "open packet is not an object");
    OpenInfo info;
    const auto sid = j.find("sid");
    // The order matters: get_ref throws when the value is not a string, so the type is tested
    // before it.
    if (sid == j.end() || !sid->is_string() || sid->get_ref<const std::string&>().empty()) {
        return MakeError(ErrorCode::BadOpenPacket, "open packet without a sid");
    }
    info.sid = sid->get<std::string>();
    // When the key is present, one item that is not a string refuses the whole packet.
    if (const auto up = j.find("upgrades"); up != j.end()) {
        if (!up->is_array())
            return MakeError(ErrorCode::BadOpenPacket, "open packet upgrades is not an array");
        for (const auto& u : *up) {
            if (!u.is_string())
                return MakeError(ErrorCode::BadOpenPacket, "open packet upgrade is not a string");
            info.upgrades.push_back(u.get<std::string>());
        }
    }
    const auto interval = HeartbeatValue(j, "pingInterval");
    const auto timeout = HeartbeatValue(j, "pingTimeout");
    if (!interval || !timeout) {
        return MakeError(ErrorCode::BadOpenPacket,
                         "open packet without a valid pingInterval and pingTimeout");
    }
    info.pingInterval = *interval;
    info.pingTimeout = *timeout;
    // Unlike the heartbeat values, an unusable maxPayload does not refuse the packet: a string, a
    // float, a negative number or one above INT64_MAX leaves the field unset. Zero is accepted.
    if (const auto mp = j.find("maxPayload"); mp != j.end() && mp->is_number_integer()) {
        if (mp->is_number_unsigned()) {
            const auto v = mp->get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(INT64_MAX)) info.maxPayload = static_cast<std::int64_t>(v);
        } else if (mp->get<std::int64_t>() >= 0) {
            info.maxPayload = mp->get<std::int64_t>();
        }
    }
    return info;
}

std::string OpenFrame(const OpenInfo& info) {
    Json j = Json::object();
    j["sid"] = info.sid;
    j["upgrades"] = info.upgrades;
    j["pingInterval"] = info.pingInterval;
    j["pingTimeout"] = info.pingTimeout;
    // Left out when unset, which ParseOpen reads back as unset.
    if (info.maxPayload) j["maxPayload"] = *info.maxPayload;
    return EncodeEngineFrame(EngineType::Open, DumpJson(j));
}

}  // namespace mirvo::protocol
