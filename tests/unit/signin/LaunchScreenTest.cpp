// The launch screen on fake platform services: the checks of every form, the shared request routine, the
// replies of the five requests, guest play, the server switch and the entry animation.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../profile/FakePictures.h"
#include "mirvo/app/ClientApplication.h"
#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/platform/testing/Fakes.h"
#include "mirvo/signin/SignInChecks.h"
#include "mirvo/socketio_testing/ScriptedTransport.h"

namespace mirvo {
namespace {

const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// Tests edit copies of this text by searching for the "temp_pass" entry and for the first "true",
// which is the status. Keep that spelling, spacing and order when changing it.
const char* kSignInReply = R"({"status": true, "message": "", "data": {
  "user": {"id": 41, "username": "Asha", "country": "IN", "balance": 123456, "token": "tok-41",
           "avatar": "GuestProfilePic_2", "redeem_bonus_sec": 600, "watch_video_sec": 120, "temp_pass": 0},
  "generalSettings": {"REDEEM_BONUS_CHIP_TIMING": 180, "WATCHING_VIDEO_INTERVAL": 30},
  "variations": [{"code": "1", "name": "Classic"}]}})";

using Fields = std::vector<std::pair<std::string, std::string>>;

// Returns the first field of that name. "<missing>" tells an absent field from an empty one.
std::string FieldOf(const HttpRequest& r, const std::string& name) {
    for (const auto& [k, v] : r.form)
        if (k == name) return v;
    return "<missing>";
}

// Unlike the replies, the application is not set up in SetUp: each test calls Start itself, after
// preparing what must be there first, such as a data folder or a transport, and one test starts a
// new application for each table row.
struct LaunchScreenTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<ClientApplication> app;
    // Both point into *app, are null before the first Start and are set again by each later one.
    GLOBALS* g = nullptr;
    ViewLaunchScreen* launch = nullptr;

    void SetUp() override {
        // Registered once per test on the fake network, so these answers also serve an application
        // that is started again within the test.
        http.AutoReply("me/generalsettings", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": {}})", {}};
        });
        http.AutoReply("me/variations", [](const HttpRequest&) {
            return HttpResponse{"", 200, R"({"status": true, "data": []})", {}};
        });
    }
    void TearDown() override { app.reset(); }

    void Start(socketio::TransportFactory transports = {}) {
        std::string error;
        auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
        ASSERT_TRUE(config) << error;
        config->localURI = "http://127.0.0.1:9";
        CoreServices services{loop, store, device, http, logger, *config, kAssetsDir};
        // An empty factory selects the constructor without transports. Only the forced sign-out
        // test passes one, because it needs a socket manager.
        app = transports ? std::make_unique<ClientApplication>(services, std::move(transports))
                         : std::make_unique<ClientApplication>(services);
        // Checked before Start, so a broken layout is reported with its own text and not as a
        // missing element later on.
        ASSERT_EQ(app->launch.layoutError, "");
        g = &app->core.globals();
        launch = &app->launch;
        app->Start();
        Advance(0.1);
        ASSERT_TRUE(launch->IsShown());
    }
    // Moves the clock frame by frame and to every due timer on the way, each timer running at its own time.
    // (A timer due a hair after the end waits for the next call instead of being chased.)
    void Advance(double seconds) {
        constexpr double kFrame = 1.0 / 30.0;
        const double end = clock.Now() + seconds;
        while (true) {
            // A negative value means that no timer is waiting. As an example, Advance(0.1) from
            // time 0 with a timer due at 0.05 stops at 0.033, 0.05, 0.083 and 0.1.
            const double due = loop.NextDueTime();
            double step = std::min(clock.Now() + kFrame, end);
            // The larger of the two keeps the clock from running backwards when a timer is already
            // overdue.
            if (due >= 0 && due < step) step = std::max(due, clock.Now());
            clock.Set(step);
            loop.Tick();
            if (step < end) continue;
            // At the end time the loop goes on ticking while anything is due at or before it, so
            // timers started by other timers still run. The clock stays at the end meanwhile. Work
            // that keeps rescheduling itself without delay would never let this return.
            const double next = loop.NextDueTime();
            if (next < 0 || next > end) break;
        }
    }
    // A name the layout lacks counts as not shown, so a check for a hidden element would also pass
    // on a misspelt name.
    bool Shown(const char* element) {
        Element* e = launch->Find(element);
        return e && e->ActiveInHierarchy();
    }
    // Writes the text straight into the input, without any typing events. The assertion leaves
    // only this helper when the field is missing.
    void Type(const char* field, const std::string& text) {
        Element* e = launch->Find(field);
        ASSERT_TRUE(e && e->input) << field;
        e->input->text = text;
    }
    std::string Typed(const char* field) { return launch->Find(field)->input->text; }
    std::string TextOf(const char* element) { return launch->Find(element)->text->text; }
    // Counts all requests since the test began, answered or not, unless the test clears http.sent.
    std::vector<HttpRequest> PostsTo(const std::string& path) {
        std::vector<HttpRequest> out;
        for (const auto& r : http.sent)
            if (r.url.ends_with("/ws/" + path)) out.push_back(r);
        return out;
    }
    // Looks the text up in the current language at the time of the call, so it follows a change of
    // myLangCode.
    std::string Msg(std::string_view code) { return g->GetLangMessage(code); }
};

// ---------------------------------------------------------------------------------------------------------
// The checks of every form, in order.

enum class Form { SignIn, NewAccount, Guest, Forgot, Support };

// One attempt to submit a form: what is typed, and either the alert expected or the request going
// out.
struct Row {
    const char* what;
    Form form;
    // Fields left out keep what the form opened with. The "empty password" row, for example, lists
    // only the address.
    Fields inputs;
    std::optional<std::string> code;  // nothing: accepted, the request goes out
    // How long the alert stays. The differing confirmation is the one row with 3 seconds; the
    // others use 4.
    float seconds = 4;
    // What the inputs should read after submitting. It is checked for refused rows too, because
    // trimmed text is put back even when a later field fails.
    Fields writtenBack = {};
};

