// The launch screen's social sign-in on fake platform services: the simulated network's popup and Graph
// over scripted HTTP, the "fbregistration" request and its reply, cancels, refusals and errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/app/ClientApplication.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// MIRVO_SOURCE_DIR has to expand to a string literal. The assets are read from the source tree, so
// the tests do not depend on the folder they are run from.
const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";
// SignInReply hands this value out as the access token, and TearDown searches the log for it. It
// must stay a text that cannot turn up in a log line by chance.
constexpr const char* kProviderToken = "prov-5ecret-9f8e7d";
// Picks the pending user data request in http.Reply. The field list and its order are part of the
// text, so asking the Graph for other fields makes the tests that use it fail.
constexpr const char* kMePath = "/graph/me?fields=id,name,email,first_name";
constexpr const char* kMe =
    R"({"id": "100001", "name": "Asha Patel", "first_name": "Asha", "email": "asha@social.example"})";
// The length is given because the text holds zero bytes: built from the bare literal, the string
// would end after the 8 signature bytes. The count is 8 signature bytes, 4 length bytes and the 4
// letters IHDR, 16 in all.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Its avatar differs on purpose from the network's picture address, so a test can tell which of
// the two ends up stored.
const char* kRegistrationReply = R"({"status": true, "message": "", "data": {
  "user": {"id": 77, "username": "Asha", "fb_id": "100001", "email": "asha@social.example", "balance": 5000,
           "token": "tok-77", "avatar": "/avatars/77.png", "redeem_bonus_sec": 600, "watch_video_sec": 120},
  "generalSettings": {"REDEEM_BONUS_CHIP_TIMING": 180, "WATCHING_VIDEO_INTERVAL": 30},
  "variations": [{"code": "1", "name": "Classic"}]}})";

// Builds the provider's answer to a sign-in. The permissions given here are what the application
// later treats as granted, whatever the popup asked for; the user id matches the one in kMe.
std::string SignInReply(const std::vector<std::string>& permissions) {
    return Json{{"access_token", kProviderToken},
                {"token_type", "bearer"},
                {"user_id", "100001"},
                {"permissions", permissions}}
        .dump();
}

