#pragma once

#include <string>
#include <string_view>

#include "mirvo/protocol/Codec.h"

namespace mirvo::socketio::detail {

// Longest excerpt of a refused frame written to the log.
inline constexpr std::size_t kLoggedFrameBytes = 120;

inline std::string Excerpt(std::string_view frame) {
    if (frame.size() <= kLoggedFrameBytes) return std::string(frame);
    return std::string(frame.substr(0, kLoggedFrameBytes)) + "... (" + std::to_string(frame.size()) +
           " bytes)";
}

// "code: message" unless the message already says what the code says.
inline std::string Describe(const protocol::Error& error) {
    const std::string code = protocol::ToString(error.code);
    return error.message.starts_with(code) ? error.message : code + ": " + error.message;
}

}  // namespace mirvo::socketio::detail
