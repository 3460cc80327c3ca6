/*
 * Signs a user in to a social graph server over HTTP and makes graph reads and feed posts with the
 * token received. SignIn defers to the loop, Choose asks the chooser for an account, Answered
 * checks the choice and posts it, and the reply sets token_, userId_ and permissions_, which the
 * later calls use. Initialize has to come before a sign-in is handled, and one sign-in runs at a
 * time. SignOut raises generation_, which turns a choice or reply still pending into a
 * cancellation. Deferred calls hold a weak pointer to alive_ and return once the destructor has
 * cleared it.
 */
#include "mirvo/platform/sim/SimSocialService.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mirvo {

namespace {

constexpr const char* kPublicProfile = "public_profile";

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps the order of first appearance and drops empty texts: "email", "", "email" leaves a single
// "email".
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (!item.empty() && !Has(list, item)) list.push_back(item);
}

std::string Join(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& p : list) out += (out.empty() ? "" : ",") + p;
    return out;
}

// A missing key gives an empty list, while a value that is not a list, or an item that is not a
// text, gives nullopt, so callers can tell "none" from "malformed".
std::optional<std::vector<std::string>> TextList(const Json& doc, std::string_view key) {
    const Json* list = json::Find(doc, key);
    if (!list) return std::vector<std::string>{};
    if (!list->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& item : *list) {
        if (!item.is_string()) return std::nullopt;
        AddOnce(out, item.get<std::string>());
    }
    return out;
}

}  // namespace

// ---- The accounts file

std::optional<SimSocialConfig> SimSocialConfig::FromJson(const Json& d, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<SimSocialConfig> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!d.is_object()) return fail("social accounts file is not a JSON object");
    SimSocialConfig c;
    // The key is looked for first because TextList returns an empty list when it is missing, which
    // would replace whatever defaultPermissions starts with.
    if (json::Find(d, "defaultPermissions")) {
        auto list = TextList(d, "defaultPermissions");
        if (!list) return fail("\"defaultPermissions\" must be a list of texts");
        c.defaultPermissions = *list;
    }
    const Json* users = json::Find(d, "users");
    if (users && !users->is_array()) return fail("\"users\" must be a list");
    // A file without "users" is valid and gives a config with no accounts.
    if (!users) return c;
    for (const Json& u : *users) {
        if (!u.is_object()) return fail("each social user must be an object");
        // The key alone is enough to refuse the file, whatever its value.
        if (json::Find(u, "secret")) return fail("social users carry no secret in this file");
        SimSocialAccount a;
        a.id = json::Text(u, "id");
        if (a.id.empty()) return fail("each social user needs an \"id\"");
        // Ids must be unique because a choice names its account by id alone.
        for (const auto& other : c.accounts)
            if (other.id == a.id) return fail("social user " + a.id + " is listed twice");
        a.name = json::Text(u, "name");
        a.firstName = json::Text(u, "first_name");
        a.email = json::Text(u, "email");
        auto permissions = TextList(u, "permissions");
        if (!permissions) return fail("permissions of social user " + a.id + " must be a list of texts");
        a.permissions = *permissions;
        c.accounts.push_back(std::move(a));
    }
    return c;
}

std::optional<SimSocialConfig> SimSocialConfig::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read social accounts file " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto doc = json::Parse(text.str());
    if (!doc) {
        if (error) *error = "social accounts file " + path + " is not valid JSON";
        return std::nullopt;
    }
    // The reason goes to a local text first, so the path can be added to it and a null error
    // pointer is still allowed.
    std::string why;
    auto config = FromJson(*doc, &why);
    if (!config && error) *error = why + " (" + path + ")";
    return config;
}

// ---- The service

SimSocialService::SimSocialService(MainLoop& loop, HttpClient& http, Logger& logger,
                                   std::function<std::string()> graphBase, SimSocialConfig config)
    : loop_(loop),
      http_(http),
      logger_(logger),
      graphBase_(std::move(graphBase)),
      config_(std::move(config)) {}