// Each refused row passes the rules before the one it aims at, so the alert shows the order of the
// checks as well as the rules. In "name then empty address", the name is trimmed and accepted
// before the address is refused.
TEST_F(LaunchScreenTest, EveryFormChecksItsFieldsInOrderWithTheAlertOfTheFirstFailingRule) {
    const std::string kName = "userNameInputFieldCreateAccount", kMail = "userEmailInputFieldCreateAccount",
                      kPass = "userPasswordInputFieldCreateAccount",
                      kConfirm = "userConfirmPasswordInputFieldCreateAccount";
    // Lists the four inputs in the order in which the form checks them.
    auto account = [&](std::string name, std::string mail, std::string pass, std::string confirm) {
        return Fields{{kName, name}, {kMail, mail}, {kPass, pass}, {kConfirm, confirm}};
    };
    // The rows sit on both sides of each limit: a name of 12 characters passes and 13 fails, a
    // password of 6 passes and 5 fails. Blanks inside a name count, so "Ravi Shah 123" has 13.
    // Passwords are not trimmed, and one made of blanks alone is exempt from the length rule.
    const Row rows[] = {
        // Sign-in.
        {"empty address", Form::SignIn, {{"userEmailInputFieldSignIn", ""}}, "empty_email"},
        {"blank address", Form::SignIn, {{"userEmailInputFieldSignIn", "   "}}, "empty_email"},
        {"no full stop", Form::SignIn, {{"userEmailInputFieldSignIn", "asha@example"}}, "invalid_email"},
        {"one-letter last part",
         Form::SignIn,
         {{"userEmailInputFieldSignIn", "asha@example.c"}},
         "invalid_email"},
        {"nothing before @", Form::SignIn, {{"userEmailInputFieldSignIn", "@example.com"}}, "invalid_email"},
        {"digit in last part", Form::SignIn, {{"userEmailInputFieldSignIn", "a@b.c0m"}}, "invalid_email"},
        {"empty password",
         Form::SignIn,
         {{"userEmailInputFieldSignIn", " Asha@Example.COM\t"}},
         "empty_pass",
         4,
         {{"userEmailInputFieldSignIn", "Asha@Example.COM"}}},
        {"padded address accepted",
         Form::SignIn,
         {{"userEmailInputFieldSignIn", "  asha@example.com  "}, {"userPasswordInputFieldSignIn", "secret"}},
         std::nullopt,
         4,
         {{"userEmailInputFieldSignIn", "asha@example.com"}}},
        {"blank password is not empty",
         Form::SignIn,
         {{"userEmailInputFieldSignIn", "a@b.co"}, {"userPasswordInputFieldSignIn", "   "}},
         std::nullopt},
        // New account.
        {"empty name", Form::NewAccount, account("  ", "a@b.co", "secret", "secret"), "empty_username"},
        {"name with a full stop", Form::NewAccount, account("Asha.P", "a@b.co", "secret", "secret"),
         "invalid_username"},
        {"13-character name", Form::NewAccount, account("Abcdefghijklm", "a@b.co", "secret", "secret"),
         "max_limit_username"},
        {"name then empty address",
         Form::NewAccount,
         account(" Asha ", "", "secret", "secret"),
         "empty_email",
         4,
         {{kName, "Asha"}}},
        {"bad address", Form::NewAccount, account("Asha", "asha.example.com", "secret", "secret"),
         "invalid_email"},
        {"empty password", Form::NewAccount, account("Asha", "a@b.co", "", "secret"), "empty_pass"},
        {"5-character password", Form::NewAccount, account("Asha", "a@b.co", "12345", "12345"),
         "min_limit_pass"},
        {"empty confirmation", Form::NewAccount, account("Asha", "a@b.co", "123456", ""),
         "empty_confirm_pass"},
        {"differing confirmation", Form::NewAccount, account("Asha", "a@b.co", "123456", "123457"),
         "pass_not_match_with_confirm_pass", 3},
        {"12-character name, 6-character password",
         Form::NewAccount,
         account("Abcdefghijkl", " a@b.co ", "123456", "123456"),
         std::nullopt,
         4,
         {{kMail, "a@b.co"}}},
        {"blank-only password is held to no length", Form::NewAccount, account("Asha", "a@b.co", "  ", "  "),
         std::nullopt},
        // Guest.
        {"empty guest name", Form::Guest, {{"userNameInputFieldGuestAccount", ""}}, "empty_username"},
        {"guest name with a sign",
         Form::Guest,
         {{"userNameInputFieldGuestAccount", "Ravi!"}},
         "invalid_username"},
        {"13-character guest name",
         Form::Guest,
         {{"userNameInputFieldGuestAccount", "Ravi Shah 123"}},
         "max_limit_username"},
        {"guest name of every allowed kind",
         Form::Guest,
         {{"userNameInputFieldGuestAccount", " Ravi_K-1 x "}},
         std::nullopt,
         4,
         {{"userNameInputFieldGuestAccount", "Ravi_K-1 x"}}},
        // Forgotten password.
        {"forgot: empty", Form::Forgot, {{"userEmailInputFieldForgotPassword", ""}}, "empty_email"},
        {"forgot: one-letter last part",
         Form::Forgot,
         {{"userEmailInputFieldForgotPassword", "x@y.z"}},
         "invalid_email"},
        {"forgot: padded",
         Form::Forgot,
         {{"userEmailInputFieldForgotPassword", " x@y.zz "}},
         std::nullopt,
         4,
         {{"userEmailInputFieldForgotPassword", "x@y.zz"}}},
        // Support mail.
        {"support: empty address", Form::Support, {{"userEmailInputFieldSendEmail", ""}}, "empty_email"},
        {"support: bad address", Form::Support, {{"userEmailInputFieldSendEmail", "me"}}, "invalid_email"},
        {"support: empty message",
         Form::Support,
         {{"userEmailInputFieldSendEmail", "me@x.in"}},
         "empty_send_email_message"},
        {"support: sent",
         Form::Support,
         {{"userEmailInputFieldSendEmail", "me@x.in"}, {"userMessageInputFieldSendEmail", "Hello"}},
         std::nullopt},
    };
    // Lets a single loop drive all five forms: how to open one, how to submit it, where its alert
    // appears and which request it sends.
    struct FormInfo {
        std::function<void(ViewLaunchScreen&)> open;
        std::function<void(ViewLaunchScreen&)> submit;
        const char* alert;
        const char* path;
    };
    auto info = [](Form f) -> FormInfo {
        switch (f) {
            case Form::SignIn:
                return {&ViewLaunchScreen::ShowSignInPopup, &ViewLaunchScreen::OnSignIn, "signInAlertMsgText",
                        "auth"};
            case Form::NewAccount:
                return {[](ViewLaunchScreen& s) { s.ShowCreateNewAccountPopup(); },
                        [](ViewLaunchScreen& s) { s.OnCreateAccount(); }, "createAccountAlertMsgText",
                        "registration"};
            case Form::Guest:
                // The guest form is opened through the confirmation's OK, the way a player gets to
                // it.
                return {[](ViewLaunchScreen& s) { s.OnGuestAccountConfirmOK(); },
                        [](ViewLaunchScreen& s) { s.OnPlayNow_GuestPopup(); }, "guestAccountAlertMsgText",
                        "guestuser"};
            case Form::Forgot:
                return {[](ViewLaunchScreen& s) { s.ShowForgotPasswordPopup(); },
                        [](ViewLaunchScreen& s) { s.OnForgotPassword(); }, "forgotPasswordAlertMsgText",
                        "forgot"};
            case Form::Support:
                return {[](ViewLaunchScreen& s) { s.ShowSendEmailPopup(); },
                        [](ViewLaunchScreen& s) { s.OnSendSupportMail(); }, "sendEmailAlertMsgText",
                        "supportEmail"};
        }
        // Reached only by a value outside the enum. Calling the empty functions it returns would
        // throw.
        return {};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The old application goes first, before the store and the request lists are emptied, so
        // it cannot write to them afterwards. Each row then begins like a first start, with no
        // stored names or tokens.
        app.reset();
        store.values.clear();
        http.sent.clear();
        http.pending.clear();
        Start();
        const FormInfo f = info(row.form);
        ASSERT_TRUE(launch);
        f.open(*launch);
        for (const auto& [field, text] : row.inputs) Type(field.c_str(), text);
        f.submit(*launch);
        for (const auto& [field, text] : row.writtenBack) EXPECT_EQ(Typed(field.c_str()), text) << field;
        Element* alert = launch->Find(f.alert);
        // Accepted means three things at once: no alert text, exactly one request and the loading
        // popup.
        if (!row.code) {
            EXPECT_EQ(alert->text->text, "");
            EXPECT_EQ(PostsTo(f.path).size(), 1u) << "the request goes out";
            EXPECT_TRUE(Shown("loadingPopup"));
            continue;
        }
        EXPECT_TRUE(PostsTo(f.path).empty()) << "nothing is sent";
        // Guards the next comparison: for a code missing from the table, Msg gives an empty text,
        // which an alert that was never set would match.
        ASSERT_FALSE(Msg(*row.code).empty()) << *row.code;
        EXPECT_EQ(alert->text->text, Msg(*row.code));
        EXPECT_EQ(alert->text->color, ViewLaunchScreen::kAlertRed);
        // The alert's time starts at submit, as the clock has not moved since. For 4 seconds the
        // checks fall at 3.9 s and 4.1 s.
        Advance(row.seconds - 0.1);
        EXPECT_EQ(alert->text->text, Msg(*row.code)) << "still shown just before its time";
        Advance(0.2);
        EXPECT_EQ(alert->text->text, "") << "cleared after " << row.seconds << " s";
    }
}

