// The lobby's account popups: every field check with its message and no request, the requests and their
// replies, the profile's statistics, the editor's built-in pictures, and signing out.

#include <gmock/gmock.h>

#include "LobbyFixture.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {
namespace {

using ::testing::Pair;

// Drives the lobby's account popups as a user would, by typing into fields and clicking buttons,
// against a fake server whose replies the tests hand out. A test opens a popup, notes how many
// requests were posted, types and clicks, and then looks at the alert text, at http.sent and at
// the session g. A reply takes effect once Advance has moved the time on, which also runs alerts
// out. The helpers find fields by element name and requests by the end of their address. Requests
// pile up in http.sent during a test, so counts are compared with the one taken before the click.
struct ProfileTest : LobbyTest {
    // Types into a field as the user would (the field's change handler runs).
    void Type(const char* field, const std::string& text) {
        Element* e = lobby->Find(field);
        // A failed assert leaves this helper but not the calling test, which goes on with the
        // field unchanged.
        ASSERT_TRUE(e && e->input) << field;
        e->input->text = text;
        // Setting the text does not run the handler by itself, so it is called here, after the
        // text is in place, in case it reads the field.
        if (e->input->onValueChanged) e->input->onValueChanged(text);
    }
    std::string Field(const char* field) { return lobby->Find(field)->input->text; }
    std::string Msg(std::string_view code) { return g->GetLangMessage(code); }
    const HttpRequest* Last(const std::string& suffix) const {
        // Searches from the newest request back, so repeated cases find their own request. The
        // pointer leads into http.sent: read what is needed before that list changes, and expect
        // null when nothing matches.
        for (auto it = http.sent.rbegin(); it != http.sent.rend(); ++it)
            if (it->url.ends_with(suffix)) return &*it;
        return nullptr;
    }
    static std::string FormValue(const HttpRequest& r, const std::string& key) {
        for (const auto& [k, v] : r.form)
            if (k == key) return v;
        // A marker rather than an empty string, so that a missing form field is not mistaken for
        // one sent empty.
        return "<absent>";
    }
    static bool Authorized(const HttpRequest& r) {
        // Looks for the header's presence; its value is not checked.
        for (const auto& [k, v] : r.headers)
            if (k == "Authorization") return true;
        return false;
    }
    int Posts(const std::string& suffix) const {
        int n = 0;
        // The method counts as well as the address, because me/profile is used both to read the
        // profile and to update it.
        for (const auto& r : http.sent) n += r.url.ends_with(suffix) && r.method == HttpRequest::Method::Post;
        return n;
    }
};

// One row for the name and email tests: what is typed, the code of the expected alert, and the
// field's text after the click. Trimming is written back to the field even when the input is then
// refused as empty.
struct NameCase {
    std::string typed;
    std::string code;  // empty: accepted
    std::string fieldAfter;
};

TEST_F(ProfileTest, NameChecksOfTheEditorAndTheAccountInfo) {
    // The order matters. A save without a change sends nothing, so each accepted name must differ
    // from the session's: the first popup starts from Asha and ends at Meera Ji, which makes
    // Asha-Bhat_12 a change again for the second popup.
    const NameCase cases[] = {
        {"Asha-Bhat_12", "", "Asha-Bhat_12"},  // 12 characters of every kind allowed
        {"  Meera Ji  ", "", "Meera Ji"},      // trimmed, written back and sent trimmed
        {"Asha-Bhat_123", "max_limit_username", "Asha-Bhat_123"},
        {"Asha.B", "invalid_username", "Asha.B"},
        {"Asha\xC3\xA9", "invalid_username", "Asha\xC3\xA9"},
        {"     ", "empty_username", ""},  // only spaces: empty, and the field is left empty
        {"", "empty_username", ""},
    };
    struct Popup {
        // Tells the two popups apart in the loop below; the popup itself is opened by a direct
        // call, not by clicking this button.
        const char* show;
        const char* field;
        const char* save;
        const char* alert;
    };
    const Popup popups[] = {
        {"editProfileBtn", "userNameInputFieldForUpdateProfilePopup", "updateProfileSaveBtn",
         "updateUserProfileAlertText"},
        {"changeAccountInfoBtn", "userNameInputFieldChangeAccountInfoPopup", "changeAccountInfoSaveBtn",
         "changeAccountInfoAlertMsgText"},
    };
    for (const Popup& p : popups) {
        for (const NameCase& c : cases) {
            SCOPED_TRACE(std::string(p.field) + " '" + c.typed + "'");
            // Both popups are closed first, so each case starts with a freshly opened one and not
            // with what the last case typed.
            lobby->profile().HideUpdateProfilePopup();
            lobby->profile().HideChangeAccountInfoPopup();
            // An accepted name expects an empty alert, so a text left from before would spoil that
            // check.
            lobby->Find(p.alert)->text->text.clear();
            if (std::string(p.show) == "editProfileBtn")
                lobby->profile().ShowUpdateProfilePopup();
            else
                lobby->profile().ShowChangeAccountInfoPopup();
            const int before = Posts("me/profile");
            Type(p.field, c.typed);
            Click(p.save);
            EXPECT_EQ(Field(p.field), c.fieldAfter);
            if (c.code.empty()) {
                EXPECT_EQ(TextOf(p.alert), "");
                ASSERT_EQ(Posts("me/profile"), before + 1);
                EXPECT_EQ(FormValue(*Last("me/profile"), "username"), c.fieldAfter);
                // The session takes the new name on saving, before the server has answered.
                EXPECT_EQ(g->myUserName, c.fieldAfter);
                // Answers the request so that it does not stay open into the next case. Even this
                // refusal leaves the new name in the session, on which the order of the cases
                // relies.
                http.Reply(200, R"({"status": false, "message": "", "data": {}})", "me/profile");
                Advance(0.6);
            } else {
                EXPECT_EQ(TextOf(p.alert), Msg(c.code));
                EXPECT_EQ(Posts("me/profile"), before);
                // Red, and gone after its 4 seconds.
                EXPECT_GT(lobby->Find(p.alert)->text->color.r, 0.9f);
                Advance(4.1);
                EXPECT_EQ(TextOf(p.alert), "");
            }
        }
    }
}

TEST_F(ProfileTest, EmailChecksOfTheForgottenPasswordMail) {
    // Lower-casing serves the check alone: the first address stays in capitals in the field and in
    // the form. Trimming, in contrast, changes both.
    const NameCase cases[] = {
        {"ASHA@EXAMPLE.COM", "", "ASHA@EXAMPLE.COM"},  // checked lower-cased
        {" asha@example.test ", "", "asha@example.test"},
        {"asha@example.c", "invalid_email", "asha@example.c"},    // one letter after the last dot
        {"asha@examplecom", "invalid_email", "asha@examplecom"},  // no dot after the at sign
        {"asha.example.com", "invalid_email", "asha.example.com"},
        {"   ", "empty_email", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.typed);
        lobby->profile().ShowForgotPasswordPopup();
        Type("userEmailInputFieldForgotPassword", c.typed);
        // Taken before the click, so a refused address must leave the count as it was and an
        // accepted one must raise it by exactly one.
        const int before = Posts("/ws/forgot");
        Click("forgotPasswordSendBtn");
        EXPECT_EQ(Field("userEmailInputFieldForgotPassword"), c.fieldAfter);
        if (c.code.empty()) {
            ASSERT_EQ(Posts("/ws/forgot"), before + 1);
            const HttpRequest& r = *Last("/ws/forgot");
            EXPECT_EQ(FormValue(r, "email"), c.fieldAfter);
            // The same session does send the header when it changes a password, so its absence
            // here belongs to this request and not to the fixture.
            EXPECT_FALSE(Authorized(r));
            ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "", "data": {}})", "/ws/forgot"));
            Advance(0.1);
            EXPECT_FALSE(Shown("forgotPasswordPopup"));
            EXPECT_TRUE(Shown("forgotPasswordSuccessPopup"));
            // Closes the confirmation, so that the next case starts without it.
            Click("forgotPasswordSuccessOkBtn");
        } else {
            EXPECT_EQ(TextOf("forgotPasswordAlertMsgText"), Msg(c.code));
            EXPECT_EQ(Posts("/ws/forgot"), before);
            Advance(4.1);
        }
    }
    // A refusal shows the server's message and keeps the popup.
    lobby->profile().ShowForgotPasswordPopup();
    // Well formed, so it passes the local checks and the refusal comes from the server.
    Type("userEmailInputFieldForgotPassword", "nobody@example.test");
    Click("forgotPasswordSendBtn");
    ASSERT_TRUE(
        http.Reply(200, R"({"status": false, "message": "email_not_registered", "data": {}})", "/ws/forgot"));
    Advance(0.1);
    EXPECT_TRUE(Shown("forgotPasswordPopup"));
    // The server sends a code, not a sentence; the text shown is that code looked up in the
    // screen's language.
    EXPECT_EQ(TextOf("forgotPasswordAlertMsgText"), Msg("email_not_registered"));
}