// The flag is cleared before the requests are cancelled: a reply handler that runs during Cancel
// then returns before it erases from outstanding_, which this loop is walking.
SimSocialService::~SimSocialService() {
    *alive_ = false;
    for (int id : outstanding_) http_.Cancel(id);
}

void SimSocialService::Initialize(InitCallback onInitialized, VisibilityCallback onVisibilityChanged) {
    initialized_ = true;
    visibility_ = std::move(onVisibilityChanged);
    if (!onInitialized) return;
    // The posted task may run after the service is destroyed, so it checks this pointer before it
    // calls back.
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([alive, done = std::move(onInitialized)] {
        if (auto a = alive.lock(); a && *a) done();
    });
}

void SimSocialService::SetVisible(bool shown) {
    if (visibility_) visibility_(shown);
}

void SimSocialService::Finish(const SignInCallback& done, SocialSignInResult result) {
    // Cleared before the callback runs, so the callback may start another sign-in.
    signingIn_ = false;
    if (result.failed()) logger_.Write("Social sign-in failed: " + result.error);
    if (done) done(result);
}

void SimSocialService::SignIn(std::optional<std::vector<std::string>> readPermissions, SignInCallback done) {
    if (!done) done = [](const SocialSignInResult&) {};
    std::vector<std::string> asked;
    // No list means the configured defaults; an empty list is a real request for no permissions
    // and does not fall back to them.
    for (const auto& p : readPermissions ? *readPermissions : config_.defaultPermissions) AddOnce(asked, p);
    std::weak_ptr<bool> alive = alive_;
    // The checks run in the posted task, so done is not called inside SignIn and the state that
    // counts is the one at that later moment: an Initialize made right after SignIn is still in
    // time.
    loop_.Post([this, alive, asked = std::move(asked), done = std::move(done)]() mutable {
        if (auto a = alive.lock(); !a || !*a) return;
        if (!initialized_)
            return done(SocialSignInResult{SocialSignInResult::Outcome::Error,
                                           "The social service is not initialised"});
        if (signingIn_)
            return done(SocialSignInResult{SocialSignInResult::Outcome::Error,
                                           "A social sign-in is already under way"});
        Choose(std::move(asked), std::move(done));
    });
}

void SimSocialService::Choose(std::vector<std::string> permissions, SignInCallback done) {
    // Stays true until Finish, so the chooser must answer sooner or later; until it does, further
    // sign-ins get the "already under way" error.
    signingIn_ = true;
    // Taken at the start and compared when the choice arrives and again when the reply arrives, so
    // a SignOut at either stage is noticed.
    const std::uint64_t generation = generation_;
    SimSocialSignInRequest request;
    request.permissions = permissions;
    request.currentUserId = userId_;
    // While a user is signed in, only his own account is offered, so a second sign-in can extend
    // his permissions but not switch to another user.
    for (const auto& a : config_.accounts)
        if (userId_.empty() || a.id == userId_) request.accounts.push_back(a);
    if (!chooser) {
        Finish(done, SocialSignInResult{SocialSignInResult::Outcome::Cancelled, {}});
        return;
    }
    // The matching SetVisible(true) comes from the task posted once the chooser has answered.
    SetVisible(false);
    // The chooser may answer at once or later, but only the first answer counts.
    auto answered = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    // The answer function may be copied, so the answered flag is shared: all copies together count
    // as one answer.
    chooser(request, [this, loop = &loop_, alive, answered, permissions, generation,
                      done = std::move(done)](std::optional<SimSocialChoice> choice) mutable {
        if (*answered) return;
        *answered = true;
        // Answers are handled on the loop, never inside the chooser's own call; a chooser may answer after
        // the service is gone.
        if (auto a = alive.lock(); !a || !*a) return;
        loop->Post([this, alive, choice = std::move(choice), permissions, generation,
                    done = std::move(done)]() mutable {
            // Checked a second time because the service may be destroyed between the post and this
            // run.
            if (auto a = alive.lock(); !a || !*a) return;
            SetVisible(true);
            Answered(std::move(choice), permissions, generation, std::move(done));
        });
    });
}

