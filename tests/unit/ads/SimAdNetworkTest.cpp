// The simulated ad network on the manual clock with scripted fill answers: what it asks the server, what it
// draws, the video's countdown and close button, and the events in their order; then the ad handler on it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/sim/SimAdNetwork.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/services/AdmobHandler.h"

namespace mirvo {
namespace {

using Events = std::vector<std::string>;
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
constexpr const char* kBase = "http://ads.test/ads";

// Builds the JSON of a successful fill around the two values the tests vary. The headline is
// pasted in unescaped, so it must hold no quote or backslash. std::to_string writes a length of 5
// as 5.000000, which is still a valid JSON number.
std::string FillAnswer(const std::string& headline, double videoSeconds = 5) {
    return R"({"fill": true, "ad": {"id": "sim-ad-7", "format": "rewarded", "headline": ")" + headline +
           R"(", "body": "Two minutes.", "action": "Order now", "videoSeconds": )" +
           std::to_string(videoSeconds) + "}}";
}

// Records an ad's events by name, in order.
void Record(AdEvents& e, Events& log) {
    // Each callback appends to the caller's vector by reference, so that vector has to stay alive
    // while events can still arrive. The two failures put their message behind the name, so one
    // comparison of vectors checks both order and text.
    e.loaded = [&log] { log.push_back("loaded"); };
    e.failedToLoad = [&log](const std::string& m) { log.push_back("failedToLoad: " + m); };
    e.opening = [&log] { log.push_back("opening"); };
    e.closed = [&log] { log.push_back("closed"); };
    e.leavingApplication = [&log] { log.push_back("leavingApplication"); };
    e.failedToShow = [&log](const std::string& m) { log.push_back("failedToShow: " + m); };
    e.started = [&log] { log.push_back("started"); };
    e.userEarnedReward = [&log](const AdReward&) { log.push_back("reward"); };
}

// Puts a network and its stage on the fake platform's clock, loop and HTTP client. The network
// borrows the stage as a raw pointer; members are destroyed in reverse order, so the stage
// declared first outlives it.
struct SimAdNetworkTest : ::testing::Test, testing::FakePlatform {
    std::unique_ptr<SimAdStage> stage;
    std::unique_ptr<SimAdNetwork> network;
    Events events;

