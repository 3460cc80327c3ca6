#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mirvo/platform/Http.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/SocialService.h"

namespace mirvo {

// One account of the simulated social network, as the sign-in chooser offers it.
struct SimSocialAccount {
    std::string id;
    std::string name;
    std::string firstName;
    std::string email;
    std::vector<std::string> permissions;  // what the account is willing to grant
};

// The accounts file (assets/config/social.json): {"defaultPermissions": [...], "users": [{id, name,
// first_name, email, permissions}]}. Secrets are never part of it; the chooser asks the user for one.
struct SimSocialConfig {
    std::vector<std::string> defaultPermissions{"public_profile"};
    std::vector<SimSocialAccount> accounts;

    static std::optional<SimSocialConfig> FromJson(const Json& document, std::string* error = nullptr);
    static std::optional<SimSocialConfig> LoadFile(const std::string& path, std::string* error = nullptr);
};

// What the chooser shows: the accounts to pick from and the permissions the application asks for.
struct SimSocialSignInRequest {
    std::vector<SimSocialAccount> accounts;  // only the signed-in account when somebody is signed in
    std::vector<std::string> permissions;
    std::string currentUserId;  // empty when nobody is signed in
};

// The user's answer: the chosen account, the secret typed for it (empty when it has none) and the
// permissions granted out of those asked.
struct SimSocialChoice {
    std::string accountId;
    std::string secret;
    std::vector<std::string> grantedPermissions;
};

// The social network simulated by the development server under its Graph base address ("…/graph"): sign-in
// through a chooser the application shows, then POST <base>/signin; Graph GETs as the signed-in user with the
// token in a Bearer header; feed posts as POST <base>/me/feed with the same header. The token lives in memory
// only and is never logged.
class SimSocialService : public SocialService {
  public:
    using Answer = std::function<void(std::optional<SimSocialChoice>)>;
    // Shows the request to the user; calls the answer once, with nothing for a cancel (now or later).
    using Chooser = std::function<void(const SimSocialSignInRequest&, Answer)>;

    SimSocialService(MainLoop& loop, HttpClient& http, Logger& logger, std::function<std::string()> graphBase,
                     SimSocialConfig config);
    ~SimSocialService() override;
    SimSocialService(const SimSocialService&) = delete;
    SimSocialService& operator=(const SimSocialService&) = delete;

    // Without a chooser every sign-in is cancelled.
    Chooser chooser;

    void Initialize(InitCallback onInitialized, VisibilityCallback onVisibilityChanged) override;
    bool IsInitialized() const override { return initialized_; }
    bool IsSignedIn() const override { return !token_.empty(); }
    void SignIn(std::optional<std::vector<std::string>> readPermissions, SignInCallback done) override;
    void SignOut() override;
    std::vector<std::string> GrantedPermissions() const override { return permissions_; }
    std::string UserId() const override { return userId_; }
    std::string AccessToken() const override { return token_; }
    void GraphGet(const std::string& query, GraphCallback done) override;
    void FeedShare(const SocialFeedPost& post, ShareCallback done) override;

    const SimSocialConfig& config() const { return config_; }

    // The error text of a Graph reply, or nothing when it is a JSON reply of a successful request.
    static std::optional<std::string> ReplyError(const HttpResponse& response);

  private:
    void Choose(std::vector<std::string> permissions, SignInCallback done);
    void Answered(std::optional<SimSocialChoice> choice, const std::vector<std::string>& asked,
                  std::uint64_t generation, SignInCallback done);
    void Finish(const SignInCallback& done, SocialSignInResult result);
    void SetVisible(bool shown);
    int Send(const HttpRequest& request, std::function<void(const HttpResponse&)> done);

    MainLoop& loop_;
    HttpClient& http_;
    Logger& logger_;
    std::function<std::string()> graphBase_;
    SimSocialConfig config_;
    VisibilityCallback visibility_;
    bool initialized_ = false;
    bool signingIn_ = false;
    std::uint64_t generation_ = 0;  // a sign-out drops the answer of a sign-in still under way
    std::string token_;
    std::string userId_;
    std::vector<std::string> permissions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::set<int> outstanding_;
};

}  // namespace mirvo
