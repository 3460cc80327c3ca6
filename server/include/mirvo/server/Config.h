#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvo::server {

// One user of the simulated social sign-in provider.
struct SocialUser {
    std::string id;
    std::string name;
    std::string firstName;
    std::string email;
    std::string secret;                    // optional sign-in secret; empty = none asked
    std::vector<std::string> permissions;  // what the user will grant when asked
};

// One ad the simulated ad network serves.
struct AdCreative {
    std::string headline;
    std::string body;
    std::string action;  // the advertiser's button text
};

// The simulated ad network under "/ads": its own trust domain, apart from the game's accounts and tokens.
struct AdNetworkConfig {
    std::string appId = "mirvo-sim-ads";
    std::vector<std::pair<std::string, std::string>>
        units;                          // ad unit -> "banner", "interstitial", "rewarded"
    std::string answer = "fill";        // "fill", "noFill" or "fail", for every request
    double videoSeconds = 5;            // a rewarded video's length
    std::vector<AdCreative> creatives;  // served in turn
};

// The simulated push service under "/push": its own trust domain, apart from the game's accounts and tokens.
struct PushServiceConfig {
    std::string appId = "mirvo-sim-push";
};

// One product of the simulated app store: its id and its price text by country ("IN" -> "₹79.00").
struct StoreProduct {
    std::string id;
    std::string title;  // what the purchase dialog names it ("100,000 Chips"); empty: the id
    std::vector<std::pair<std::string, std::string>> prices;
};

// The simulated app store under "/store": its own trust domain. Only it holds the signing key.
struct AppStoreConfig {
    std::string appId = "mirvo-sim-store";
    std::string secretSeed;              // Ed25519 seed, 64 hex digits; empty: the store signs nothing
    std::string defaultCountry = "US";   // the prices shown for a country the store does not list
    std::vector<StoreProduct> products;  // the catalogue, in the store's order
    std::string answer = "pay";          // "pay", "decline" or "pending", for every purchase
    double declineChance = 0;            // of a purchase answered "pay", the share declined instead
};

// Sign-in throttling: after `accountAttempts` failed passwords for one account (or `addressAttempts` from one
// address) further attempts wait `firstLockSeconds`, doubling with each failure up to `maxLockSeconds`.
// A success clears the account's count; counts not added to for `forgetSeconds` are dropped.
struct SignInLimits {
    int accountAttempts = 5;
    int addressAttempts = 20;
    std::int64_t firstLockSeconds = 30;
    std::int64_t maxLockSeconds = 900;
    std::int64_t forgetSeconds = 86400;
    bool trustForwardedFor = false;  // behind a reverse proxy: the address is the last X-Forwarded-For one
};

// Requests that send a mail or make an account, counted over the last `windowSeconds`: at most
// `resetMailsPerEmail` temporary-password mails to one address and `resetMailsPerAddress` asked from one
// client address; `newAccountsPerAddress` e-mail and guest accounts made from one client address. 0: no
// limit.
struct RequestLimits {
    std::int64_t windowSeconds = 3600;
    int resetMailsPerEmail = 5;
    int resetMailsPerAddress = 20;
    int newAccountsPerAddress = 10;
};

struct ServerConfig {
    nlohmann::ordered_json raw;  // the merged files, as read

    int port = 8080;
    std::string cipherKey;
    std::string publicBaseUrl;  // empty: http://127.0.0.1:<port>
    unsigned long long hashOpsLimit = 2;
    std::size_t hashMemLimitBytes = 64u << 20;
    int hashWorkers = 2;         // threads that hash and verify passwords, off the event loop
    std::size_t hashQueue = 64;  // hashing requests waiting beyond that are refused as "server_busy"
    SignInLimits signInLimits;
    RequestLimits requestLimits;
    std::int64_t tokenLifetimeSeconds = 30 * 86400;
    std::int64_t tempPasswordLifetimeSeconds = 86400;
    std::size_t maxBodyBytes = 1 << 20;
    std::size_t maxAvatarBytes = 512 << 10;
    int busyTimeoutMs = 2000;
    // A cap on the database's size in pages (0: none); at the cap writes are refused as on a full disk.
    std::int64_t databaseMaxPages = 0;
    int leaderboardSize = 10;
    int activityLimit = 50;
    std::string supportAddress;

    nlohmann::ordered_json generalSettings = nlohmann::ordered_json::object();
    nlohmann::ordered_json potLevels = nlohmann::ordered_json::array();
    nlohmann::ordered_json variations = nlohmann::ordered_json::array();

    std::string graphPrefix = "/graph";
    std::int64_t graphTokenLifetimeSeconds = 86400;
    std::vector<SocialUser> socialUsers;
    std::vector<std::pair<std::string, std::string>> friendships;

    AdNetworkConfig adNetwork;
    PushServiceConfig pushService;
    AppStoreConfig appStore;
    // The game's side of purchases: the app store's public key (64 hex digits) that receipts are checked
    // with; empty: no purchase is credited.
    std::string storePublicKey;

    // Reads the files in order, each one merged over the ones before; nullopt with `error` on any fault.
    static std::optional<ServerConfig> Load(const std::vector<std::string>& files, std::string* error);
    static std::optional<ServerConfig> FromJson(const nlohmann::ordered_json& merged, std::string* error);

    // A general setting by name (0 when absent).
    std::int64_t Setting(const std::string& key) const;
};

// Objects merge key by key; anything else replaces.
void MergeJson(nlohmann::ordered_json& base, const nlohmann::ordered_json& overlay);

}  // namespace mirvo::server
