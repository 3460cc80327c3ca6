// The simulated social network against a real mirvo-server over real HTTP: sign-in through the chooser,
// the friends of the chosen user in the table screen's invite popup, and their pictures.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Pump.h"
#include "ServerHarness.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/sim/SimSocialService.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/signin/FacebookManager.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo::test {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr int kWatchdogMillis = 15000;  // a request that never ends fails the test instead of hanging
constexpr const char* kUser = "100001";

// Reads the server's default configuration from the source tree, so the expected friends follow
// that file and are not repeated here. If it cannot be parsed, the result is an empty object, and
// the at() calls of the reader below throw instead of yielding an empty expectation.
Json ServerConfig() {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/server/config/default.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::Parse(s.str()).value_or(Json::object());
}

// The lower-cased names of the user's friends in the server's configuration, in its order.
std::vector<std::string> ConfiguredFriendRows(const std::string& id) {
    const Json social = ServerConfig().at("socialProvider");
    std::vector<std::string> out;
    for (const Json& pair : social.at("friendships")) {
        const std::string a = pair[0], b = pair[1];
        // A friendship is stored once and counts both ways, so the user may stand on either side.
        // For "100001", a pair ("100001", "100002") gives "100002", a pair ("100003", "100001")
        // gives "100003", and a pair without the user gives "", which is skipped below.
        const std::string other = a == id ? b : b == id ? a : "";
        // The outer loop runs over the friendships, so the names come out in that order and not in
        // the order of the users.
        for (const Json& u : social.at("users"))
            if (!other.empty() && json::Text(u, "id") == other) {
                std::string name = json::Text(u, "name");
                // The cast to unsigned char is required, because tolower is undefined for negative
                // values, which a plain char can hold.
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                out.push_back(name);
            }
    }
    return out;
}

// Joins the client core, the table screen and the Facebook manager to a server process of its own.
// A test calls SignIn() with the permissions to grant, then FetchFriends(), and reads the outcome
// from the popup's rows through Rows() and RowNames().
struct SocialIntegrationTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<mirvo::testing::ServerProcess> server;
    QtClock clock;
    MainLoop loop{clock};
    std::unique_ptr<QtHttpClient> http;
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<CoreApplication> app;
    ViewGamePlayScreen* table = nullptr;
    std::unique_ptr<SimSocialService> service;
    FacebookManager* manager = nullptr;
    std::vector<std::string> grant;  // what the chooser grants of the permissions asked

    void SetUp() override {
        mirvo::testing::EnsureApp();
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<mirvo::testing::ServerProcess>(dir.path());
        ASSERT_TRUE(server->Start());
        http = std::make_unique<QtHttpClient>(loop);
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        config->serverURI = server->base();
        config->localURI = server->base();
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, *http, logger, *config, kAssetsDir});
        // The table is added before the manager, which needs its private table as the friends
        // view, and both are added before Start().
        table = &app->Add<ViewGamePlayScreen>(*app);
        auto accounts = SimSocialConfig::LoadFile(kAssetsDir + "/config/social.json", &error);
        ASSERT_TRUE(accounts) << error;
        GLOBALS* g = &app->globals();
        service = std::make_unique<SimSocialService>(
            loop, *http, logger, [g] { return g->config().GraphBase(g->serverURI); }, *accounts);
        // Grants only what was both asked for and listed in grant. With "email" and "user_friends"
        // asked and only "email" in grant, the answer holds "email" alone. The list is read when
        // the chooser is called, so it may change between sign-ins.
        service->chooser = [this](const SimSocialSignInRequest& request, SimSocialService::Answer answer) {
            SimSocialChoice choice{kUser, "", {}};
            for (const auto& p : request.permissions)
                if (std::find(grant.begin(), grant.end(), p) != grant.end())
                    choice.grantedPermissions.push_back(p);
            answer(choice);
        };
        manager = &app->Add<FacebookManager>(*app, service.get());
        // Connects the friends reply to the invite popup, whose rows the tests inspect.
        manager->friendsView = &table->privateTable();
        app->Start();
        // Puts the client straight into a private game on the play screen, without going through
        // the launch screen or lobby.
        g->gameMode = GameMode::PrivateYaarDost;
        g->currentScreenName = ScreenName::GamePlayScreen;
        table->Show();
    }
    // The manager inside the app points to the service, and the service uses the HTTP client, so
    // they are released in that order.
    void TearDown() override {
        app.reset();
        service.reset();
        http.reset();
        if (HasFailure() && server) std::cerr << "server log:\n" << server->Log();
    }

    // Runs the Qt events and the main loop until `done` or the watchdog.
    bool PumpUntil(const std::function<bool()>& done) {
        return testing::PumpUntil(loop, done, kWatchdogMillis);
    }
    void SignIn(std::vector<std::string> granted) {
        // Must be set before the service is asked, since the chooser reads it to build its answer.
        // Both permissions are requested in either case; only the grant differs.
        grant = std::move(granted);
        std::optional<SocialSignInResult> result;
        service->SignIn(std::vector<std::string>{"email", "user_friends"},
                        [&](const SocialSignInResult& r) { result = r; });
        ASSERT_TRUE(PumpUntil([&] { return result.has_value(); })) << "no sign-in result";
        ASSERT_TRUE(result->succeeded()) << result->error;
    }
    void FetchFriends() {
        manager->GetMyFBFriends();
        // The reply arrives while the loop is pumped, and the manager's flag marks its end. A
        // finished request can still have failed, hence the check of the error text.
        ASSERT_TRUE(PumpUntil([&] { return manager->isGetFriendsFinished; })) << "no friends reply";
        EXPECT_EQ(manager->getFriendsError, "");
    }
    std::vector<Element*> Rows() {
        std::vector<Element*> out;
        // The row template lives under the same parent as the rows made from it, so it has to be
        // left out. The pointers returned are not owned, so the list should be read again after
        // the rows change.
        for (const auto& c : table->Find("myFBFriendsDataParent")->children())
            if (c.get() != table->Find("myFBFriendDataPrefab")) out.push_back(c.get());
        return out;
    }
    std::vector<std::string> RowNames() {
        std::vector<std::string> out;
        for (Element* r : Rows()) out.push_back(r->name);
        return out;
    }
};

