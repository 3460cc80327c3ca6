// The referral post through the social sign-in manager and the simulated network against a real mirvo-server
// over real HTTP: a valid social token posts once, with the referral; a token the network did not issue (a
// game token among them) is refused and adds nothing.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

#include "Pump.h"
#include "ServerHarness.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/sim/SimSocialService.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/signin/FacebookManager.h"

namespace mirvo::test {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr int kWatchdogMillis = 15000;
constexpr const char* kUser = "100001";

// Runs the client core, without its screens, against a server process of its own for each test.
// Two ways lead to the server: Share() goes through the manager and the simulated network as the
// client does, while Feed() and the server's Get and Post ask it directly, so the tests can check
// what was really stored.
struct ShareFeedIntegrationTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<mirvo::testing::ServerProcess> server;
    QtClock clock;
    MainLoop loop{clock};
    std::unique_ptr<QtHttpClient> http;
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<CoreApplication> app;
    std::unique_ptr<SimSocialService> service;
    FacebookManager* manager = nullptr;

    // The order matters: the server has to be started before its address goes into the config, the
    // config before the app is built from it, and the service before the manager that receives a
    // pointer to it.
    void SetUp() override {
        mirvo::testing::EnsureApp();
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<mirvo::testing::ServerProcess>(dir.path());
        ASSERT_TRUE(server->Start());
        http = std::make_unique<QtHttpClient>(loop);
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        // Both addresses from the shipped client.json are replaced, so the client talks to the
        // process started above.
        config->serverURI = server->base();
        config->localURI = server->base();
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, *http, logger, *config, kAssetsDir});
        auto accounts = SimSocialConfig::LoadFile(kAssetsDir + "/config/social.json", &error);
        ASSERT_TRUE(accounts) << error;
        GLOBALS* g = &app->globals();
        // The Graph address is given as a callback on the app's globals, not as a fixed string, so
        // it follows the serverURI set there.
        service = std::make_unique<SimSocialService>(
            loop, *http, logger, [g] { return g->config().GraphBase(g->serverURI); }, *accounts);
        // Stands in for the sign-in popup: it answers at once with user 100001 and an empty list
        // of granted permissions, so no test has to drive any UI.
        service->chooser = [](const SimSocialSignInRequest&, SimSocialService::Answer answer) {
            answer(SimSocialChoice{kUser, "", {}});
        };
        manager = &app->Add<FacebookManager>(*app, service.get());
        app->Start();
        g->myLangCode = "en";
    }
    // The app goes first because its manager was given a raw pointer to the service, then the
    // service, which was built on the HTTP client. The server object stays until the end so that
    // its log can be printed when a test has failed.
    void TearDown() override {
        app.reset();
        service.reset();
        http.reset();
        if (HasFailure() && server) std::cerr << "server log:\n" << server->Log();
    }
    bool PumpUntil(const std::function<bool()>& done) {
        return mirvo::testing::PumpUntil(loop, done, kWatchdogMillis);
    }
    // Runs ShareMTPLink to its end; the error it reported, if any.
    std::optional<std::string> Share() {
        // Both locals are filled by the callbacks while the loop is pumped. An error still unset
        // at the end means that the error callback never ran.
        bool finished = false;
        std::optional<std::string> error;
        loop.StartRoutine(
            this, "share",
            manager->ShareMTPLink([&](bool f) { finished = f; }, [&](const std::string& e) { error = e; },
                                  "http://127.0.0.1:8080/invite", "ASHA2345", "Join me at the table",
                                  "http://127.0.0.1:8080/invite/MirvoTeenPatti.png"));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(PumpUntil([&] { return finished; }));
        return error;
    }
    mirvo::testing::Json Feed(const std::string& token) {
        // Reads the feed of the user the token belongs to. The is_object() check comes first
        // because value() throws on any other JSON type; a reply without "data" counts as an empty
        // feed, with the status failure already recorded.
        auto r = server->Get("/graph/me/feed", token);
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json.is_object() ? r.json.value("data", mirvo::testing::Json::array())
                                  : mirvo::testing::Json::array();
    }
};