TEST(SignInChecks, AddressPatternAndEscaping) {
    // These show how loose the pattern is: a second @ and a blank inside the first part are
    // accepted. It needs something before the @, something between it and a full stop, and at
    // least two letters after the last stop.
    for (const char* ok : {"a@b.co", "first.last@mail.example.org", "a@@b.cd", "x y@z.in", "A@B.CO"})
        EXPECT_TRUE(IsValidEmailAddress(ok)) << ok;
    // The address must end with the letters themselves: a trailing line break, digit or hyphen
    // part is refused, as is a stop right after the @.
    for (const char* bad : {"", "a@b.c", "a@.co", "@b.co", "a@b.", "ab.co", "a@b.co\n", "a@b.co1", "a@b.c-o"})
        EXPECT_FALSE(IsValidEmailAddress(bad)) << bad;
    // A long address is checked without running out of stack.
    EXPECT_TRUE(IsValidEmailAddress(std::string(200000, 'a') + "@b.co"));
    // A blank becomes %20 and not "+", a real plus becomes %2B, and é is escaped as its two UTF-8
    // bytes, C3 and A9.
    EXPECT_EQ(MyEscapeURL("a b+c<br>é"), "a%20b%2Bc%3Cbr%3E%C3%A9");
}

// ---------------------------------------------------------------------------------------------------------
// Requests and replies.

TEST_F(LaunchScreenTest, FirstStartDefaultsAndTheServerSwitch) {
    // The store is empty here, so the values below are the defaults of a first start.
    Start();
    EXPECT_EQ(g->myUserName, "MirvoTeenPatti");
    EXPECT_EQ(g->myBalance, 100000);
    EXPECT_TRUE(g->isServerLive);
    EXPECT_EQ(TextOf("changeServerBtnText"), "Server : Live");
    EXPECT_EQ(g->mainURI, g->serverURI + "/ws/");

    // One press changes the button's text, the base address of the requests and the stored choice
    // together; the checks cover all three, since a partial switch would send requests to a server
    // the button does not name.
    launch->OnChangeServer();
    EXPECT_EQ(TextOf("changeServerBtnText"), "Server : Local");
    EXPECT_EQ(g->mainURI, "http://127.0.0.1:9/ws/");
    EXPECT_EQ(Get(store, keys::isServerLive), 0);
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "a@b.co");
    Type("userPasswordInputFieldSignIn", "secret");
    launch->OnSignIn();
    // at() throws when nothing was sent, so a missing request fails the test instead of reading
    // past the end of the vector.
    EXPECT_EQ(PostsTo("auth").at(0).url, "http://127.0.0.1:9/ws/auth")
        << "later requests go to the new server";

    launch->OnChangeServer();
    EXPECT_EQ(TextOf("changeServerBtnText"), "Server : Live");
    EXPECT_EQ(Get(store, keys::isServerLive), 1);
}

