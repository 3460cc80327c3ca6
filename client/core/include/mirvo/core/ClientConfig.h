#pragma once

#include <optional>
#include <string>

#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// Values supplied with the build in assets/config/client.json.
struct ClientConfig {
    std::string serverURI;  // live server, no trailing slash
    std::string localURI;   // development server, same form
    // The social network's Graph base address, no trailing slash; empty: the chosen server's "/graph",
    // which the development server simulates.
    std::string graphURI;
    AesCryptor::Key cipherKey{};
    float splashScreenHiddenTime = 3.0f;
    std::string supportEmail;
    std::string shareUrl;
    std::string sharePictureUrl;  // the share picture's web address, for feed posts
    // The app's page in the store (rate us) and the terms-and-conditions page, opened in the browser.
    std::string storePageUrl;
    std::string termsUrl;
    std::string fbAppId;
    std::string adAppId;
    // The ad units: the banner (bottom and rectangle), the full-screen ad and the rewarded video.
    std::string adBannerUnit;
    std::string adInterstitialUnit;
    std::string adRewardedUnit;
    // The ad network's base address, no trailing slash; empty: the chosen server's "/ads", which the
    // development server simulates.
    std::string adNetworkURI;
    std::string pushAppId;
    // The push service's base address, no trailing slash; empty: the chosen server's "/push", which the
    // development server simulates.
    std::string pushServiceURI;
    // Tools for developers on the players' screens (the launch screen's live/local server switch); off in a
    // player's build, on with the desktop program's --dev.
    bool developmentTools = false;

    // The Graph base address when `chosenServerURI` is the server in use.
    std::string GraphBase(const std::string& chosenServerURI) const;
    // A social user's picture: the Graph base + "/" + id + "/picture?type=large".
    std::string GraphPictureUrl(const std::string& chosenServerURI, const std::string& userId) const;
    // The ad network's base address when `chosenServerURI` is the server in use.
    std::string AdNetworkBase(const std::string& chosenServerURI) const;
    // The push service's base address when `chosenServerURI` is the server in use.
    std::string PushServiceBase(const std::string& chosenServerURI) const;

    // nullopt with `error` set when a required value (the two addresses, the cipher key) is missing or bad.
    static std::optional<ClientConfig> FromJson(const Json& document, std::string* error = nullptr);
    static std::optional<ClientConfig> LoadFile(const std::string& path, std::string* error = nullptr);
};

}  // namespace mirvo