TEST_F(ProfileTest, PasswordChecksOfTheChangePasswordPopup) {
    struct Case {
        std::string current, next, confirmation;
        std::string code;  // empty: sent
    };
    // The rows also fix the order of the checks: an empty current password is reported before
    // anything else, an empty new one before its missing confirmation, and the length before the
    // confirmation is compared. A new password equal to the current one is refused without asking
    // the server.
    const Case cases[] = {
        {"", "secret1", "secret1", "empty_current_pass"},
        {"old123", "", "", "empty_new_pass"},
        {"old123", "abcde", "abcde", "min_limit_pass"},  // five characters
        {"old123", "ab de", "ab de", "min_limit_pass"},  // spaces count
        {"old123", "abcdef", "", "empty_confirm_pass"},
        {"old123", "abcdef", "abcdef", ""},  // six characters pass
        {"old123", "   ", "   ", ""},        // only spaces: not empty, and not held to the length
        {"   ", "abcdef", "abcdef", ""},     // a current password of spaces is not empty
        {"same12", "same12", "same12", "pass_not_match_with_current_pass"},
        {"old123", "abcdef", "abcdeg", "pass_not_match_with_confirm_pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current + "/" + c.next + "/" + c.confirmation);
        lobby->profile().ShowChangePasswordPopup();
        Type("userCurrentPwdInputFieldChangePwdPopup", c.current);
        Type("userNewPwdInputFieldChangePwdPopup", c.next);
        Type("userConfirmNewPwdInputFieldChangePwdPopup", c.confirmation);
        const int before = Posts("me/changepassword");
        Click("changePasswordSaveBtn");
        if (c.code.empty()) {
            ASSERT_EQ(Posts("me/changepassword"), before + 1);
            const HttpRequest& r = *Last("me/changepassword");
            // Matches the whole form in order, so it also proves that the confirmation is compared
            // locally and not sent.
            EXPECT_THAT(r.form, ::testing::ElementsAre(Pair("current_password", c.current),
                                                       Pair("new_password", c.next)));
            EXPECT_TRUE(Authorized(r));
            // A refusal keeps the popup from finishing its work, and the next case can open and
            // fill it again.
            http.Reply(200, R"({"status": false, "message": "pass_not_match_with_current_pass", "data": {}})",
                       "me/changepassword");
            Advance(0.6);
        } else {
            EXPECT_EQ(TextOf("changePwdAlertMsgText"), Msg(c.code));
            EXPECT_EQ(Posts("me/changepassword"), before);
        }
        // Longer than the 4.1 seconds used for the editor's alert, so that an alert of this popup
        // does not run on into the next case.
        Advance(5.1);
        lobby->profile().HideChangePasswordPopup();
    }
}

TEST_F(ProfileTest, ChangePasswordRepliesCloseOnSuccessAndSayWhyOnRefusal) {
    // Opened first because a successful change has to close this popup together with the password
    // popup.
    lobby->profile().ShowChangeAccountInfoPopup();
    // Fills in passwords that pass the local checks, so both rounds reach the server and differ in
    // its reply alone.
    auto fill = [this] {
        lobby->profile().ShowChangePasswordPopup();
        Type("userCurrentPwdInputFieldChangePwdPopup", "old123");
        Type("userNewPwdInputFieldChangePwdPopup", "new1234");
        Type("userConfirmNewPwdInputFieldChangePwdPopup", "new1234");
        Click("changePasswordSaveBtn");
    };
    fill();
    // The loading popup covers the wait: it is up while the request is open and must be gone after
    // the reply, a refusal included.
    EXPECT_TRUE(Shown("loadingPopup"));
    ASSERT_TRUE(http.Reply(200, R"({"status": false, "message": "invalid_request", "data": {}})",
                           "me/changepassword"));
    Advance(0.6);
    EXPECT_FALSE(Shown("loadingPopup"));
    EXPECT_TRUE(Shown("changePasswordPopup"));
    // The server's invalid_request is not shown under its own code; this popup turns it into the
    // message about the current password.
    EXPECT_EQ(TextOf("changePwdAlertMsgText"), Msg("pass_not_match_with_current_pass"));
    Advance(5.1);

    fill();
    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "success_pass_update", "data": {}})",
                           "me/changepassword"));
    Advance(0.6);
    EXPECT_FALSE(Shown("changePasswordPopup"));
    EXPECT_FALSE(Shown("changeAccountInfoPopup"));
    EXPECT_TRUE(Shown("successPopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("success_pass_update"));
    // The typed passwords must not be there when the popup is next opened.
    for (const char* f : {"userCurrentPwdInputFieldChangePwdPopup", "userNewPwdInputFieldChangePwdPopup",
                          "userConfirmNewPwdInputFieldChangePwdPopup"})
        EXPECT_EQ(Field(f), "") << f;
}

TEST_F(ProfileTest, SavingTheEditorWithoutAChangeSendsNothing) {
    Click("editProfileBtn");
    ASSERT_TRUE(Shown("updateProfilePopup"));
    // The editor starts with the session's name, which is what a later save is compared with.
    EXPECT_EQ(Field("userNameInputFieldForUpdateProfilePopup"), "Asha");
    Click("updateProfileSaveBtn");
    EXPECT_FALSE(Shown("updateProfilePopup"));
    // Zero can be expected outright here, since each test has a fresh fixture and opening the
    // editor posts nothing.
    EXPECT_EQ(Posts("me/profile"), 0);
    EXPECT_FALSE(Shown("successPopup"));
}

TEST_F(ProfileTest, ABuiltInPictureMovesTheRingAndIsSentByName) {
    for (const char* kind : {"guestBtn", "fbBtn"}) {
        SCOPED_TRACE(kind);
        Set(store, keys::userLastClickedBtnType, kind);
        // Without this the social round could pass on values that are merely left over.
        store.DeleteKey(keys::isSetFBCustomAvatar.name);
        store.DeleteKey(keys::FBCustomAvatarUrl.name);
        // Starts at 1 so that the 0 expected below must come from choosing a built-in picture.
        Set(store, keys::isSetCustomAvatar, 1);
        const int before = Posts("me/profile");
        lobby->profile().ShowUpdateProfilePopup();
        Click("profilePicBtn3");
        Element* ring = lobby->Find("goldenRingForUpdateProfilePopup");
        EXPECT_TRUE(ring->ActiveInHierarchy());
        // The ring has no place of its own for each picture; it takes over the position of the
        // button clicked.
        EXPECT_EQ(ring->position.x, lobby->Find("profilePicBtn3")->position.x);
        EXPECT_EQ(ring->position.y, lobby->Find("profilePicBtn3")->position.y);
        EXPECT_EQ(lobby->Find("updateProfilePic")->image->sprite, "GuestProfilePic_3");
        // The choice is stored at the click, before anything is saved.
        EXPECT_EQ(Get(store, keys::currentGuestProfilePicValue), "GuestProfilePic_3");
        EXPECT_EQ(Get(store, keys::isSetCustomAvatar), 0);
        // For a social user a built-in picture also replaces the network's one, so the flag is set
        // and the setting holds the picture's name where a photo would leave its path.
        EXPECT_EQ(Get(store, keys::isSetFBCustomAvatar), std::string(kind) == "fbBtn" ? 1 : 0);
        EXPECT_EQ(Get(store, keys::FBCustomAvatarUrl),
                  std::string(kind) == "fbBtn" ? "GuestProfilePic_3" : "");

        Click("updateProfileSaveBtn");
        // The second round picks picture 3 again and still has to send it.
        ASSERT_EQ(Posts("me/profile"), before + 1);
        EXPECT_EQ(FormValue(*Last("me/profile"), "avatar"), "GuestProfilePic_3");
        // The unchanged name goes along with the new picture.
        EXPECT_EQ(FormValue(*Last("me/profile"), "username"), "Asha");
        EXPECT_TRUE(Shown("successPopup"));
        EXPECT_EQ(TextOf("successPopupMsgText"), Msg("profile_update"));
        // The message appeared before the reply. Hiding it now lets the later check show that the
        // reply does not bring it back.
        lobby->HideSuccessPopup();
        ASSERT_TRUE(
            http.Reply(200, R"({"status": true, "message": "profile_update", "data": {}})", "me/profile"));
        Advance(0.6);
        // The profile is read again; the closed editor announces nothing twice.
        EXPECT_EQ(http.pending.back().request.url.substr(http.pending.back().request.url.size() - 10),
                  "me/profile");
        EXPECT_FALSE(Shown("successPopup"));
        // Drops the unanswered read; otherwise the next round would have two open requests ending
        // in me/profile, and its reply could go to the wrong one.
        http.pending.clear();
    }
}

TEST_F(ProfileTest, ARefusedProfileUpdateClosesTheEditorAndSaysWhy) {
    lobby->profile().ShowUpdateProfilePopup();
    Type("userNameInputFieldForUpdateProfilePopup", "Asha B");
    Click("updateProfileSaveBtn");
    // Puts away the early success message, because the refusal is shown in the same popup.
    lobby->HideSuccessPopup();
    ASSERT_TRUE(
        http.Reply(200, R"({"status": false, "message": "invalid_avatar", "data": {}})", "me/profile"));
    Advance(0.6);
    EXPECT_FALSE(Shown("updateProfilePopup"));
    EXPECT_EQ(TextOf("successPopupMsgText"), Msg("invalid_avatar"));
    EXPECT_EQ(g->myUserName, "Asha B");  // the session keeps the name typed
}

TEST_F(ProfileTest, TheProfilePopupShowsTheStatisticsOfTheProfileRead) {
    // The server's best_hand_id is an index into this list, counted from 0: id 6 is the seventh
    // entry, hand_trail.
    g->wonHandsNameList = {"hand_none",     "hand_high_card",     "hand_pair", "hand_colour",
                           "hand_sequence", "hand_pure_sequence", "hand_trail"};
    // With no name set, opening the popup must leave the text alone and write a log line
    // containing Empty.
    g->myBestHandName = "";
    Element* bestHand = lobby->Find("profileBestHandText");
    bestHand->text->text = "-";
    // The click opens the popup with what the session already knows and also asks the server for
    // the profile, which is answered further down.
    Click("userProfilePicFrame");
    ASSERT_TRUE(Shown("profilePopup"));
    EXPECT_EQ(bestHand->text->text, "-");  // no best hand yet: the text stays
    EXPECT_TRUE(logger.Contains("Empty"));
    EXPECT_EQ(TextOf("profileUserNameText"), "Asha");
    // Until the reply arrives the amounts read zero, the average bet among them.
    EXPECT_EQ(TextOf("profileAvgBetText"), "₹0");
    EXPECT_EQ(TextOf("profileMaxChipLevelText"), "₹0");
    EXPECT_EQ(TextOf("profileTotalChipsBetText"), "₹0");

    ASSERT_TRUE(http.Reply(200, R"({"status": true, "message": "", "data": {
        "id": 42, "username": "Asha", "balance": 98500, "games_played": 5, "game_won_count": 2,
        "max_chip_level": 101500, "best_hand_id": 6, "total_chips_bet": 4500, "total_bet_count": 4}})",
                           "me/profile"));
    Advance(0.6);
    EXPECT_EQ(bestHand->text->text, Msg("hand_trail"));
    EXPECT_EQ(TextOf("profileGamesPlayedText"), "5");
    EXPECT_EQ(TextOf("profileHandsWonText"), "2");
    // The server sends no average: it is total_chips_bet divided by total_bet_count, 4500 / 4 =
    // 1125. Expected amounts go through FormatAmount too, so these lines check the numbers and the
    // currency sign, not the grouping of digits.
    EXPECT_EQ(TextOf("profileAvgBetText"), "₹" + FormatAmount(1125));
    EXPECT_EQ(TextOf("profileMaxChipLevelText"), "₹" + FormatAmount(101500));
    EXPECT_EQ(TextOf("profileTotalChipsBetText"), "₹" + FormatAmount(4500));
    EXPECT_EQ(TextOf("profileBalanceText"), "₹" + FormatAmount(98500));
    Click("profilePopupCloseBtn");
    EXPECT_FALSE(Shown("profilePopup"));
}