TEST_F(LaunchScreenTest, SignInSendsTheCipheredPasswordAndReachesTheLobbyHalfASecondAfterTheReply) {
    Start();
    launch->ShowSignInPopup();
    // Opening the popup is enough to store the button; no request has been sent yet.
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "signInBtn");
    Type("userEmailInputFieldSignIn", "asha@example.com");
    Type("userPasswordInputFieldSignIn", "secret 1");
    launch->OnSignIn();
    ASSERT_EQ(PostsTo("auth").size(), 1u);
    const HttpRequest r = PostsTo("auth")[0];
    EXPECT_TRUE(r.headers.empty()) << "no authorization header";
    std::vector<std::string> names;
    for (const auto& [k, v] : r.form) names.push_back(k);
    // The address travels in the field called "username", and the order of the fields is checked
    // too.
    EXPECT_EQ(names, (std::vector<std::string>{"device_unique_id", "username", "password", "device_id"}));
    EXPECT_EQ(FieldOf(r, "device_unique_id"), device.deviceId);
    EXPECT_EQ(FieldOf(r, "username"), "asha@example.com");
    EXPECT_NE(FieldOf(r, "password"), "secret 1");
    // The ciphertext is checked by decrypting it, so the test does not depend on its exact bytes.
    // The line before makes sure the password was not sent as typed.
    EXPECT_EQ(GLOBALS::AesCryptor().Decrypt(FieldOf(r, "password")), "secret 1");
    EXPECT_TRUE(Shown("loadingPopup"));

    ASSERT_TRUE(http.Reply(200, kSignInReply, "auth"));
    // The checks at 0.4 s and 0.6 s lie on either side of the half-second wait.
    Advance(0.4);
    EXPECT_TRUE(launch->IsShown()) << "the reply waits half a second";
    Advance(0.2);
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_FALSE(launch->IsShown());
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_EQ(g->myUserId, 41);
    EXPECT_EQ(g->myAccessToken, "Bearer tok-41");
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-41");
    EXPECT_EQ(Get(store, keys::isDefaultAccessTokenSet), 1);
    EXPECT_EQ(Get(store, keys::isDefaultWatchVideoBtnUISet), 1);
    EXPECT_EQ(g->myBalance, 123456);
    EXPECT_EQ(g->allVariationsDataList.size(), 1u);
    // A successful sign-in empties the inputs; the refusal and failure tests below expect them to
    // be kept.
    EXPECT_EQ(Typed("userEmailInputFieldSignIn"), "");
    EXPECT_FALSE(launch->Find("signInPopup")->active);
    // "temp_pass" is 0 in this reply; the next test changes it to 1 and expects the popup.
    EXPECT_FALSE(launch->changeTempPasswordPopup().IsOpen());
    // Countdowns from the intervals less the seconds the server counted.
    EXPECT_EQ(g->currRedeemBonusTime, 180 * 60 - 600);
    EXPECT_EQ(g->currWatchVideoTime, 30 * 60 - 120);

    // Later requests carry the same "Bearer " text.
    g->GetMyProfile(false);
    // The profile request has just been sent and has no automatic answer, so it is the last one
    // pending.
    ASSERT_FALSE(http.pending.empty());
    EXPECT_EQ(http.pending.back().request.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer tok-41"}}));
}

TEST_F(LaunchScreenTest, TemporaryPasswordOpensTheChangePopupOverTheLobby) {
    Start();
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "asha@example.com");
    Type("userPasswordInputFieldSignIn", "TEMPpass22");
    launch->OnSignIn();
    std::string reply = kSignInReply;
    // 14 is the exact length of the searched text, from the opening quote to the digit. Both texts
    // have to change together.
    reply.replace(reply.find("\"temp_pass\": 0"), 14, "\"temp_pass\": 1");
    ASSERT_TRUE(http.Reply(200, reply, "auth"));
    Advance(0.6);
    ASSERT_TRUE(app->lobby.IsShown());
    auto& popup = launch->changeTempPasswordPopup();
    ASSERT_TRUE(popup.IsOpen());
    // The launch screen object owns the popup but is itself hidden by now, so the popup must not
    // depend on that screen being shown.
    EXPECT_TRUE(popup.changeTempPasswordPopup->ActiveInHierarchy()) << "drawn with the lobby";

    // Five characters, one short of the minimum that also holds for new accounts. The refusal
    // leaves the popup usable for the second attempt.
    popup.userNewPwdInputFieldChangeTempPwdPopup->input->text = "12345";
    popup.userConfirmNewPwdInputFieldChangeTempPwdPopup->input->text = "12345";
    popup.OnChangeTempPasswordSave();
    EXPECT_EQ(popup.changeTempPwdAlertMsgText->text->text, Msg("min_limit_pass"));
    popup.userNewPwdInputFieldChangeTempPwdPopup->input->text = "newpass1";
    popup.userConfirmNewPwdInputFieldChangeTempPwdPopup->input->text = "newpass1";
    popup.OnChangeTempPasswordSave();
    ASSERT_FALSE(http.pending.empty());
    // A reference into the pending list, so it has to be read before http.Reply answers that
    // request.
    const HttpRequest& change = http.pending.back().request;
    EXPECT_TRUE(change.url.ends_with("/ws/me/changepassword"));
    EXPECT_EQ(change.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer tok-41"}}));
    EXPECT_EQ(GLOBALS::AesCryptor().Decrypt(FieldOf(change, "new_password")), "newpass1");
    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "success_pass_update", "data": {}})",
                           "me/changepassword"));
    Advance(0.1);
    EXPECT_FALSE(popup.IsOpen());
    // The popup itself is closed, yet its message box stays up to show the result.
    EXPECT_TRUE(popup.messageBox->ActiveInHierarchy());
    EXPECT_EQ(popup.messageBoxText->text->text, Msg("success_pass_update"));
}

TEST_F(LaunchScreenTest, RefusalsShowTheServersMessageAndKeepWhatWasTyped) {
    Start();
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "asha@example.com");
    Type("userPasswordInputFieldSignIn", "wrong1");
    launch->OnSignIn();
    ASSERT_TRUE(
        http.Reply(200, R"({"status": false, "message": "invalid_login_details", "data": {}})", "auth"));
    // Past the half-second wait, so the refusal has been handled.
    Advance(0.6);
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("invalid_login_details"));
    EXPECT_EQ(Typed("userEmailInputFieldSignIn"), "asha@example.com");
    EXPECT_EQ(Typed("userPasswordInputFieldSignIn"), "wrong1");
    EXPECT_TRUE(Shown("signInPopup"));
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_TRUE(launch->IsShown());
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));

    // A status that is true but not the text "true" is a refusal for "auth"; a message code the table
    // lacks shows nothing.
    launch->HideSuccessPopup();
    // Nothing is typed again: the second attempt uses the inputs the refusal left in place.
    launch->OnSignIn();
    ASSERT_TRUE(http.Reply(200, R"({"status": "True", "message": "no_such_code", "data": {}})", "auth"));
    Advance(0.6);
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), "");
    EXPECT_TRUE(launch->IsShown());
}

