// The simulated social network on scripted HTTP, the social sign-in manager's permissions, friends list and
// pictures, and the configured Graph address.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/sim/SimSocialChooser.h"
#include "mirvo/platform/sim/SimSocialService.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/signin/FacebookManager.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo::test {
namespace {

// Tests social sign-in, the friends list, pictures and feed posts without a network: requests wait
// in a fake HTTP client until a test answers them, and work moves on only when the fake clock and
// loop are advanced. A typical case sets the chooser's answer, starts a call, advances the loop so
// that the request goes out, replies, advances again and then checks the callback's result. The
// fixture shares one application, service and manager among its helpers, so sign-in state and sent
// requests add up within a test. The last tests stand outside the fixture and check the account
// files, the popup and the whole client application.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
// The length is given because the text holds zero bytes: without it the string would stop at the
// first one, after 8 bytes instead of 16.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
// Handed out by SignInReply, looked for in the Authorization headers, and searched for in the log
// lines, where it must not appear.
constexpr const char* kToken = "tok-5ecret-a1b2c3";
// Serves both to pick the friends request out of the pending ones and, after the Graph base, as
// the full address that request must have.
constexpr const char* kFriendsPath = "/me?fields=email,friends.fields(id,first_name,name)";

// A file that cannot be read leaves the text empty, so parsing fails. That is recorded as a test
// failure with the path, and an empty object comes back so the caller can go on.
Json ReadJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    auto parsed = json::Parse(s.str());
    EXPECT_TRUE(parsed) << path;
    return parsed.value_or(Json::object());
}

// The permissions here are what the provider grants, which may differ from what was asked. The id
// has to be the account chosen in the popup, since the service rejects a reply for another user as
// incomplete.
std::string SignInReply(const std::string& id, const std::vector<std::string>& permissions) {
    return Json{
        {"access_token", kToken}, {"token_type", "bearer"}, {"user_id", id}, {"permissions", permissions}}
        .dump();
}

