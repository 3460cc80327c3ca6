#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::server {

// Percent-decoding; nullopt on a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
// application/x-www-form-urlencoded; nullopt when malformed (broken escapes, duplicate names).
std::optional<std::map<std::string, std::string>> ParseForm(std::string_view text);

std::string Trim(std::string_view text);
// A whole number written in decimal ("-" allowed); nullopt for anything else.
std::optional<std::int64_t> ParseInt(std::string_view text);
std::string ToLower(std::string_view text);
std::string FormatUtc(std::int64_t epochSeconds);

bool IsValidEmail(std::string_view email);
// The name rules the client applies; returns the message code of the first broken rule, or empty.
std::string_view UsernameProblem(std::string_view name);

// One line to stderr with a UTC time stamp. Never pass secrets.
void Log(std::string_view line);

}  // namespace mirvo::server
