// The whole client against a real mirvo-server over real HTTP: the launch screen's Facebook button, the
// simulated network's sign-in popup, the "fbregistration" request and the lobby with the server's token.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Pump.h"
#include "ServerHarness.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/qt/QtClock.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo::test {
namespace {

namespace fs = std::filesystem;

const fs::path kAssetsDir = fs::path(MIRVO_SOURCE_DIR) / "assets";
constexpr int kWatchdogMillis = 15000;  // a sign-in that never ends fails the test instead of hanging

// Text that does not parse gives an empty object, so callers always get something they can assign
// keys to.
Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return json::Parse(s.str()).value_or(Json::object());
}

// The shipped assets, linked, with a social network whose default sign-in asks for "email" and
// "user_friends" as well.
bool MakeAssets(const fs::path& dir) {
    std::error_code ec;
    // "config" is left out because it has to be a real directory here. Through a linked one, the
    // social.json written below would land in the shipped assets.
    for (const auto& entry : fs::directory_iterator(kAssetsDir))
        if (entry.path().filename() != "config")
            fs::create_symlink(entry.path(), dir / entry.path().filename(), ec);
    fs::create_directory(dir / "config", ec);
    // social.json is left out for the same reason: opening a link for writing would overwrite the
    // shipped file.
    for (const auto& entry : fs::directory_iterator(kAssetsDir / "config"))
        if (entry.path().filename() != "social.json")
            fs::create_symlink(entry.path(), dir / "config" / entry.path().filename(), ec);
    Json social = ReadJson(kAssetsDir / "config" / "social.json");
    // Three permissions, which is why the chooser later shows three grants.
    social["defaultPermissions"] = {"public_profile", "email", "user_friends"};
    std::ofstream(dir / "config" / "social.json") << social.dump(2);
    return !ec;
}

// Starts the full client, screens included, on a private copy of the assets and a server process
// of its own. The test acts through the screens' own handlers, pumps the loop until a state is
// reached, and then compares the client's globals, its store and the server's answers.
struct FacebookSignInIntegrationTest : ::testing::Test {
    QTemporaryDir serverDir;
    QTemporaryDir assetsDir;
    std::unique_ptr<mirvo::testing::ServerProcess> server;
    QtClock clock;
    MainLoop loop{clock};
    std::unique_ptr<QtHttpClient> http;
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<ClientApplication> app;

    // The assets must be complete before LoadFile reads client.json from them, and the server must
    // be running before its address is put into the config.
    void SetUp() override {
        mirvo::testing::EnsureApp();
        ASSERT_TRUE(serverDir.isValid() && assetsDir.isValid());
        ASSERT_TRUE(MakeAssets(assetsDir.path().toStdString()));
        server = std::make_unique<mirvo::testing::ServerProcess>(serverDir.path());
        ASSERT_TRUE(server->Start());
        http = std::make_unique<QtHttpClient>(loop);
        const std::string assets = assetsDir.path().toStdString();
        std::string error;
        auto config = ClientConfig::LoadFile(assets + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        config->serverURI = server->base();
        config->localURI = server->base();
        // Drops any Graph address the shipped file names, so that the config holds only the two
        // set above.
        config->graphURI.clear();
        app = std::make_unique<ClientApplication>(
            CoreServices{loop, store, device, *http, logger, *config, assets});
        app->Start();
    }
    // The app was built on a reference to the HTTP client, so it has to go first. The server
    // object is kept so that its log is available after a failure.
    void TearDown() override {
        app.reset();
        http.reset();
        if (HasFailure() && server) std::cerr << "server log:\n" << server->Log();
    }

    // Runs the Qt events and the main loop until `done` or the watchdog.
    bool PumpUntil(const std::function<bool()>& done) {
        // The qualified name is needed: a plain PumpUntil would find this method. Inside mirvo,
        // "testing" means mirvo::testing and not GoogleTest's namespace.
        return testing::PumpUntil(loop, done, kWatchdogMillis);
    }
};

TEST_F(FacebookSignInIntegrationTest, TheFacebookButtonRegistersTheChosenUserAndReachesTheLobby) {
    ViewLaunchScreen& launch = app->launch;
    ASSERT_TRUE(PumpUntil([&] { return launch.IsShown(); })) << "no launch screen";
    // Calls the button's handler directly, so no pointer events or layout are involved.
    launch.Find("powerBtnForFB")->button->onClick();

    SimSocialChooser& chooser = *app->socialChooser;
    ASSERT_TRUE(PumpUntil([&] { return chooser.IsShown(); })) << "no sign-in popup";
    chooser.PickAccount(0);  // Asha Patel, 100001
    // One flag for each permission asked, all on without a toggle having been touched.
    ASSERT_EQ(chooser.granted(), (std::vector<bool>{true, true, true}));
    chooser.Continue();

    // Registration ends some time after Continue(), over HTTP, so nothing below may be checked
    // before this flag is set.
    ASSERT_TRUE(PumpUntil([&] { return app->facebookManager.isFBLoginDone; })) << "not registered";
    GLOBALS& g = app->core.globals();
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_FALSE(launch.IsShown());
    EXPECT_FALSE(launch.inFacebookLogin);
    EXPECT_EQ(g.currentScreenName, ScreenName::LobbyScreen);
    EXPECT_EQ(g.myFBUserId, "100001");
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "fbBtn");
    EXPECT_EQ(Get(store, keys::myAvatarUrl), g.myAvatarUrl);
    // Needed beside the comparison above, which two empty strings would also pass.
    EXPECT_FALSE(g.myAvatarUrl.empty());

    // The server accepts the token it handed over, for the user it registered.
    ASSERT_TRUE(g.myAccessToken.get().starts_with("Bearer "));
    EXPECT_EQ(Get(store, keys::myAccessToken), g.myAccessToken);
    // Asks the server directly with the session's token, so the profile shows what was registered
    // and not what the client believes.
    auto profile = server->Get("/ws/me/profile", std::string(g.sessionToken.bare()));
    ASSERT_TRUE(profile.ok()) << profile.message();
    EXPECT_EQ(profile.data().value("fb_id", ""), "100001");
    EXPECT_EQ(profile.data().value("email", ""), "asha@social.example");
    EXPECT_EQ(profile.data().value("username", ""), "Asha");
    EXPECT_EQ(profile.data().value("id", 0), g.myUserId);

    const std::string providerToken = app->socialService->AccessToken();
    // An empty token would be found in every line, and the log check below would then fail for the
    // wrong reason.
    ASSERT_FALSE(providerToken.empty());
    // The social network's token is a credential, so no line the client logged may contain it.
    for (const auto& line : logger.lines) EXPECT_EQ(line.find(providerToken), std::string::npos) << line;
}

}  // namespace
}  // namespace mirvo::test