// The table screen, the simulated service and the manager on fake platform services, the Graph at
// "http://graph.test/v1". The chooser answers with `choice` (nothing: cancel) and records what it was shown.
struct SocialTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<CoreApplication> app;
    // The raw pointers g, table and manager are taken from app during SetUp and must not be used
    // once TearDown has reset it.
    GLOBALS* g = nullptr;
    ViewGamePlayScreen* table = nullptr;
    std::unique_ptr<SimSocialService> service;
    FacebookManager* manager = nullptr;
    std::optional<SimSocialChoice> choice;
    std::vector<SimSocialSignInRequest> shown;
    // One entry for each time the chooser opens: false means the time scale was not 1 at that
    // moment, so the application was paused behind it.
    std::vector<bool> visibility;  // the application's time scale seen by the chooser

    // A failed ASSERT leaves SetUp early and gtest then skips the test body, so tests can rely on
    // all the pointers being set.
    void SetUp() override {
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        // Has to come before the config is copied into CoreServices below. Otherwise the Graph
        // base would be derived from the server address, and the addresses expected by the tests
        // would not match.
        config->graphURI = "http://graph.test/v1";
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        g = &app->globals();
        table = &app->Add<ViewGamePlayScreen>(*app);
        auto accounts = SimSocialConfig::LoadFile(kAssetsDir + "/config/social.json", &error);
        ASSERT_TRUE(accounts) << error;
        service = std::make_unique<SimSocialService>(
            loop, http, logger, [this] { return app->services().config.GraphBase(g->serverURI); }, *accounts);
        // The lambda reads manager, which is still null at this point. That works because the
        // chooser runs only after a sign-in has been started, and by then SetUp has finished.
        service->chooser = [this](const SimSocialSignInRequest& request, SimSocialService::Answer answer) {
            shown.push_back(request);
            visibility.push_back(manager->timeScale == 1);
            answer(choice);
        };
        manager = &app->Add<FacebookManager>(*app, service.get());
        manager->friendsView = &table->privateTable();
        app->Start();
        g->myLangCode = "en";
        g->gameMode = GameMode::PrivateYaarDost;
        g->currentScreenName = ScreenName::GamePlayScreen;
        table->Show();
        loop.Tick();
    }
    // The manager inside app was given a plain pointer to the service, so app goes first. The
    // loop, clock and HTTP fakes belong to a base class and outlive both.
    void TearDown() override {
        app.reset();
        service.reset();
    }
    void Advance(double seconds) { mirvo::testing::Advance(clock, loop, seconds); }

    // Starts a sign-in and answers the provider's sign-in request with `reply` (status 200 unless given).
    std::optional<SocialSignInResult> SignIn(std::optional<std::vector<std::string>> asked,
                                             const std::string& reply, int status = 200) {
        std::optional<SocialSignInResult> result;
        // The callback writes to a local variable, so the sign-in must have been answered by the
        // time this helper returns.
        service->SignIn(std::move(asked), [&](const SocialSignInResult& r) { result = r; });
        // The chooser opens from the loop and not inside SignIn, so the request to reply to does
        // not exist before this step.
        Advance(0.1);
        // Reply returns false when no request matches, as after a cancelled choice or an account
        // that was not offered. The result has already arrived then, and status and reply go
        // unused.
        if (http.Reply(status, reply, "/signin")) Advance(0.1);
        return result;
    }
    // Uses the same id and permissions for the choice and for the reply, so the two agree. The
    // ASSERT leaves only this helper: a failed sign-in is recorded, but the calling test carries
    // on.
    void SignInAs(const std::string& id, const std::vector<std::string>& granted) {
        choice = SimSocialChoice{id, "", granted};
        auto r = SignIn(std::vector<std::string>{"email", "user_friends"}, SignInReply(id, granted));
        ASSERT_TRUE(r && r->succeeded()) << (r ? r->error : "no result");
    }

    // The row template sits under the same parent as the rows made from it, so it is left out by
    // comparing pointers. The returned pointers are borrowed and should be fetched again after the
    // list is refilled.
    std::vector<Element*> Rows() {
        std::vector<Element*> out;
        for (const auto& c : table->Find("myFBFriendsDataParent")->children())
            if (c.get() != table->Find("myFBFriendDataPrefab")) out.push_back(c.get());
        return out;
    }
    std::vector<std::string> RowNames() {
        std::vector<std::string> out;
        for (Element* r : Rows()) out.push_back(r->name);
        return out;
    }
    // Runs GetFriends and answers its Graph request with `status` and `body`; returns the error text seen.
    std::string FetchFriends(int status, const std::string& body, bool* finished = nullptr) {
        std::string error;
        bool done = false;
        // Both callbacks write to locals of this helper, so the routine has to finish before it
        // returns. The check on done below confirms that it did.
        loop.StartRoutine(
            this, "friends",
            manager->GetFriends([&](bool f) { done = f; }, [&](const std::string& e) { error = e; }));
        Advance(0.1);
        // Matching by path matters: picture downloads from an earlier fetch may still be pending,
        // and a reply without a path could go to one of them.
        EXPECT_TRUE(http.Reply(status, body, kFriendsPath));
        Advance(0.1);
        EXPECT_TRUE(done) << "isFinished(true) is called in every case";
        if (finished) *finished = done;
        return error;
    }
    // Builds a Graph reply with the count taken from the data, so two friends give a total_count
    // of 2. An empty e-mail leaves the field out altogether, as when the user did not grant it.
    static std::string Friends(const Json& data, const std::string& email = "asha@social.example") {
        Json reply = Json::object();
        if (!email.empty()) reply["email"] = email;
        reply["friends"] = {{"data", data}, {"summary", {{"total_count", data.size()}}}};
        return reply.dump();
    }
};

TEST_F(SocialTest, PermissionsNeedAtLeastTwoGrantedOnTheToken) {
    struct Case {
        std::vector<std::string> granted;
        bool email, friends;
    };
    const Case cases[] = {{{"public_profile"}, false, false},
                          {{"email"}, false, false},  // a single permission grants nothing, whatever it is
                          {{"public_profile", "email"}, true, false},
                          {{"public_profile", "user_friends"}, false, true},
                          {{"public_profile", "email", "user_friends"}, true, true}};
    // One reference is enough for the whole test, because the object follows the service: it shows
    // each new sign-in, and is empty again after a sign-out.
    const auto& p = manager->FacebookPermissions;
    EXPECT_FALSE(p.EmailPermitted() || p.FriendsPermitted() || p.GetPermission("public_profile"))
        << "nobody signed in";
    for (const auto& c : cases) {
        choice = SimSocialChoice{"100001", "", c.granted};
        auto r = SignIn(std::vector<std::string>{"email", "user_friends"}, SignInReply("100001", c.granted));
        ASSERT_TRUE(r && r->succeeded());
        EXPECT_EQ(p.Get(), c.granted);
        EXPECT_EQ(p.EmailPermitted(), c.email) << ::testing::PrintToString(c.granted);
        EXPECT_EQ(p.FriendsPermitted(), c.friends) << ::testing::PrintToString(c.granted);
        EXPECT_EQ(p.FriendsAndEMailPermitted(), c.email && c.friends);
        // Each case has to start signed out. A sign-in on top of another asks again for what was
        // granted before, and offers only the current account.
        service->SignOut();
    }
    EXPECT_TRUE(p.Get().empty());
}