TEST_F(ShareFeedIntegrationTest, AValidSocialTokenPostsTheReferralOnce) {
    std::optional<SocialSignInResult> signIn;
    // Passing nullopt names no permissions, in contrast to a call with an explicit list.
    service->SignIn(std::nullopt, [&](const SocialSignInResult& r) { signIn = r; });
    ASSERT_TRUE(PumpUntil([&] { return signIn.has_value(); }));
    ASSERT_TRUE(signIn->succeeded()) << signIn->error;
    const std::string token = service->AccessToken();
    // The last clicked button decides the title of the post: "fbBtn" gives the referral code here,
    // while "guestBtn" in the next test gives the plain game name.
    Set(store, keys::userLastClickedBtnType, "fbBtn");

    EXPECT_EQ(Share(), std::nullopt);
    const auto feed = Feed(token);
    // Exactly one entry shows that the post was neither lost nor sent twice.
    ASSERT_EQ(feed.size(), 1u) << feed.dump();
    EXPECT_EQ(feed[0].value("name", ""), "Use My Referral Code : ASHA2345");
    EXPECT_EQ(feed[0].value("caption", ""), "Join me at the table");
    EXPECT_EQ(feed[0].value("link", ""), "http://127.0.0.1:8080/invite");
    EXPECT_EQ(feed[0].value("description", ""), "Best Teen Patti Game Ever!");
    EXPECT_EQ(feed[0].value("picture", ""), "http://127.0.0.1:8080/invite/MirvoTeenPatti.png");
    // rfind with position 0 can match only at the start, so this checks that the id begins with
    // "100001_".
    EXPECT_EQ(feed[0].value("id", "").rfind(std::string(kUser) + "_", 0), 0u);
    EXPECT_TRUE(service->IsSignedIn()) << "a user signed in before stays signed in";
}

TEST_F(ShareFeedIntegrationTest, ATokenTheNetworkDidNotIssueIsRefused) {
    // A game token is not the network's.
    auto guest = server->Post("/ws/guestuser", {{"device_unique_id", "share-device"}, {"username", "Meera"}});
    ASSERT_TRUE(guest.ok()) << guest.body.toStdString();
    const std::string gameToken = guest.data().at("user").value("token", "");
    ASSERT_FALSE(gameToken.empty());
    // The first token is genuine but was issued for the game, the second is no token at all. The
    // Graph must treat them alike: status 401 with error code 190.
    for (const std::string& token : {gameToken, std::string("not-a-token")}) {
        auto r = server->Post("/graph/me/feed", {{"link", "http://x/invite"}, {"caption", "Join me"}}, token);
        EXPECT_EQ(r.status, 401) << r.body.toStdString();
        EXPECT_EQ(r.json.at("error").value("code", 0), 190);
    }
    // A real one sees an empty feed: nothing was stored for the refused posts; an empty post is refused too.
    std::optional<SocialSignInResult> signIn;
    service->SignIn(std::nullopt, [&](const SocialSignInResult& r) { signIn = r; });
    ASSERT_TRUE(PumpUntil([&] { return signIn.has_value(); }));
    const std::string token = service->AccessToken();
    EXPECT_TRUE(Feed(token).empty());
    EXPECT_EQ(server->Post("/graph/me/feed", {{"name", "Mirvo Teen Patti"}}, token).status, 400);
    // The post has content but names another user, 100002, as its target, so it is refused with
    // 403 and not with the 400 of the empty post.
    EXPECT_EQ(server->Post("/graph/me/feed", {{"link", "http://x"}, {"to", "100002"}}, token).status, 403);
    EXPECT_TRUE(Feed(token).empty());
    // A guest who is not signed in to the network signs in for the post only.
    service->SignOut();
    // With no user signed in, Share() has to obtain a sign-in itself; the chooser answers with
    // 100001 again.
    Set(store, keys::userLastClickedBtnType, "guestBtn");
    EXPECT_EQ(Share(), std::nullopt);
    // The token from before SignOut still reads the feed, and as the chooser picks the same user,
    // the guest's post shows up in it.
    const auto feed = Feed(token);
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0].value("name", ""), "Mirvo Teen Patti");
    // The sign-in made for the post must not outlast it.
    EXPECT_FALSE(service->IsSignedIn());
}

}  // namespace
}  // namespace mirvo::test
