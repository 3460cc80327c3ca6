/*
 * Validates what the user types into forms before it is used. The small checks at the top judge
 * blanks, length, addresses and names; the Check functions combine them per form and return the
 * code of the first failure, or nothing when all pass. Email and name arguments are trimmed in
 * place, so the caller's string changes even when the check fails. Passwords are left exactly as
 * typed.
 */
#include "mirvo/core/FieldChecks.h"

#include "mirvo/platform/Http.h"

namespace mirvo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasNonBlank(std::string_view text) {
    for (char c : text)
        if (!IsBlank(c)) return true;
    return false;
}

// A character that "." of the address pattern does not match: a line break (also U+2028 and U+2029).
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// A password of blanks only is not empty and is not held to the length rule.
bool TooShort(const std::string& password) {
    return HasNonBlank(password) && CharacterCount(password) < kMinPasswordCharacters;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. A two-byte letter
// such as "é" therefore counts once.
std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The pattern read without backtracking: the letters at the end follow the last full stop, and an "@" with
// at least one character on each side comes before that full stop.
bool IsValidEmailAddress(std::string_view address) {
    if (HasLineBreak(address)) return false;
    std::size_t letters = 0;
    while (letters < address.size() && IsLetter(address[address.size() - 1 - letters])) ++letters;
    // The second test catches text made of letters alone, where the index below would wrap around.
    if (letters < 2 || letters + 1 > address.size()) return false;
    const std::size_t dot = address.size() - 1 - letters;
    if (address[dot] != '.') return false;
    // The shortest text allowed before the full stop is three bytes, as in "a@b".
    if (dot < 3) return false;
    for (std::size_t at = 1; at + 1 < dot; ++at)
        if (address[at] == '@') return true;
    return false;
}

// Accepts empty text, so CheckUserName tests for that first.
bool IsValidUserName(std::string_view name) {
    for (char c : name) {
        const bool ok = IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

std::optional<MessageCode> CheckEmail(std::string& email) {
    email = TrimBlanks(email);
    if (email.empty()) return "empty_email"_msg;
    if (!IsValidEmailAddress(email)) return "invalid_email"_msg;
    return std::nullopt;
}

// Trimming comes first, so a name of blanks is reported as empty and outer blanks do not count
// towards the limit.
std::optional<MessageCode> CheckUserName(std::string& name) {
    name = TrimBlanks(name);
    if (name.empty()) return "empty_username"_msg;
    if (!IsValidUserName(name)) return "invalid_username"_msg;
    if (CharacterCount(name) > kMaxUserNameCharacters) return "max_limit_username"_msg;
    return std::nullopt;
}

std::optional<MessageCode> CheckSignIn(std::string& email, const std::string& password) {
    if (auto failed = CheckEmail(email)) return failed;
    if (password.empty()) return "empty_pass"_msg;
    return std::nullopt;
}

// The order decides which message appears when several fields are wrong: name, then email,
// password and confirmation.
std::optional<MessageCode> CheckNewAccount(std::string& name, std::string& email, const std::string& password,
                                           const std::string& confirmation) {
    if (auto failed = CheckUserName(name)) return failed;
    if (auto failed = CheckEmail(email)) return failed;
    if (password.empty()) return "empty_pass"_msg;
    if (TooShort(password)) return "min_limit_pass"_msg;
    if (confirmation.empty()) return "empty_confirm_pass"_msg;
    return std::nullopt;
}

std::optional<MessageCode> CheckGuestName(std::string& name) {
    return CheckUserName(name);
}

std::optional<MessageCode> CheckForgotPassword(std::string& email) {
    return CheckEmail(email);
}

std::optional<MessageCode> CheckSupportMail(std::string& email, const std::string& message) {
    if (auto failed = CheckEmail(email)) return failed;
    if (message.empty()) return "empty_send_email_message"_msg;
    return std::nullopt;
}

std::optional<MessageCode> CheckNewPassword(const std::string& password, const std::string& confirmation) {
    if (password.empty()) return "empty_new_pass"_msg;
    if (TooShort(password)) return "min_limit_pass"_msg;
    if (confirmation.empty()) return "empty_confirm_pass"_msg;
    return std::nullopt;
}

std::optional<MessageCode> CheckChangePassword(const std::string& current, const std::string& password,
                                               const std::string& confirmation) {
    if (current.empty()) return "empty_current_pass"_msg;
    // Reached only with a current password present, so that message takes precedence over those
    // for the new one.
    return CheckNewPassword(password, confirmation);
}

// Form encoding writes a blank as "+", which is literal in a URL path, so each "+" in the encoded
// text is replaced by "%20".
std::string MyEscapeURL(std::string_view text) {
    const std::string escaped = FormEncode(std::string(text));
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

}  // namespace mirvo