TEST_F(SocialTest, SignInShowsTheConfiguredAccountsAndGrantsOnlyWhatWasAsked) {
    // The choice grants three permissions but only e-mail is asked for below, so the scope sent is
    // the overlap, "email". What the user ends up with is then read from the reply.
    choice = SimSocialChoice{"100002", "pw", {"email", "user_friends", "publish_actions"}};
    std::optional<SocialSignInResult> result;
    service->SignIn(std::vector<std::string>{"email"}, [&](const SocialSignInResult& r) { result = r; });
    EXPECT_TRUE(shown.empty()) << "the chooser opens on the loop, not inside SignIn";
    Advance(0.1);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].accounts.size(), 3u);
    EXPECT_EQ(shown[0].accounts[1].name, "Ravi Shah");
    EXPECT_EQ(shown[0].permissions, (std::vector<std::string>{"email"}));
    EXPECT_EQ(visibility, (std::vector<bool>{false})) << "the chooser covers the application";
    EXPECT_EQ(manager->timeScale, 1) << "shown again once answered";

    ASSERT_EQ(http.pending.size(), 1u);
    // This refers to an entry of the pending list, so every check on it comes before the Reply
    // that takes the request off that list.
    const HttpRequest& req = http.pending[0].request;
    EXPECT_EQ(req.method, HttpRequest::Method::Post);
    EXPECT_EQ(req.url, "http://graph.test/v1/signin");
    EXPECT_EQ(req.form, (std::vector<std::pair<std::string, std::string>>{
                            {"id", "100002"}, {"secret", "pw"}, {"scope", "email"}}));
    EXPECT_FALSE(result);
    http.Reply(200, SignInReply("100002", {"public_profile", "email"}));
    Advance(0.1);
    ASSERT_TRUE(result && result->succeeded());
    EXPECT_TRUE(service->IsSignedIn());
    EXPECT_EQ(service->UserId(), "100002");

    // Asking for more while signed in offers only that account and keeps what was granted.
    choice = SimSocialChoice{"100002", "", {"user_friends"}};
    // Adds to the sign-in above: the held public_profile and email come first and the new
    // user_friends last, which gives the scope checked below.
    SignIn(std::vector<std::string>{"user_friends"}, SignInReply("100002", {"public_profile", "email"}));
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1].accounts.size(), 1u);
    EXPECT_EQ(shown[1].currentUserId, "100002");
    // The form's order is id, secret, scope, as compared in full above, so index 2 is the scope.
    EXPECT_EQ(http.sent.back().form[2].second, "public_profile,email,user_friends");

    // No list asks for the default set.
    service->SignOut();
    choice.reset();
    // With no choice set the chooser cancels and nothing is sent, so the empty reply is never
    // used. Only the permissions shown to the chooser matter here.
    SignIn(std::nullopt, "");
    EXPECT_EQ(shown.back().permissions, (std::vector<std::string>{"public_profile"}));
}

