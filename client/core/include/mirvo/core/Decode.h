#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "mirvo/chips/Chips.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/Log.h"

namespace mirvo {

// A 64-bit value as a 32-bit one; out-of-range values are clamped.
std::int32_t ToInt32(std::int64_t v);
// A member read leniently (json::Int) and clamped to 32 bits.
std::int32_t Int32(const Json& object, std::string_view key);

// A chip amount of a server record or event, through the one decoder (ReadChips). A missing member reads as
// 0, like every lenient read; a value that does not decode (a fraction, a negative, garbage) is written to
// `log` ("Chip amount <key>: fraction (12.5)") and reads as the decoder's fallback.
Chips ReadAmount(const Json& object, std::string_view key, Logger& log,
                 ChipsSign sign = ChipsSign::NonNegative);
// The same for a value on its own; `what` names it in the log line.
Chips ReadAmountValue(const Json& value, std::string_view what, Logger& log,
                      ChipsSign sign = ChipsSign::NonNegative);
// For an amount that replaces a held one only when it decodes: nullopt for a missing member, and for a value
// that does not decode (logged as above).
std::optional<Chips> ReadAmountIfValid(const Json& object, std::string_view key, Logger& log,
                                       ChipsSign sign = ChipsSign::NonNegative);

}  // namespace mirvo
