// The ad handler and its five wrappers against a scripted ad service: what each asks of the service, and
// what reaches the lobby.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeAdService.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/AdmobHandler.h"

namespace mirvo {
namespace {

using Calls = std::vector<std::string>;
// Used twice in SetUp: as the place of the client configuration and as the application's assets
// folder.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// Keeps each result in order of arrival, so a test sees the number of reports as well as their
// values: true for an earned reward, false for no video.
struct Lobby : AdRewardListener {
    void ShowWatchVideoSuccessPopup(bool isVideoAvailable) override { results.push_back(isVideoAvailable); }
    std::vector<bool> results;
};

// The fake service is declared before the application, since the ads that the application holds
// call back into it when they are destroyed.
struct AdLayerTest : ::testing::Test, testing::FakePlatform {
    testing::FakeAdService ads;
    std::unique_ptr<CoreApplication> app;
    AdmobHandler* handler = nullptr;
    Lobby lobby;
    ClientConfig config;

    void SetUp() override {
        std::string error;
        auto c = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with a null
        // handler.
        ASSERT_TRUE(c) << error;
        config = *c;
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, config, kAssetsDir});
        // The handler lives in the application; this plain pointer is valid only until TearDown.
        handler = &app->Add<AdmobHandler>(*app, ads);
        // Registered before Start, because Start already loads ads and their outcomes may be
        // reported.
        handler->rewardListener = &lobby;
        app->Start();
    }
    // The application must go first: lobby and config are declared after it and would otherwise be
    // destroyed while it still exists.
    void TearDown() override { app.reset(); }
};

TEST_F(AdLayerTest, StartInitialisesTheServiceAndEveryWrapperPreparesItsAdFromTheConfig) {
    EXPECT_EQ(AdmobHandler::instance, handler);
    EXPECT_EQ(handler->appId, "mirvo-sim-ads");
    // The list is compared whole, so the order counts too. The shared video has no "create" entry,
    // as it is built together with the fake service.
    EXPECT_EQ(ads.Take(),
              (Calls{"initialize mirvo-sim-ads", "banner1 create", "banner1 Load", "banner1 Hide",
                     "interstitial1 create", "interstitial1 Load", "rewarded1 create", "rewarded1 Load",
                     "rect1 create", "rect1 Hide", "rect1 Load", "video Load mirvo-sim-rewarded"}));
    // The two banners share the banner unit, the two rewarded wrappers the rewarded unit.
    EXPECT_EQ(ads.Get("banner1").unit, config.adBannerUnit);
    EXPECT_EQ(ads.Get("rect1").unit, config.adBannerUnit);
    EXPECT_EQ(ads.Get("interstitial1").unit, config.adInterstitialUnit);
    EXPECT_EQ(ads.Get("rewarded1").unit, config.adRewardedUnit);
    EXPECT_EQ(ads.Get("video").unit, config.adRewardedUnit);
    // Without this, the comparisons above would also pass if both sides were empty.
    EXPECT_FALSE(config.adBannerUnit.empty() || config.adInterstitialUnit.empty() ||
                 config.adRewardedUnit.empty());
}

TEST_F(AdLayerTest, TheBannerShowsOnlyOnceLoadedAndEveryHideLoadsANewOne) {
    // Throws away the calls made during start, so that the next list holds only what this test
    // causes.
    ads.Take();
    // Before the first load: nothing shown, a new banner requested instead.
    handler->ShowBanner();
    // The new banner is created before the old one goes, and the old one gets no Destroy call. In
    // the hides below, the old one is destroyed and gone before its successor is created.
    EXPECT_EQ(ads.Take(), (Calls{"banner2 create", "banner1 gone", "banner2 Load", "banner2 Hide"}));
    EXPECT_FALSE(handler->IsBannerAvailable());

    ads.Loaded("banner2");
    EXPECT_TRUE(handler->IsBannerAvailable());
    handler->ShowBanner();
    EXPECT_EQ(ads.Take(), (Calls{"banner2 Show"}));

    // Two hides in a row destroy and reload twice.
    handler->HideBanner();
    handler->HideBanner();
    // The first hide ends banner2 and prepares banner3; the second does the same to banner3, which
    // never loaded, and leaves banner4.
    EXPECT_EQ(ads.Take(), (Calls{"banner2 Hide", "banner2 Destroy", "banner2 gone", "banner3 create",
                                 "banner3 Load", "banner3 Hide", "banner3 Hide", "banner3 Destroy",
                                 "banner3 gone", "banner4 create", "banner4 Load", "banner4 Hide"}));
    EXPECT_FALSE(handler->IsBannerAvailable());

    ads.FailLoad("banner4", "No fill");
    EXPECT_TRUE(logger.Contains("Banner failed to load: No fill "));
    handler->DestroyBanner();
    // No "banner5 create" follows: destroying, unlike hiding, requests no successor.
    EXPECT_EQ(ads.Take(), (Calls{"banner4 Destroy", "banner4 gone"}));
    EXPECT_FALSE(handler->IsBannerAvailable());
}

