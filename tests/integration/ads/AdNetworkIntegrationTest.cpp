// The ad handler on the simulated ad network against a real mirvo-server over real HTTP: what the server's
// configuration fills is drawn and paid as the user drives it; no fill and failures reach the log and the
// lobby; the network is a domain of its own. Time moves on a manual clock, so the video's countdown is exact.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ServerHarness.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/qt/QtHttpClient.h"
#include "mirvo/platform/sim/SimAdNetwork.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/AdmobHandler.h"

namespace mirvo::test {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr int kWatchdogMillis = 15000;  // an answer that never comes fails the test instead of hanging

Json ServerAds() {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/server/config/default.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::Parse(s.str()).value_or(Json::object()).at("adNetwork");
}

struct Lobby : AdRewardListener {
    void ShowWatchVideoSuccessPopup(bool v) override { results.push_back(v); }
    std::vector<bool> results;
};

// The client's ad layer on a server of its own, with `adNetwork` merged over the server's default.
struct AdsOnServer {
    QTemporaryDir dir;
    mirvo::testing::ServerProcess server;
    mirvo::testing::ManualClock clock;
    MainLoop loop{clock};
    std::unique_ptr<QtHttpClient> http;
    mirvo::testing::MemoryStore store;
    mirvo::testing::FakeDevice device;
    mirvo::testing::MemoryLogger logger;
    std::unique_ptr<SimAdStage> stage;
    std::unique_ptr<SimAdNetwork> network;
    std::unique_ptr<CoreApplication> app;
    AdmobHandler* handler = nullptr;
    Lobby lobby;

    explicit AdsOnServer(Json adNetwork, std::string appId = "")
        : server(dir.path(), Json{{"adNetwork", std::move(adNetwork)}}) {
        if (!server.Start()) return;
        http = std::make_unique<QtHttpClient>(loop);
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        if (!config) {
            ADD_FAILURE() << error;
            return;
        }
        config->serverURI = config->localURI = server.base();
        if (!appId.empty()) config->adAppId = appId;
        stage =
            std::make_unique<SimAdStage>(SimAdStage::LoadLayout(kAssetsDir + "/layouts/simAds.json", &error));
        const std::string base = config->AdNetworkBase(server.base());
        network = std::make_unique<SimAdNetwork>(
            loop, *http, logger, [base] { return base; }, stage.get());
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, *http, logger, *config, kAssetsDir});
        handler = &app->Add<AdmobHandler>(*app, *network);
        handler->rewardListener = &lobby;
        app->Start();
    }
    ~AdsOnServer() {
        app.reset();
        network.reset();
        http.reset();
        if (::testing::Test::HasFailure()) std::cerr << "server log:\n" << server.Log();
    }
    bool ready() const { return handler != nullptr; }

    // Qt's events and the loop, with the clock standing still, until `done` or the watchdog.
    bool PumpUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > kWatchdogMillis) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            loop.Tick();
        }
        return true;
    }
    bool RewardedLoaded() {
        const auto& ad = handler->rewardedVideoRef->rewardBasedAd;
        return ad && ad->IsLoaded();
    }
    void TapClose() {
        Element* close = stage->root()->Find("simAdCloseBtn");
        ASSERT_TRUE(close && close->ActiveInHierarchy());
        close->Button().onClick();
    }
};

