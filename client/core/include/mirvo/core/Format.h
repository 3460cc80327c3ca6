#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirvo/chips/Chips.h"

namespace mirvo {

// Values for the placeholders of a message text: "@@" the first user name, "##" the second user name,
// "$$$" an amount (currency symbol + "###,###"). A placeholder without a value is left as it is.
struct MessageArgs {
    std::optional<std::string> firstUser{};
    std::optional<std::string> secondUser{};
    std::optional<std::int64_t> amount{};
    std::string currency{};
};

std::string ReplacePlaceholders(std::string_view text, const MessageArgs& args);

// Seconds as "HH:MM:SS" with the hours component of a time span (0-23; whole days are dropped).
std::string FormatLongTime(std::int64_t seconds);
// Seconds as "MM:SS" (minutes and seconds components).
std::string FormatShortTime(std::int64_t seconds);
// Short form while the hours component is 0, long form otherwise.
std::string FormatShortOrLongTime(std::int64_t seconds);

// The debug-log time stamp: UTC "MM/DD/YYYY HH:MM:SS".
std::string FormatLogTime(std::int64_t utcMillis);

}  // namespace mirvo
