/*
 * Passes each libFuzzer input to the protocol checks, which abort on failure.
 */
#include <cstddef>
#include <cstdint>

#include "FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mirvo::protocol::CheckProtocolInput(data, size);
    return 0;
}
