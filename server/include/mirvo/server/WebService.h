#pragma once

#include "mirvo/server/Accounts.h"
#include "mirvo/server/AdNetwork.h"
#include "mirvo/server/AdminEvents.h"
#include "mirvo/server/AppStore.h"
#include "mirvo/server/Clock.h"
#include "mirvo/server/Config.h"
#include "mirvo/server/Database.h"
#include "mirvo/server/Ledger.h"
#include "mirvo/server/PushProvider.h"
#include "mirvo/server/SocialProvider.h"
#include "mirvo/server/TableRegistry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mirvo::server {

struct WebRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // decoded path, e.g. "/ws/me/profile"
    std::string query;   // raw query string without "?"
    std::string body;
    std::string contentType;
    std::string authorization;
    std::string peerAddress = {};   // the connection's remote address, e.g. "127.0.0.1"
    std::string forwardedFor = {};  // the "X-Forwarded-For" header as received (read only when trusted)
};

struct WebReply {
    int httpStatus = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string logNote;  // message code or short reason, for the access log
};

// The web service under "/ws/", the social provider under its prefix, the ad network under "/ads/", the
// push service under "/push/" and the stored avatars. Independent
// of the HTTP transport; one instance per process, called on one thread (the event loop's). Password hashing
// runs on worker threads when the front uses HandleAsync.
class WebService {
  public:
    using LoopPost = std::function<void(std::function<void()>)>;  // runs a call on the event-loop thread

    WebService(const ServerConfig& config, Database& db, const Clock& clock, std::filesystem::path avatarDir);
    ~WebService();

    // Answers at once; a password hash runs on the calling thread.
    WebReply Handle(const WebRequest& request);
    // How the workers hand their results back; it is called from a worker thread.
    void SetLoopPost(LoopPost post);
    // Requests that hash or verify a password (sign-in, sign-up, password change and reset) hash on the
    // workers and finish on the loop through the LoopPost; the rest are answered at once. `done` runs on the
    // loop thread, later or before this returns. Without a LoopPost, the same as Handle.
    void HandleAsync(WebRequest request, std::function<void(WebReply)> done);

    // The base address that avatar paths and picture addresses are built on.
    void SetBaseUrl(std::string url) { baseUrl = std::move(url); }
    const std::string& BaseUrl() const { return baseUrl; }
    void SetTableRegistry(std::shared_ptr<TableRegistry> registry) { tables = std::move(registry); }

    Accounts& accounts() { return accountsStore; }
    Ledger& ledger() { return ledgerStore; }
    AdminEvents& adminEvents() { return events; }
    SocialProvider& social() { return provider; }

  private:
    struct Context;
    // What a route gives: a reply now, or work for a worker thread (hashing only: it may touch nothing of
    // the service) and then the rest on the loop.
    struct Outcome {
        Outcome(WebReply r) : reply(std::move(r)) {}  // NOLINT: a reply is an outcome
        Outcome(std::function<void()> offLoop, std::function<WebReply()> onLoop,
                std::function<void()> dropped = {})
            : offLoop(std::move(offLoop)), onLoop(std::move(onLoop)), dropped(std::move(dropped)) {}
        std::optional<WebReply> reply;
        std::function<void()> offLoop;
        std::function<WebReply()> onLoop;
        std::function<void()> dropped;  // the work never ran or failed
    };
    using Handler = std::function<Outcome(Context&)>;
    struct Route {
        std::string method;
        bool needsToken;
        Handler handler;
    };

    void AddRoutes();
    Outcome Start(const WebRequest& request);
    WebReply Finish(const std::string& path, const Outcome& outcome);
    Outcome Dispatch(const WebRequest& request);
    std::string ClientAddress(const WebRequest& request) const;
    WebReply Locked(std::int64_t waitSeconds);
    WebReply TooMany(std::int64_t waitSeconds);
    // Picture files: the account's own are named "u<id>_…"; only those are ever removed.
    bool OwnAvatar(std::int64_t userId, const std::string& avatar) const;
    void RemoveAvatar(std::int64_t userId, const std::string& avatar);
    nlohmann::ordered_json ProfileJson(const UserRecord& user, const std::string& token);
    nlohmann::ordered_json VariationsJson(const UserRecord& user);
    nlohmann::ordered_json SignInData(const UserRecord& user, const std::string& token);
    WebReply SignInReply(std::int64_t userId, const char* note);
    std::optional<std::string> StoreAvatar(std::int64_t userId, const std::string& base64, std::string* code);

    Outcome Auth(Context& c);
    Outcome Registration(Context& c);
    WebReply GuestUser(Context& c);
    Outcome Forgot(Context& c);
    WebReply SupportEmail(Context& c);
    WebReply FbRegistration(Context& c);
    WebReply ProfileWithSettingsAndVariations(Context& c);
    WebReply ProfileRead(Context& c);
    WebReply ProfileUpdate(Context& c);
    WebReply GeneralSettings(Context& c);
    WebReply Variations(Context& c);
    WebReply GetTable(Context& c);
    WebReply PrivateTableInfo(Context& c);
    Outcome ChangePassword(Context& c);
    WebReply WatchVideoCompleted(Context& c);
    WebReply GetReferralBonus(Context& c);
    WebReply Leaderboard(Context& c);
    WebReply UserActivity(Context& c);
    WebReply Avatar(const WebRequest& request);

    const ServerConfig& config;
    Database& db;
    const Clock& clock;
    std::filesystem::path avatarDir;
    std::string baseUrl;
    Ledger ledgerStore;
    Accounts accountsStore;
    AdminEvents events;
    SocialProvider provider;
    AdNetwork ads;
    PushProvider push;
    AppStore store;
    std::shared_ptr<TableRegistry> tables;
    std::map<std::string, std::vector<Route>> routes;
    SignInThrottle throttle;
    RequestCounter resetMailsByEmail;
    RequestCounter resetMailsByAddress;
    RequestCounter newAccountsByAddress;
    LoopPost loopPost;
    std::unique_ptr<HashWorkers> workers;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // false once destroyed, read on the loop
};

// The envelope {status, message, data} every reply of the web service has.
nlohmann::ordered_json Envelope(bool status, std::string_view message,
                                nlohmann::ordered_json data = nlohmann::ordered_json::object());

}  // namespace mirvo::server