TEST_F(SocialTest, FailedAndCancelledSignInsLeaveNobodySignedIn) {
    // A status of 0 marks the rows that end before any request is made. An empty mentions text
    // matches every error, since searching for it finds position 0.
    struct Case {
        std::optional<SimSocialChoice> choice;
        int status;
        std::string reply;
        SocialSignInResult::Outcome outcome;
        std::string mentions;
    };
    // The error text comes from the best source there is: code and message when the body is a
    // Graph error, else the HTTP status, as for the HTML page with 502. A reply with status 200
    // still fails if the token is missing or if it names 100002 when 100001 was chosen.
    const Case cases[] = {
        {std::nullopt, 0, "", SocialSignInResult::Outcome::Cancelled, ""},
        {SimSocialChoice{"999", "", {}}, 0, "", SocialSignInResult::Outcome::Error, "not offered"},
        {SimSocialChoice{"100001", "x", {}}, 401,
         R"({"error":{"message":"Wrong secret","type":"OAuthException","code":190}})",
         SocialSignInResult::Outcome::Error, "Graph error 190: Wrong secret"},
        {SimSocialChoice{"100001", "", {}}, 502, "<html>bad gateway</html>",
         SocialSignInResult::Outcome::Error, "HTTP 502"},
        {SimSocialChoice{"100001", "", {}}, 200, R"({"user_id":"100001"})",
         SocialSignInResult::Outcome::Error, "incomplete"},
        {SimSocialChoice{"100001", "", {}}, 200, SignInReply("100002", {"public_profile"}),
         SocialSignInResult::Outcome::Error, "incomplete"},
    };
    for (const auto& c : cases) {
        choice = c.choice;
        auto r = SignIn(std::vector<std::string>{"email"}, c.reply, c.status);
        ASSERT_TRUE(r) << c.reply;
        EXPECT_EQ(r->outcome, c.outcome) << c.reply;
        EXPECT_NE(r->error.find(c.mentions), std::string::npos) << r->error;
        EXPECT_FALSE(service->IsSignedIn());
        // Holds for the rows that send nothing as well as for the answered ones, so no request is
        // carried over into the next case.
        EXPECT_TRUE(http.pending.empty());
    }
    // A transport failure, and a sign-out while the answer is on its way.
    choice = SimSocialChoice{"100001", "", {"email"}};
    std::optional<SocialSignInResult> r;
    service->SignIn(std::nullopt, [&](const SocialSignInResult& x) { r = x; });
    Advance(0.1);
    http.FailTransport("connection refused");
    Advance(0.1);
    ASSERT_TRUE(r && r->failed());
    EXPECT_NE(r->error.find("connection refused"), std::string::npos);
    // Cleared so that the ASSERT further down proves the second sign-in was answered too, and does
    // not see the first result.
    r.reset();
    service->SignIn(std::nullopt, [&](const SocialSignInResult& x) { r = x; });
    Advance(0.1);
    // Signing out while the request is pending decides the outcome: the valid reply that follows
    // is dropped, and the caller hears of a cancellation, not of an error or a success.
    service->SignOut();
    http.Reply(200, SignInReply("100001", {"public_profile", "email"}));
    Advance(0.1);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->cancelled());
    EXPECT_FALSE(service->IsSignedIn());
}

TEST_F(SocialTest, AChooserAnsweringAfterTheServiceIsGoneChangesNothing) {
    SimSocialService::Answer late;
    // A second service on the same loop and HTTP fake, so that it can be destroyed while the
    // fixture's own service and manager stay as they are.
    auto gone = std::make_unique<SimSocialService>(
        loop, http, logger, [] { return std::string("http://graph.test/v1"); }, service->config());
    gone->chooser = [&](const SimSocialSignInRequest&, SimSocialService::Answer a) { late = std::move(a); };
    // No manager is given this service, so the test initialises it itself before signing in.
    gone->Initialize(nullptr, nullptr);
    bool called = false;
    gone->SignIn(std::nullopt, [&](const SocialSignInResult&) { called = true; });
    Advance(0.1);
    ASSERT_TRUE(late);
    // Destroys the service while its chooser is still unanswered. The stored answer function
    // outlives it, and calling it must then neither reach the callback nor send a request.
    gone.reset();
    late(SimSocialChoice{"100001", "", {}});
    Advance(0.1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(http.sent.empty());
}

TEST_F(SocialTest, FeedPostsGoToTheGraphWithTheTokenOnlyWhenSignedIn) {
    std::vector<SocialShareResult> results;
    auto share = [&] {
        service->FeedShare(SocialFeedPost{"", "http://x/invite", "Mirvo Teen Patti", "Join me", "", "", ""},
                           [&](const SocialShareResult& r) { results.push_back(r); });
        Advance(0.1);
    };
    share();  // nobody signed in: nothing is sent
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].failed());
    SignInAs("100001", {"public_profile", "email"});
    // The list of sent requests also keeps the answered ones, and the sign-in has already added to
    // it, so the post is counted from here.
    const std::size_t before = http.sent.size();
    share();
    ASSERT_EQ(http.sent.size(), before + 1);
    const HttpRequest& post = http.sent.back();
    EXPECT_EQ(post.method, HttpRequest::Method::Post);
    EXPECT_EQ(post.url, "http://graph.test/v1/me/feed");
    EXPECT_EQ(post.headers, (std::vector<std::pair<std::string, std::string>>{
                                {"Authorization", std::string("Bearer ") + kToken}}));
    // Of the post's seven fields three are filled, so exactly these three pairs are sent, in this
    // order.
    EXPECT_EQ(post.form,
              (std::vector<std::pair<std::string, std::string>>{
                  {"link", "http://x/invite"}, {"name", "Mirvo Teen Patti"}, {"caption", "Join me"}}))
        << "empty fields stay out of the post";
    ASSERT_TRUE(http.Reply(200, R"({"id":"100001_1"})", "/me/feed"));
    Advance(0.1);
    share();
    ASSERT_TRUE(
        http.Reply(401, R"({"error":{"message":"Invalid OAuth access token","code":190}})", "/me/feed"));
    Advance(0.1);
    // One result per share: index 0 is the attempt while signed out, 1 the accepted post and 2 the
    // one refused with 401.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[1].failed() || results[1].cancelled);
    EXPECT_EQ(results[2].error, "Graph error 190: Invalid OAuth access token");
}

