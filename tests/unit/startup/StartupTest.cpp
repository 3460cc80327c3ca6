// Start-up of the whole client on fake platform services: splash, token check, first screen, back key,
// failed requests, screen slides and layout adaptation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace mirvo {
namespace {

// Runs a whole ClientApplication, built from the shipped configuration, on fakes of the clock,
// store, device, network and log, and judges it by what its screens draw, what it stores and which
// requests it sends. A test first seeds the store and the online state, because the start steps
// read them, and then calls Start. It answers the pending token check by hand and moves the fake
// clock with Advance so that delayed work can run. Tests that loop over cases rebuild the
// application each round and must empty whatever the last round left in the shared fakes if it
// matters to them.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// The numbers here are used by the countdown checks: a 180 minute interval with 100 seconds
// counted, and a 30 minute interval with 60 seconds counted. The balance is text in this reply and
// a number in the guest sign-in's reply further down; the lobby has to show both.
const char* kValidProfileReply = R"({"status": true, "message": "", "data": {
  "user": {"id": 7, "username": "Asha", "country": "IN", "balance": "25000", "token": "fresh-token",
           "avatar": "GuestProfilePic_3", "redeem_bonus_sec": 100, "watch_video_sec": 60},
  "generalSettings": {"REDEEM_BONUS_CHIP_TIMING": 180, "WATCHING_VIDEO_INTERVAL": 30,
                      "WATCHING_VIDEO_AMOUNT": 1000, "REDEEM_BONUS_CHIP_AMOUNT": 500},
  "variations": []}})";

// The fakes are a base class, so they are built before the application and destroyed after it,
// which matters because the application is constructed on them.
struct StartupTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<ClientApplication> app;
    // Points into the running application. After app.reset() it is stale until Make, or the test
    // itself, sets it again.
    GLOBALS* g = nullptr;

    void SetUp() override {
        // Background requests of the start-up answer at once; the token check is answered by each test.
        http.AutoReply("me/generalsettings", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": {"WATCHING_VIDEO_AMOUNT": 1000}})", {}};
        });
        // This pattern does not match the token check, whose address ends in
        // "me/profileWithSettingsAndVariations", so that request stays pending until a test
        // answers it.
        http.AutoReply("me/variations", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": []})", {}};
        });
    }
    // Ends the application while the fixture and all its fakes are still whole.
    void TearDown() override { app.reset(); }

    // Builds the application without starting it, so a test can still look at or change things
    // before the first step. An empty factory selects the constructor without transports. A failed
    // ASSERT here leaves this helper but not the test that called it.
    void Make(socketio::TransportFactory transports = {}) {
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        CoreServices services{loop, store, device, http, logger, *config, kAssetsDir};
        app = transports ? std::make_unique<ClientApplication>(services, std::move(transports))
                         : std::make_unique<ClientApplication>(services);
        g = &app->core.globals();
        // A layout problem is stored in the view rather than thrown, so it is checked here for all
        // four screens; otherwise it would surface later as a puzzling missing element.
        for (UIView* v : Screens()) ASSERT_EQ(v->layoutError, "") << v->cam->name;
    }
    // Anything the start steps are to find, such as a token, a language or the offline state, must
    // be set before this call.
    void Start() {
        Make();
        app->Start();
    }
    // Both keys are needed: the flag says that a token is stored, and the token itself carries its
    // "Bearer " prefix, which the tests expect to see unchanged in the Authorization header.
    void StoreToken(const std::string& token = "Bearer stored-token") {
        Set(store, keys::isDefaultAccessTokenSet, 1);
        Set(store, keys::myAccessToken, token);
    }
    // Inside namespace mirvo the plain name testing means mirvo::testing; the GoogleTest one has
    // to be written ::testing.
    void Advance(double seconds) { testing::Advance(clock, loop, seconds); }
    std::vector<UIView*> Screens() { return {&app->splash, &app->launch, &app->lobby, &app->table}; }
    // Counts over everything sent since the fixture was made, answered or not. Matching the end of
    // the address keeps "me/profile" from also counting "me/profileWithSettingsAndVariations". The
    // count is not reset with the application, so tests compare it with an earlier value where it
    // matters.
    int RequestsTo(const std::string& suffix) const {
        int n = 0;
        for (const auto& r : http.sent) n += r.url.size() >= suffix.size() && r.url.ends_with(suffix);
        return n;
    }
    // The texts of every element drawn under `root`, in tree order.
    static std::vector<std::string> ShownTexts(Element& root) {
        std::vector<std::string> out;
        root.ForEach([&out](Element& e) {
            // An element can be active itself and still be undrawn under an inactive parent, so
            // the whole chain is asked. Empty texts are left out, since they draw nothing.
            if (e.text && !e.text->text.empty() && e.ActiveInHierarchy()) out.push_back(e.text->text);
        });
        return out;
    }
    // A name that is not found counts as not shown, so a negative check does not prove that the
    // element exists.
    bool Shown(UIView& v, const char* element) {
        Element* e = v.Find(element);
        return e && e->ActiveInHierarchy();
    }
    // Calls the button's handler directly, with no pointer position involved. The hierarchy check
    // keeps a test from pressing something that a player could not see.
    void Click(UIView& v, const char* button) {
        Element* e = v.Find(button);
        ASSERT_TRUE(e && e->button && e->button->onClick) << button;
        ASSERT_TRUE(e->ActiveInHierarchy()) << button << " is not on screen";
        e->button->onClick();
    }
};

