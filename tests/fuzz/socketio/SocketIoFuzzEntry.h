#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo::socketio {

// Reads the input as a script of server frames, transport events, time steps and client actions, runs it
// against a socket manager on scripted transports, and aborts when an invariant breaks.
void RunSocketIoScript(const std::uint8_t* data, std::size_t size);

}  // namespace mirvo::socketio
