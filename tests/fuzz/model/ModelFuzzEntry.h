#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvo::model {

// Reads one input as JSON (a list [record, update, recalculation], or one value serving as all three), runs
// every decoder and the pure functions on it, and aborts when a law of the merge does not hold.
void CheckModelInput(const std::uint8_t* data, std::size_t size);

}  // namespace mirvo::model
