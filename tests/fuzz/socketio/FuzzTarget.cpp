/*
 * Passes each libFuzzer input to the Socket.IO script runner as its script.
 */
#include <cstddef>
#include <cstdint>

#include "SocketIoFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mirvo::socketio::RunSocketIoScript(data, size);
    return 0;
}