TEST_F(LaunchScreenTest, ASignInLockoutSaysHowManySecondsToWait) {
    Start();
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "asha@example.com");
    Type("userPasswordInputFieldSignIn", "secret12");
    const std::string english = "Too many sign-in attempts. Please try again in 30 seconds.";
    // One reply to a locked-out sign-in and the text it should lead to.
    struct Case {
        // Raw JSON put into the reply's "data", so wrong types and odd numbers can be tried.
        const char* data;
        std::string lang;
        std::string shown;  // empty: the busy server's text
    };
    // A fraction is rounded up, 12.2 to 13, so the player is not told to come back too early. A
    // number that is missing, not a number, negative or far too large gives the busy server's text
    // instead of a meaningless wait.
    for (const Case& c : std::vector<Case>{
             {R"({"retry_after_sec": 30})", "en", english},
             {R"({"retry_after_sec": 12.2})", "en",
              "Too many sign-in attempts. Please try again in 13 seconds."},
             {R"({"retry_after_sec": 900})", "hd",
              "साइन इन के बहुत अधिक प्रयास हुए। कृपया 900 सेकंड बाद फिर से कोशिश करें।"},
             {R"({"retry_after_sec": 45})", "guj",
              "સાઇન ઇનના ઘણા બધા પ્રયાસો થયા. કૃપા કરીને 45 સેકન્ડ પછી ફરી પ્રયાસ કરો."},
             {R"({})", "en", ""},
             {R"({"retry_after_sec": "soon"})", "en", ""},
             {R"({"retry_after_sec": -5})", "en", ""},
             {R"({"retry_after_sec": 1e300})", "en", ""},
         }) {
        SCOPED_TRACE(c.data);
        // Set before the reply is handled, since the sentence is built in the language in use at
        // that moment. Msg below reads the fallback in the same language.
        g->myLangCode = c.lang;
        launch->HideSuccessPopup();
        launch->OnSignIn();
        ASSERT_TRUE(
            http.Reply(200,
                       std::string(R"({"status": false, "message": "too_many_signin_attempts", "data": )") +
                           c.data + "}",
                       "auth"));
        Advance(0.6);
        EXPECT_TRUE(Shown("successPopup"));
        EXPECT_EQ(TextOf("successPopupMsgText"), c.shown.empty() ? Msg("server_busy") : c.shown);
        EXPECT_EQ(Typed("userEmailInputFieldSignIn"), "asha@example.com");
        EXPECT_TRUE(launch->IsShown());
    }
}

// A refused flood of reset mails or new accounts names the seconds to wait where the server gives them.
TEST_F(LaunchScreenTest, AFloodOfResetMailsOrNewAccountsIsToldHowLongToWait) {
    Start();
    // How to send one kind of request, and which element shows its refusal: the form's own alert
    // line for a reset mail, the common message box for the other two.
    struct Flow {
        const char* path;
        std::function<void()> send;
        const char* shownIn;
    };
    const std::vector<Flow> flows = {
        {"forgot",
         [this] {
             launch->ShowForgotPasswordPopup();
             Type("userEmailInputFieldForgotPassword", "asha@example.com");
             launch->OnForgotPassword();
         },
         "forgotPasswordAlertMsgText"},
        {"registration",
         [this] {
             launch->ShowCreateNewAccountPopup();
             Type("userNameInputFieldCreateAccount", "Asha");
             Type("userEmailInputFieldCreateAccount", "asha@example.com");
             Type("userPasswordInputFieldCreateAccount", "secret1");
             Type("userConfirmPasswordInputFieldCreateAccount", "secret1");
             launch->OnCreateAccount();
         },
         "successPopupMsgText"},
        {"guestuser",
         [this] {
             launch->ShowGuestAccountPopup();
             Type("userNameInputFieldGuestAccount", "Meera");
             launch->OnPlayNow_GuestPopup();
         },
         "successPopupMsgText"},
    };
    for (const Flow& flow : flows) {
        // The fallback is looked up while the table is built, which works because Start has
        // already run.
        for (const auto& [data, shown] : std::vector<std::pair<std::string, std::string>>{
                 {R"({"retry_after_sec": 120})",
                  "Too many requests from here. Please try again in 120 seconds."},
                 {R"({})", Msg("too_many_requests")},
             }) {
            SCOPED_TRACE(std::string(flow.path) + " " + data);
            launch->HideSuccessPopup();
            flow.send();
            ASSERT_TRUE(
                http.Reply(200, R"({"status": false, "message": "too_many_requests", "data": )" + data + "}",
                           flow.path));
            Advance(0.6);
            // TextOf also reads hidden elements. The two replies expect different texts, so one
            // left over from the first cannot pass for the second.
            EXPECT_EQ(TextOf(flow.shownIn), shown);
            EXPECT_TRUE(launch->IsShown());
            EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
        }
    }
}