TEST_F(ProfileTest, OnlyAnEmailAccountMayOpenTheAccountInfo) {
    for (const char* kind : {"guestBtn", "fbBtn", "signInBtn"}) {
        Set(store, keys::userLastClickedBtnType, kind);
        // The button's state is worked out again at each opening from the stored kind of sign-in,
        // so the popup need not be closed in between.
        lobby->profile().ShowProfilePopup();
        EXPECT_EQ(lobby->Find("changeAccountInfoBtn")->button->interactable, std::string(kind) == "signInBtn")
            << kind;
    }
}

TEST_F(ProfileTest, OfflineTheAvatarOpensNothing) {
    // The connection goes before the click, so the popup is stopped by the check made on opening
    // and not by a failed request.
    device.SetOnline(false);
    Click("userProfilePicFrame");
    EXPECT_FALSE(Shown("profilePopup"));
    EXPECT_TRUE(Shown("internetConnectivityPopup"));
}

TEST_F(ProfileTest, TheTemporaryPasswordPopupIsTheSignInScreens) {
    int shown = 0;
    // The profile screen has no such popup itself; it passes the call on through this callback,
    // once per call.
    lobby->profile().showChangeTempPasswordPopup = [&shown] { ++shown; };
    lobby->profile().ShowChangeTempPasswordPopup();
    EXPECT_EQ(shown, 1);
}