TEST_F(SocialTest, FriendsFillTheTableRowsAndTheEmailFromTheGraphReply) {
    SignInAs("100001", {"public_profile", "email", "user_friends"});
    // A different address is set first, so the check below can only pass if the reply replaced it.
    g->myEmail = "old@example.com";
    const std::string error =
        FetchFriends(200, Friends({{{"id", "100002"}, {"first_name", "Ravi"}, {"name", "Ravi Shah"}},
                                   {{"id", "100003"}, {"first_name", "Meera"}, {"name", "Meera JOSHI"}}}));
    EXPECT_EQ(error, "");
    // Filling the list starts one picture download per friend. With two friends the last three
    // requests are the friends query and then the two pictures, which puts the query at size minus
    // 3.
    const HttpRequest& graph = http.sent[http.sent.size() - 3];
    EXPECT_EQ(graph.url, std::string("http://graph.test/v1") + kFriendsPath);
    EXPECT_EQ(graph.headers, (std::vector<std::pair<std::string, std::string>>{
                                 {"Authorization", std::string("Bearer ") + kToken}}));
    EXPECT_EQ(g->myEmail, "asha@social.example");

    // A row is named after the full name in lower case, while its visible text keeps the original
    // spelling, as "Meera JOSHI" shows.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"ravi shah", "meera joshi"}));
    EXPECT_EQ(Rows()[1]->Child(1)->Text().text, "Meera JOSHI");
    // The two picture downloads, from the configured Graph address.
    EXPECT_EQ(http.sent[http.sent.size() - 2].url, "http://graph.test/v1/100002/picture?type=large");
    EXPECT_EQ(http.sent.back().url, "http://graph.test/v1/100003/picture?type=large");
    ASSERT_EQ(manager->myFBFriendsList.size(), 2u);
    // Refers into the manager's list, so it is valid only up to the second fetch below, which
    // empties that list.
    const FBUserData& meera = manager->myFBFriendsList[1];
    EXPECT_EQ(meera.id, "100003");
    EXPECT_EQ(meera.firstName, "Meera");
    EXPECT_EQ(meera.fullName, "Meera JOSHI");
    EXPECT_EQ(meera.profilePicUrl, "http://graph.test/v1/100003/picture?type=large");
    // The entry holds weak references to its row's elements: child 2 is the request button and
    // child 3 the image shown once a request was sent.
    EXPECT_EQ(meera.sendRequestBtn.lock().get(), Rows()[1]->Child(2));
    EXPECT_EQ(meera.sendReqSuccessImage.lock().get(), Rows()[1]->Child(3));

    // No friends who use the application: the list empties; no e-mail granted: the address becomes empty.
    EXPECT_EQ(FetchFriends(200, Friends(Json::array(), "")), "");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(manager->myFBFriendsList.empty());
    // A successful reply without an e-mail clears the address. A failed one leaves it alone, as
    // the next test checks.
    EXPECT_EQ(g->myEmail, "");
    for (const auto& line : logger.lines) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(SocialTest, AGraphErrorKeepsTheListAndIsLoggedAndReported) {
    SignInAs("100001", {"public_profile", "email", "user_friends"});
    FetchFriends(200, Friends({{{"id", "100002"}, {"first_name", "Ravi"}, {"name", "Ravi Shah"}}}));
    // Answers all the picture downloads still open. Without a path Reply takes any pending
    // request, and it returns false when none is left, which ends the loop.
    while (http.Reply(200, kPng)) {
    }
    Advance(0.1);
    struct Case {
        int status;
        std::string body;
        std::string mentions;
    };
    // Status 200 is not enough for success: a body that is not JSON, or is JSON but not an object,
    // is treated as an error just like 401 or 500.
    const Case cases[] = {
        {401, R"({"error":{"message":"Invalid OAuth access token","type":"OAuthException","code":190}})",
         "Invalid OAuth access token"},
        {200, "<html>portal</html>", "not a JSON object"},
        {200, R"(["a list"])", "not a JSON object"},
        {500, "", "HTTP 500"},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that the log check below finds this case's message and not an
        // earlier one. The address is set again for the same reason.
        logger.lines.clear();
        g->myEmail = "kept@example.com";
        const std::string error = FetchFriends(c.status, c.body);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.body << " -> " << error;
        EXPECT_TRUE(logger.Contains(error)) << error;
        EXPECT_EQ(RowNames(), (std::vector<std::string>{"ravi shah"}));
        EXPECT_EQ(g->myEmail, "kept@example.com");
    }
    // GetMyFBFriends only records the outcome.
    manager->GetMyFBFriends();
    Advance(0.1);
    http.FailTransport("network unreachable", kFriendsPath);
    Advance(0.1);
    // Finished means that the attempt is over, not that it succeeded. Whether it worked is told by
    // getFriendsError.
    EXPECT_TRUE(manager->isGetFriendsFinished);
    EXPECT_NE(manager->getFriendsError.find("network unreachable"), std::string::npos);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"ravi shah"}));

    // Signed out: nothing is asked of the network.
    service->SignOut();
    const auto sent = http.sent.size();
    manager->GetMyFBFriends();
    Advance(0.1);
    EXPECT_EQ(http.sent.size(), sent);
    EXPECT_TRUE(manager->isGetFriendsFinished);
    EXPECT_FALSE(manager->getFriendsError.empty());
}