    void SetUp() override {
        std::string error;
        auto layout = SimAdStage::LoadLayout(kAssetsDir + "/layouts/simAds.json", &error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // stage and the network without checking them.
        ASSERT_TRUE(layout) << error;
        stage = std::make_unique<SimAdStage>(layout);
        network = std::make_unique<SimAdNetwork>(
            loop, http, logger, [] { return std::string(kBase); }, stage.get());
        // This only begins the initialisation. Its completion runs on the loop, so a Load() made
        // right afterwards sends its request during the next Advance().
        network->Initialize("app-1");
    }
    // Work queued on the loop does not run by itself between statements. A test calls this after
    // each step whose requests or events it wants to see.
    void Advance(double seconds) { testing::Advance(clock, loop, seconds); }
    Element* Find(const char* name) { return stage->root()->Find(name); }
    // The name must belong to an element with a text part, because neither pointer is checked
    // here.
    std::string TextOf(const char* name) { return Find(name)->text->text; }
    // Calls the click handler directly, after checking that the element exists, is active together
    // with its parents and has a handler. The assertion leaves only this function on failure, so
    // the calling test carries on.
    void Tap(const char* name) {
        Element* e = Find(name);
        ASSERT_TRUE(e && e->ActiveInHierarchy() && e->button && e->button->onClick) << name;
        e->button->onClick();
    }
    // A rewarded ad loaded with the given answer and shown.
    std::unique_ptr<RewardedAd> ShownVideo(double videoSeconds = 5) {
        auto ad = network->CreateRewardedAd("unit-r");
        Record(ad->events, events);
        ad->Load();
        Advance(0.05);
        // The fatal ASSERT macros need a function returning void, so a helper that returns the ad
        // has to use EXPECT. The request is pending by now because the Advance() above finished
        // the initialisation and sent it.
        EXPECT_TRUE(http.Reply(200, FillAnswer("Royal Tea", videoSeconds), "format=rewarded"));
        Advance(0.05);
        EXPECT_TRUE(ad->IsLoaded());
        ad->Show();
        Advance(0.05);
        // Drops the events of loading and opening, so callers see only what happens afterwards.
        // The Advance() before it has already used 0.05 seconds of the countdown.
        events.clear();
        return ad;
    }
};

TEST_F(SimAdNetworkTest, LoadsWaitForTheInitialisationAndAskTheNetworkWithoutTheGamesCredentials) {
    // A network of its own lets the test choose the moment of Initialize(), which SetUp has
    // already called on the shared one. Loading works without a stage, hence the null pointer.
    SimAdNetwork fresh(
        loop, http, logger, [] { return std::string(kBase); }, nullptr);
    auto banner = fresh.CreateBanner("unit b", AdSize::SmartBanner, AdPosition::Bottom);
    Record(banner->events, events);
    banner->Load();
    Advance(0.1);
    EXPECT_TRUE(http.pending.empty()) << "nothing is asked before the initialisation";
    fresh.Initialize("app-1");
    EXPECT_TRUE(http.pending.empty()) << "the initialisation completes on the loop";
    Advance(0.05);
    ASSERT_EQ(http.pending.size(), 1u);
    const HttpRequest& r = http.pending.front().request;
    // The space in "unit b" checks the query encoding: it has to arrive as a plus sign.
    EXPECT_EQ(r.url, std::string(kBase) + "/v1/fill?app=app-1&unit=unit+b&format=banner");
    // The address holds just the app, the unit and the format, so an empty header list shows that
    // no credentials travel with the request.
    EXPECT_TRUE(r.headers.empty());
    ASSERT_TRUE(http.Reply(200, FillAnswer("Royal Tea")));
    EXPECT_TRUE(events.empty()) << "events come on the loop";
    Advance(0.05);
    EXPECT_EQ(events, (Events{"loaded"}));
}

TEST_F(SimAdNetworkTest, TheBannerIsDrawnAtTheBottomWhileShownAndLoaded) {
    auto banner = network->CreateBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom);
    Record(banner->events, events);
    banner->Load();
    // Show() before the fill is remembered: the banner appears as soon as the answer is handled,
    // without a second call.
    banner->Show();
    Advance(0.05);
    EXPECT_FALSE(stage->IsBannerShown(AdPosition::Bottom)) << "nothing to draw before the fill";
    ASSERT_TRUE(http.Reply(200, FillAnswer("Royal Tea"), "format=banner"));
    Advance(0.05);
    EXPECT_TRUE(stage->IsBannerShown(AdPosition::Bottom));
    EXPECT_FALSE(stage->IsBannerShown(AdPosition::Center));
    EXPECT_EQ(TextOf("simAdBannerHeadline"), "Royal Tea");
    EXPECT_EQ(TextOf("simAdBannerActionText"), "Order now");

    // A tap opens the advertiser and comes back.
    events.clear();
    Tap("simAdBanner");
    Advance(0.05);
    EXPECT_EQ(events, (Events{"opening", "leavingApplication", "closed"}));

    // Hide() and Show() act at once, with no Advance() between call and check. The loaded ad
    // survives being hidden, so it is drawn again without a new Load() or answer.
    banner->Hide();
    EXPECT_FALSE(stage->IsBannerShown(AdPosition::Bottom));
    banner->Show();
    EXPECT_TRUE(stage->IsBannerShown(AdPosition::Bottom));
    banner.reset();
    EXPECT_FALSE(stage->IsBannerShown(AdPosition::Bottom)) << "a destroyed view is gone";
}

TEST_F(SimAdNetworkTest, TheVideoCountsDownAndPaysOnlyWhenClosedAfterItsEnd) {
    auto ad = network->CreateRewardedAd("unit-r");
    Record(ad->events, events);
    ad->Load();
    Advance(0.05);
    ASSERT_TRUE(http.Reply(200, FillAnswer("Royal Tea"), "format=rewarded"));
    Advance(0.05);
    ad->Show();
    // These checks come before any turn of the loop: Show() uses up the ad and draws it
    // immediately, while its events are delivered later.
    EXPECT_FALSE(ad->IsLoaded()) << "a shown ad is used up";
    EXPECT_TRUE(network->IsVideoShown());
    EXPECT_TRUE(Find("simAdFullScreen")->ActiveInHierarchy());
    EXPECT_EQ(TextOf("simAdHeadline"), "Royal Tea");
    EXPECT_EQ(TextOf("simAdCountdownText"), "Reward in 5 s");
    Advance(2.5);
    EXPECT_EQ(events, (Events{"loaded", "opening", "started"}));
    // Half of the 5 seconds has passed, leaving 2.5. The countdown text rounds up, so it reads 3,
    // and the progress bar stands at 0.5.
    EXPECT_DOUBLE_EQ(network->VideoSecondsLeft(), 2.5);
    EXPECT_EQ(TextOf("simAdCountdownText"), "Reward in 3 s");
    EXPECT_NEAR(Find("simAdProgressFill")->image->fillAmount, 0.5, 0.01);
    Advance(2.5);
    EXPECT_EQ(TextOf("simAdCountdownText"), "Reward earned");
    EXPECT_EQ(TextOf("simAdHintText"), "Close the ad to collect your reward");
    EXPECT_EQ(events.size(), 3u) << "the reward waits for the close";

    Tap("simAdCloseBtn");
    // Closing takes the ad off the screen at once, but the reward and the closed event follow on
    // the next turn of the loop, the reward first.
    EXPECT_FALSE(network->IsFullScreenAdShown());
    EXPECT_FALSE(Find("simAdFullScreen")->ActiveInHierarchy());
    Advance(0.05);
    EXPECT_EQ(events, (Events{"loaded", "opening", "started", "reward", "closed"}));
}