TEST_F(ProfileTest, SigningOutASocialUserLeavesBuiltInPictureOneAndSignsOutOfTheNetwork) {
    int signedOut = 0, forgotten = 0;
    // Counters stand in for the network's own functions, so the test can tell signing out from
    // forgetting the saved sign-in.
    lobby->signOut().socialSignOut = [&] { ++signedOut; };
    lobby->signOut().forgetSocialSignIn = [&] { ++forgotten; };
    Set(store, keys::userLastClickedBtnType, "fbBtn");
    Set(store, keys::isSetCustomAvatar, 1);
    // A picture other than the first, so that the reset to picture 1 can be seen.
    Set(store, keys::currentGuestProfilePicValue, "GuestProfilePic_7");
    g->myAvatar = Picture{"url:https://graph.example/1/picture", "bytes"};
    lobby->signOut().OnLogoutOKBtn();
    // For a social user the kind of sign-in is cleared, while an email user's is kept, as the next
    // test shows.
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "");
    EXPECT_EQ(Get(store, keys::currentGuestProfilePicValue), "GuestProfilePic_1");
    EXPECT_EQ(Get(store, keys::myAvatarUrl), "GuestProfilePic_1");
    EXPECT_FALSE(store.HasKey(keys::isSetCustomAvatar.name));
    // Setting, session and lobby image must all change, or the lobby would go on showing the
    // network's picture.
    EXPECT_EQ(g->myAvatar.sprite, "GuestProfilePic_1");
    EXPECT_EQ(lobby->Find("userProfilePicLobbyScreen")->image->sprite, "GuestProfilePic_1");
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(forgotten, 1);
    EXPECT_FALSE(store.HasKey(keys::isDefaultAccessTokenSet.name));
    EXPECT_EQ(g->currentScreenName, ScreenName::LaunchScreen);
}