TEST_F(SocialTest, AProfilePictureArrivesOnlyWhenTheDownloadYieldsAPicture) {
    // A status of 0 marks the id that is refused before any request is made.
    struct Case {
        std::string id;
        int status;
        std::string body;
        bool picture;
    };
    const Case cases[] = {{"100002", 200, kPng, true},
                          {"100002", 404, R"({"error":{"message":"Unknown user","code":803}})", false},
                          {"100002", 200, "<html>not a picture</html>", false},
                          {"../me", 0, "", false}};
    for (const auto& c : cases) {
        std::optional<Picture> got;
        std::string error;
        const auto sent = http.sent.size();
        // The routine sends its request during this call, before the loop is advanced, which is
        // why the count of sent requests can be checked right away.
        loop.StartRoutine(
            this, "picture",
            manager->GetProfilePicture(
                c.id, [&](const std::string& e) { error = e; }, [&](const Picture& p) { got = p; }));
        if (c.status) {
            ASSERT_EQ(http.sent.size(), sent + 1);
            EXPECT_EQ(http.sent.back().url, "http://graph.test/v1/" + c.id + "/picture?type=large");
            EXPECT_TRUE(http.sent.back().headers.empty()) << "pictures need no token";
            // No path is needed, as this download is the only request pending in this test.
            http.Reply(c.status, c.body);
            Advance(0.1);
        } else {
            EXPECT_EQ(http.sent.size(), sent) << "an id that is not one is never put into an address";
        }
        // Each case ends with either a picture or an error text, never both and never neither.
        EXPECT_EQ(got.has_value(), c.picture) << c.body;
        EXPECT_EQ(error.empty(), c.picture) << error;
        if (got) {
            EXPECT_EQ(got->bytes, kPng);
            // The picture's bytes are also kept in the globals under its sprite name, so other
            // code can find them by that name.
            EXPECT_EQ(g->downloadedPictures[got->sprite], kPng);
        } else {
            EXPECT_TRUE(logger.Contains(error));
        }
    }
}

TEST_F(SocialTest, TheGraphBaseIsConfiguredOrTheChosenServersGraph) {
    ClientConfig c;
    EXPECT_EQ(c.GraphBase("http://h:9/"), "http://h:9/graph");
    EXPECT_EQ(c.GraphPictureUrl("http://h:9", "7"), "http://h:9/graph/7/picture?type=large");
    auto parsed = ClientConfig::FromJson(Json{{"serverURI", "http://h:1"},
                                              {"graphURI", "https://g.example/v2/"},
                                              {"cipherKey", "7ab59ab10bb31e776e536103ac49b066"}});
    ASSERT_TRUE(parsed);
    // A configured address wins over the server passed in, and loses its final slash in the same
    // way.
    EXPECT_EQ(parsed->GraphBase("http://h:1"), "https://g.example/v2");
    // The fallback "x" makes the check fail when the key is missing, so the shipped file has to
    // name it.
    EXPECT_EQ(ReadJson(kAssetsDir + "/config/client.json").value("graphURI", "x"), "")
        << "the shipped client uses the development server's Graph";

    // A seat's avatar under the Graph base is fetched unchanged; any other is a path on the game server.
    Player& p = table->seats().Seats()[0];
    ASSERT_NE(p.profilePic, nullptr);
    // SetAvatar sends its download at once, so the two requests are counted without advancing the
    // loop.
    const auto sent = http.sent.size();
    table->seats().SetAvatar(p, "http://graph.test/v1/100002/picture?type=large");
    table->seats().SetAvatar(p, "/avatars/9.png");
    ASSERT_EQ(http.sent.size(), sent + 2);
    EXPECT_EQ(http.sent[sent].url, "http://graph.test/v1/100002/picture?type=large");
    EXPECT_EQ(http.sent[sent + 1].url, g->serverURI + "/avatars/9.png");
}

