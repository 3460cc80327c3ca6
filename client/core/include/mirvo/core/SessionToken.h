#pragma once

#include <string>
#include <string_view>

#include "mirvo/core/Owned.h"
#include "mirvo/platform/SettingsStore.h"

namespace mirvo {

// The one writer of the session's access token. GLOBALS.myAccessToken holds its header form
// ("Bearer <token>"), built once when the token arrives; the stored copy (keys::myAccessToken, a secret the
// store keeps out of its database file) holds the same text.
class SessionToken {
  public:
    using Header = Owned<std::string, SessionToken>;

    SessionToken(Header& header, SettingsStore& store) : header_(header), store_(store) {}

    // The token of a sign-in reply: held and stored, with the stored-token guard set.
    void SignIn(std::string_view token);
    // A token a profile reply carries: held for the session; the stored one stays. An empty token changes
    // nothing.
    void Renew(std::string_view token);
    // The stored token held again (empty when none is stored).
    void Restore();
    // Sign-out or a refused token: the stored token and its guard deleted, the held one cleared.
    void Clear();

    // "Bearer <token>", or "" when there is no token.
    const std::string& header() const { return header_; }
    // The token without the "Bearer " prefix, for the real-time connection's query.
    std::string_view bare() const;
    bool empty() const { return header().empty(); }

    static constexpr std::string_view kPrefix = "Bearer ";

  private:
    void Hold(std::string header);

    Header& header_;
    SettingsStore& store_;
};

}  // namespace mirvo
