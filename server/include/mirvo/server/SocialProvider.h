#pragma once

#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace mirvo::server {

struct WebRequest;
struct WebReply;

// The simulated social sign-in provider with its Graph-style endpoints: it issues access tokens for the
// users of the config and vouches for them. Only token hashes are stored.
class SocialProvider {
  public:
    SocialProvider(const ServerConfig& config, Database& db, const Clock& clock)
        : config(config), db(db), clock(clock) {}

    struct Grant {
        std::string userId;
        std::vector<std::string> permissions;
    };
    // Who an access token belongs to and what it grants; nullopt when unknown or expired.
    std::optional<Grant> Verify(std::string_view accessToken);
    const SocialUser* FindUser(std::string_view id) const;

    // Handles a request whose path begins with the configured prefix.
    WebReply Handle(const WebRequest& request, const std::string& baseUrl);

    // A feed post's fields are at most this long.
    static constexpr std::size_t kMaxFeedFieldBytes = 4000;

  private:
    // "/me/feed": GET lists the user's latest posts, newest first; POST (link, name, caption, description,
    // picture) adds one to the user's own feed and answers its id.
    WebReply Feed(const WebRequest& request, const Grant& grant);

    const ServerConfig& config;
    Database& db;
    const Clock& clock;
};

// A small generated picture (solid colour from the seed, with a lighter disc) as PNG bytes.
std::string GeneratePng(std::string_view seed, int size);

}  // namespace mirvo::server