TEST_F(SocialIntegrationTest, TheChosenUsersFriendsFillTheInvitePopupWithTheirPictures) {
    SignIn({"email", "user_friends"});
    EXPECT_TRUE(manager->FacebookPermissions.FriendsAndEMailPermitted());
    FetchFriends();
    const auto expected = ConfiguredFriendRows(kUser);
    ASSERT_FALSE(expected.empty()) << "the configured user has friends";
    // Compares names and order at once; the rows carry lower-cased names, as the expected list
    // does.
    EXPECT_EQ(RowNames(), expected);
    EXPECT_EQ(app->globals().myEmail, "asha@social.example");
    ASSERT_EQ(manager->myFBFriendsList.size(), expected.size());

    // Each row's picture arrives from the server's Graph, as a PNG.
    auto png = [](const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; };
    auto& pictures = app->globals().downloadedPictures;
    ASSERT_TRUE(PumpUntil([&] {
        // The rows are read anew on every pass. A row counts as ready only when its sprite has a
        // "url:" name and the bytes for that name have arrived, so a placeholder picture keeps the
        // wait going. Without rows this would hold at once, which the checks above rule out.
        for (Element* r : Rows()) {
            const std::string& sprite = r->Child(0)->Child(0)->Image().sprite;
            if (!sprite.starts_with("url:") || !pictures.count(sprite)) return false;
        }
        return true;
    })) << "row pictures not downloaded";
    // Tests the eight-byte PNG signature at the start of the data, so an error page stored as a
    // picture would fail.
    for (Element* r : Rows()) EXPECT_TRUE(png(pictures[r->Child(0)->Child(0)->Image().sprite]));

    std::optional<Picture> picture;
    std::string error;
    // Fetches one picture through the manager's own routine, apart from the downloads made for the
    // rows.
    loop.StartRoutine(this, "picture",
                      manager->GetProfilePicture(
                          manager->myFBFriendsList[0].id, [&](const std::string& e) { error = e; },
                          [&](const Picture& p) { picture = p; }));
    // Waits for either callback, so that a failure ends the wait early and its text appears in the
    // assertion below.
    ASSERT_TRUE(PumpUntil([&] { return picture || !error.empty(); }));
    ASSERT_TRUE(picture) << error;
    EXPECT_TRUE(png(picture->bytes));
    // The sprite name is "url:" followed by the picture's address, the same form the rows wait
    // for.
    EXPECT_EQ(picture->sprite, "url:" + manager->myFBFriendsList[0].profilePicUrl);
}

TEST_F(SocialIntegrationTest, WithoutTheFriendsPermissionTheListIsEmpty) {
    // The request still asks for "user_friends"; the user just does not grant it.
    SignIn({"email"});
    EXPECT_TRUE(manager->FacebookPermissions.EmailPermitted());
    EXPECT_FALSE(manager->FacebookPermissions.FriendsPermitted());
    // A list from before is emptied by the reply without friends.
    table->SetMyFBFriendList(Json{{"data", {{{"id", "1"}, {"name", "Old Friend"}, {"first_name", "Old"}}}}});
    // Proves that a row was there, so the empty list below means it was removed and not that none
    // was ever added.
    ASSERT_EQ(Rows().size(), 1u);
    FetchFriends();
    EXPECT_TRUE(Rows().empty());
    // The email has its own permission and must still arrive when the friends are withheld.
    EXPECT_EQ(app->globals().myEmail, "asha@social.example");
}

}  // namespace
}  // namespace mirvo::test
