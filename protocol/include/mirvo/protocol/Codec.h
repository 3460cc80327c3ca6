#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace mirvo::protocol {

using Json = nlohmann::ordered_json;

// Every way a frame can be refused. Decoding never throws; it returns one of these with a message.
enum class ErrorCode {
    EmptyFrame,          // nothing to decode
    FrameTooLarge,       // over Limits::maxFrameBytes
    BinaryNotSupported,  // binary WebSocket frame, or a BINARY_EVENT / BINARY_ACK packet
    UnknownEngineType,   // first character is not an Engine.IO packet type
    UnknownPacketType,   // first character of a message is not a Socket.IO packet type
    BadAttachments,      // attachment count missing, not an integer, or out of range
    BadNamespace,  // namespace does not start with '/', contains ',' or carries a query where none is allowed
    BadAckId,      // ack id out of range
    InvalidJson,   // payload is not JSON (or is not valid UTF-8)
    JsonTooDeep,   // payload nested deeper than Limits::maxJsonDepth
    InvalidPayload,  // JSON of the wrong shape for the packet type
    BadOpenPacket,   // open packet without a usable sid / pingInterval / pingTimeout
};

const char* ToString(ErrorCode code);

struct Error {
    ErrorCode code;
    std::string message;

    bool operator==(const Error&) const = default;
};

struct Limits {
    // Largest WebSocket text frame accepted or produced (the peers' default maxHttpBufferSize).
    std::size_t maxFrameBytes = 1'000'000;
    // Deepest nesting of JSON arrays and objects in a payload.
    int maxJsonDepth = 64;
};

// A value or an Error. Small stand-in until std::expected is available.
template <typename T>
class Result {
  public:
    Result(T value) : state(std::move(value)) {}
    Result(Error error) : state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state); }
    const T& value() const& { return std::get<T>(state); }
    T&& value() && { return std::get<T>(std::move(state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<Error>(state); }

  private:
    std::variant<T, Error> state;
};

inline Error MakeError(ErrorCode code, std::string message) {
    return Error{code, std::move(message)};
}

// Parses `text` as one JSON value under `limits` (depth only). Never throws.
Result<Json> ParseJson(std::string_view text, const Limits& limits = {});

class JsonReader;
// The error ParseJson gives for the text a reader failed on.
Error ReaderError(const JsonReader& reader, const Limits& limits);
// The reader's next value as a tree (a rare path: what a reader's user wants whole). False when the reader
// failed on it.
bool ReadJsonTree(JsonReader& reader, Json& out);
// True when a JsonReader under `limits` accepts and refuses exactly what ParseJson does (depth limits up to
// 256; deeper ones parse with nlohmann's iterative parser).
bool ReadsWithoutTree(const Limits& limits);

// Serialises without throwing: invalid UTF-8 in strings is replaced by U+FFFD.
std::string DumpJson(const Json& value);

}  // namespace mirvo::protocol
