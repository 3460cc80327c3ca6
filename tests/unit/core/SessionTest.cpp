// The session record: initial values, first-run defaults, alerts, popup routing, connectivity and the log.

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo::test {
namespace {

using SessionTest = CoreTest;

// Looks at the record in three states: before Start, when the fields have their built-in values;
// after Start, which puts mainURI together; and after the app is destroyed.
TEST_F(SessionTest, NewRecordHasItsInitialValuesAndIsRegistered) {
    EXPECT_EQ(GLOBALS::instance, g);
    EXPECT_EQ(MultiLangualManager::instance, &app->lang());
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
    EXPECT_EQ(g->gameMode, GameMode::PureTeenPatti);
    EXPECT_TRUE(g->currGameIsLimitTable);
    EXPECT_TRUE(g->isAllVariationsTypeForPvtTable);
    EXPECT_DOUBLE_EQ(g->defaultClientWaitInterval.count(), 15.0);
    EXPECT_DOUBLE_EQ(g->defaultClientPingTimeout.count(), 3.0);
    EXPECT_EQ(g->myUserId, 0);
    EXPECT_FALSE(g->isVibrationOn);
    EXPECT_TRUE(g->allVariationsDataList.empty());
    app->Start();
    EXPECT_EQ(g->mainURI, g->serverURI + "/ws/");
    // Both static pointers must go back to null with the app, so that they do not point at
    // destroyed objects.
    app.reset();
    EXPECT_EQ(GLOBALS::instance, nullptr);
    EXPECT_EQ(MultiLangualManager::instance, nullptr);
}

// Runs two starts over one store. The first finds no settings and writes the defaults; the second,
// with a new app, must take over the values changed in between.
TEST_F(SessionTest, FirstStartDefaultsThenUserChangesSurviveTheNextStart) {
    app->Start();
    SwitchStates s = g->ApplyStartupDefaults();
    g->ApplyLaunchScreenDefaults("push-id-1");
    EXPECT_TRUE(s.push && s.sound && s.vibration && s.chat);
    EXPECT_TRUE(g->isPushNotificationOn && g->isVibrationOn && g->isChatMessageOn);
    EXPECT_EQ(g->myLangCode, "en");
    // A new record has true here, and the first-run defaults turn it to false and store 0. The
    // second start below reads the stored 1 instead, so the stored value wins over both.
    EXPECT_FALSE(g->currGameIsLimitTable);
    EXPECT_EQ(store.GetInt("currGameIsLimitTable"), 0);
    EXPECT_EQ(store.GetString("currentGuestProfilePicValue"), "GuestProfilePic_1");
    EXPECT_EQ(store.GetInt("redeemBonusSec"), 10800);
    EXPECT_EQ(store.GetInt("watchVideoTimeSec"), 1800);
    EXPECT_EQ(store.GetString("myUserName"), "MirvoTeenPatti");
    EXPECT_EQ(store.GetString("myBalance"), "100000");
    EXPECT_EQ(store.GetString("myDeviceToken"), "push-id-1");
    // With nothing changed by the user the live server is chosen, and mainURI is built from
    // serverURI.
    g->ChooseServerFromStore();
    EXPECT_TRUE(g->isServerLive);
    EXPECT_EQ(g->mainURI, g->serverURI + "/ws/");

    // The user changes things; sign-out deletes only the token guard.
    store.SetInt("isSoundOn", 0);
    store.SetInt("isChatMessageOn", 0);
    store.SetString("myLangCode", "guj");
    store.SetInt("currGameIsLimitTable", 1);
    store.SetString("currentGuestProfilePicValue", "GuestProfilePic_4");
    store.SetInt("redeemBonusSec", 42);
    store.SetString("myUserName", "Ravi");
    store.SetInt("isServerLive", 0);
    // With this key gone, a defaults step guarded by it alone would run again and overwrite the
    // choices above. The expectations after the second start rule that out.
    store.DeleteKey("isDefaultAccessTokenSet");

    // Acts as the next launch: the app is new but the store is the same, so the values checked
    // below come from the store or from defaults.
    MakeApp();
    app->Start();
    s = g->ApplyStartupDefaults();
    g->ApplyLaunchScreenDefaults("push-id-2");
    EXPECT_FALSE(s.sound);
    EXPECT_FALSE(s.chat);
    EXPECT_TRUE(s.push && s.vibration);
    EXPECT_FALSE(g->isChatMessageOn);
    EXPECT_EQ(g->myLangCode, "guj");
    EXPECT_TRUE(g->currGameIsLimitTable);
    EXPECT_EQ(store.GetString("currentGuestProfilePicValue"), "GuestProfilePic_4");
    EXPECT_EQ(store.GetInt("redeemBonusSec"), 42);
    EXPECT_EQ(store.GetString("myUserName"), "Ravi");
    // The token of the first launch is kept: "push-id-2" is passed in, yet the store still has
    // "push-id-1".
    EXPECT_EQ(store.GetString("myDeviceToken"), "push-id-1");
    g->ChooseServerFromStore();
    // The stored 0 selects the local server, which changes the base of mainURI.
    EXPECT_FALSE(g->isServerLive);
    EXPECT_EQ(g->mainURI, g->localURI + "/ws/");
}

TEST_F(SessionTest, OnlineStartSeedsTheRedeemCountdownFromTheStore) {
    store.SetInt("redeemBonusSec", 5);
    g->SeedRedeemCountdownFromStore();
    // 5 stored seconds less the 2 that pass leave 3. The store counts down along with the record,
    // so a restart goes on from the remaining time.
    Advance(2.0);
    EXPECT_EQ(g->currRedeemBonusTime, 3);
    EXPECT_EQ(store.GetInt("redeemBonusSec"), 3);
}

TEST_F(SessionTest, CipherUsesTheConfiguredKey) {
    GLOBALS::AesCryptor a;
    EXPECT_EQ(a.keyBytes, app->services().config.cipherKey);
    // One object encrypts and another decrypts, so the round trip works only if both take their
    // key from the same configuration.
    auto back = GLOBALS::AesCryptor().Decrypt(a.Encrypt("s3cret"));
    EXPECT_EQ(back, "s3cret");
}

// A new alert does not cancel the timer of the one before. The second alert, shown at 2 s, is
// still there at 3.9 s but gone at 4.1 s, although its own 4 seconds would run until 6 s.
TEST_F(SessionTest, EarlierAlertTimerClearsALaterAlert) {
    auto field = Element::Create("alertText");
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    g->ShowMyAlertMsg(field.get(), "first", red, 4);
    Advance(2.0);
    g->ShowMyAlertMsg(field.get(), "second", green, 4);
    EXPECT_EQ(field->Text().text, "second");
    EXPECT_EQ(field->Text().color, green);
    Advance(1.9);
    EXPECT_EQ(field->Text().text, "second");
    Advance(0.2);  // 4 s after the first alert
    EXPECT_EQ(field->Text().text, "");
    field.reset();  // the second timer finds the element gone
    Advance(3.0);
}

// Two Gujarati alerts come in a row on purpose. If the second remembered "gujaratiLight" as the
// font to go back to, the change to "en" could not bring back "latin".
TEST_F(SessionTest, AlertSwitchesToGujaratiFontAndBack) {
    auto field = Element::Create("alertText");
    field->Text().font = "latin";
    g->myLangCode = "guj";
    g->ShowMyAlertMsg(field.get(), "a", Color{}, 3);
    g->ShowMyAlertMsg(field.get(), "b", Color{}, 3);
    EXPECT_EQ(field->Text().font, "gujaratiLight");
    g->myLangCode = "en";
    g->ShowMyAlertMsg(field.get(), "c", Color{}, 3);
    EXPECT_EQ(field->Text().font, "latin");
}

struct PopupRouting : CoreTest {
    RecordingLobby lobby;
    TableHooks table;
    ScreenHooks launch;
    Element::Ptr tableRoot = Element::Create("table");
    Element::Ptr launchRoot = Element::Create("launch");

    void SetUp() override {
        CoreTest::SetUp();
        // The table and launch screens each get their own three popups, so a test can tell which
        // screen a popup was raised on. The lobby is left out; the tests use its popups as
        // RecordingLobby provides them.
        for (auto [screen, root] :
             {std::pair<ScreenHooks*, Element::Ptr>{&table, tableRoot}, {&launch, launchRoot}}) {
            screen->internetConnectivityPopup = root->AddChild(Element::Create("net"));
            screen->serverIssuePopup = root->AddChild(Element::Create("server"));
            screen->loadingPopup = root->AddChild(Element::Create("loading"));
        }
        // The screens are registered before Start, so they are already known to the record when
        // the app begins to run.
        g->RegisterScreen(ScreenName::LaunchScreen, &launch);
        g->RegisterLobby(&lobby);
        g->RegisterTable(&table);
        app->Start();
    }
};

// currentScreenName alone decides which screen the check works on; all three screens are
// registered throughout.
TEST_F(PopupRouting, NoInternetGoesToTheScreenInFront) {
    device.SetOnline(false);
    g->currentScreenName = ScreenName::GamePlayScreen;
    EXPECT_FALSE(g->CheckingForInternetConnectivity());
    EXPECT_TRUE(table.internetConnectivityPopup->active);
    launch.internetConnectivityPopup->SetActive(false);
    g->currentScreenName = ScreenName::LaunchScreen;
    // A carrier network counts as online, and the check leaves the launch popup hidden.
    device.reachability = Reachability::ViaCarrierDataNetwork;
    EXPECT_TRUE(g->CheckingForInternetConnectivity());
    EXPECT_FALSE(launch.internetConnectivityPopup->active);
    EXPECT_TRUE(table.internetConnectivityPopup->active);  // kept while that screen is behind
}

TEST_F(PopupRouting, LobbyComingOnlineHidesLoadingAndFetchesMissedSettings) {
    g->currentScreenName = ScreenName::LobbyScreen;
    lobby.loadingPopup->SetActive(true);
    lobby.internetConnectivityPopup->SetActive(true);
    EXPECT_TRUE(g->CheckingForInternetConnectivity());
    EXPECT_FALSE(lobby.loadingPopup->active);
    EXPECT_FALSE(lobby.internetConnectivityPopup->active);
    // This has to be an ASSERT, because the next line reads the first element and must not run on
    // an empty list.
    ASSERT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(http.sent[0].url, g->mainURI + "me/generalsettings");
}

// HideServerIssuePopup looks at the connection first. Offline it keeps the server popup and raises
// the no-internet one as well; once online, the same call hides both.
TEST_F(PopupRouting, ServerIssueStaysUpWhileOffline) {
    g->currentScreenName = ScreenName::GamePlayScreen;
    table.serverIssuePopup->SetActive(true);
    device.SetOnline(false);
    g->HideServerIssuePopup();
    EXPECT_TRUE(table.serverIssuePopup->active);
    EXPECT_TRUE(table.internetConnectivityPopup->active);
    device.SetOnline(true);
    g->HideServerIssuePopup();
    EXPECT_FALSE(table.serverIssuePopup->active);
    EXPECT_FALSE(table.internetConnectivityPopup->active);
}

TEST_F(PopupRouting, ReconnectingCheckLeavesThePopupToTheWaitingConnectionLayer) {
    bool waiting = true;
    // The lambda refers to the local variable, so setting waiting to false below changes the
    // answer without installing a new callback.
    g->isCheckingForReconnecting = [&] { return waiting; };
    device.SetOnline(false);
    launch.internetConnectivityPopup->SetActive(false);
    // The result is false in both cases, as the device is offline. Only the popup depends on the
    // callback: it stays hidden while the callback returns true and comes up when it returns
    // false.
    EXPECT_FALSE(g->CheckingForInternetConnectivityDuringReconnecting());
    EXPECT_FALSE(launch.internetConnectivityPopup->active);
    waiting = false;
    EXPECT_FALSE(g->CheckingForInternetConnectivityDuringReconnecting());
    EXPECT_TRUE(launch.internetConnectivityPopup->active);
    g->currentScreenName = ScreenName::LobbyScreen;
    lobby.loadingPopup->SetActive(true);
    g->HideLoadingPopupFromGLOBAL();
    EXPECT_FALSE(lobby.loadingPopup->active);
}

TEST_F(SessionTest, DebugLogOnlyForDebugUsers) {
    // The clock is set in milliseconds since 1970, so the time in the log line can be compared
    // exactly.
    clock.SetUtcStart(1'797'518'230'000);  // 17 Dec 2026 14:37:10 UTC
    g->createLog("ignored");
    EXPECT_EQ(g->getLog(), "");
    g->debugUser = "Y";
    g->createLog("Receiving tableinit");
    // An entry is the text, a hyphen, the UTC time and a line break. The call made before
    // debugUser was "Y" has left nothing behind.
    EXPECT_EQ(g->getLog(), "Receiving tableinit-12/17/2026 14:37:10\n");
    g->debugUser = "N";
    g->createLog("more");
    // For "N" the log reads as empty, although an entry was readable before the change.
    EXPECT_EQ(g->getLog(), "");
}

}  // namespace
}  // namespace mirvo::test