TEST_F(AdLayerTest, EachEarnedRewardReachesTheLobbyOnceAndStartsOneLoad) {
    ads.Loaded("rewarded1");
    ads.Take();
    handler->ShowRewardedVideo();
    EXPECT_EQ(ads.Take(), (Calls{"rewarded1 Show"}));
    EXPECT_TRUE(lobby.results.empty()) << "showing pays nothing";

    ads.Earn("rewarded1");
    EXPECT_EQ(lobby.results, (std::vector<bool>{true}));
    // The load goes to the same object, so there is no "create" and the name stays rewarded1.
    EXPECT_EQ(ads.Take(), (Calls{"rewarded1 Load"}));
    // A second reward without another Show in between: the fake doesn't insist on one, and the
    // lobby is told again.
    ads.Earn("rewarded1");
    EXPECT_EQ(lobby.results, (std::vector<bool>{true, true}));
    EXPECT_EQ(ads.Take(), (Calls{"rewarded1 Load"}));

    // Closing replaces the ad object (inside its own event) and pays nothing more.
    ads.Close("rewarded1");
    // The replacement is created before the old object goes, all inside the closed event of
    // rewarded1.
    EXPECT_EQ(ads.Take(), (Calls{"rewarded2 create", "rewarded1 gone", "rewarded2 Load"}));
    EXPECT_EQ(lobby.results.size(), 2u);
}

TEST_F(AdLayerTest, AVideoClosedBeforeItsRewardPaysNothing) {
    ads.Loaded("rewarded1");
    handler->ShowRewardedVideo();
    ads.Opening("rewarded1");
    ads.Close("rewarded1");
    EXPECT_TRUE(lobby.results.empty());
    // Closing has replaced the ad, so the new one has to be loaded by its own name; asking for
    // rewarded1 would now throw.
    ads.Loaded("rewarded2");
    ads.Take();
    handler->ShowRewardedVideo();
    EXPECT_EQ(ads.Take(), (Calls{"rewarded2 Show"})) << "the next video is ready";
}

TEST_F(AdLayerTest, NoVideoToShowTellsTheLobbyAndLoadsAgain) {
    ads.Take();
    handler->ShowRewardedVideo();
    // With nothing loaded the lobby hears false at once, and the same object is asked to load
    // again.
    EXPECT_EQ(lobby.results, (std::vector<bool>{false}));
    EXPECT_EQ(ads.Take(), (Calls{"rewarded1 Load"}));

    ads.FailLoad("rewarded1", "No fill");
    EXPECT_TRUE(logger.Contains("Rewarded ad failed to load: No fill"));
    EXPECT_EQ(lobby.results.size(), 1u) << "a failed load alone tells nobody";

    // A loaded video that fails to show is no video either.
    ads.Loaded("rewarded1");
    handler->ShowRewardedVideo();
    ads.FailShow("rewarded1", "Another ad is on the screen");
    // The first false comes from the show with nothing loaded, the second from the failed show;
    // the failed load between them added none.
    EXPECT_EQ(lobby.results, (std::vector<bool>{false, false}));

    // With nobody registered the outcome is only logged.
    handler->rewardListener = nullptr;
    handler->ShowRewardedVideo();
    // Show has cleared the loaded flag of rewarded1, so this request takes the path without a
    // video and ends in the log.
    EXPECT_TRUE(logger.Contains("Rewarded video result with no lobby to tell: no video"));
}