TEST_F(StartupTest, FreshInstallOnlineShowsTheLaunchScreenAlone) {
    Start();
    // Without a stored token there is no reply to wait for, so a tenth of a second is enough to
    // reach the launch screen.
    Advance(0.1);
    EXPECT_FALSE(app->splash.IsShown());
    EXPECT_TRUE(app->launch.IsShown());
    EXPECT_FALSE(app->lobby.IsShown());
    EXPECT_FALSE(app->table.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
    EXPECT_EQ(app->viewController.currentView, &app->launch);
    // Everything drawn with a text is the launch screen's.
    EXPECT_EQ(ShownTexts(*app->stage), ShownTexts(*app->launch.cam));
    EXPECT_EQ(RequestsTo("me/profileWithSettingsAndVariations"), 0);
    // Nobody holds a token yet: the catalogue is not asked for (a sign-in's reply brings it).
    EXPECT_EQ(RequestsTo("me/variations"), 0);
    EXPECT_FALSE(logger.Contains("Variations"));
    // First-run defaults of the start steps.
    EXPECT_EQ(Get(store, keys::myLangCode), "en");
    EXPECT_EQ(Get(store, keys::isServerLive), 1);
    // The base address of the web requests is derived from the server's address, which is why
    // later tests can recognise those requests by "/ws/".
    EXPECT_EQ(g->mainURI, g->serverURI + "/ws/");
    EXPECT_EQ(g->myUserName, "MirvoTeenPatti");
    // The free-chips buttons of the lobby are ready for when it comes in.
    EXPECT_TRUE(app->lobby.Find("watchVideoPlayBtn")->active);
    EXPECT_FALSE(app->lobby.Find("watchVideoTimerBtn")->active);
    EXPECT_FALSE(Shown(app->launch, "internetConnectivityPopup"));
}

TEST_F(StartupTest, TheServerSwitchIsADevelopersToolOnly) {
    for (bool tools : {false, true}) {
        SCOPED_TRACE(tools ? "development tools" : "a player's build");
        // Each round starts as a fresh install. The old application goes first, so that it cannot
        // write into the store after it was emptied.
        app.reset();
        store.values.clear();
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        EXPECT_FALSE(config->developmentTools) << "the shipped configuration hides the tools";
        config->developmentTools = tools;
        // Make would load the file again and lose the changed switch, so the application is built
        // here and g has to be set by hand.
        app = std::make_unique<ClientApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        g = &app->core.globals();
        app->Start();
        Advance(0.1);
        ASSERT_TRUE(app->launch.IsShown());
        EXPECT_EQ(Shown(app->launch, "changeServerBtn"), tools);
        // The label is filled in both rounds, even where the button around it is hidden.
        EXPECT_EQ(app->launch.Find("changeServerBtnText")->text->text, "Server : Live");
    }
}

// While the token is being checked the splash must wait for the answer itself, not for a time; the
// reply then leads to the lobby without the launch screen coming in between.
TEST_F(StartupTest, StoredValidTokenKeepsTheSplashUntilTheReplyThenShowsTheLobby) {
    StoreToken();
    Start();
    // The one web-service request (the push registration and the app store's catalogue go to their own
    // services, without the token).
    std::vector<HttpRequest> web;
    // The automatic replies have already taken the settings and variations requests out of the
    // pending list, so what is left under "/ws/" should be the token check alone.
    for (const auto& p : http.pending)
        if (p.request.url.find("/ws/") != std::string::npos) web.push_back(p.request);
    ASSERT_EQ(web.size(), 1u);
    const auto& request = web.front();
    EXPECT_TRUE(request.url.ends_with("/ws/me/profileWithSettingsAndVariations"));
    EXPECT_EQ(request.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer stored-token"}}));
    // The catalogue is asked for only once the stored token is the session's.
    ASSERT_EQ(RequestsTo("me/variations"), 1);
    for (const auto& r : http.sent) {
        if (r.url.ends_with("/ws/me/variations")) {
            EXPECT_EQ(
                r.headers,
                (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer stored-token"}}));
        }
    }
    // Ten seconds without a reply: online, the splash has no time limit that would let the player
    // past the check.
    Advance(10);
    EXPECT_TRUE(app->splash.IsShown());
    EXPECT_FALSE(app->lobby.IsShown());
    EXPECT_FALSE(app->launch.IsShown());

    ASSERT_TRUE(http.Reply(200, kValidProfileReply, "me/profileWithSettingsAndVariations"));
    Advance(0.6);
    EXPECT_FALSE(app->splash.IsShown());
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_FALSE(app->launch.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_EQ(app->viewController.currentView, &app->lobby);
    // The flag must survive a successful check, or the next start would be treated as one without
    // a token.
    EXPECT_EQ(Get(store, keys::isDefaultAccessTokenSet), 1);
    EXPECT_EQ(app->lobby.Find("userNameTextLobbyScreen")->text->text, "Asha");

    // Both countdowns run from the intervals less the seconds the server counted.
    EXPECT_EQ(g->currRedeemBonusTime, 180 * 60 - 100);
    EXPECT_EQ(g->currWatchVideoTime, 30 * 60 - 60);
    // Checks that both values fall, without pinning the exact second at which each countdown
    // ticks.
    Advance(3);
    EXPECT_LT(g->currRedeemBonusTime, 180 * 60 - 100);
    EXPECT_LT(g->currWatchVideoTime, 30 * 60 - 60);
}

// The refusal arrives as a normal 200 reply with status false. It counts as an answer, unlike a
// broken reply, so the player is sent to sign in instead of being offered a retry.
TEST_F(StartupTest, StoredRejectedTokenShowsTheLaunchScreenAndForgetsTheToken) {
    StoreToken();
    Start();
    ASSERT_TRUE(http.Reply(200, R"({"status": false, "message": "invalid_session", "data": {}})",
                           "me/profileWithSettingsAndVariations"));
    Advance(0.6);
    EXPECT_FALSE(app->splash.IsShown());
    EXPECT_TRUE(app->launch.IsShown());
    EXPECT_FALSE(app->lobby.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
    // The keys are removed, not blanked, and the copy in memory is emptied as well; a token left
    // in either place could still be used by a later request.
    EXPECT_FALSE(store.HasKey(keys::isDefaultAccessTokenSet.name));
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
    EXPECT_EQ(g->myAccessToken, "");
    EXPECT_FALSE(Shown(app->lobby, "loadingPopup"));
}

TEST_F(StartupTest, ALogoutLeavesTheLaunchScreenAloneWithNothingOfTheLastUser) {
    StoreToken();
    // Stored before Start so that the lobby finds it when it comes up. The test then presses
    // guestPowerBtn, which Click requires to be on screen.
    Set(store, keys::userLastClickedBtnType, "guestBtn");
    Start();
    ASSERT_TRUE(http.Reply(200, kValidProfileReply, "me/profileWithSettingsAndVariations"));
    Advance(0.6);
    ASSERT_TRUE(app->lobby.IsShown());
    // Makes sure the balance was really drawn, as "25,000" from the reply's "25000"; without this
    // the later check that it is gone would prove nothing.
    const std::string balance = app->lobby.Find("userBalanceTextLobbyScreen")->text->text;
    ASSERT_NE(balance.find("25,000"), std::string::npos);

    Click(app->lobby, "guestPowerBtn");
    Click(app->lobby, "logOutPermissionPopupYesBtn");
    Advance(0.6);
    EXPECT_TRUE(app->launch.IsShown());
    EXPECT_FALSE(app->lobby.IsShown());
    EXPECT_EQ(app->viewController.currentView, &app->launch);
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
    // Comparing the whole stage with the launch screen catches a text left over on any other
    // screen or popup, not just on the lobby.
    const std::vector<std::string> drawn = ShownTexts(*app->stage);
    EXPECT_EQ(drawn, ShownTexts(*app->launch.cam));
    for (const std::string& t : drawn) {
        EXPECT_EQ(t.find("Asha"), std::string::npos) << t;
        EXPECT_EQ(t.find("25,000"), std::string::npos) << t;
    }
    // The lobby itself keeps nothing of him for the next user to see.
    EXPECT_EQ(app->lobby.Find("userNameTextLobbyScreen")->text->text, "");
    EXPECT_EQ(app->lobby.Find("userBalanceTextLobbyScreen")->text->text, "");

    // The next user, a new guest, finds his own name in the lobby.
    app->launch.OnGuestAccountConfirmOK();
    // Stands for typing: the name has to be in the field before the play button's handler is
    // called.
    app->launch.Find("userNameInputFieldGuestAccount")->input->text = "Meera";
    app->launch.OnPlayNow_GuestPopup();
    // This reply writes its status as the text "true" and its balance as a number, the reverse of
    // the profile reply, and must be accepted all the same.
    ASSERT_TRUE(http.Reply(200, R"({"status": "true", "message": "", "data": {"user": {"id": 8,
        "username": "Meera", "balance": 1000, "token": "t8", "avatar": "GuestProfilePic_2"},
        "generalSettings": {}, "variations": []}})",
                           "guestuser"));
    Advance(0.6);
    ASSERT_TRUE(app->lobby.IsShown());
    EXPECT_FALSE(app->launch.IsShown());
    EXPECT_EQ(app->lobby.Find("userNameTextLobbyScreen")->text->text, "Meera");
    EXPECT_NE(app->lobby.Find("userBalanceTextLobbyScreen")->text->text.find("1,000"), std::string::npos);
}

// Offline the token cannot be checked, so the splash falls back to a fixed time and the lobby
// opens on stored values.
TEST_F(StartupTest, StoredTokenOfflineGoesToTheLobbyAfterTheSplashTimeWithTheNoInternetPopup) {
    StoreToken();
    Set(store, keys::isDefaultMyBalanceSet, 1);
    Set(store, keys::myUserName, "Cached Name");
    device.SetOnline(false);
    Start();
    // The check is not even attempted offline, so no late failure can put the retry box on the
    // splash.
    EXPECT_EQ(RequestsTo("me/profileWithSettingsAndVariations"), 0);
    const double wait = g->splashScreenHiddenTime;
    // Keeps the two steps below meaningful: with a shorter wait, the first look at wait - 0.1
    // would fall too near the start.
    ASSERT_GT(wait, 0.2);
    // Looks just before and just after the moment of change, at wait - 0.1 and at wait + 0.1
    // seconds.
    Advance(wait - 0.1);
    EXPECT_TRUE(app->splash.IsShown());
    EXPECT_FALSE(app->lobby.IsShown());
    Advance(0.2);
    EXPECT_FALSE(app->splash.IsShown());
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_EQ(app->lobby.Find("userNameTextLobbyScreen")->text->text, "Cached Name");
    // The popup is put up by the periodic recovery check rather than by the lobby's arrival, so a
    // full period has to pass.
    Advance(GameManager::kRecoveryCheckSeconds);
    EXPECT_TRUE(Shown(app->lobby, "internetConnectivityPopup"));

    // The network comes back: the recovery check takes the popup away, and the lobby asks for the general
    // settings it never got.
    g->isGeneralSettingsDataSet = false;
    // Counted before the network returns, so that the check below proves exactly one new request
    // and not a repeated one.
    const int settingsAsked = RequestsTo("me/generalsettings");
    device.SetOnline(true);
    Advance(GameManager::kRecoveryCheckSeconds + 0.1);
    EXPECT_FALSE(Shown(app->lobby, "internetConnectivityPopup"));
    EXPECT_EQ(RequestsTo("me/generalsettings"), settingsAsked + 1);
}

// With a transport factory the application has a connection manager, and recovery goes through its
// own reconnect check instead of the one used in the test above.
TEST_F(StartupTest, OfflineStartRecoversThroughTheConnectionManager) {
    socketio::testing::ScriptedTransportFactory transports;
    StoreToken();
    device.SetOnline(false);
    Make(transports.Factory());
    ASSERT_NE(app->socketManager, nullptr);
    app->Start();
    Advance(g->splashScreenHiddenTime + 0.1);
    ASSERT_TRUE(app->lobby.IsShown());
    Advance(MySocketManager::kReconnectCheckInterval);
    EXPECT_TRUE(Shown(app->lobby, "internetConnectivityPopup"));
    EXPECT_TRUE(app->socketManager->isCheckcingForReconnecting);
    // Attempts made so far are set aside, so a larger count later can come only from the return of
    // the network.
    const std::size_t before = transports.connections.size();

    device.SetOnline(true);
    // The manager notices the network at its next check, hence one interval and a little more.
    Advance(MySocketManager::kReconnectCheckInterval + 0.1);
    EXPECT_FALSE(Shown(app->lobby, "internetConnectivityPopup"));
    EXPECT_FALSE(app->socketManager->isCheckcingForReconnecting);
    ASSERT_GT(transports.connections.size(), before) << "the global connection is opened again";
    EXPECT_NE(transports.last()->url.find("/socket.io/"), std::string::npos);
}

TEST_F(StartupTest, AValidTokenOpensTheLobbyChannelAndAnnouncesTheUser) {
    socketio::testing::ScriptedTransportFactory transports;
    StoreToken();
    Make(transports.Factory());
    app->Start();
    ASSERT_TRUE(http.Reply(200, kValidProfileReply, "me/profileWithSettingsAndVariations"));
    Advance(0.6);
    ASSERT_TRUE(app->lobby.IsShown());
    ASSERT_NE(transports.last(), nullptr) << "the global connection is opened";
    socketio::testing::ScriptedConnection& c = *transports.last();
    EXPECT_NE(c.url.find("/socket.io/"), std::string::npos);
    // The scripted server's side of the connection must complete first; the user is announced on
    // an open connection.
    c.Handshake();
    Advance(0.1);
    bool announced = false;
    // The event's name is searched inside the frame, so the test does not depend on the framing or
    // on the fields sent with it.
    for (const auto& frame : c.sent)
        announced = announced || frame.find("userConnected") != std::string::npos;
    EXPECT_TRUE(announced);
}

// Here the OK button closes the popup although the device is still offline, unlike the
// server-issue popup, which stays.
TEST_F(StartupTest, OfflineWithoutTokenShowsTheLaunchScreenWithItsNoInternetPopup) {
    device.SetOnline(false);
    Start();
    Advance(0.1);
    EXPECT_TRUE(app->launch.IsShown());
    EXPECT_TRUE(Shown(app->launch, "internetConnectivityPopup"));
    Click(app->launch, "internetConnectivityPopupOkBtn");
    EXPECT_FALSE(Shown(app->launch, "internetConnectivityPopup"));
}

// Checks the key on each screen in turn: the popup opens on the one in front, the other two keep
// theirs closed, and the program does not quit by itself.
TEST_F(StartupTest, BackKeyOpensTheQuitPopupOfTheScreenInFrontAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> bringIn;
        // A function and not a stored pointer, because every round builds a new application and
        // the old screens are gone.
        UIView* (*screen)(ClientApplication&);
        ScreenName screenName;
    };
    const Case cases[] = {
        {"launch", [](StartupTest&) {}, [](ClientApplication& a) -> UIView* { return &a.launch; },
         ScreenName::LaunchScreen},
        {"lobby",
         [](StartupTest& t) {
             // The token has to be stored before Start, so this case starts the application itself
             // and the loop below must not start it a second time.
             t.StoreToken();
             t.Start();
             ASSERT_TRUE(t.http.Reply(200, kValidProfileReply, "me/profileWithSettingsAndVariations"));
         },
         [](ClientApplication& a) -> UIView* { return &a.lobby; }, ScreenName::LobbyScreen},
        {"table", [](StartupTest& t) { t.app->table.Show(); },
         [](ClientApplication& a) -> UIView* { return &a.table; }, ScreenName::GamePlayScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        store.values.clear();
        // Drops the last round's unanswered requests, so that a reply cannot reach one sent by an
        // application that no longer exists.
        http.pending.clear();
        if (std::string(c.name) == "lobby") {
            c.bringIn(*this);
        } else {
            Start();
            c.bringIn(*this);
        }
        Advance(0.6);
        UIView* front = c.screen(*app);
        ASSERT_EQ(g->currentScreenName, c.screenName);
        EXPECT_FALSE(Shown(*front, "quitPopup"));

        // The fake only records the press; the application picks it up when the loop next runs,
        // which is what the short Advance is for.
        device.backPressed = true;
        Advance(0.05);
        EXPECT_TRUE(front->Find("quitPopup")->active);
        EXPECT_EQ(g->currentScreenName, c.screenName);
        // The casts give all three pointers one type, without which the braced list could not be
        // formed.
        for (UIView* other : {static_cast<UIView*>(&app->launch), static_cast<UIView*>(&app->lobby),
                              static_cast<UIView*>(&app->table)}) {
            if (other != front) {
                EXPECT_FALSE(other->Find("quitPopup")->active);
            }
        }
        EXPECT_FALSE(device.quitRequested);
        // The key press is taken once.
        EXPECT_FALSE(device.backPressed);

        front->Find("quitPopup")->SetActive(false);
        ASSERT_TRUE(front->IsShown());
    }
}

// After No the popup must be able to open again, so the second press also shows that the first
// left nothing behind.
TEST_F(StartupTest, QuitPopupButtons) {
    Start();
    Advance(0.1);
    device.backPressed = true;
    Advance(0.05);
    Click(app->launch, "quitPopupNoBtn");
    EXPECT_FALSE(Shown(app->launch, "quitPopup"));
    EXPECT_FALSE(device.quitRequested);
    device.backPressed = true;
    Advance(0.05);
    Click(app->launch, "quitPopupYesBtn");
    EXPECT_TRUE(device.quitRequested);
}

// A dropped connection and an HTML error page say nothing about the token, so neither may sign the
// player out; both end in the same retry box.
TEST_F(StartupTest, TokenCheckThatFailsInTransportOrIsNotJsonOffersARetryOnTheSplash) {
    for (bool transport : {true, false}) {
        SCOPED_TRACE(transport ? "transport error" : "not JSON");
        app.reset();
        store.values.clear();
        http.pending.clear();
        StoreToken();
        Start();
        if (transport) {
            ASSERT_TRUE(http.FailTransport("connection refused", "me/profileWithSettingsAndVariations"));
        } else {
            ASSERT_TRUE(http.Reply(502, "<html>Bad gateway</html>", "me/profileWithSettingsAndVariations"));
        }
        Advance(0.6);
        EXPECT_TRUE(app->splash.IsShown());
        EXPECT_TRUE(Shown(app->splash, "splashRetryBox"));
        // The spinner and the retry box exclude each other; showing both would suggest that a
        // request is still running.
        EXPECT_FALSE(Shown(app->splash, "splashLoadingIndicator"));

        Click(app->splash, "splashRetryBtn");
        EXPECT_FALSE(Shown(app->splash, "splashRetryBox"));
        // This can succeed only if the retry button has sent a new request, as the failed one was
        // already used up.
        ASSERT_TRUE(http.Reply(200, kValidProfileReply, "me/profileWithSettingsAndVariations"));
        Advance(0.6);
        EXPECT_TRUE(app->lobby.IsShown());
        EXPECT_FALSE(app->splash.IsShown());
    }
}

TEST_F(StartupTest, ContinuingAfterAFailedTokenCheckGoesToTheLobbyWithTheCachedData) {
    StoreToken();
    Start();
    ASSERT_TRUE(http.FailTransport("timed out", "me/profileWithSettingsAndVariations"));
    Advance(0.6);
    EXPECT_TRUE(logger.Contains("Exception Fired :"));
    // Continue takes effect within the click; no time is advanced before the lobby is expected.
    Click(app->splash, "splashContinueBtn");
    EXPECT_FALSE(app->splash.IsShown());
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
}

// Once the player is in the lobby, a failed request must not trap him behind the popup: he can try
// again or close it.
TEST_F(StartupTest, AFailedRequestLeavesTheLoadingPopupWithARetryAndAClose) {
    StoreToken();
    Start();
    ASSERT_TRUE(http.Reply(200, kValidProfileReply, "me/profileWithSettingsAndVariations"));
    Advance(0.6);
    ASSERT_TRUE(app->lobby.IsShown());

    // The token check has already been sent, but its longer address does not count here.
    int asked = RequestsTo("me/profile");
    g->GetMyProfile(false);
    EXPECT_TRUE(Shown(app->lobby, "loadingPopup"));
    // A reply with code 200 that cannot be parsed is treated as a failure, just like the transport
    // error further down.
    ASSERT_TRUE(http.Reply(200, "not json at all", "me/profile"));
    Advance(0.6);
    EXPECT_TRUE(Shown(app->lobby, "loadingPopup"));
    EXPECT_TRUE(Shown(app->lobby, "loadingRetryBox"));
    EXPECT_FALSE(Shown(app->lobby, "loadingIndicator"));

    Click(app->lobby, "loadingRetryBtn");
    // Two more than before: one from GetMyProfile and one from the retry button.
    EXPECT_EQ(RequestsTo("me/profile"), asked + 2);
    ASSERT_TRUE(http.FailTransport("network unreachable", "me/profile"));
    Advance(0.6);
    EXPECT_TRUE(Shown(app->lobby, "loadingRetryBox"));
    Click(app->lobby, "loadingCloseBtn");
    EXPECT_FALSE(Shown(app->lobby, "loadingPopup"));
    // Showing the popup again starts from the spinner.
    app->lobby.ShowLoadingPopup();
    EXPECT_TRUE(Shown(app->lobby, "loadingIndicator"));
    EXPECT_FALSE(Shown(app->lobby, "loadingRetryBox"));
}

// OK works as a test of the network: offline it keeps this popup and adds the no-internet one,
// online it takes both away.
TEST_F(StartupTest, ServerIssuePopupStaysWhileOffline) {
    Start();
    Advance(0.1);
    app->launch.ShowServerIssuePopup();
    device.SetOnline(false);
    Click(app->launch, "serverIssuePopupOkBtn");
    EXPECT_TRUE(Shown(app->launch, "serverIssuePopup"));
    EXPECT_TRUE(Shown(app->launch, "internetConnectivityPopup"));
    device.SetOnline(true);
    Click(app->launch, "serverIssuePopupOkBtn");
    EXPECT_FALSE(Shown(app->launch, "serverIssuePopup"));
    EXPECT_FALSE(Shown(app->launch, "internetConnectivityPopup"));
}

// The canvas is 1280 units wide. Showing with direction right starts the content at 1280 and
// brings it to 0; direction left starts it at -1280.
TEST_F(StartupTest, AnimatedShowAndHideSlideTheContentOneCanvasWidth) {
    Start();
    Advance(0.1);
    UIView& table = app->table;
    table.ShowAnimated(AnimationDirection::right);
    EXPECT_TRUE(table.IsShown());
    EXPECT_FLOAT_EQ(table.viewContent->position.x, 1280);
    // Half-way the content only has to lie strictly between the two ends, so the easing curve can
    // change without breaking the test.
    Advance(kViewSlideSeconds / 2);
    EXPECT_GT(table.viewContent->position.x, 0);
    EXPECT_LT(table.viewContent->position.x, 1280);
    Advance(kViewSlideSeconds / 2 + 0.05);
    EXPECT_FLOAT_EQ(table.viewContent->position.x, 0);
    EXPECT_EQ(g->currentScreenName, ScreenName::GamePlayScreen) << "Show runs when the slide ends";

    table.ShowAnimated(AnimationDirection::left);
    EXPECT_FLOAT_EQ(table.viewContent->position.x, -1280);
    Advance(kViewSlideSeconds + 0.05);

    // For hiding, direction right means that the content leaves towards -1280, the side opposite
    // to where a show with the same name begins.
    table.HideAnimated(AnimationDirection::right);
    // Just before the end the view must still be shown, though nearly out; hiding it earlier would
    // cut the slide short.
    Advance(kViewSlideSeconds - 0.05);
    EXPECT_TRUE(table.IsShown());
    EXPECT_LT(table.viewContent->position.x, -1000);
    Advance(0.1);
    EXPECT_FALSE(table.IsShown());
    EXPECT_FLOAT_EQ(table.viewContent->position.x, -1280);
}

TEST_F(StartupTest, EntryButtonGivesWayToTheSignInButtons) {
    Start();
    Advance(0.1);
    Click(app->launch, "entryBtn");
    // The two animations run one after the other: the sign-in buttons appear when the entry button
    // has shrunk, then need their own time to grow. Both are expected to end on exact values.
    Advance(ViewLaunchScreen::kEntryShrinkSeconds + 0.05);
    EXPECT_EQ(app->launch.Find("entryBtn")->scale, (Vec2{0, 0}));
    EXPECT_TRUE(Shown(app->launch, "loginBtnsParent"));
    Advance(ViewLaunchScreen::kLoginButtonsGrowSeconds);
    EXPECT_EQ(app->launch.Find("loginBtnsParent")->scale, (Vec2{1, 1}));
}

TEST_F(StartupTest, ResolutionManagerAdaptsOnlyTheListedWidths) {
    struct Case {
        int width;
        float gear;  // 0 = unchanged
    };
    for (const Case c :
         {Case{1920, 0}, Case{1280, 0}, Case{2400, 0.8f}, Case{2160, 0.9f}, Case{1560, 1.2f}}) {
        SCOPED_TRACE(c.width);
        // The adaptation changes the elements in place, so every width needs a newly built layout.
        // Make is enough, as nothing has to be started for it.
        app.reset();
        Make();
        Element* gear = app->lobby.Find("gearBtn");
        Element* limit = app->lobby.Find("limitBtn");
        ASSERT_TRUE(gear && limit);
        // Unlisted widths must leave the button where the layout put it, so that place is
        // remembered before the call.
        const Vec2 limitBefore = limit->position;
        app->AdaptToScreenWidth(c.width);
        if (c.gear == 0) {
            EXPECT_EQ(gear->scale, (Vec2{1, 1}));
            EXPECT_EQ(limit->position, limitBefore);
        } else {
            EXPECT_EQ(gear->scale, (Vec2{c.gear, c.gear}));
            // The limit button gets the same place and size for each listed width; the gear's
            // scale is what differs, for example 0.8 at 2400 and 1.2 at 1560.
            EXPECT_EQ(limit->position, (Vec2{-300, 755}));
            EXPECT_EQ(limit->scale, (Vec2{0.6f, 0.6f}));
        }
    }
}

TEST_F(StartupTest, ScreenTextsFollowTheLanguageAndGujaratiSwapsTheFont) {
    // Marks the language as already chosen; a fresh store would end up with "en" after the start.
    Set(store, keys::isDefaultLanguageSet, 1);
    Set(store, keys::myLangCode, "guj");
    Start();
    Advance(0.1);
    Element* title = app->launch.Find("internetConnectivityPopupTitle");
    ASSERT_TRUE(title && title->text);
    EXPECT_EQ(title->text->text, "ઇન્ટરનેટ કનેક્શન નથી");
    EXPECT_EQ(title->text->font, "gujaratiLight");
    // The original font is kept beside the current one, so that leaving Gujarati can bring it
    // back, as the last check shows.
    ASSERT_TRUE(title->text->defaultFont);
    EXPECT_EQ(*title->text->defaultFont, "latinBold");
    // A text with a message code takes the table's text.
    Element* failed = app->lobby.Find("loadingRetryMsgText");
    EXPECT_EQ(failed->text->text, g->langMessagesDictionary["guj"]["request_failed"]);

    // The splash, shown before the lobby applies the language, follows it too.
    EXPECT_EQ(app->splash.Find("splashTagLine")->text->font, "gujaratiLight");
    EXPECT_EQ(app->splash.Find("splashTagLine")->text->text, "ત્રણ પત્તાની શાહી રમત");

    Set(store, keys::myLangCode, "hd");
    // Showing the lobby applies the stored language to the other screens too: the title checked
    // next belongs to the launch screen.
    app->lobby.Show();
    EXPECT_EQ(title->text->text, "इंटरनेट कनेक्शन नहीं है");
    EXPECT_EQ(title->text->font, "latinBold");
}

}  // namespace
}  // namespace mirvo
