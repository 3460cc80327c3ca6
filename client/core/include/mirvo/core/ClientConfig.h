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
    AesCryptor::Key cipherKey{};
    float splashScreenHiddenTime = 3.0f;
    std::string supportEmail;
    std::string shareUrl;
    std::string fbAppId;
    std::string adAppId;
    std::string pushAppId;

    // nullopt with `error` set when a required value (the two addresses, the cipher key) is missing or bad.
    static std::optional<ClientConfig> FromJson(const Json& document, std::string* error = nullptr);
    static std::optional<ClientConfig> LoadFile(const std::string& path, std::string* error = nullptr);
};

}  // namespace mirvo