TEST(SocialAccountsTest, TheClientsAccountsAreTheServersSimulatedUsers) {
    std::string error;
    auto accounts = SimSocialConfig::LoadFile(kAssetsDir + "/config/social.json", &error);
    ASSERT_TRUE(accounts) << error;
    const Json server = ReadJson(std::string(MIRVO_SOURCE_DIR) + "/server/config/default.json");
    const Json& users = server.at("socialProvider").at("users");
    // Must stop the test on a mismatch, because the loop below uses the server's indexes on the
    // client's list. The order of the users has to agree as well, not just their number.
    ASSERT_EQ(accounts->accounts.size(), users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        const SimSocialAccount& a = accounts->accounts[i];
        EXPECT_EQ(a.id, json::Text(users[i], "id"));
        EXPECT_EQ(a.name, json::Text(users[i], "name"));
        EXPECT_EQ(a.firstName, json::Text(users[i], "first_name"));
        EXPECT_EQ(a.email, json::Text(users[i], "email"));
        // A user without a permissions entry on the server counts as having an empty list.
        EXPECT_EQ(a.permissions, users[i].value("permissions", std::vector<std::string>{})) << a.id;
    }

    struct Case {
        Json doc;
        const char* mentions;
    };
    // In turn: a list in place of the object, a user without an id, the id "1" used twice, a
    // secret written into the client's file, and permissions given as text instead of a list. Each
    // must be refused with an error that mentions the cause.
    const Case bad[] = {{Json::array(), "not a JSON object"},
                        {Json{{"users", {{{"name", "x"}}}}}, "\"id\""},
                        {Json{{"users", {{{"id", "1"}}, {{"id", "1"}}}}}, "twice"},
                        {Json{{"users", {{{"id", "1"}, {"secret", "s"}}}}}, "secret"},
                        {Json{{"users", {{{"id", "1"}, {"permissions", "email"}}}}}, "permissions"}};
    for (const auto& c : bad) {
        EXPECT_FALSE(SimSocialConfig::FromJson(c.doc, &error)) << c.doc;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    // A file that cannot be opened is a failure, not an empty set of accounts.
    EXPECT_FALSE(SimSocialConfig::LoadFile("/nonexistent/social.json", &error));
}

TEST(SocialChooserTest, ThePopupOffersTheAccountsAndTheAskedPermissions) {
    std::string error;
    auto layout = SimSocialChooser::LoadLayout(kAssetsDir + "/layouts/socialChooser.json", &error);
    ASSERT_TRUE(layout) << error;
    SimSocialChooser chooser(layout);
    EXPECT_FALSE(layout->active);
    auto accounts = SimSocialConfig::LoadFile(kAssetsDir + "/config/social.json", &error);
    ASSERT_TRUE(accounts) << error;
    std::vector<std::optional<SimSocialChoice>> answers;
    auto record = [&](std::optional<SimSocialChoice> c) { answers.push_back(std::move(c)); };

    chooser.Show({accounts->accounts, {"public_profile", "email", "user_friends"}, ""}, record);
    ASSERT_TRUE(chooser.IsShown());
    EXPECT_TRUE(layout->active);
    EXPECT_EQ(layout->Find("socialAccount1Name")->Text().text, "Ravi Shah");
    EXPECT_EQ(layout->Find("socialAccount2Email")->Text().text, "meera@social.example");
    // Slots count from 0, so this is the fourth one, and it has no account to show.
    EXPECT_FALSE(layout->Find("socialAccount3")->active) << "three accounts, three slots shown";
    // Permission slots follow the order of the request: 0 is public_profile, 1 email and 2
    // user_friends.
    EXPECT_EQ(layout->Find("socialPermission2Text")->Text().text, "user_friends");
    EXPECT_FALSE(layout->Find("socialPermission3")->active);

    // Taps: the third account, e-mail off; the basic profile cannot be turned off.
    layout->Find("socialAccount2")->Button().onClick();
    layout->Find("socialPermission1")->Button().onClick();
    // Calls the handler directly, past the button's interactable flag. The basic profile is still
    // among the granted permissions below, so the handler itself has to ignore the tap.
    layout->Find("socialPermission0")->Button().onClick();
    // Gold marks what is selected and grey what is not. Account 0 is grey here because choosing an
    // account deselects the others.
    EXPECT_EQ(layout->Find("socialAccount2")->Image().sprite, "Button_Gold_Normal");
    EXPECT_EQ(layout->Find("socialAccount0")->Image().sprite, "Button_Grey_Normal");
    EXPECT_EQ(layout->Find("socialPermission1")->Image().sprite, "Button_Grey_Normal");
    EXPECT_FALSE(layout->Find("socialPermission0")->Button().interactable);
    layout->Find("socialChooserContinueBtn")->Button().onClick();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->accountId, "100003");
    EXPECT_EQ(answers[0]->grantedPermissions, (std::vector<std::string>{"public_profile", "user_friends"}));
    EXPECT_FALSE(layout->active);

    // A second request while one is open cancels the first; Cancel answers nothing chosen.
    chooser.Show({accounts->accounts, {"email"}, ""}, record);
    // Opening again answers the first request with nothing, and Cancel then does so for the
    // second. With the earlier choice that makes three answers, and the tap on the closed popup
    // adds none.
    chooser.Show({accounts->accounts, {"email"}, ""}, record);
    layout->Find("socialChooserCancelBtn")->Button().onClick();
    layout->Find("socialChooserContinueBtn")->Button().onClick();  // closed: nothing more
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[1] || answers[2]);

    // Without a layout every request is cancelled at once.
    SimSocialChooser none(nullptr);
    none.Show({accounts->accounts, {"email"}, ""}, record);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_FALSE(answers[3]);
}