// Runs a complete application on the fakes inherited from FakePlatform. Time moves only through
// Advance and replies come only from the test or the automatic answers, so a test sets the exact
// order of popup, provider reply, user data and registration.
struct FacebookSignInTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<ClientApplication> app;
    // These three point into *app: they are set in SetUp and must not be used once TearDown has
    // reset it.
    GLOBALS* g = nullptr;
    ViewLaunchScreen* launch = nullptr;
    FacebookManager* fb = nullptr;

    void SetUp() override {
        // Settings and variations are answered automatically with empty data, registered before
        // the application exists. The tests then need to script only the sign-in requests.
        http.AutoReply("me/generalsettings", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": {}})", {}};
        });
        http.AutoReply("me/variations", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": []})", {}};
        });
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        // A fatal failure here leaves SetUp with app still null. The test body is then skipped,
        // but TearDown runs all the same, which is why it checks app first.
        ASSERT_TRUE(config) << error;
        // Both addresses are changed before CoreServices is filled from *config, because the
        // application is built from that value.
        config->localURI = "http://127.0.0.1:9";
        config->graphURI.clear();
        app = std::make_unique<ClientApplication>(
            CoreServices{loop, store, device, http, logger, *config, kAssetsDir});
        g = &app->core.globals();
        launch = &app->launch;
        fb = &app->facebookManager;
        app->Start();
        Advance(0.1);
        ASSERT_TRUE(launch->IsShown());
        g->myLangCode = "en";
    }
    void TearDown() override {
        if (app) {
            // A rule for every test of this fixture: the provider's token must not appear in any
            // log line, whether the sign-in succeeded, was refused or failed.
            for (const auto& line : logger.lines)
                EXPECT_EQ(line.find(kProviderToken), std::string::npos) << "token logged: " << line;
        }
        app.reset();
    }
    void Advance(double seconds) { mirvo::testing::Advance(clock, loop, seconds); }

    // Calls the handler wired to the button rather than a method of the screen, so the wiring is
    // tested too.
    void PressFacebookButton() { launch->Find("powerBtnForFB")->button->onClick(); }
    // The network's popup answers with the first account and every permission asked; the provider accepts.
    void ChooseAccount(const std::vector<std::string>& granted = {"public_profile"}) {
        Advance(0.1);
        // An ASSERT in a helper leaves only the helper. The calling test goes on, and its next
        // http.Reply then reports the failure as well.
        ASSERT_TRUE(app->socialChooser->IsShown());
        app->socialChooser->PickAccount(0);
        app->socialChooser->Continue();
        Advance(0.05);
        // The list in this reply decides what is granted. Afterwards the user data request is
        // pending, and the test has to answer it through kMePath itself.
        ASSERT_TRUE(http.Reply(200, SignInReply(granted), "/graph/signin"));
        Advance(0.05);
    }
    // http.sent keeps answered requests as well, so the count grows over a whole test: a second
    // registration is expected as size 2, not 1.
    std::vector<HttpRequest> PostsTo(const std::string& path) {
        std::vector<HttpRequest> out;
        for (const auto& r : http.sent)
            if (r.url.ends_with("/ws/" + path)) out.push_back(r);
        return out;
    }
    // The "<missing>" text keeps a field that was not sent apart from one sent empty.
    static std::string FieldOf(const HttpRequest& r, const std::string& name) {
        for (const auto& [k, v] : r.form)
            if (k == name) return v;
        return "<missing>";
    }
    // Gives "<hidden>" also when the layout has no such box, so a box shown with an empty text is
    // not mistaken for a hidden one.
    std::string LaunchMessage() {
        Element* box = launch->Find("successPopup");
        return box && box->ActiveInHierarchy() ? launch->Find("successPopupMsgText")->text->text : "<hidden>";
    }
    // Expected texts come from the application's own table in the current language, so the tests
    // check which message is chosen and not its wording.
    std::string Msg(std::string_view code) { return g->GetLangMessage(code); }
};