void SimSocialService::Answered(std::optional<SimSocialChoice> choice, const std::vector<std::string>& asked,
                                std::uint64_t generation, SignInCallback done) {
    if (generation != generation_) return Finish(done, {SocialSignInResult::Outcome::Cancelled, {}});
    if (!choice) return Finish(done, {SocialSignInResult::Outcome::Cancelled, {}});
    // The choice is tested against the same rule that built the offer, so an id the chooser made
    // up, or one of another user while somebody is signed in, ends as an error before any request
    // goes out.
    const bool offered =
        std::any_of(config_.accounts.begin(), config_.accounts.end(), [&](const SimSocialAccount& a) {
            return a.id == choice->accountId && (userId_.empty() || a.id == userId_);
        });
    if (!offered)
        return Finish(done, {SocialSignInResult::Outcome::Error, "The chosen account was not offered"});

    // Only what was asked can be granted; the same user keeps what he granted before.
    std::vector<std::string> scope;
    if (choice->accountId == userId_) scope = permissions_;
    for (const auto& p : choice->grantedPermissions)
        if (Has(asked, p)) AddOnce(scope, p);

    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = graphBase_() + "/signin";
    // For example, a user who holds public_profile and email and now grants user_friends, which
    // was asked for, sends the scope "public_profile,email,user_friends".
    request.form = {{"id", choice->accountId}, {"secret", choice->secret}, {"scope", Join(scope)}};
    const std::string chosenId = choice->accountId;
    Send(request, [this, chosenId, generation, done = std::move(done)](const HttpResponse& r) {
        // Without this test a reply that arrives after SignOut would store its token and sign the
        // user in again.
        if (generation != generation_) return Finish(done, {SocialSignInResult::Outcome::Cancelled, {}});
        if (auto error = ReplyError(r)) return Finish(done, {SocialSignInResult::Outcome::Error, *error});
        // The result is used without a check because ReplyError returns nullopt only when the body
        // parses to a JSON object.
        const auto reply = json::Parse(r.body);
        const std::string token = json::Text(*reply, "access_token");
        const std::string userId = json::Text(*reply, "user_id");
        auto granted = TextList(*reply, "permissions");
        // A reply without "permissions" passes, since TextList gives an empty list for it; only a
        // malformed list is refused. The user id must match the account that was chosen.
        if (token.empty() || userId != chosenId || !granted)
            return Finish(done, {SocialSignInResult::Outcome::Error, "The sign-in reply is incomplete"});
        token_ = token;
        userId_ = userId;
        permissions_ = *granted;
        // A signed-in user thus has at least one permission, even if the server lists none.
        if (permissions_.empty()) permissions_.push_back(kPublicProfile);
        Finish(done, {SocialSignInResult::Outcome::Success, {}});
    });
}

// Works locally and sends no request. Graph and feed requests already sent still deliver their
// replies, and signingIn_ stays set until the pending sign-in has finished as cancelled.
void SimSocialService::SignOut() {
    ++generation_;
    token_.clear();
    userId_.clear();
    permissions_.clear();
}

void SimSocialService::GraphGet(const std::string& query, GraphCallback done) {
    std::weak_ptr<bool> alive = alive_;
    if (token_.empty()) {
        // Answered through the loop, so that the callback does not run inside GraphGet when nobody
        // is signed in.
        loop_.Post([alive, done = std::move(done)] {
            if (auto a = alive.lock(); a && *a && done) done(SocialGraphResult{"Nobody is signed in", {}});
        });
        return;
    }
    // Leading slashes are removed because one is added below: "me", "/me" and "//me" all give the
    // same address.
    std::string path = query;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    HttpRequest request;
    request.url = graphBase_() + "/" + path;
    request.headers = {{"Authorization", "Bearer " + token_}};
    Send(request, [done = std::move(done)](const HttpResponse& r) {
        if (!done) return;
        if (auto error = ReplyError(r)) return done(SocialGraphResult{*error, {}});
        done(SocialGraphResult{{}, r.body});
    });
}

