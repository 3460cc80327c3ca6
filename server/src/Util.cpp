/*
 * Text helpers for the server: decoding form input, checking and converting user-supplied values,
 * and writing stamped log lines. ParseForm cuts its input into pairs and hands each name and value
 * to PercentDecode, while Log builds its stamp with FormatUtc. Input that breaks a rule comes back
 * as an empty optional, false or a message code. The only state kept between calls is the compiled
 * email pattern and the log mutex.
 */
#include "Util.h"

#include "mirvo/msgcode/MessageCode.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <regex>

namespace mirvo::server {

using namespace mirvo::literals;

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: for "%4" at index 0, 0 + 2 >= 2 refuses it
            // before text[i + 2] is read.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = HexDigit(text[i + 1]);
            int lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%2B" gives 2 * 16 + 11 = 43, a literal '+', which is not looked at again and so
            // never becomes a space.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> ParseForm(std::string_view text) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('&', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view pair = text.substr(pos, end - pos);
        // Empty pairs are skipped, so "a=1&&b=2" and a trailing '&' are accepted.
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            // Splitting comes before decoding, so an escaped '&' or '=' stays part of the name or
            // value. Without '=' the whole pair is the name and the value is empty.
            auto name = PercentDecode(pair.substr(0, eq), true);
            auto value =
                PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
            if (!name || !value || name->empty()) return std::nullopt;
            // emplace leaves an existing name alone and reports false, which turns a repeated name
            // into a refusal instead of a silent choice between two values.
            if (!out.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
        }
        if (end == text.size()) break;
        pos = end + 1;
    }
    return out;
}

std::string Trim(std::string_view text) {
    const char* ws = " \t\r\n\v\f";
    std::size_t b = text.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    std::size_t e = text.find_last_not_of(ws);
    return std::string(text.substr(b, e - b + 1));
}

std::optional<std::int64_t> ParseInt(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    bool negative = text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    // At most 18 digits are taken, so the largest value is 10^18 - 1 and the multiplication below
    // cannot overflow 64 bits.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass through
// untouched.
std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string FormatUtc(std::int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

bool IsValidEmail(std::string_view email) {
    // The length check comes first, so the regular expression only ever runs on short input.
    if (email.size() > 254) return false;
    static const std::regex pattern(R"(^.+@.+\.[A-Za-z]{2}[A-Za-z]*$)");
    return std::regex_match(ToLower(email), pattern);
}

std::string_view UsernameProblem(std::string_view name) {
    if (name.empty()) return "empty_username"_msg;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == ' ';
        if (!ok) return "invalid_username"_msg;
    }
    // Twelve characters is the longest accepted name. Characters are checked first, so a name that
    // is both too long and badly spelled reports "invalid_username".
    if (name.size() >= 13) return "max_limit_username"_msg;
    return {};
}

void Log(std::string_view line) {
    static std::mutex mutex;
    auto now = std::chrono::system_clock::now();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%s.%03d", FormatUtc(secs).c_str(), static_cast<int>(ms));
    // Held for the whole write so that lines from different threads do not mix.
    std::lock_guard<std::mutex> lock(mutex);
    std::cerr << stamp << " " << line << std::endl;
}

}  // namespace mirvo::server
