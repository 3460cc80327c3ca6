#pragma once

#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvo::server {

struct WebRequest;
struct WebReply;

// The simulated push service under "/push". A device registers with its installation key
// (POST /push/v1/register {app, key}) and gets a push user id and token, the same ones for the same key;
// it fetches the notifications waiting for it with POST /push/v1/inbox {app, key}, each one once. A trust
// domain of its own: it knows applications and installations, never the game's accounts or tokens, and
// refuses a request that carries the game's credentials. Keys are kept only as hashes.
class PushProvider {
  public:
    static constexpr const char* kPrefix = "/push";
    static constexpr std::size_t kMaxTitleBytes = 200;
    static constexpr std::size_t kMaxBodyBytes = 2000;

    PushProvider(const PushServiceConfig& config, Database& db, const Clock& clock)
        : config(config), db(db), clock(clock) {}

    // Handles a request whose path begins with "/push/".
    WebReply Handle(const WebRequest& request);

    // Queues a notification for a registered push user id; false when no installation has that id.
    bool Queue(const std::string& pushUserId, const std::string& title, const std::string& body);

  private:
    std::optional<std::string> FindUser(const std::string& keyHash);

    const PushServiceConfig& config;
    Database& db;
    const Clock& clock;
};

}  // namespace mirvo::server
