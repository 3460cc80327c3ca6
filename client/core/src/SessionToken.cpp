/*
 * Holds the session token in memory as a complete header value and keeps a stored copy, from which
 * Restore brings it back.
 */
#include "mirvo/core/SessionToken.h"

#include "mirvo/core/StoredKeys.h"

namespace mirvo {

void SessionToken::Hold(std::string header) {
    header_.Set(std::move(header));
}

void SessionToken::SignIn(std::string_view token) {
    Hold(std::string(kPrefix) + std::string(token));
    Set(store_, keys::isDefaultAccessTokenSet, 1);
    // Stored with its prefix, so Restore can hold it unchanged; bare() strips the prefix for
    // callers that need the token alone.
    Set(store_, keys::myAccessToken, header());
}

void SessionToken::Renew(std::string_view token) {
    if (!token.empty()) Hold(std::string(kPrefix) + std::string(token));
}

void SessionToken::Restore() {
    Hold(Get(store_, keys::myAccessToken));
}

void SessionToken::Clear() {
    store_.DeleteKey(keys::isDefaultAccessTokenSet.name);
    store_.DeleteKey(keys::myAccessToken.name);
    Hold({});
}

std::string_view SessionToken::bare() const {
    std::string_view token = header();
    if (token.starts_with(kPrefix)) token.remove_prefix(kPrefix.size());
    return token;
}

}  // namespace mirvo