TEST_F(FacebookSignInTest, ButtonSignsInRegistersTheFirstNameAndReachesTheLobbyHalfASecondAfterTheReply) {
    // Starts from another button's value, so that reading "fbBtn" afterwards proves the press
    // wrote it.
    Set(store, keys::userLastClickedBtnType, "signInBtn");
    PressFacebookButton();
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "fbBtn") << "stored at once";
    EXPECT_TRUE(launch->inFacebookLogin);
    launch->ShowCreateNewAccountPopup();
    EXPECT_FALSE(launch->Find("createNewAccountPopup")->active) << "no new account during a social sign-in";

    ChooseAccount();
    ASSERT_TRUE(http.Reply(200, kMe, kMePath));
    Advance(0.05);
    EXPECT_FALSE(launch->inFacebookLogin) << "the wait ends before the registration's reply";
    EXPECT_EQ(g->myFBUserId, "100001");
    EXPECT_EQ(g->myAliasName, "Asha Patel");
    EXPECT_EQ(g->myUserName, "Asha");
    EXPECT_EQ(g->myEmail, "asha@social.example");

    ASSERT_EQ(PostsTo("fbregistration").size(), 1u);
    // A copy, because PostsTo returns a temporary vector. The size is asserted first, since
    // indexing an empty vector would be undefined.
    const HttpRequest r = PostsTo("fbregistration")[0];
    EXPECT_TRUE(r.headers.empty()) << "no authorization header";
    std::vector<std::string> names;
    for (const auto& [k, v] : r.form) names.push_back(k);
    // Comparing whole vectors fixes the order of the form fields as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"device_unique_id", "fb_username", "fb_id", "fb_email",
                                               "fb_avatar", "device_id", "fb_access_token"}));
    EXPECT_EQ(FieldOf(r, "device_unique_id"), device.deviceId);
    EXPECT_EQ(FieldOf(r, "fb_username"), "Asha") << "the first name, not the full name";
    EXPECT_EQ(FieldOf(r, "fb_id"), "100001");
    EXPECT_EQ(FieldOf(r, "fb_email"), "asha@social.example");
    // No own photo is stored in this test, so the avatar field falls back to the network's picture
    // address, built for whichever server is in use.
    EXPECT_EQ(FieldOf(r, "fb_avatar"),
              g->config().GraphPictureUrl(g->isServerLive ? g->serverURI : g->localURI, "100001"));
    EXPECT_EQ(FieldOf(r, "fb_access_token"), kProviderToken);

    // The user's picture arrives meanwhile.
    ASSERT_TRUE(http.Reply(200, kPng, "/graph/100001/picture?type=large"));
    Advance(0.05);
    EXPECT_EQ(g->myAvatarTexture.bytes, kPng);
    EXPECT_EQ(fb->myFBUser.profilePicTexture.bytes, kPng);

    ASSERT_TRUE(http.Reply(200, kRegistrationReply, "fbregistration"));
    // 0.4 s and then 0.2 s more put one check on each side of the half-second wait, at 0.4 s and
    // 0.6 s.
    Advance(0.4);
    EXPECT_TRUE(launch->IsShown()) << "the reply waits half a second";
    EXPECT_FALSE(fb->isFBLoginDone);
    Advance(0.2);
    EXPECT_FALSE(launch->IsShown());
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_TRUE(fb->isFBLoginDone);
    EXPECT_EQ(g->myUserId, 77);
    // The server sends the bare "tok-77". The "Bearer " prefix is added on arrival, and memory and
    // store hold the same prefixed text.
    EXPECT_EQ(g->myAccessToken, "Bearer tok-77");
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-77");
    EXPECT_EQ(Get(store, keys::isDefaultAccessTokenSet), 1);
    EXPECT_EQ(Get(store, keys::isDefaultWatchVideoBtnUISet), 1);
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "fbBtn");
    EXPECT_EQ(Get(store, keys::myAvatarUrl), "/avatars/77.png") << "the server's avatar, not the picture URL";
    EXPECT_EQ(g->myAvatarUrl, "/avatars/77.png");
    EXPECT_EQ(g->myBalance, 5000);
    // The single entry comes from the registration reply; the automatic answer for me/variations
    // carries an empty list.
    EXPECT_EQ(g->allVariationsDataList.size(), 1u);
    // The intervals are in minutes and the server's counts in seconds: 180 * 60 - 600 = 10200 s
    // for the bonus and 30 * 60 - 120 = 1680 s for the video.
    EXPECT_EQ(g->currRedeemBonusTime, 180 * 60 - 600);
    EXPECT_EQ(g->currWatchVideoTime, 30 * 60 - 120);
}

