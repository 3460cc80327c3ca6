/*
 * Builds outgoing Socket.IO frames by appending each part to one string, and cuts the argument
 * text out of an incoming event. The writers share AppendHead for the packet type and namespace,
 * and check the size once the frame is complete. ArgumentsText supplies the text that
 * WriteAckFrameOfText puts back between brackets.
 */
#include "Frames.h"

namespace mirvo::server::realtime {

namespace {

using protocol::Json;

// Appends the compact JSON of `value` to `out`, invalid UTF-8 replaced (as protocol::DumpJson does).
void AppendJson(std::string& out, const Json& value) {
    // The library's serializer is used directly because dump() would return a string of its own,
    // to be copied into `out`.
    nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                              Json::error_handler_t::replace);
    writer.dump(value, false, false, 0);
}

void AppendHead(std::string& out, char type, std::string_view nsp) {
    out += '4';
    out += type;
    if (nsp != "/") {
        out += nsp;
        out += ',';
    }
}

void AppendNumber(std::string& out, std::uint64_t n) {
    // The largest 64-bit value has 20 digits. They are produced last digit first, then appended in
    // reverse; do-while makes 0 give one digit.
    char digits[20];
    int i = 0;
    do {
        digits[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (i) out += digits[--i];
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<std::string> WriteEventFrame(std::string_view nsp, std::string_view event, const Json& payload,
                                           const protocol::Limits& limits) {
    std::string out;
    out.reserve(64 + nsp.size() + event.size());
    AppendHead(out, '2', nsp);
    out += '[';
    AppendJson(out, Json(event));
    out += ',';
    AppendJson(out, payload);
    out += ']';
    // The size counts the whole frame, the leading Engine.IO digit included.
    if (out.size() > limits.maxFrameBytes) return std::nullopt;
    return out;
}

std::optional<std::string> WriteAckFrame(std::string_view nsp, std::uint64_t ackId, const Json& args,
                                         const protocol::Limits& limits) {
    if (!args.is_array() || ackId > protocol::kMaxAckId) return std::nullopt;
    std::string out;
    out.reserve(64 + nsp.size());
    AppendHead(out, '3', nsp);
    AppendNumber(out, ackId);
    AppendJson(out, args);
    if (out.size() > limits.maxFrameBytes) return std::nullopt;
    return out;
}

std::optional<std::string> WriteAckFrameOfText(std::uint64_t ackId, std::string_view argsText,
                                               const protocol::Limits& limits) {
    if (ackId > protocol::kMaxAckId) return std::nullopt;
    std::string out;
    out.reserve(24 + argsText.size());
    AppendHead(out, '3', "/");
    AppendNumber(out, ackId);
    out += '[';
    out += argsText;
    out += ']';
    if (out.size() > limits.maxFrameBytes) return std::nullopt;
    return out;
}

std::optional<std::string_view> ArgumentsText(std::string_view json, std::size_t afterName) {
    if (afterName > json.size()) return std::nullopt;
    // `afterName` points just behind the name's closing quote. For ["chat",{"a":1}] it is 7, the
    // rest is ,{"a":1}] and the result is {"a":1}.
    std::string_view rest = json.substr(afterName);
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.back() != ']') return std::nullopt;
    rest.remove_suffix(1);
    if (rest.empty()) return rest;  // no arguments
    if (rest.front() != ',') return std::nullopt;
    rest.remove_prefix(1);
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    return rest;
}

}  // namespace mirvo::server::realtime
