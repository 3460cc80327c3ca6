#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvo {

// How a sign-in with the social network ended.
struct SocialSignInResult {
    enum class Outcome { Cancelled, Error, Success };
    Outcome outcome = Outcome::Cancelled;
    std::string error;  // set for Error

    bool cancelled() const { return outcome == Outcome::Cancelled; }
    bool failed() const { return outcome == Outcome::Error; }
    bool succeeded() const { return outcome == Outcome::Success; }
};

// A Graph request's answer: the raw JSON text of the reply, or an error text.
struct SocialGraphResult {
    std::string error;
    std::string rawResult;

    bool ok() const { return error.empty(); }
};

// A post to the signed-in user's feed. Empty fields are left out of the post.
struct SocialFeedPost {
    std::string toId;  // empty: the user's own feed
    std::string link;
    std::string linkName;
    std::string linkCaption;
    std::string linkDescription;
    std::string picture;
    std::string mediaSource;
};

struct SocialShareResult {
    bool cancelled = false;
    std::string error;  // set when the post failed

    bool failed() const { return !error.empty(); }
};

// The social network the client signs in with and reads friends from. Every callback runs on the main loop,
// exactly once per call, never inside the call that started it. The access token is the service's secret:
// implementations keep it in memory only and never write it to a log.
class SocialService {
  public:
    using InitCallback = std::function<void()>;
    // False while the service's own screens cover the application, true when it is shown again.
    using VisibilityCallback = std::function<void(bool applicationShown)>;
    using SignInCallback = std::function<void(const SocialSignInResult&)>;
    using GraphCallback = std::function<void(const SocialGraphResult&)>;
    using ShareCallback = std::function<void(const SocialShareResult&)>;

    virtual ~SocialService() = default;

    virtual void Initialize(InitCallback onInitialized, VisibilityCallback onVisibilityChanged) = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsSignedIn() const = 0;
    // Asks the user to sign in and grant the read permissions; no list asks for the service's default set.
    // While signed in, the same user is asked for further permissions and keeps those granted before.
    virtual void SignIn(std::optional<std::vector<std::string>> readPermissions, SignInCallback done) = 0;
    virtual void SignOut() = 0;
    // The permissions granted to the current access token (empty when nobody is signed in).
    virtual std::vector<std::string> GrantedPermissions() const = 0;
    // The signed-in user's id on the social network (empty when nobody is signed in).
    virtual std::string UserId() const = 0;
    // The current access token, to prove the sign-in to the game server; empty when nobody is signed in.
    virtual std::string AccessToken() const = 0;
    // A Graph GET of `query` ("me?fields=id,name" or "/me?fields=..."), as the signed-in user.
    virtual void GraphGet(const std::string& query, GraphCallback done) = 0;
    virtual void FeedShare(const SocialFeedPost& post, ShareCallback done) = 0;
};

}  // namespace mirvo