TEST(AdNetworkIntegrationTest, TheServersAdsAreDrawnAndAWatchedVideoPaysOnce) {
    AdsOnServer s(Json::object());
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(s.PumpUntil([&] { return s.handler->IsBannerAvailable() && s.RewardedLoaded(); }))
        << "no fills from the server";

    // The banner holds one of the configured ads.
    s.handler->ShowBanner();
    ASSERT_TRUE(s.stage->IsBannerShown(AdPosition::Bottom));
    const Json configured = ServerAds();
    std::vector<std::string> headlines;
    for (const Json& c : configured.at("creatives")) headlines.push_back(json::Text(c, "headline"));
    const std::string shown = s.stage->root()->Find("simAdBannerHeadline")->text->text;
    EXPECT_NE(std::find(headlines.begin(), headlines.end(), shown), headlines.end()) << shown;
    s.handler->HideBanner();
    EXPECT_FALSE(s.stage->IsBannerShown(AdPosition::Bottom));

    // The video runs the configured length; closed after its end it pays once.
    s.handler->ShowRewardedVideo();
    ASSERT_TRUE(s.network->IsVideoShown());
    const double length = configured.at("videoSeconds").get<double>();
    EXPECT_DOUBLE_EQ(s.network->VideoSecondsLeft(), length);
    mirvo::testing::Advance(s.clock, s.loop, length);
    EXPECT_EQ(s.stage->root()->Find("simAdCountdownText")->text->text, "Reward earned");
    s.TapClose();
    ASSERT_TRUE(s.PumpUntil([&] { return !s.lobby.results.empty() && s.RewardedLoaded(); }))
        << "no reward, or no next video";
    EXPECT_EQ(s.lobby.results, (std::vector<bool>{true}));

    // The next one closed early pays nothing.
    s.handler->ShowRewardedVideo();
    ASSERT_TRUE(s.network->IsVideoShown());
    mirvo::testing::Advance(s.clock, s.loop, length / 2);
    s.TapClose();
    ASSERT_TRUE(s.PumpUntil([&] { return s.RewardedLoaded(); }));
    EXPECT_EQ(s.lobby.results, (std::vector<bool>{true}));
}

TEST(AdNetworkIntegrationTest, NoFillAndFailuresAsConfiguredReachTheLogAndTheLobby) {
    struct Case {
        const char* what;
        Json adNetwork;
        std::string appId;
        std::string reason;
    };
    const Case cases[] = {
        {"no fill", {{"answer", "noFill"}}, "", "No fill"},
        {"failing", {{"answer", "fail"}}, "", "The ad server failed (as configured)"},
        {"unknown application", Json::object(), "another-app", "Unknown application"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsOnServer s(c.adNetwork, c.appId);
        ASSERT_TRUE(s.ready());
        const std::string line = "Banner failed to load: " + c.reason + " ";
        ASSERT_TRUE(s.PumpUntil([&] {
            return s.logger.Contains(line) && s.logger.Contains("Rewarded ad failed to load: " + c.reason);
        })) << "missing: "
            << line;
        s.handler->ShowBanner();
        EXPECT_FALSE(s.stage->IsBannerShown(AdPosition::Bottom));
        s.handler->ShowRewardedVideo();
        EXPECT_FALSE(s.network->IsVideoShown());
        EXPECT_EQ(s.lobby.results, (std::vector<bool>{false}));
    }
}

TEST(AdNetworkIntegrationTest, TheAdEndpointIsADomainOfItsOwn) {
    QTemporaryDir dir;
    mirvo::testing::ServerProcess server(dir.path());
    ASSERT_TRUE(server.Start());
    const std::string fill = "/ads/v1/fill?app=mirvo-sim-ads&unit=mirvo-sim-banner";
    EXPECT_EQ(server.Get(fill).status, 200);
    // A game token, valid or not, is refused rather than read.
    const auto withToken = server.Get(fill, "some-game-token");
    EXPECT_EQ(withToken.status, 400);
    EXPECT_EQ(withToken.json["error"]["code"], "credentials");
    EXPECT_EQ(server.Get(fill + "&format=rewarded").json["error"]["code"], "wrong_format");
    EXPECT_EQ(server.Get("/ads/v1/fill?app=mirvo-sim-ads&unit=nope").json["error"]["code"], "unknown_unit");
    EXPECT_EQ(server.Post("/ads/v1/fill", {}).status, 405);
    EXPECT_EQ(server.Get("/ads/v2/other").status, 404);
}

}  // namespace
}  // namespace mirvo::test
