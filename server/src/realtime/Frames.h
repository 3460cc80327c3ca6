#pragma once

#include "mirvo/protocol/SocketIo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::server::realtime {

// The server's outgoing Socket.IO frames, written straight into one string: no packet, no copy of the
// payload's tree, no second string for the Engine.IO prefix. Byte for byte what protocol::EventFrame and
// protocol::AckFrame give for the same values (the namespace is one of the server's own: "/" or
// "/table-<n>"). None when the frame would be over limits.maxFrameBytes.

// 42[<nsp>,]["<event>",<payload>]
std::optional<std::string> WriteEventFrame(std::string_view nsp, std::string_view event,
                                           const protocol::Json& payload, const protocol::Limits& limits);
// 43[<nsp>,]<ackId><args>; `args` must be an array.
std::optional<std::string> WriteAckFrame(std::string_view nsp, std::uint64_t ackId,
                                         const protocol::Json& args, const protocol::Limits& limits);
// 43<ackId>[<argsText>] for arguments already in JSON text (checked by the caller): the root channel's
// echo answers them as they came.
std::optional<std::string> WriteAckFrameOfText(std::uint64_t ackId, std::string_view argsText,
                                               const protocol::Limits& limits);

// The text of an EVENT's arguments after its name, for an event payload `json` (the text after the ack id)
// that a protocol::EventPayloadReader accepted: what lies between the name and the closing bracket, or
// nothing when there are none. None when the text is not of that form.
std::optional<std::string_view> ArgumentsText(std::string_view json, std::size_t afterName);

}  // namespace mirvo::server::realtime