TEST_F(SimAdNetworkTest, ClosingTheVideoBeforeItsEndForfeitsTheReward) {
    auto ad = ShownVideo(2);
    // ShownVideo() has already run 0.05 seconds of the video, so 1.95 are left and round up to 2.
    EXPECT_EQ(TextOf("simAdCountdownText"), "Reward in 2 s") << "the length comes with the fill";
    EXPECT_EQ(TextOf("simAdHintText"), "Closing before the end forfeits the reward");
    // Brings the time played to 1.95 of 2 seconds, so the close comes just before the end.
    Advance(1.9);
    Tap("simAdCloseBtn");
    // Runs well past the length of the video, so a reward paid late by a countdown still running
    // would show up in the events.
    Advance(5);
    EXPECT_EQ(events, (Events{"closed"}));
}

TEST_F(SimAdNetworkTest, FillAnswersAreReadWithAClearTextForEveryFailure) {
    struct Case {
        const char* what;
        HttpResponse reply;
        SimAdFill::Outcome outcome;
        std::string message;
        // Cases that leave this out expect the default length. The "bad length" and "no length"
        // rows rely on it: -3 or an absent length still counts as a fill, with the default in its
        // place.
        double seconds = SimAdNetwork::kDefaultVideoSeconds;
    };
    // Each reply starts with the transport error, the status and the body. With an error status
    // the server's own JSON message is preferred; a body without one, such as the HTML page,
    // yields the status number instead.
    const Case cases[] = {
        {"filled", {"", 200, FillAnswer("A", 8), {}}, SimAdFill::Outcome::Filled, "", 8},
        {"bad length", {"", 200, FillAnswer("A", -3), {}}, SimAdFill::Outcome::Filled, ""},
        {"no length", {"", 200, R"({"fill": true, "ad": {"id": "x"}})", {}}, SimAdFill::Outcome::Filled, ""},
        {"no fill", {"", 200, R"({"fill": false})", {}}, SimAdFill::Outcome::NoFill, "No fill"},
        {"failing",
         {"", 503, R"({"error": {"code": "failure", "message": "The ad server failed"}})", {}},
         SimAdFill::Outcome::Failed,
         "The ad server failed"},
        {"transport",
         {"connection refused", 0, "", {}},
         SimAdFill::Outcome::Failed,
         "The ad network cannot be reached: connection refused"},
        {"html", {"", 502, "<html>", {}}, SimAdFill::Outcome::Failed, "The ad network answered HTTP 502"},
        {"not json",
         {"", 200, "fill", {}},
         SimAdFill::Outcome::Failed,
         "The ad network's answer is not a JSON object"},
        {"no fill key",
         {"", 200, "{}", {}},
         SimAdFill::Outcome::Failed,
         "The ad network's answer says nothing of a fill"},
        {"no ad",
         {"", 200, R"({"fill": true, "ad": {"headline": "x"}})", {}},
         SimAdFill::Outcome::Failed,
         "The ad network's fill has no ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parsing is a static function of the reply alone, so the table needs neither requests
        // nor the clock.
        const SimAdFill f = SimAdFill::FromReply(c.reply);
        EXPECT_EQ(f.outcome, c.outcome);
        EXPECT_EQ(f.error, c.message);
        if (c.outcome == SimAdFill::Outcome::Filled) {
            EXPECT_EQ(f.ad.videoSeconds, c.seconds);
        }
    }

    // A failed fill reaches the ad as its failed-to-load message; the ad is not loaded.
    auto ad = network->CreateRewardedAd("unit-r");
    Record(ad->events, events);
    ad->Load();
    Advance(0.05);
    ASSERT_TRUE(http.Reply(200, R"({"fill": false})"));
    Advance(0.05);
    EXPECT_EQ(events, (Events{"failedToLoad: No fill"}));
    EXPECT_FALSE(ad->IsLoaded());
}

TEST_F(SimAdNetworkTest, AShowThatCannotHappenFailsToShow) {
    auto notLoaded = network->CreateInterstitial("unit-i");
    Events interstitial;
    // This ad gets its own log, because ShownVideo() clears the shared one and the video's events
    // would mix with these.
    Record(notLoaded->events, interstitial);
    notLoaded->Show();
    auto video = ShownVideo();
    notLoaded->Load();
    Advance(0.05);
    ASSERT_TRUE(http.Reply(200, FillAnswer("B"), "format=interstitial"));
    Advance(0.05);
    // The ad is loaded by now, but the video is still open, which gives a different failure from
    // the first Show().
    notLoaded->Show();
    Advance(0.05);
    EXPECT_EQ(interstitial, (Events{"failedToShow: The ad is not loaded", "loaded",
                                    "failedToShow: Another ad is on the screen"}));
    // A refused Show() leaves the fill in place, whereas a successful one uses it up.
    EXPECT_TRUE(notLoaded->IsLoaded()) << "still ready for later";

    // Without a layout nothing full-stage can be drawn.
    SimAdNetwork blind(
        loop, http, logger, [] { return std::string(kBase); }, nullptr);
    blind.Initialize("app-1");
    auto ad = blind.CreateRewardedAd("unit-r");
    Events log;
    Record(ad->events, log);
    ad->Load();
    Advance(0.05);
    ASSERT_TRUE(http.Reply(200, FillAnswer("C")));
    Advance(0.05);
    ad->Show();
    Advance(0.05);
    EXPECT_EQ(log, (Events{"loaded", "failedToShow: The ad cannot be drawn"}));
}

// The ad handler with the lobby's side on the simulated network, every fill answered by a script.
TEST_F(SimAdNetworkTest, TheHandlerPaysAWatchedVideoOnceAndAnEarlyCloseNothing) {
    // Keeps each result in order, so the checks below tell a missing call from one reporting
    // false. It is declared before the application and therefore outlives the handler's pointer to
    // it.
    struct Lobby : AdRewardListener {
        void ShowWatchVideoSuccessPopup(bool v) override { results.push_back(v); }
        std::vector<bool> results;
    } lobby;
    // The script below captures this by reference, so changing it later alters the answers to the
    // requests that follow.
    bool fill = true;
    http.AutoReply("format=rewarded", [&](const HttpRequest&) {
        return HttpResponse{"", 200, fill ? FillAnswer("Royal Tea") : R"({"fill": false})", {}};
    });
    http.AutoReply("format=banner", [](const HttpRequest&) {
        return HttpResponse{"", 200, FillAnswer("Pixel"), {}};
    });
    std::string error;
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    ASSERT_TRUE(config) << error;
    CoreApplication app(CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
    AdmobHandler& handler = app.Add<AdmobHandler>(app, *network);
    handler.rewardListener = &lobby;
    app.Start();
    // Gives the handler time to initialise the network and load its ads; the test shows both the
    // banner and the video without loading them itself.
    Advance(0.2);

    handler.ShowBanner();
    EXPECT_TRUE(stage->IsBannerShown(AdPosition::Bottom));
    handler.HideBanner();
    EXPECT_FALSE(stage->IsBannerShown(AdPosition::Bottom));

    handler.ShowRewardedVideo();
    ASSERT_TRUE(network->IsVideoShown());
    // The scripted video lasts the 5 seconds set by FillAnswer(), so the default length must be no
    // shorter than that for the reward to be earned.
    Advance(SimAdNetwork::kDefaultVideoSeconds);
    Tap("simAdCloseBtn");
    Advance(0.2);
    EXPECT_EQ(lobby.results, (std::vector<bool>{true}));

    handler.ShowRewardedVideo();
    ASSERT_TRUE(network->IsVideoShown()) << "a fresh video was loaded after the close";
    Advance(1);
    Tap("simAdCloseBtn");
    Advance(0.2);
    // The list is unchanged: an early close reports nothing at all, not even false.
    EXPECT_EQ(lobby.results, (std::vector<bool>{true}));

    // No fill: the next tap finds no video and the lobby is told.
    fill = false;
    handler.LoadRewardedVideo();
    Advance(0.2);
    handler.ShowRewardedVideo();
    EXPECT_FALSE(network->IsVideoShown());
    // The handler answers false within the ShowRewardedVideo() call itself, since no Advance()
    // lies between the two.
    EXPECT_EQ(lobby.results, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logger.Contains("Rewarded ad failed to load: No fill"));
}

}  // namespace
}  // namespace mirvo
