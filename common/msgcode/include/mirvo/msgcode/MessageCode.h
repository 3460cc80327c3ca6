#pragma once

#include <string>
#include <string_view>

namespace mirvo {

// A key of the shared message table (assets/lang/messages.json). Every code written in the code base is
// spelled "code"_msg, so the table test can find each one and require its three texts.
struct MessageCode {
    std::string_view code;

    constexpr operator std::string_view() const { return code; }
    std::string str() const { return std::string(code); }
    friend constexpr bool operator==(MessageCode a, MessageCode b) { return a.code == b.code; }
};

inline namespace literals {
constexpr MessageCode operator""_msg(const char* text, std::size_t size) {
    return MessageCode{{text, size}};
}
}  // namespace literals

}  // namespace mirvo