void SimSocialService::FeedShare(const SocialFeedPost& post, ShareCallback done) {
    if (!done) done = [](const SocialShareResult&) {};
    std::weak_ptr<bool> alive = alive_;
    if (token_.empty()) {
        loop_.Post([alive, done = std::move(done)] {
            if (auto a = alive.lock(); a && *a) done(SocialShareResult{false, "Nobody is signed in"});
        });
        return;
    }
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = graphBase_() + "/me/feed";
    request.headers = {{"Authorization", "Bearer " + token_}};
    const std::pair<const char*, const std::string*> fields[] = {{"to", &post.toId},
                                                                 {"link", &post.link},
                                                                 {"name", &post.linkName},
                                                                 {"caption", &post.linkCaption},
                                                                 {"description", &post.linkDescription},
                                                                 {"picture", &post.picture},
                                                                 {"source", &post.mediaSource}};
    // Only fields with a text are sent. The table points into post, so it must be read before this
    // method returns.
    for (const auto& [key, value] : fields)
        if (!value->empty()) request.form.emplace_back(key, *value);
    Send(request, [done = std::move(done)](const HttpResponse& r) {
        if (auto error = ReplyError(r)) return done(SocialShareResult{false, *error});
        const auto reply = json::Parse(r.body);
        // A reply without an error is not enough: the post counts as shared only when the server
        // returns its id.
        if (json::Text(*reply, "id").empty())
            return done(SocialShareResult{false, "The feed did not answer with the post"});
        done(SocialShareResult{});
    });
}

int SimSocialService::Send(const HttpRequest& request, std::function<void(const HttpResponse&)> done) {
    std::weak_ptr<bool> alive = alive_;
    // Shared with the reply handler because the reply may come before http_.Send returns: 0 means
    // the id is not known yet, -1 that the reply has come. A request with id 7 answered later is
    // inserted below and erased by the handler; one answered during the call is already at -1 and
    // is not inserted, so no finished request stays in outstanding_.
    auto id = std::make_shared<int>(0);
    const int sent = http_.Send(request, [this, alive, id, done = std::move(done)](const HttpResponse& r) {
        if (auto a = alive.lock(); !a || !*a) return;
        outstanding_.erase(*id);
        *id = -1;
        done(r);
    });
    if (*id == 0) {
        *id = sent;
        outstanding_.insert(sent);
    }
    return sent;
}

// Returns the first problem found, or nullopt, which also guarantees that the body is a JSON
// object. The "error" field is read before the status is tested, so the server's own message wins
// over a bare HTTP code, and an error sent with status 200 still counts.
std::optional<std::string> SimSocialService::ReplyError(const HttpResponse& r) {
    if (!r.ok()) return "The social network cannot be reached: " + r.transportError;
    const auto body = json::Parse(r.body);
    if (body && body->is_object()) {
        if (const Json* error = json::Find(*body, "error")) {
            std::string message = json::Text(*error, "message");
            if (message.empty()) message = "unknown error";
            const std::int64_t code = json::Int(*error, "code");
            // A code of 0 is left out: code 12 with "bad token" gives "Graph error 12: bad token",
            // code 0 gives "Graph error: bad token".
            return "Graph error" + (code ? " " + std::to_string(code) : std::string()) + ": " + message;
        }
    }
    if (r.status < 200 || r.status >= 300)
        return "The social network answered HTTP " + std::to_string(r.status);
    if (!body || !body->is_object())
        return "The social network's reply is not a JSON object (HTTP " + std::to_string(r.status) + ")";
    return std::nullopt;
}

}  // namespace mirvo
