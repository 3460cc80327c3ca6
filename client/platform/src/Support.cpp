/*
 * Writes log lines to stderr, flushing each one, and encodes form fields for a request body.
 */
#include <cstdio>

#include "mirvo/platform/Http.h"
#include "mirvo/platform/Log.h"

namespace mirvo {

void StderrLogger::Write(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string FormEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, so bytes above 127 give a shift result of 8 to 15 instead of a negative index.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: '&' is byte 0x26 and becomes %26.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        // The '=' makes out non-empty after the first field, even one with an empty key.
        if (!out.empty()) out += '&';
        out += FormEncode(k);
        out += '=';
        out += FormEncode(v);
    }
    return out;
}

}  // namespace mirvo
