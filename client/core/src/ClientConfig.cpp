/*
 * Turns a JSON document into a ClientConfig and derives service addresses from it. LoadFile reads
 * and parses the file, then hands the document to FromJson, which rejects it unless it is an
 * object with a server address and a usable cipher key. Addresses are stored without trailing
 * slashes so that the helpers below can append paths directly. GraphBase, AdNetworkBase and
 * PushServiceBase prefer a configured address and otherwise build one from the server the caller
 * has chosen.
 */
#include "mirvo/core/ClientConfig.h"

#include <fstream>
#include <sstream>

namespace mirvo {

namespace {

// Strips every trailing slash, so "host//" becomes "host" and a string of slashes alone becomes
// empty.
std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::optional<ClientConfig> ClientConfig::FromJson(const Json& d, std::string* error) {
    // Single exit for rejected documents; error may be null when the caller does not want the
    // reason.
    auto fail = [&](const std::string& why) -> std::optional<ClientConfig> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!d.is_object()) return fail("client configuration is not a JSON object");
    ClientConfig c;
    c.serverURI = WithoutTrailingSlash(json::Text(d, "serverURI"));
    c.localURI = WithoutTrailingSlash(json::Text(d, "localURI"));
    // Tested after trimming, so a serverURI of just "/" is rejected as well.
    if (c.serverURI.empty()) return fail("client configuration has no serverURI");
    // Without its own local address the client uses the live one, so localURI is never empty in an
    // accepted configuration.
    if (c.localURI.empty()) c.localURI = c.serverURI;
    auto key = AesCryptor::ParseKey(json::Text(d, "cipherKey"));
    if (!key)
        return fail("client configuration has no valid cipherKey (32 hex digits or Base64 of 16 bytes)");
    c.cipherKey = *key;
    // The member's default stays in place when the key is absent; a negative time is raised to 0.
    if (json::Find(d, "splashScreenHiddenTime")) {
        c.splashScreenHiddenTime = static_cast<float>(json::Float(d, "splashScreenHiddenTime"));
        if (c.splashScreenHiddenTime < 0) c.splashScreenHiddenTime = 0;
    }
    c.graphURI = WithoutTrailingSlash(json::Text(d, "graphURI"));
    c.supportEmail = json::Text(d, "supportEmail");
    c.shareUrl = json::Text(d, "shareUrl");
    c.sharePictureUrl = json::Text(d, "sharePictureUrl");
    c.storePageUrl = json::Text(d, "storePageUrl");
    c.termsUrl = json::Text(d, "termsUrl");
    c.fbAppId = json::Text(d, "fbAppId");
    c.adAppId = json::Text(d, "adAppId");
    c.adBannerUnit = json::Text(d, "adBannerUnit");
    c.adInterstitialUnit = json::Text(d, "adInterstitialUnit");
    c.adRewardedUnit = json::Text(d, "adRewardedUnit");
    c.adNetworkURI = WithoutTrailingSlash(json::Text(d, "adNetworkURI"));
    c.pushAppId = json::Text(d, "pushAppId");
    c.pushServiceURI = WithoutTrailingSlash(json::Text(d, "pushServiceURI"));
    c.developmentTools = json::Bool(d, "developmentTools");
    return c;
}

// With no graphURI, a chosen server of "host/" gives "host/graph". The argument is trimmed here
// because it comes from the caller and not from FromJson.
std::string ClientConfig::GraphBase(const std::string& chosenServerURI) const {
    return graphURI.empty() ? WithoutTrailingSlash(chosenServerURI) + "/graph" : graphURI;
}

std::string ClientConfig::GraphPictureUrl(const std::string& chosenServerURI,
                                          const std::string& userId) const {
    return GraphBase(chosenServerURI) + "/" + userId + "/picture?type=large";
}

std::string ClientConfig::AdNetworkBase(const std::string& chosenServerURI) const {
    return adNetworkURI.empty() ? WithoutTrailingSlash(chosenServerURI) + "/ads" : adNetworkURI;
}

std::string ClientConfig::PushServiceBase(const std::string& chosenServerURI) const {
    return pushServiceURI.empty() ? WithoutTrailingSlash(chosenServerURI) + "/push" : pushServiceURI;
}

std::optional<ClientConfig> ClientConfig::LoadFile(const std::string& path, std::string* error) {
    // Binary mode passes the bytes to the parser without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read client configuration " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto doc = json::Parse(text.str());
    if (!doc) {
        if (error) *error = "client configuration " + path + " is not valid JSON";
        return std::nullopt;
    }
    // The reason is collected locally so that the path can be added to it; on success *error is
    // left untouched.
    std::string why;
    auto config = FromJson(*doc, &why);
    if (!config && error) *error = why + " (" + path + ")";
    return config;
}

}  // namespace mirvo