TEST_F(LaunchScreenTest, TransportFailuresAndNonJsonRepliesAreLoggedAndOfferARetryWithTheInputsKept) {
    Start();
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "asha@example.com");
    Type("userPasswordInputFieldSignIn", "secret");
    launch->OnSignIn();
    // No reply arrives at all. The failure is offered as a retry in the loading popup and not as a
    // message, since the server refused nothing.
    ASSERT_TRUE(http.FailTransport("Connection refused", "auth"));
    Advance(0.6);
    EXPECT_TRUE(logger.Contains("Exception Fired :Connection refused"));
    EXPECT_TRUE(Shown("loadingRetryBox")) << "the loading popup offers a retry";
    EXPECT_FALSE(Shown("loadingIndicator"));
    EXPECT_EQ(Typed("userEmailInputFieldSignIn"), "asha@example.com");
    EXPECT_EQ(Typed("userPasswordInputFieldSignIn"), "secret");

    // The retry repeats the failed request without going back to the form, and the box gives way
    // to the indicator.
    launch->Find("loadingRetryBtn")->button->onClick();
    ASSERT_EQ(PostsTo("auth").size(), 2u) << "the retry sends the request again";
    EXPECT_TRUE(Shown("loadingIndicator"));
    // A body that is not JSON is treated like a failed transfer; the log line adds the HTTP
    // status, which tells the two apart.
    ASSERT_TRUE(http.Reply(502, "<html>Bad gateway</html>", "auth"));
    Advance(0.6);
    EXPECT_TRUE(logger.Contains("Exception Fired :reply is not JSON (HTTP 502)"));
    EXPECT_TRUE(Shown("loadingRetryBox"));
    // Closing the loading popup gives up the request but keeps the form open with its inputs.
    launch->Find("loadingCloseBtn")->button->onClick();
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_TRUE(Shown("signInPopup"));
    EXPECT_EQ(Typed("userPasswordInputFieldSignIn"), "secret");

    // Accepted without a user record: nobody is signed in.
    launch->OnSignIn();
    // A true status alone signs nobody in: without a user record there is no token to store, so
    // this ends like a failure, with a retry.
    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "", "data": {}})", "auth"));
    Advance(0.6);
    EXPECT_TRUE(launch->IsShown());
    EXPECT_FALSE(store.HasKey(keys::myAccessToken.name));
    EXPECT_TRUE(Shown("loadingRetryBox"));
}

TEST_F(LaunchScreenTest, NewAccountOnlyCreatesTheAccount) {
    Start();
    launch->ShowCreateNewAccountPopup();
    Type("userNameInputFieldCreateAccount", "Asha");
    Type("userEmailInputFieldCreateAccount", "asha@example.com");
    Type("userPasswordInputFieldCreateAccount", "secret1");
    Type("userConfirmPasswordInputFieldCreateAccount", "secret1");
    launch->OnCreateAccount();
    const HttpRequest r = PostsTo("registration").at(0);
    EXPECT_EQ(FieldOf(r, "username"), "Asha");
    // No picture was chosen on this form, so the first built-in one is sent.
    EXPECT_EQ(FieldOf(r, "avatar"), "GuestProfilePic_1");
    EXPECT_EQ(GLOBALS::AesCryptor().Decrypt(FieldOf(r, "password")), "secret1");

    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "registration_success", "data": {}})",
                           "registration"));
    Advance(0.6);
    // Success closes the form and empties it, but brings no lobby: the reply holds no user record.
    EXPECT_FALSE(Shown("createNewAccountPopup"));
    EXPECT_EQ(Typed("userNameInputFieldCreateAccount"), "");
    EXPECT_EQ(Typed("userConfirmPasswordInputFieldCreateAccount"), "");
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("registration_success"));
    EXPECT_TRUE(launch->IsShown()) << "the user signs in afterwards";

    launch->HideSuccessPopup();
    launch->ShowCreateNewAccountPopup();
    // The fields are filled in again because the success above emptied them.
    Type("userNameInputFieldCreateAccount", "Asha");
    Type("userEmailInputFieldCreateAccount", "asha@example.com");
    Type("userPasswordInputFieldCreateAccount", "secret1");
    Type("userConfirmPasswordInputFieldCreateAccount", "secret1");
    launch->OnCreateAccount();
    ASSERT_TRUE(http.Reply(200, R"({"status": false, "message": "email_already_registered", "data": {}})",
                           "registration"));
    Advance(0.6);
    // A refusal is the opposite case: the form stays open with its text, so a taken address can be
    // corrected.
    EXPECT_TRUE(Shown("createNewAccountPopup"));
    EXPECT_EQ(Typed("userEmailInputFieldCreateAccount"), "asha@example.com");
    EXPECT_TRUE(Shown("successPopup"));
}

TEST_F(LaunchScreenTest, GuestSignUpStoresTheWayInWhateverTheReplyAndReadsStatusAsABoolean) {
    Start();
    launch->ShowGuestAccountConfirmPopup();
    launch->OnGuestAccountConfirmOK();
    EXPECT_FALSE(Shown("guestAccountConfirmPopup"));
    EXPECT_TRUE(Shown("guestAccountPopup"));
    // The list counts from 0 and the picture names from 1, so at(3) is GuestProfilePic_4.
    Element* fourth = launch->guestProfilePicBtnsList.at(3);
    launch->OnGuestUserProfilePic(fourth);
    // The ring is moved under the chosen button, so its parent tells which picture is selected.
    // The choice also has to reach the preview, the store and g, which feeds the request.
    EXPECT_EQ(launch->goldenRingForSelectedGuestProfilePic->parent(), fourth);
    EXPECT_EQ(launch->myAvatarImage->image->sprite, "GuestProfilePic_4");
    EXPECT_EQ(Get(store, keys::currentGuestProfilePicValue), "GuestProfilePic_4");
    EXPECT_EQ(g->myAvatarUrl, "GuestProfilePic_4");
    Type("userNameInputFieldGuestAccount", "Meera");
    launch->OnPlayNow_GuestPopup();
    const HttpRequest r = PostsTo("guestuser").at(0);
    EXPECT_EQ(FieldOf(r, "avatar"), "GuestProfilePic_4");
    EXPECT_EQ(FieldOf(r, "device_unique_id"), device.deviceId);
    // The name is stored when the request is sent; no reply has come yet.
    EXPECT_EQ(Get(store, keys::persistGuestName), "Meera");
    EXPECT_EQ(g->myUserName, "Meera");

    ASSERT_TRUE(http.Reply(200, R"({"status": false, "message": "account_inactive_by_admin", "data": {}})",
                           "guestuser"));
    Advance(0.6);
    // Stored although the server refused, unlike the token, which needs an accepted reply.
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "guestBtn");
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("account_inactive_by_admin"));

    // Removed so that the check after the second reply proves it was written again.
    store.DeleteKey(keys::userLastClickedBtnType.name);
    launch->OnPlayNow_GuestPopup();
    std::string reply = kSignInReply;
    // The first "true" in the text is the status. The four letters are replaced with the quoted
    // text "yes", while the user record stays as it was.
    reply.replace(reply.find("true"), 4, "\"yes\"");
    ASSERT_TRUE(http.Reply(200, reply, "guestuser"));
    Advance(0.6);
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "guestBtn");
    EXPECT_TRUE(app->lobby.IsShown()) << "any non-empty status but \"false\" reads as true";
    EXPECT_EQ(Get(store, keys::myAccessToken), "Bearer tok-41");

    // The popup comes back with the stored name and the picture the server confirmed.
    launch->ShowGuestAccountPopup();
    EXPECT_EQ(Typed("userNameInputFieldGuestAccount"), "Meera");
    // The player picked the fourth picture, but the reply's user record names GuestProfilePic_2,
    // so the ring is expected on index 1.
    EXPECT_EQ(launch->goldenRingForSelectedGuestProfilePic->parent(), launch->guestProfilePicBtnsList.at(1));
}

