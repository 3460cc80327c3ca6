/*
 * Passes each libFuzzer input to the model checks, which abort on failure.
 */
#include <cstddef>
#include <cstdint>

#include "ModelFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mirvo::model::CheckModelInput(data, size);
    return 0;
}
