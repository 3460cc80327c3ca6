/*
 * Builds the WebSocket address for an Engine.IO handshake by normalising the scheme and slashes,
 * adding the fixed parameters, and then appending the caller's query pairs, filtered and
 * percent-encoded.
 */
#include <array>
#include <string>

#include "mirvo/socketio/SocketManager.h"

namespace mirvo::socketio {

namespace {

std::string PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned so that c >> 4 stays within 0 to 15; a space, 0x20, becomes %20.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool IsReservedQueryKey(std::string_view key) {
    static const std::array<std::string_view, 6> reserved = {"transport", "j", "sid", "b64", "EIO", "t"};
    for (auto r : reserved) {
        if (key == r) return true;
    }
    return false;
}

}  // namespace

std::string BuildHandshakeUrl(std::string_view baseUrl, std::string_view path, const Headers& query) {
    std::string url;
    if (baseUrl.starts_with("https://")) {
        url = "wss://" + std::string(baseUrl.substr(8));
    } else if (baseUrl.starts_with("http://")) {
        url = "ws://" + std::string(baseUrl.substr(7));
    } else {
        url = std::string(baseUrl);
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The base has lost its trailing slashes by now, so a path of chat is joined as /chat/.
    if (!path.starts_with('/')) url.push_back('/');
    url += path;
    if (!url.ends_with('/')) url.push_back('/');
    url += "?EIO=3&transport=websocket";
    for (const auto& [key, value] : query) {
        // Skipping these keys keeps a caller from repeating EIO or transport, which are already
        // set above; the match is case-sensitive.
        if (key.empty() || IsReservedQueryKey(key)) continue;
        url += "&" + PercentEncode(key) + "=" + PercentEncode(value);
    }
    return url;
}

}  // namespace mirvo::socketio