// The guest popup's camera and album: without a camera it says so in the screen's language and changes
// nothing; a photo from the album becomes the guest's picture and goes with the sign-up as a PNG.
TEST_F(LaunchScreenTest, TheGuestPopupsCameraAndAlbumGiveAnOwnPictureOrSayWhyNot) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("mirvo-launch-avatar-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Clears what an earlier run may have left under the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Set before Start, so the application has the folder from the beginning.
    device.dataFolder = dir.string();
    Start();
    g->myLangCode = "guj";
    launch->ShowGuestAccountConfirmPopup();
    launch->OnGuestAccountConfirmOK();
    // A choice other than the first, so an unchanged picture can be told from one reset to the
    // default.
    launch->OnGuestUserProfilePic(launch->guestProfilePicBtnsList.at(2));

    // No picture service: no camera.
    launch->Find("guestCameraBtn")->button->onClick();
    Advance(0.05);
    EXPECT_EQ(TextOf("guestAccountAlertMsgText"), g->langMessagesDictionary["guj"]["no_camera"]);
    EXPECT_EQ(launch->myAvatarImage->image->sprite, "GuestProfilePic_3");
    // Accepts a flag that is absent as well as one that is not 1; both mean no own picture.
    EXPECT_FALSE(store.HasKey(keys::isSetCustomAvatar.name) && Get(store, keys::isSetCustomAvatar) == 1);

    mirvo::testing::FakePictures pictures;
    // A plain pointer to a local object. It is taken back below, before pictures goes out of
    // scope, while the fixture's application could live on until TearDown.
    app->galleryManager.pictures = &pictures;
    // Sets what the next pick delivers: a plain 400 by 300 image with a file name, as if chosen
    // from the album.
    pictures.next = {PickReason::Picked, mirvo::testing::FakePictures::Filled(400, 300, 0x2040C0FF),
                     "/pics/me.jpg"};
    launch->Find("guestAlbumBtn")->button->onClick();
    EXPECT_EQ(pictures.lastSource, PictureSource::Album);
    Advance(0.05);
    EXPECT_EQ(Get(store, keys::isSetCustomAvatar), 1);
    EXPECT_FALSE(g->myAvatar.sprite.empty());
    EXPECT_EQ(launch->myAvatarImage->image->sprite, g->myAvatar.sprite);
    // With an own photo in use no built-in picture is selected, so the ring is hidden.
    EXPECT_FALSE(launch->goldenRingForSelectedGuestProfilePic->active);
    Type("userNameInputFieldGuestAccount", "Meera");
    launch->OnPlayNow_GuestPopup();
    // For an own photo the avatar field carries the image bytes as Base64 in place of a picture
    // name.
    EXPECT_EQ(FieldOf(PostsTo("guestuser").at(0), "avatar"), Base64Encode(g->myAvatarTexture.bytes));

    // A built-in picture again: the ring is back on it.
    launch->OnGuestUserProfilePic(launch->guestProfilePicBtnsList.at(0));
    EXPECT_TRUE(launch->goldenRingForSelectedGuestProfilePic->active);
    app->galleryManager.pictures = nullptr;
    // The application is destroyed before its data folder, so nothing still uses the files being
    // removed.
    app.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(LaunchScreenTest, GuestPlayWithAStoredTokenGoesToTheLobbyWithoutARequest) {
    Start();
    // Any stored token is enough to skip the sign-up; it is not checked with the server at this
    // point.
    Set(store, keys::myAccessToken, "Bearer kept");
    launch->OnGuestAccountConfirmOK();
    launch->OnPlayNow_GuestPopup();
    EXPECT_TRUE(PostsTo("guestuser").empty());
    EXPECT_FALSE(Shown("guestAccountPopup"));
    EXPECT_EQ(g->currentScreenName, ScreenName::LobbyScreen);
    EXPECT_TRUE(app->lobby.IsShown());
    EXPECT_FALSE(launch->IsShown());
}

TEST_F(LaunchScreenTest, OfflineDoesNothingButTheNoInternetPopup) {
    Start();
    device.SetOnline(false);
    launch->ShowSignInPopup();
    // The empty address would normally raise an alert. That the alert line stays empty shows the
    // connection is tested before the form.
    Type("userEmailInputFieldSignIn", "");
    launch->OnSignIn();
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
    EXPECT_EQ(TextOf("signInAlertMsgText"), "") << "not even the checks run";
    EXPECT_TRUE(PostsTo("auth").empty());
}

TEST_F(LaunchScreenTest, ForgotIsHandledAtOnceAndLeavesTheAddressInTheSignInInput) {
    Start();
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "asha@example.com");
    launch->ShowForgotPasswordPopup();
    // The address typed for the sign-in is carried over, so it need not be entered twice.
    EXPECT_EQ(Typed("userEmailInputFieldForgotPassword"), "asha@example.com");
    Type("userEmailInputFieldForgotPassword", "nobody@example.com");
    launch->OnForgotPassword();
    ASSERT_TRUE(
        http.Reply(200, R"({"status": false, "message": "email_not_registered", "data": {}})", "forgot"));
    // 0.05 s is far less than the half second the other replies wait, so this passes only if the
    // reply is handled at once.
    Advance(0.05);
    EXPECT_EQ(TextOf("forgotPasswordAlertMsgText"), Msg("email_not_registered"));
    // Brings the total to about 4.95 s, just short of the 5 s; the 0.2 s below goes past it.
    Advance(4.9);
    EXPECT_EQ(TextOf("forgotPasswordAlertMsgText"), Msg("email_not_registered"));
    Advance(0.2);
    EXPECT_EQ(TextOf("forgotPasswordAlertMsgText"), "") << "a refusal stays 5 s";

    // The padding shows that the trimmed address is the one copied into the sign-in input.
    Type("userEmailInputFieldForgotPassword", " ravi@example.com ");
    launch->OnForgotPassword();
    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "", "data": {}})", "forgot"));
    Advance(0.05);
    EXPECT_FALSE(Shown("forgotPasswordPopup"));
    EXPECT_TRUE(Shown("forgotPasswordSuccessPopup"));
    EXPECT_EQ(Typed("userEmailInputFieldSignIn"), "ravi@example.com");
    EXPECT_EQ(Typed("userEmailInputFieldForgotPassword"), "");
}