TEST_F(FacebookSignInTest, RefusalShowsItsMessageOnTheCurrentScreenAndTheButtonTriesAgain) {
    Set(store, keys::isSetFBCustomAvatar, 1);
    // With the flag and the address both stored, fb_avatar carries the user's own photo instead of
    // the network's picture address.
    Set(store, keys::FBCustomAvatarUrl, "/avatars/own.png");
    PressFacebookButton();
    ChooseAccount();
    ASSERT_TRUE(http.Reply(200, kMe, kMePath));
    Advance(0.05);
    ASSERT_EQ(PostsTo("fbregistration").size(), 1u);
    EXPECT_EQ(FieldOf(PostsTo("fbregistration")[0], "fb_avatar"), "/avatars/own.png") << "the own photo";
    ASSERT_TRUE(http.Reply(200, R"({"status": false, "message": "facebook_token_invalid", "data": {}})",
                           "fbregistration"));
    Advance(0.6);
    EXPECT_EQ(LaunchMessage(), Msg("facebook_token_invalid"));
    EXPECT_TRUE(launch->IsShown());
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
    EXPECT_FALSE(fb->isFBLoginDone);

    // Still signed in with the network: the button signs in to the game server again. An accepted reply
    // without a user record signs nobody in. On the lobby its box shows the message.
    launch->HideSuccessPopup();
    // Only the recorded screen name changes; the launch screen was not left. That is enough to
    // send the next message to the lobby's box, so the name decides where it appears.
    g->currentScreenName = ScreenName::LobbyScreen;
    PressFacebookButton();
    ChooseAccount();
    ASSERT_TRUE(http.Reply(200, kMe, kMePath));
    Advance(0.05);
    ASSERT_EQ(PostsTo("fbregistration").size(), 2u);
    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "", "data": {}})", "fbregistration"));
    Advance(0.6);
    EXPECT_TRUE(logger.Contains("Exception Fired :fbregistration reply without a user record"));
    EXPECT_TRUE(app->lobby.successPopup->active);
    EXPECT_EQ(app->lobby.successPopupMsgText->text->text, Msg("request_failed"));
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));

    // A cancel while signed in counts as success; a failed transfer is logged only.
    PressFacebookButton();
    // No /graph/signin reply follows: the earlier sign-in still holds, so the cancel leads
    // straight to the user data request and on to a registration.
    Advance(0.1);
    app->socialChooser->Cancel();
    Advance(0.05);
    ASSERT_TRUE(http.Reply(200, kMe, kMePath));
    Advance(0.05);
    ASSERT_TRUE(http.FailTransport("Connection refused", "fbregistration"));
    Advance(0.6);
    EXPECT_TRUE(logger.Contains("Exception Fired :Connection refused [fbregistration]"));
    EXPECT_FALSE(fb->isFBLoginDone);
}

TEST_F(FacebookSignInTest, CancelErrorsAndGraphFailuresEndTheWaitWithoutAnyRegistration) {
    // Cancelled with nobody signed in: the alert on the launch screen.
    PressFacebookButton();
    Advance(0.1);
    ASSERT_TRUE(app->socialChooser->IsShown());
    app->socialChooser->Cancel();
    Advance(0.05);
    EXPECT_FALSE(launch->inFacebookLogin);
    EXPECT_EQ(LaunchMessage(), Msg("failed_connect_with_facebook_alert"));
    EXPECT_TRUE(logger.Contains("Social sign-in: Cancelled"));
    launch->HideSuccessPopup();

    // The provider fails the sign-in: logged, no alert.
    PressFacebookButton();
    Advance(0.1);
    // Continue without PickAccount still sends a sign-in request, which the provider then fails.
    app->socialChooser->Continue();
    Advance(0.05);
    ASSERT_TRUE(http.Reply(500, R"({"error": {"message": "Provider down", "code": 2}})", "/graph/signin"));
    Advance(0.05);
    EXPECT_FALSE(launch->inFacebookLogin);
    EXPECT_EQ(LaunchMessage(), "<hidden>");

    // The Graph refuses the user data: logged and passed on, nothing sent to the game server.
    const std::size_t logged = logger.lines.size();
    PressFacebookButton();
    ChooseAccount();
    EXPECT_TRUE(launch->inFacebookLogin);
    ASSERT_TRUE(http.Reply(400, R"({"error": {"message": "Unknown field", "code": 100}})", kMePath));
    Advance(0.05);
    EXPECT_FALSE(launch->inFacebookLogin);
    std::vector<std::string> recent(logger.lines.begin() + static_cast<std::ptrdiff_t>(logged),
                                    logger.lines.end());
    EXPECT_TRUE(std::any_of(recent.begin(), recent.end(), [](const std::string& l) {
        return l.starts_with("Social user data request failed: ") && l.find("Unknown field") != l.npos;
    })) << ::testing::PrintToString(recent);

    // A reply that names no user is an error as well.
    PressFacebookButton();
    ChooseAccount();
    // The HTTP status is 200 and the JSON is valid; the missing "id" alone makes it an error.
    ASSERT_TRUE(http.Reply(200, R"({"name": "Asha Patel"})", kMePath));
    Advance(0.05);
    EXPECT_FALSE(launch->inFacebookLogin);
    EXPECT_TRUE(logger.Contains("Social user data request failed: The user data reply holds no user"));
    // Looks at the whole test so far: none of the four attempts above reached the game server.
    EXPECT_TRUE(PostsTo("fbregistration").empty());

    // Offline: nothing starts; the sign-out button signs out of the network.
    ASSERT_TRUE(fb->IsSignedIn());
    device.SetOnline(false);
    PressFacebookButton();
    launch->OnLogoutWithFB();
    EXPECT_FALSE(launch->inFacebookLogin);
    EXPECT_TRUE(fb->IsSignedIn());
    device.SetOnline(true);
    launch->OnLogoutWithFB();
    EXPECT_FALSE(fb->IsSignedIn());
}