TEST_F(ProfileTest, SigningOutForgetsTheOwnPhotoButNotTheNetworkOfAnotherUser) {
    int signedOut = 0, forgotten = 0;
    lobby->signOut().socialSignOut = [&] { ++signedOut; };
    lobby->signOut().forgetSocialSignIn = [&] { ++forgotten; };
    Set(store, keys::userLastClickedBtnType, "signInBtn");
    Set(store, keys::isSetCustomAvatar, 1);
    Set(store, keys::myAvatarPath, "/data/MyAvatarPic.png");
    Set(store, keys::currentGuestProfilePicValue, "GuestProfilePic_4");
    // Both the avatar and the kept photo are set, since signing out has to replace the photo in
    // the session as well as its settings.
    g->myAvatar = g->myAvatarTexture = Picture{"url:file:/data/MyAvatarPic.png", "png"};
    lobby->signOut().OnLogoutOKBtn();
    EXPECT_EQ(Get(store, keys::userLastClickedBtnType), "signInBtn");
    EXPECT_FALSE(store.HasKey(keys::isSetCustomAvatar.name));
    EXPECT_EQ(Get(store, keys::myAvatarPath), "");
    // Falls back to the built-in picture stored earlier, number 4, and not to number 1 as for a
    // social user.
    EXPECT_EQ(g->myAvatarTexture.sprite, "GuestProfilePic_4");
    EXPECT_EQ(signedOut, 0);
    // The saved social sign-in is forgotten for an email user too, although nothing is signed out
    // of the network.
    EXPECT_EQ(forgotten, 1);

    // The social side's own logout button signs out of the network first.
    Set(store, keys::isDefaultAccessTokenSet, 1);
    lobby->signOut().OnLogoutWithFB();
    EXPECT_EQ(signedOut, 1);
    // The key was set to 1 just before the call, so its absence shows that this way of signing out
    // removes it.
    EXPECT_FALSE(store.HasKey(keys::isDefaultAccessTokenSet.name));
}

}  // namespace
}  // namespace mirvo