namespace mirvo::test {
namespace {

TEST(ClientConfigTest, RequiresAddressesAndAValidKey) {
    std::string error;
    auto ok = ClientConfig::FromJson(
        Json{{"serverURI", "http://h:1/"}, {"cipherKey", "7ab59ab10bb31e776e536103ac49b066"}}, &error);
    ASSERT_TRUE(ok) << error;
    // The trailing slash is removed, since paths such as "/ws/" are appended later and would
    // otherwise get a double slash.
    EXPECT_EQ(ok->serverURI, "http://h:1");
    // A missing localURI takes the value of serverURI, and the splash time below has a default
    // too, so two keys are enough for a valid document.
    EXPECT_EQ(ok->localURI, "http://h:1");
    EXPECT_FLOAT_EQ(ok->splashScreenHiddenTime, 3.0f);
    struct Case {
        Json doc;
        const char* mentions;
    };
    // A case breaks one rule at a time, and the error text has to name the key or the problem, not
    // just report a failure.
    const Case cases[] = {{Json::array(), "not a JSON object"},
                          {Json{{"cipherKey", "7ab59ab10bb31e776e536103ac49b066"}}, "serverURI"},
                          {Json{{"serverURI", "http://h"}, {"cipherKey", "short"}}, "cipherKey"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(ClientConfig::FromJson(c.doc, &error)) << c.doc;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    EXPECT_FALSE(ClientConfig::LoadFile("/nonexistent/client.json", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace mirvo::test
