/*
 * Holds launch-screen situations as a table: each row pairs two names with a function that brings
 * a ViewLaunchScreen there through its own methods. Some rows only show a popup; the form rows
 * show it, fill fields with TypeInto and then submit, so the alert comes from the screen's own
 * handling. No row closes what an earlier one opened, so a caller that reuses one screen runs
 * CloseLaunchPopups in between.
 */
#pragma once

// The launch screen's states a player meets, each popup with its longest alert or message, for the tests
// that draw or check them all: a label for traces and a file name for pictures.

#include <functional>
#include <string>

#include "mirvo/core/Globals.h"
#include "mirvo/signin/ViewLaunchScreen.h"

namespace mirvo::testing {

// A field that is not found or takes no input is skipped silently, so after a renamed element a
// row may end in a different alert from the one its label names.
inline void TypeInto(ViewLaunchScreen& s, const char* field, const std::string& text) {
    if (Element* e = s.Find(field); e && e->input) e->input->text = text;
}

struct LaunchState {
    const char* label;
    const char* shot;
    std::function<void(ViewLaunchScreen&)> open;
};

inline const LaunchState kLaunchStates[] = {
    {"entry", "launch", [](ViewLaunchScreen&) {}},
    {"ways in", "ways_in", [](ViewLaunchScreen& s) { s.AnimateLoginPowerBtnsParent(); }},
    {"sign-in, invalid e-mail", "signin_invalid_email",
     [](ViewLaunchScreen& s) {
         s.ShowSignInPopup();
         // No dot after the @ makes the address invalid, while the password is filled in so that
         // it is not the cause of the alert.
         TypeInto(s, "userEmailInputFieldSignIn", "asha@example");
         TypeInto(s, "userPasswordInputFieldSignIn", "secret");
         s.OnSignIn();
     }},
    {"sign-in, empty fields", "signin_empty", [](ViewLaunchScreen& s) { s.ShowSignInPopup(); }},
    {"new account, passwords differ", "new_account_mismatch",
     [](ViewLaunchScreen& s) {
         s.ShowCreateNewAccountPopup();
         TypeInto(s, "userNameInputFieldCreateAccount", "Asha");
         TypeInto(s, "userEmailInputFieldCreateAccount", "asha@example.com");
         // The two passwords differ only in their last character; the other fields are filled so
         // that the mismatch is what gets reported.
         TypeInto(s, "userPasswordInputFieldCreateAccount", "secret1");
         TypeInto(s, "userConfirmPasswordInputFieldCreateAccount", "secret2");
         s.OnCreateAccount();
     }},
    {"guest question", "guest_confirm", [](ViewLaunchScreen& s) { s.ShowGuestAccountConfirmPopup(); }},
    {"guest, invalid name", "guest_invalid_name",
     [](ViewLaunchScreen& s) {
         s.OnGuestAccountConfirmOK();
         // Picks the seventh picture; at() throws if the list is shorter. The dot in "Meera.J"
         // below is what makes the name invalid.
         s.OnGuestUserProfilePic(s.guestProfilePicBtnsList.at(6));
         TypeInto(s, "userNameInputFieldGuestAccount", "Meera.J");
         s.OnPlayNow_GuestPopup();
     }},
    {"forgotten password, invalid e-mail", "forgot_invalid_email",
     [](ViewLaunchScreen& s) {
         s.ShowForgotPasswordPopup();
         TypeInto(s, "userEmailInputFieldForgotPassword", "asha@example");
         s.OnForgotPassword();
     }},
    {"forgotten password sent", "forgot_sent",
     [](ViewLaunchScreen& s) { s.ShowForgotPasswordSuccessPopup(); }},
    {"support mail, empty message", "support_empty_message",
     [](ViewLaunchScreen& s) {
         s.ShowSendEmailPopup();
         TypeInto(s, "userEmailInputFieldSendEmail", "asha@example.com");
         s.OnSendSupportMail();
     }},
    {"message box", "message_box",
     [](ViewLaunchScreen& s) {
         // GLOBALS::instance is read when the row is opened, not when the table is built, so it
         // must be set by then.
         s.SetSuccessPopupMsgText(GLOBALS::instance->GetLangMessage("invalid_login_details"_msg));
         s.ShowSuccessPopup();
     }},
    {"signed out, session ended", "session_ended",
     [](ViewLaunchScreen& s) {
         s.SetSuccessPopupMsgText(GLOBALS::instance->GetLangMessage("session_ended"_msg));
         s.ShowSuccessPopup();
     }},
    {"no internet", "no_internet", [](ViewLaunchScreen& s) { s.ShowNoInternetConnectionPopup(); }},
    {"server issue", "server_issue", [](ViewLaunchScreen& s) { s.ShowServerIssuePopup(); }},
    {"quit", "quit", [](ViewLaunchScreen& s) { s.ShowQuitPopup(); }},
    {"loading", "loading_popup", [](ViewLaunchScreen& s) { s.ShowLoadingPopup(); }},
};

// Closes every popup a state may have opened.
inline void CloseLaunchPopups(ViewLaunchScreen& s) {
    // Hides the popups only: typed text stays in the fields, and the "ways in" animation is not
    // reversed.
    for (Element* p :
         {s.signInPopup, s.createNewAccountPopup, s.guestAccountConfirmPopup, s.guestAccountPopup,
          s.forgotPasswordPopup, s.forgotPasswordSuccessPopup, s.sendEmailPopup, s.successPopup,
          s.internetConnectivityPopup, s.serverIssuePopup, s.quitPopup, s.loadingPopup})
        if (p) p->SetActive(false);
}

}  // namespace mirvo::testing
