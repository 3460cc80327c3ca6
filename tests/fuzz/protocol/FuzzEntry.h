#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo::protocol {

// Runs one input through every decoder; aborts when a decoded packet does not re-encode canonically.
void CheckProtocolInput(const std::uint8_t* data, std::size_t size);

}  // namespace mirvo::protocol