// FacebookConnect with the permission check asks for what is missing.
TEST_F(FacebookSignInTest, PermissionCheckAsksForTheMissingPermissions) {
    struct Outcome {
        bool finished = false;
        std::string error;
    };
    std::vector<std::string> asked;
    bool chooserShown = false;
    // Takes the place of the popup, records the permissions asked for and answers at once. Note
    // that asked keeps its old value when the chooser is not shown, so chooserShown has to be read
    // along with it.
    app->socialService->chooser = [&](const SimSocialSignInRequest& request,
                                      SimSocialService::Answer answer) {
        chooserShown = true;
        asked = request.permissions;
        answer(SimSocialChoice{"100001", "", request.permissions});
    };
    auto connect = [&](const std::vector<std::string>& granted) {
        // Shared with both callbacks because they may run after connect has returned: in the first
        // round finished turns true only once the test has answered the user data request.
        auto o = std::make_shared<Outcome>();
        chooserShown = false;
        loop.StartRoutine(this, "connect",
                          fb->FacebookConnect([o](bool f) { o->finished = f; },
                                              [o](const std::string& e) { o->error = e; }, true));
        Advance(0.05);
        // Without a chooser there is no sign-in request to answer. EXPECT is used because ASSERT
        // returns without a value, which does not compile in a lambda that returns one.
        if (chooserShown) {
            EXPECT_TRUE(http.Reply(200, SignInReply(granted), "/graph/signin"));
            Advance(0.05);
        }
        return o;
    };

    // Nobody signed in, never asked: "email" then "user_friends"; the data is loaded afterwards.
    auto o = connect({"public_profile", "email"});
    EXPECT_EQ(asked, (std::vector<std::string>{"email", "user_friends"}));
    EXPECT_FALSE(o->finished) << "waits for the user data";
    ASSERT_TRUE(http.Reply(200, kMe, kMePath));
    Advance(0.05);
    EXPECT_TRUE(o->finished);
    EXPECT_EQ(o->error, "");

    // Signed in with e-mail only: asks for the friends; with both granted nothing is asked.
    o = connect({"public_profile", "email", "user_friends"});
    EXPECT_EQ(asked, (std::vector<std::string>{"user_friends"}));
    ASSERT_TRUE(http.Reply(200, kMe, kMePath));
    Advance(0.05);
    EXPECT_TRUE(o->finished);
    // The empty list is not used: everything is granted already, so no chooser opens and no
    // provider reply is sent.
    o = connect({});
    EXPECT_FALSE(chooserShown);
    EXPECT_TRUE(o->finished);

    // Signed out, asked before: only the friends.
    app->socialService->SignOut();
    // Nobody is signed in, as in the first round, but the stored flag now drops "email" from what
    // is asked.
    Set(store, keys::EMailAndFriendsPermissionsRequested, 1);
    o = connect({"public_profile", "user_friends"});
    EXPECT_EQ(asked, (std::vector<std::string>{"user_friends"}));
}

