#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mirvo/msgcode/MessageCode.h"

namespace mirvo {

// The checks the launch screen and the lobby's account popups run on what the user typed before a request
// goes out. Each returns the message code of the first rule that fails, or nothing. Trimmed fields are
// trimmed in place, so the caller can write the trimmed text back into its input.

// Leading and trailing white space removed.
std::string TrimBlanks(std::string_view text);

// "^.+@.+\.[A-Za-z]{2}[A-Za-z]*$" on the lower-cased address (a line break matches nothing).
bool IsValidEmailAddress(std::string_view address);
// "^[A-Za-z0-9-_ ]*$": letters, digits, hyphen, underscore and blank.
bool IsValidUserName(std::string_view name);
// Number of characters (UTF-8 code points).
std::size_t CharacterCount(std::string_view text);

// A user name has 1 to 12 characters.
inline constexpr std::size_t kMaxUserNameCharacters = 12;
// A new password has at least 6 characters.
inline constexpr std::size_t kMinPasswordCharacters = 6;

// A display name: trimmed; not empty, only letters, digits, "-", "_" and blanks, at most 12 characters.
std::optional<MessageCode> CheckUserName(std::string& name);
// An e-mail address: trimmed; not empty, and the address pattern.
std::optional<MessageCode> CheckEmail(std::string& email);
std::optional<MessageCode> CheckSignIn(std::string& email, const std::string& password);
// The rules up to the confirmation being empty; the comparison of the two is separate (shown for 3 s).
std::optional<MessageCode> CheckNewAccount(std::string& name, std::string& email, const std::string& password,
                                           const std::string& confirmation);
std::optional<MessageCode> CheckGuestName(std::string& name);
std::optional<MessageCode> CheckForgotPassword(std::string& email);
std::optional<MessageCode> CheckSupportMail(std::string& email, const std::string& message);
// The new-password rules of the change-temporary-password popup (empty, length, confirmation empty).
std::optional<MessageCode> CheckNewPassword(const std::string& password, const std::string& confirmation);
// The change-password popup's rules: the current password empty, then the new-password rules.
std::optional<MessageCode> CheckChangePassword(const std::string& current, const std::string& password,
                                               const std::string& confirmation);

// Percent-escaping of UTF-8 text as for a form, after which every "+" is "%20".
std::string MyEscapeURL(std::string_view text);

}  // namespace mirvo