TEST_F(AdLayerTest, TheSharedRewardedVideoReportsAFailedLoadOnlyWhenTheUserWaitsForIt) {
    ads.FailLoad("video", "No fill");
    EXPECT_TRUE(lobby.results.empty()) << "a failure at start pays nothing";
    EXPECT_TRUE(logger.Contains("Rewarded video failed to load: No fill"));

    ads.Take();
    // Nothing is loaded, so this only starts a load, but from now on the user counts as waiting.
    handler->rewardedAdRef->ShowAd();
    EXPECT_EQ(ads.Take(), (Calls{"video Load mirvo-sim-rewarded"}));
    ads.FailLoad("video", "No fill");
    EXPECT_EQ(lobby.results, (std::vector<bool>{false}));
    ads.FailLoad("video", "No fill");
    // The first failure used up the waiting; the same failure again reports nothing.
    EXPECT_EQ(lobby.results.size(), 1u);

    ads.Loaded("video");
    handler->rewardedAdRef->ShowAd();
    ads.Earn("video");
    ads.Close("video");
    EXPECT_EQ(lobby.results, (std::vector<bool>{false, true}));
    // One show, then two loads from reward and closing together, while the lobby got only one
    // true.
    EXPECT_EQ(ads.Take(),
              (Calls{"video Show", "video Load mirvo-sim-rewarded", "video Load mirvo-sim-rewarded"}));
}

TEST_F(AdLayerTest, TheInterstitialIsReplacedAfterItClosesAndAFailedShowIsCaught) {
    ads.Take();
    EXPECT_FALSE(handler->IsInterstitialAvailable());
    handler->ShowInterstitial();
    // An interstitial that isn't loaded isn't shown but replaced: interstitial1 makes way for
    // interstitial2.
    EXPECT_EQ(ads.Take(), (Calls{"interstitial1 Destroy", "interstitial2 create", "interstitial1 gone",
                                 "interstitial2 Load"}));

    ads.Loaded("interstitial2");
    EXPECT_TRUE(handler->IsInterstitialAvailable());
    // Makes the next Show throw "boom", which must end in the log and not leave ShowInterstitial.
    ads.Get("interstitial2").throwOnShow = true;
    handler->ShowInterstitial();
    EXPECT_TRUE(logger.Contains("Caught Execption : boom "));

    ads.Take();
    // The failed show didn't replace the ad, so interstitial2 still lives and can deliver its
    // closing.
    ads.Close("interstitial2");
    EXPECT_EQ(ads.Take(), (Calls{"interstitial2 Destroy", "interstitial3 create", "interstitial2 gone",
                                 "interstitial3 Load"}));
}

TEST_F(AdLayerTest, TheRectangleBannerIsRequestedAgainUntilLoadedAndTracksItsPage) {
    ads.Take();
    handler->ShowRectBanner();
    // Here the old ad goes before the new one is created, and Hide comes before Load, the reverse
    // of the ordinary banner.
    EXPECT_EQ(ads.Take(), (Calls{"rect1 Destroy", "rect1 gone", "rect2 create", "rect2 Hide", "rect2 Load"}));
    ads.Loaded("rect2");
    EXPECT_TRUE(handler->IsRectBannerAvailable());
    handler->ShowRectBanner();
    ads.Opening("rect2");
    EXPECT_TRUE(AdmobRectBanner::isOpened);
    handler->HideRectBanner();
    // The flag is static, so it is shared beyond this handler. Hiding clears it without a closed
    // event.
    EXPECT_FALSE(AdmobRectBanner::isOpened);
    // Hiding keeps rect2: no new rectangle is created or loaded, unlike with the ordinary banner.
    EXPECT_EQ(ads.Take(), (Calls{"rect2 Show", "rect2 Hide"}));
}

}  // namespace
}  // namespace mirvo