TEST_F(LaunchScreenTest, SupportMailFieldsAreEscapedAndTheSubjectNamesTheUser) {
    Start();
    // Without a name the subject has no prefix; the second mail below sets one and expects it in
    // front.
    g->myUserName.clear();
    launch->ShowSendEmailPopup();
    Type("userEmailInputFieldSendEmail", "me@x.in");
    Type("userMessageInputFieldSendEmail", "Cards stuck + help");
    launch->OnSendSupportMail();
    HttpRequest r = PostsTo("supportEmail").at(0);
    EXPECT_EQ(FieldOf(r, "userEmail"), "me%40x.in");
    EXPECT_EQ(FieldOf(r, "emailSubject"), "Need Your Support");
    EXPECT_EQ(
        FieldOf(r, "emailBody"),
        MyEscapeURL("Cards stuck + help<br><br>Build No : 1.0.0<br>Device Model : TestDevice<br>OS : TestOS "
                    "1<br>Device Unique ID : test-device-0001"));
    EXPECT_EQ(FieldOf(r, "emailBody").find('+'), std::string::npos);
    ASSERT_TRUE(
        http.Reply(200, R"({"status": true, "message": "sendSupportEmail_Success"})", "supportEmail"));
    Advance(0.6);
    EXPECT_FALSE(Shown("sendEmailPopup"));
    EXPECT_EQ(Typed("userMessageInputFieldSendEmail"), "");
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("sendSupportEmail_Success"));

    g->myUserName = "Asha";
    launch->ShowSendEmailPopup();
    // The first mail's success emptied the message but kept the address, so only a new message is
    // typed.
    EXPECT_EQ(Typed("userEmailInputFieldSendEmail"), "me@x.in");
    Type("userMessageInputFieldSendEmail", "Again");
    launch->OnSendSupportMail();
    r = PostsTo("supportEmail").at(1);
    EXPECT_EQ(FieldOf(r, "emailSubject"), "Asha - Need Your Support");
    ASSERT_TRUE(http.Reply(200, R"({"status": false, "message": "invalid_email"})", "supportEmail"));
    Advance(0.6);
    // The server's own code, invalid_email, is not shown: a refused mail gets one fixed message,
    // and the form stays open for another try.
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("sendSupportEmail_Failed"));
    EXPECT_TRUE(Shown("sendEmailPopup"));
}

TEST_F(LaunchScreenTest, EntryButtonGivesWayToTheWaysIn) {
    Start();
    EXPECT_FALSE(Shown("sendEmailBtn"));
    EXPECT_FALSE(Shown("loginBtnsParent"));
    launch->Find("entryBtn")->button->onClick();
    EXPECT_TRUE(Shown("sendEmailBtn"));
    // 0.45 s and then 0.55 s after the press: the buttons appear at about half a second, once the
    // entry button has shrunk away.
    Advance(0.45);
    EXPECT_FALSE(Shown("loginBtnsParent"));
    Advance(0.1);
    EXPECT_TRUE(Shown("loginBtnsParent"));
    EXPECT_EQ(launch->Find("entryBtn")->scale, (Vec2{0, 0}));
    // Read soon after the buttons appear, while they are still growing; 0.7 s later they must be
    // at exactly full size.
    EXPECT_LT(launch->Find("loginBtnsParent")->scale.x, 0.9f) << "it grows from a tenth";
    Advance(0.7);
    EXPECT_EQ(launch->Find("loginBtnsParent")->scale, (Vec2{1, 1}));

    // Every button of the screen reaches its operation.
    launch->Find("powerBtnGuest")->button->onClick();
    EXPECT_TRUE(Shown("guestAccountConfirmPopup"));
    launch->ShowQuitPopup();
    EXPECT_FALSE(Shown("guestAccountConfirmPopup")) << "the quit question closes the guest question";
    EXPECT_TRUE(Shown("quitPopup"));
    launch->Find("quitPopupYesBtn")->button->onClick();
    EXPECT_TRUE(device.quitRequested);
}

TEST_F(LaunchScreenTest, AForcedSignOutBringsTheLaunchScreenBackWithItsMessage) {
    // Scripted in place of a real connection. Passing a factory to Start is what gives the
    // application a socket manager.
    socketio::testing::ScriptedTransportFactory transports;
    Start(transports.Factory());
    ASSERT_NE(app->socketManager, nullptr);
    // The launch screen must be registered as the receiver; otherwise a sign-out coming over the
    // socket would not reach it.
    EXPECT_EQ(app->socketManager->receivers.launch, static_cast<LaunchReceiver*>(launch));
    launch->ShowSignInPopup();
    Type("userEmailInputFieldSignIn", "asha@example.com");
    Type("userPasswordInputFieldSignIn", "secret");
    launch->OnSignIn();
    ASSERT_TRUE(http.Reply(200, kSignInReply, "auth"));
    Advance(0.6);
    ASSERT_TRUE(app->lobby.IsShown());

    LaunchReceiver& receiver = *app->socketManager->receivers.launch;
    // Called through the receiver interface, the way the socket side would. The text is already
    // looked up, so the screen shows it as given.
    receiver.OnSignedOutByServer(Msg("account_deleted_by_admin"));
    EXPECT_TRUE(launch->IsShown());
    // Both sides are checked: the launch screen has to return and the lobby has to go, or the two
    // would be shown together.
    EXPECT_FALSE(app->lobby.IsShown());
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("account_deleted_by_admin"));
}

}  // namespace
}  // namespace mirvo
