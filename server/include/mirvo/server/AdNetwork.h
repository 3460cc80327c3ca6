#pragma once

#include "mirvo/server/Config.h"

#include <cstdint>
#include <string>

namespace mirvo::server {

struct WebRequest;
struct WebReply;

// The simulated ad network's inventory under "/ads": GET /ads/v1/fill?app=<id>&unit=<unit>[&format=<f>]
// answers {"fill": true, "ad": {...}}, {"fill": false} or an error {"error": {code, message}}, as the
// config's `adNetwork.answer` says. A trust domain of its own: it knows applications and ad units, never the
// game's accounts or tokens, and refuses a request that carries the game's credentials.
class AdNetwork {
  public:
    static constexpr const char* kPrefix = "/ads";

    explicit AdNetwork(const AdNetworkConfig& config) : config(config) {}

    // Handles a request whose path begins with "/ads/".
    WebReply Handle(const WebRequest& request);

  private:
    const AdNetworkConfig& config;
    std::uint64_t served = 0;  // ads filled so far: the next creative and the ad's id
};

}  // namespace mirvo::server