TEST(ClientApplicationSocialTest, TheApplicationSignsInThroughItsPopupOverTheSimulatedNetwork) {
    // Declared before the client so that it is destroyed after it: the client uses these fakes
    // until its own destructor has run.
    mirvo::testing::FakePlatform p;
    std::string error;
    // The shipped config is used as it is here, unlike in the fixture, so sign-in requests go to
    // the server address plus "/graph".
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    ASSERT_TRUE(config) << error;
    ClientApplication client(CoreServices{p.loop, p.store, p.device, p.http, p.logger, *config, kAssetsDir});
    ASSERT_EQ(FacebookManager::instance, &client.facebookManager);
    ASSERT_NE(client.socialService, nullptr);
    EXPECT_EQ(client.facebookManager.service(), client.socialService.get());
    EXPECT_TRUE(client.socialService->IsInitialized());
    ASSERT_NE(client.socialChooser, nullptr);
    const Element::Ptr& popup = client.socialChooser->root();
    ASSERT_NE(popup, nullptr);
    // Later children are drawn over earlier ones, so the popup has to be the last child of the
    // stage.
    EXPECT_EQ(client.stage->children().back(), popup) << "drawn above the screens";

    std::optional<SocialSignInResult> r;
    auto signIn = [&] {
        r.reset();
        client.socialService->SignIn(std::vector<std::string>{"email", "user_friends"},
                                     [&](const SocialSignInResult& x) { r = x; });
        // Lets the loop open the popup. The lambda returns with the request unanswered, and the
        // test then taps the popup itself.
        mirvo::testing::Advance(p.clock, p.loop, 0.1);
    };
    signIn();
    ASSERT_TRUE(popup->active);
    EXPECT_EQ(client.facebookManager.timeScale, 0) << "the popup covers the application";
    popup->Find("socialChooserCancelBtn")->Button().onClick();
    // The tap only hands over the choice. The loop has to run before the result reaches the
    // callback and the time scale is back at 1.
    mirvo::testing::Advance(p.clock, p.loop, 0.1);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->cancelled());
    EXPECT_EQ(client.facebookManager.timeScale, 1);

    signIn();
    popup->Find("socialAccount1")->Button().onClick();
    popup->Find("socialChooserContinueBtn")->Button().onClick();
    mirvo::testing::Advance(p.clock, p.loop, 0.1);
    ASSERT_FALSE(p.http.pending.empty());
    const HttpRequest& req = p.http.pending.back().request;
    EXPECT_EQ(req.url, config->serverURI + "/graph/signin");
    EXPECT_EQ(req.form[0].second, "100002");
    // Holds just the two permissions asked for: public_profile is not added to the scope, although
    // the reply below grants it.
    EXPECT_EQ(req.form[2].second, "email,user_friends");
    ASSERT_TRUE(p.http.Reply(200, SignInReply("100002", {"public_profile", "email", "user_friends"}),
                             "/graph/signin"));
    mirvo::testing::Advance(p.clock, p.loop, 0.1);
    ASSERT_TRUE(r && r->succeeded());
    EXPECT_TRUE(client.facebookManager.FacebookPermissions.FriendsAndEMailPermitted());

    // Still open when the application ends: the request is cancelled, nothing is left behind.
    signIn();
    // The test ends here on purpose without a tap, so the client is destroyed while the popup is
    // open.
    EXPECT_TRUE(popup->active);
}

}  // namespace
}  // namespace mirvo::test