TEST_F(FacebookSignInTest, ThePrivateTableCheckGoesOnOrShowsThePopupForWhatIsMissing) {
    struct Case {
        // The provider's list for this case; the popup's own answer plays no part.
        std::vector<std::string> granted;
        // True for the player setting up a private table, false for one joining it.
        bool creator;
        int askedBefore;
        const char* expect;  // a lobby popup, "setUp" (the stakes are asked for) or "join"
    };
    // Missing friends stop a creator whatever the flag says, but stop a joiner only while the flag
    // is 0. A missing e-mail alone stops a creator only while the flag is 0. With neither granted,
    // the combined popup appears.
    const std::vector<Case> cases = {
        {{"public_profile", "email", "user_friends"}, true, 0, "setUp"},
        {{"public_profile", "user_friends"}, true, 0, "FBEmailPermPopup"},
        {{"public_profile", "user_friends"}, true, 1, "setUp"},
        {{"public_profile", "email"}, true, 1, "FBFriendsPermPopup"},
        {{"public_profile"}, true, 0, "FBPermissionPopup"},
        {{"public_profile", "email"}, false, 0, "FBFriendsPermPopup"},
        {{"public_profile", "email"}, false, 1, "join"},
        // A token with only the basic profile grants nothing, even when that one is "email".
        {{"email"}, false, 0, "FBPermissionPopup"},
    };
    // The user data request stays unanswered throughout this test; the permission check gets by
    // with what the sign-in granted.
    PressFacebookButton();
    ChooseAccount({"public_profile"});
    const Json ack =
        Json::parse(R"({"status": "true", "data": {"id": 31, "playerIndex": 2, "players_count": 2,
                                     "boot_amount": 500}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.granted) + (c.creator ? " creator " : " joiner ") +
                     std::to_string(c.askedBefore));
        // A fresh sign-in for each case, so that permissions granted in an earlier one do not
        // count here.
        app->socialService->SignOut();
        PressFacebookButton();
        ChooseAccount(c.granted);
        ASSERT_TRUE(fb->IsSignedIn());
        Set(store, keys::EMailAndFriendsPermissionsRequested, c.askedBefore);
        for (const char* p : {"FBPermissionPopup", "FBFriendsPermPopup", "FBEmailPermPopup"})
            app->lobby.Find(p)->SetActive(false);
        // Back to table 0, so that a running table of 31 can only come from the acknowledgement
        // used in this case.
        g->seating.JoinedTable(0, 0);
        const auto infoBefore = http.sent.size();
        fb->FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(c.creator, false,
                                                                      c.creator ? Json() : ack);
        Advance(0.05);
        bool asked = false;
        // Looks only at requests sent since the check began, since earlier "setUp" cases have left
        // the same address in http.sent.
        for (std::size_t i = infoBefore; i < http.sent.size(); ++i)
            asked = asked || http.sent[i].url.ends_with("/ws/me/privatetableinfo");
        const std::string what = c.expect;
        EXPECT_EQ(asked, what == "setUp");
        EXPECT_EQ(g->runningGameTableId, what == "join" ? 31 : 0);
        for (const char* p : {"FBPermissionPopup", "FBFriendsPermPopup", "FBEmailPermPopup"})
            EXPECT_EQ(app->lobby.Find(p)->active, what == p) << p;
        // The flag stays 0 only when nothing was missing: the first case keeps 0, the second turns
        // 0 into 1, and cases that start at 1 stay there.
        EXPECT_EQ(Get(store, keys::EMailAndFriendsPermissionsRequested),
                  what == "setUp" && c.askedBefore == 0 ? 0 : 1)
            << "set the first time a permission is missing";
    }
}

}  // namespace
}  // namespace mirvo
