/*
 * Runs the launch screen: sign-in, new account, guest play, social sign-in, forgotten password and
 * support mail. The form handlers follow one path: test the connection, read the fields, check
 * them, then post through SendRequest, which offers a retry if the transfer fails. Password and
 * guest sign-in hand an accepted reply to the shared ApplySignInReply, which ends by moving to the
 * lobby; social sign-in runs as a routine of FacebookManager instead. Awake must come before the
 * rest because it looks up the elements and binds the buttons, and Start then restores the stored
 * session and settings.
 */
#include "mirvo/signin/ViewLaunchScreen.h"

#include <charconv>

#include "mirvo/core/StoredKeys.h"
#include "mirvo/core/ViewController.h"
#include "mirvo/lobby/ViewLobbyScreen.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/signin/FacebookManager.h"
#include "mirvo/signin/SignInChecks.h"
#include "mirvo/signin/SignInReply.h"

namespace mirvo {
namespace {

constexpr std::string_view kGuestPicturePrefix = "GuestProfilePic_";
constexpr std::string_view kSupportSubject = "Need Your Support";

// A stored whole number given as text; anything else reads as 0.
std::int64_t ParseWholeNumber(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // The whole text has to be consumed: "12" gives 12, while "12x", an empty text and a number
    // too large for 64 bits give 0.
    return ec == std::errc() && ptr == end ? v : 0;
}

// "status" as text is exactly "true".
bool StatusIsTrue(const WebReply& r) {
    return json::Text(r.body, "status") == "true";
}

// Changes just the letters A to Z, so the result does not depend on the device's locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "status" read as a boolean: "true" in any letter case, or any other non-empty text that is not "false".
bool StatusReadsTrue(const WebReply& r) {
    // Looser than StatusIsTrue: "True" and "1" pass here but not there, while an empty text fails
    // in both. The guest reply is read this way.
    const std::string text = Lower(json::Text(r.body, "status"));
    return !text.empty() && text != "false";
}

bool IsPng(const std::string& bytes) {
    // The signature takes the first eight bytes, and at least one more must follow, so a bare
    // signature does not count as a picture.
    return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

}  // namespace

// Lets the social sign-in manager reach the screen without holding it. It is null when no launch
// screen exists, so users test it first.
ViewLaunchScreen* ViewLaunchScreen::instance = nullptr;

ViewLaunchScreen::ViewLaunchScreen(CoreApplication& app)
    : UIViewWithPopups(app, "launch.json", "ViewLaunchScreen", ScreenName::LaunchScreen),
      tempPasswordPopup_(std::make_unique<ChangeTempPasswordPopup>(app)) {
    instance = this;
}

ViewLaunchScreen::~ViewLaunchScreen() {
    // The socket manager and the globals hold plain pointers to this screen, so they are cleared
    // before it goes. The receiver is cleared just when it still points here, which leaves a newer
    // screen's registration alone.
    if (MySocketManager::instance && MySocketManager::instance->receivers.launch == this)
        MySocketManager::instance->receivers.launch = nullptr;
    if (GLOBALS::instance) GLOBALS::instance->RegisterScreen(ScreenName::LaunchScreen, nullptr);
    if (instance == this) instance = nullptr;
}

// Looks up the elements, hides the popups and connects the buttons. An element missing from the
// layout leaves a null pointer, which the helpers and handlers below test for.
void ViewLaunchScreen::Awake() {
    UIViewWithPopups::Awake();
    changeServerBtn = Find("changeServerBtn");
    changeServerBtnText = Find("changeServerBtnText");
    englishLanguageBtn = Find("englishLanguageBtn");
    hindiLanguageBtn = Find("hindiLanguageBtn");
    gujaratiLanguageBtn = Find("gujaratiLanguageBtn");
    successPopupMsgText = Find("successPopupMsgText");
    myAvatarImage = Find("myAvatarImage");
    goldenRingForSelectedGuestProfilePic = Find("goldenRingForSelectedGuestProfilePic");
    guestProfilePicBtnsList.clear();
    // Counts upwards until a name is missing, so the pictures must be numbered from 1 without
    // gaps: with 1, 2 and 4 in the layout just two are found. Picture n then sits at index n - 1,
    // which StoredGuestPictureButton relies on.
    for (int n = 1;; ++n) {
        Element* button = Find(std::string(kGuestPicturePrefix) + std::to_string(n));
        if (!button) break;
        guestProfilePicBtnsList.push_back(button);
    }
    userEmailInputFieldSignIn = Find("userEmailInputFieldSignIn");
    userPasswordInputFieldSignIn = Find("userPasswordInputFieldSignIn");
    signInAlertMsgText = Find("signInAlertMsgText");
    userEmailInputFieldForgotPassword = Find("userEmailInputFieldForgotPassword");
    forgotPasswordAlertMsgText = Find("forgotPasswordAlertMsgText");
    userNameInputFieldCreateAccount = Find("userNameInputFieldCreateAccount");
    userEmailInputFieldCreateAccount = Find("userEmailInputFieldCreateAccount");
    userPasswordInputFieldCreateAccount = Find("userPasswordInputFieldCreateAccount");
    userConfirmPasswordInputFieldCreateAccount = Find("userConfirmPasswordInputFieldCreateAccount");
    createAccountAlertMsgText = Find("createAccountAlertMsgText");
    userNameInputFieldGuestAccount = Find("userNameInputFieldGuestAccount");
    guestAccountAlertMsgText = Find("guestAccountAlertMsgText");
    supportEmailText = Find("supportEmailText");
    userEmailInputFieldSendEmail = Find("userEmailInputFieldSendEmail");
    userMessageInputFieldSendEmail = Find("userMessageInputFieldSendEmail");
    sendEmailAlertMsgText = Find("sendEmailAlertMsgText");
    entryBtn = Find("entryBtn");
    sendEmailBtn = Find("sendEmailBtn");
    loginBtnsParent = Find("loginBtnsParent");
    forgotPasswordPopup = Find("forgotPasswordPopup");
    forgotPasswordSuccessPopup = Find("forgotPasswordSuccessPopup");
    signInPopup = Find("signInPopup");
    createNewAccountPopup = Find("createNewAccountPopup");
    guestAccountPopup = Find("guestAccountPopup");
    guestAccountConfirmPopup = Find("guestAccountConfirmPopup");
    sendEmailPopup = Find("sendEmailPopup");
    successPopup = Find("successPopup");
    // The layout may have these popups switched on, so each starts hidden.
    for (Element* p : {forgotPasswordPopup, forgotPasswordSuccessPopup, signInPopup, createNewAccountPopup,
                       guestAccountPopup, guestAccountConfirmPopup, sendEmailPopup, successPopup}) {
        ShowPopup(p, false);
    }

    Bind("entryBtn", [this] { OnEntryBtn(); });
    Bind("powerBtnSignIn", [this] { ShowSignInPopup(); });
    Bind("createNewAccountBtn", [this] { ShowCreateNewAccountPopup(); });
    Bind("powerBtnGuest", [this] { ShowGuestAccountConfirmPopup(); });
    Bind("powerBtnForFB", [this] { OnLoginWithFB(); });
    Bind("signInBoxCloseBtn", [this] { HideSignInPopup(); });
    Bind("signInBtn", [this] { OnSignIn(); });
    Bind("forgotPasswordBtn", [this] { ShowForgotPasswordPopup(); });
    Bind("forgotPasswordBoxCloseBtn", [this] { HideForgotPasswordPopup(); });
    Bind("forgotPasswordSendBtn", [this] { OnForgotPassword(); });
    Bind("forgotPasswordSuccessBoxCloseBtn", [this] { HideForgotPasswordSuccessPopup(); });
    Bind("forgotPasswordSuccessOkBtn", [this] { HideForgotPasswordSuccessPopup(); });
    Bind("createNewAccountBoxCloseBtn", [this] { HideCreateNewAccountPopup(); });
    Bind("createAccountBtn", [this] { OnCreateAccount(); });
    Bind("guestAccountConfirmOkBtn", [this] { OnGuestAccountConfirmOK(); });
    Bind("guestAccountConfirmCancelBtn", [this] { HideGuestAccountConfirmPopup(); });
    Bind("guestAccountBoxCloseBtn", [this] { HideGuestAccountPopup(); });
    Bind("guestPlayNowBtn", [this] { OnPlayNow_GuestPopup(); });
    Bind("guestCameraBtn", [this] { OnTakeAPhotoFormCamera(); });
    Bind("guestAlbumBtn", [this] { OnSelectPhotoFromGallery(); });
    for (Element* button : guestProfilePicBtnsList) {
        // The button is captured by value, so each handler keeps its own picture after the loop
        // has moved on.
        button->Button().onClick = [this, button] { OnGuestUserProfilePic(button); };
    }
    Bind("sendEmailBtn", [this] { ShowSendEmailPopup(); });
    Bind("sendEmailBoxLaunchScreenCloseBtn", [this] { HideSendEmailPopup(); });
    Bind("sendSupportMailBtn", [this] { OnSendSupportMail(); });
    Bind("successBoxLaunchScreenCloseBtn", [this] { HideSuccessPopup(); });
    Bind("successPopupOkBtn", [this] { HideSuccessPopup(); });
    Bind("changeServerBtn", [this] { OnChangeServer(); });
    const std::pair<Element*, std::string_view> languages[] = {
        {englishLanguageBtn, "en"}, {hindiLanguageBtn, "hd"}, {gujaratiLanguageBtn, "guj"}};
    for (const auto& [button, code] : languages) {
        if (!button) continue;
        // The code is a view of a string literal, so the handler can keep it after the local array
        // is gone. A tap changes the running language and the stored one together, then converts
        // the texts and moves the highlight.
        button->Button().onClick = [this, code] {
            auto& g = app_.globals();
            g.myLangCode = std::string(code);
            Set(g.store(), keys::myLangCode, code);
            if (auto* lang = MultiLangualManager::instance) lang->ConvertScreenDataByLanguage(code);
            MarkLanguageBtn(code);
        };
    }

    // The support-mail button comes with the ways in.
    if (sendEmailBtn) sendEmailBtn->SetActive(false);
    // The layout's scale is remembered because OnEntryBtn shrinks the button to zero; Show needs
    // this value to bring it back.
    if (entryBtn) entryBtnScale_ = entryBtn->scale;
    tempPasswordPopup_->Awake();
}

void ViewLaunchScreen::Start() {
    UIViewWithPopups::Start();
    tempPasswordPopup_->Start();
    // The popup opens during a sign-in that ends in the lobby, so it is attached to the lobby's
    // camera when a lobby exists.
    if (ViewLobbyScreen::instance) tempPasswordPopup_->AttachTo(ViewLobbyScreen::instance->cam.get());
    if (MySocketManager::instance) MySocketManager::instance->receivers.launch = this;

    auto& g = app_.globals();
    auto& store = g.store();
    instance = this;
    // Either mark is enough to restore the session: the flag for the default token, or a stored
    // access token that is not empty.
    if (Get(store, keys::isDefaultAccessTokenSet) != 0 || !Get(store, keys::myAccessToken).empty()) {
        g.sessionToken.Restore();
    }
    g.ApplyLaunchScreenDefaults(pushUserId);
    g.myDeviceToken = Get(store, keys::myDeviceToken);
    g.myUserName = Get(store, keys::myUserName);
    // With no stored balance the wallet starts from zero instead of being left unset.
    if (!g.wallet.Restore()) g.wallet.Hold(0);
    g.ChooseServerFromStore();
    // Comes after the server choice, since the label is taken from isServerLive.
    if (changeServerBtnText) changeServerBtnText->SetText(ServerLabel(g.isServerLive));
    // The live/local switch is a developer's tool, not a player's.
    if (changeServerBtn) changeServerBtn->SetActive(g.config().developmentTools);
    if (supportEmailText) supportEmailText->SetText(g.config().supportEmail);
}

// Brings the screen back to its starting state however it was left: other screens hidden,
// animations stopped, buttons reset, loading popup closed and language applied.
void ViewLaunchScreen::Show() {
    UIView::Show();
    auto& g = app_.globals();
    g.currentScreenName = ScreenName::LaunchScreen;
    // A screen of its own: nobody is signed in, so nothing of the lobby or a table is drawn behind it (the
    // lobby's show steps may have run just before, on the way here).
    if (auto* lobby = ViewLobbyScreen::instance; lobby && lobby->IsShown()) lobby->Hide();
    if (auto* vc = ViewController::instance;
        vc && vc->viewGamePlayScreen && vc->viewGamePlayScreen->IsShown())
        vc->viewGamePlayScreen->Hide();
    // Each time it comes in (first start, logout, sign-out by the server) it starts from its entry button.
    loop_.CancelInvoke(this, "AnimateLoginPowerBtnsParent");
    // The running shrink is stopped before the scale is restored; otherwise its next step would
    // overwrite the value.
    if (entryBtn) {
        loop_.tweens().Kill(entryBtn);
        entryBtn->scale = entryBtnScale_;
    }
    // The sign-in buttons stay hidden until the entry button is pressed. Their animation is
    // stopped for the same reason as above.
    if (loginBtnsParent) {
        loop_.tweens().Kill(loginBtnsParent);
        loginBtnsParent->SetActive(false);
    }
    if (sendEmailBtn) sendEmailBtn->SetActive(false);
    HideLoadingPopup();
    // The lobby applies the stored language when it is shown; in front alone, the launch screen does.
    const std::string langCode = Get(g.store(), keys::myLangCode);
    ApplyLanguageToOwnTexts(langCode);
    // With no language stored yet, the highlight follows the language currently in use.
    MarkLanguageBtn(langCode.empty() ? g.myLangCode : langCode);
}

void ViewLaunchScreen::Hide() {
    UIView::Hide();
}

// ---------------------------------------------------------------------------------------------------------
// Helpers

std::string ViewLaunchScreen::InputText(const Element* field) {
    // A missing field reads as empty text, so the checks treat it like one the user left blank.
    return field && field->input ? field->input->text : std::string();
}

// Creates the input part of an element that lacks one, so the text is kept and InputText can read
// it back.
void ViewLaunchScreen::SetInputText(Element* field, const std::string& text) {
    if (!field) return;
    if (!field->input) field->input.emplace();
    field->input->text = text;
}

void ViewLaunchScreen::ClearText(Element* textElement) {
    if (textElement && textElement->text) textElement->text->text.clear();
}

void ViewLaunchScreen::ShowPopup(Element* popup, bool on) {
    if (popup) popup->SetActive(on);
}

void ViewLaunchScreen::ShowAlertText(Element* alertText, const std::string& text, float seconds) {
    app_.globals().ShowMyAlertMsg(alertText, text, kAlertRed, seconds);
}

void ViewLaunchScreen::ShowAlert(Element* alertText, MessageCode code, float seconds) {
    ShowAlertText(alertText, app_.globals().GetLangMessage(code), seconds);
}

void ViewLaunchScreen::ShowMessageBox(const std::string& text) {
    SetSuccessPopupMsgText(text);
    ShowSuccessPopup();
}

// Used for a failed transfer and also for a sign-in accepted without a usable user record. The
// retry is the handler of the button, so it reads and checks the fields afresh.
void ViewLaunchScreen::OfferRequestRetry(std::function<void()> retry) {
    OfferRetry(app_.globals().GetLangMessage("request_failed"_msg), std::move(retry));
}

// Common path of the screen's form posts. A reply marked failed leads to the retry offer and does
// not reach onReply. A refusal by the server is a normal reply, and onReply has to examine its
// status.
void ViewLaunchScreen::SendRequest(const std::string& path,
                                   std::vector<std::pair<std::string, std::string>> form, double delay,
                                   std::function<void()> retry,
                                   std::function<void(const WebReply&)> onReply) {
    ShowLoadingPopup();
    WebRequest request;
    request.method = HttpRequest::Method::Post;
    request.path = path;
    request.form = std::move(form);
    // These requests come from a screen where nobody is signed in, so they go out without the
    // session's authorization.
    request.authorized = false;
    request.handlingDelay = delay;
    app_.globals().web().Send(
        request, [this, retry = std::move(retry), onReply = std::move(onReply)](const WebReply& reply) {
            // Done before the outcome is examined, so the loading popup is closed in both cases
            // and does not cover the retry offer or a message.
            HideLoadingPopup();
            if (reply.failed) {
                // Logged by the web-service client; what the user typed stays in the popup for the retry.
                OfferRequestRetry(retry);
                return;
            }
            onReply(reply);
        });
}

// ---------------------------------------------------------------------------------------------------------
// Entry

void ViewLaunchScreen::OnEntryBtn() {
    // Entering starts afresh, so neither the room nor the global channel counts as connected any
    // more.
    if (auto* m = MySocketManager::instance) {
        m->isRoomConnectDone = false;
        m->isGlobalConnectDone = false;
    }
    if (sendEmailBtn) sendEmailBtn->SetActive(true);
    if (entryBtn) {
        loop_.tweens().ScaleTo(entryBtn->shared_from_this(), {0, 0}, kEntryShrinkSeconds, Ease::InOutQuad);
    }
    // A second press would otherwise leave two calls waiting and play the animation twice.
    loop_.CancelInvoke(this, "AnimateLoginPowerBtnsParent");
    // The delay equals the length of the shrink, so the sign-in buttons appear just as the entry
    // button has vanished.
    loop_.Invoke(this, "AnimateLoginPowerBtnsParent", kEntryShrinkSeconds,
                 [this] { AnimateLoginPowerBtnsParent(); });
}

void ViewLaunchScreen::AnimateLoginPowerBtnsParent() {
    if (!loginBtnsParent) return;
    loginBtnsParent->SetActive(true);
    // The small scale is set before the animation starts, so the buttons grow from it each time
    // and not from the full size of an earlier run. OutBack passes the final size a little and
    // then settles.
    loginBtnsParent->scale = {kLoginButtonsStartScale, kLoginButtonsStartScale};
    loop_.tweens().ScaleTo(loginBtnsParent->shared_from_this(), {1, 1}, kLoginButtonsGrowSeconds,
                           Ease::OutBack);
}

// ---------------------------------------------------------------------------------------------------------
// Sign-in

void ViewLaunchScreen::ShowSignInPopup() {
    // The stored button type outlives this screen; sharing a link reads it later to tell a guest
    // from other players.
    Set(app_.globals().store(), keys::userLastClickedBtnType, "signInBtn");
    ShowPopup(signInPopup, true);
}

// Clears the typed e-mail, password and alert, so reopening the popup shows an empty form.
void ViewLaunchScreen::HideSignInPopup() {
    SetInputText(userEmailInputFieldSignIn, "");
    SetInputText(userPasswordInputFieldSignIn, "");
    ClearText(signInAlertMsgText);
    ShowPopup(signInPopup, false);
}

// Checks the fields on the device first, so incomplete input costs no request. It is also the
// retry action, which works because the popup keeps its text until a sign-in is accepted.
void ViewLaunchScreen::OnSignIn() {
    auto& g = app_.globals();
    if (!g.CheckingForInternetConnectivity()) return;
    std::string email = InputText(userEmailInputFieldSignIn);
    const std::string password = InputText(userPasswordInputFieldSignIn);
    const auto failed = CheckSignIn(email, password);
    // The e-mail is written back after the check, so the field shows exactly the text that is
    // tested and sent, even when the check has failed.
    SetInputText(userEmailInputFieldSignIn, email);
    if (failed) {
        ShowAlert(signInAlertMsgText, *failed, kAlertSeconds);
        return;
    }
    SendRequest(
        "auth",
        {{"device_unique_id", g.device().UniqueDeviceId()},
         {"username", email},
         {"password", GLOBALS::AesCryptor().Encrypt(password)},
         {"device_id", g.myDeviceToken}},
        kReplyDelaySeconds, [this] { OnSignIn(); },
        [this](const WebReply& reply) {
            if (!StatusIsTrue(reply)) {
                // Goes through SignInRefusalText and not straight to the message table, because a
                // lockout has to name the seconds left to wait.
                ShowMessageBox(SignInRefusalText(app_.globals(), reply));
                return;
            }
            // The server accepted, but its reply held no user or token. Nobody is signed in, so
            // the same attempt is offered again.
            if (!ApplySignInReply(reply, true)) OfferRequestRetry([this] { OnSignIn(); });
        });
}

// Adds the screen's own steps to the shared sign-in. The inner call is qualified with the
// namespace because this member has the same name and would hide the free function.
bool ViewLaunchScreen::ApplySignInReply(const WebReply& reply, bool fromSignInPopup) {
    // Accepted without a user record or token: nothing is stored, nobody is signed in.
    return mirvo::ApplySignInReply(app_.globals(), reply, "sign-in",
                                   {.signedIn =
                                        [this, fromSignInPopup](const Json&) {
                                            // The typed e-mail and password are kept through
                                            // refusals and failed transfers, and are cleared once
                                            // the sign-in has been accepted.
                                            if (fromSignInPopup) {
                                                SetInputText(userEmailInputFieldSignIn, "");
                                                SetInputText(userPasswordInputFieldSignIn, "");
                                                ShowPopup(signInPopup, false);
                                            }
                                            ShowPopup(guestAccountPopup, false);
                                            if (ViewLobbyScreen::instance)
                                                ViewLobbyScreen::instance->RefreshScreenUI();
                                        },
                                    .profileApplied =
                                        [this, fromSignInPopup](const Json& user) {
                                            // Runs once the profile is applied and before the
                                            // lobby opens. Guests have no password, so a temporary
                                            // one is looked for just after a password sign-in.
                                            if (fromSignInPopup && json::Int(user, "temp_pass") == 1)
                                                tempPasswordPopup_->ShowChangeTempPasswordPopup();
                                        },
                                    .toLobby = [this] { GoToLobbyScreen(); }});
}

void ViewLaunchScreen::GoToLobbyScreen() {
    UIView* lobby = ViewLobbyScreen::instance;
    if (auto* vc = ViewController::instance; vc && lobby) {
        // ChangeView deals with the view it regards as current. If that is another one, this
        // screen has to hide itself or it would stay visible over the lobby.
        if (vc->currentView != this) Hide();
        vc->ChangeView(lobby);
        return;
    }
    // Without a view controller, or without a lobby, the switch is made by hand; a missing lobby
    // still leaves this screen hidden.
    Hide();
    if (lobby) lobby->Show();
}

void ViewLaunchScreen::ChangeViewToLaunchScreen() {
    if (auto* vc = ViewController::instance) {
        vc->ChangeView(this);
    } else {
        Show();
    }
}

void ViewLaunchScreen::OnSignedOutByServer(const std::optional<std::string>& message) {
    // The screen is changed first, because Show resets it; the message popup is opened on top of
    // the result.
    ChangeViewToLaunchScreen();
    // No value means a sign-out without an explanation, so no popup is opened.
    if (!message) return;
    SetSuccessPopupMsgText(*message);
    ShowSuccessPopup();
}

// ---------------------------------------------------------------------------------------------------------
// Forgotten password

void ViewLaunchScreen::ShowForgotPasswordPopup() {
    // Carries over the address already typed in the sign-in popup, which spares the user from
    // entering it twice.
    SetInputText(userEmailInputFieldForgotPassword, InputText(userEmailInputFieldSignIn));
    ShowPopup(forgotPasswordPopup, true);
}

void ViewLaunchScreen::HideForgotPasswordPopup() {
    SetInputText(userEmailInputFieldForgotPassword, "");
    ShowPopup(forgotPasswordPopup, false);
}

void ViewLaunchScreen::OnForgotPassword() {
    auto& g = app_.globals();
    if (!g.CheckingForInternetConnectivity()) return;
    std::string email = InputText(userEmailInputFieldForgotPassword);
    const auto failed = CheckForgotPassword(email);
    SetInputText(userEmailInputFieldForgotPassword, email);
    if (failed) {
        ShowAlert(forgotPasswordAlertMsgText, *failed, kAlertSeconds);
        return;
    }
    SendRequest(
        "forgot", {{"email", email}}, kForgotReplyDelaySeconds, [this] { OnForgotPassword(); },
        [this, email](const WebReply& reply) {
            if (!StatusIsTrue(reply)) {
                // A refusal appears inside the popup, which stays open so the address can be
                // corrected and sent again.
                ShowAlertText(forgotPasswordAlertMsgText, SignInRefusalText(app_.globals(), reply),
                              kForgotRefusedAlertSeconds);
                return;
            }
            // Puts the address into the sign-in form, ready for the user to return with the new
            // password.
            SetInputText(userEmailInputFieldSignIn, email);
            SetInputText(userEmailInputFieldForgotPassword, "");
            ShowPopup(forgotPasswordPopup, false);
            ShowForgotPasswordSuccessPopup();
        });
}

void ViewLaunchScreen::ShowForgotPasswordSuccessPopup() {
    ShowPopup(forgotPasswordSuccessPopup, true);
}

void ViewLaunchScreen::HideForgotPasswordSuccessPopup() {
    ShowPopup(forgotPasswordSuccessPopup, false);
}

// ---------------------------------------------------------------------------------------------------------
// New account

void ViewLaunchScreen::ShowCreateNewAccountPopup() {
    // A social sign-in already under way may move to the lobby at any moment, so a new form is not
    // opened over it.
    if (inFacebookLogin) return;
    ShowPopup(createNewAccountPopup, true);
}

// Clears all four fields, both passwords among them, along with the alert, so nothing typed
// remains for the next opening.
void ViewLaunchScreen::HideCreateNewAccountPopup() {
    for (Element* f : {userNameInputFieldCreateAccount, userEmailInputFieldCreateAccount,
                       userPasswordInputFieldCreateAccount, userConfirmPasswordInputFieldCreateAccount}) {
        SetInputText(f, "");
    }
    ClearText(createAccountAlertMsgText);
    ShowPopup(createNewAccountPopup, false);
}

// Registers an account but does not sign in: an accepted reply closes the form and shows the
// server's message, and the user then signs in with the new details.
void ViewLaunchScreen::OnCreateAccount() {
    auto& g = app_.globals();
    if (!g.CheckingForInternetConnectivity()) return;
    std::string name = InputText(userNameInputFieldCreateAccount);
    std::string email = InputText(userEmailInputFieldCreateAccount);
    const std::string password = InputText(userPasswordInputFieldCreateAccount);
    const std::string confirmation = InputText(userConfirmPasswordInputFieldCreateAccount);
    const auto failed = CheckNewAccount(name, email, password, confirmation);
    SetInputText(userNameInputFieldCreateAccount, name);
    SetInputText(userEmailInputFieldCreateAccount, email);
    if (failed) {
        ShowAlert(createAccountAlertMsgText, *failed, kAlertSeconds);
        return;
    }
    // Compared after the other checks have passed, so a fault in the name, e-mail or password is
    // reported first. This alert has a display time of its own.
    if (password != confirmation) {
        ShowAlert(createAccountAlertMsgText, "pass_not_match_with_confirm_pass"_msg,
                  kConfirmMismatchAlertSeconds);
        return;
    }
    std::string avatar = g.myAvatar.sprite;
    // Registration sends the name of a built-in picture. A current avatar such as
    // "GuestProfilePic_4" is used as it is; one without that prefix is replaced by the stored
    // choice, and an empty choice by the default.
    if (!avatar.starts_with(kGuestPicturePrefix)) avatar = Get(g.store(), keys::currentGuestProfilePicValue);
    if (avatar.empty()) avatar = std::string(keys::kDefaultGuestProfilePic);
    SendRequest(
        "registration",
        {{"username", name},
         {"email", email},
         {"password", GLOBALS::AesCryptor().Encrypt(password)},
         {"avatar", avatar},
         {"device_id", g.myDeviceToken}},
        kReplyDelaySeconds, [this] { OnCreateAccount(); },
        [this](const WebReply& reply) {
            // An accepted reply shows its own message; a refused one goes through the refusal
            // text, which can include a waiting time.
            const std::string text = StatusIsTrue(reply) ? app_.globals().GetLangMessage(reply.message)
                                                         : SignInRefusalText(app_.globals(), reply);
            // The form is emptied and closed just on success. After a refusal the input stays
            // behind the message box for another try.
            if (StatusIsTrue(reply)) {
                for (Element* f :
                     {userNameInputFieldCreateAccount, userEmailInputFieldCreateAccount,
                      userPasswordInputFieldCreateAccount, userConfirmPasswordInputFieldCreateAccount}) {
                    SetInputText(f, "");
                }
                ShowPopup(createNewAccountPopup, false);
            }
            ShowMessageBox(text);
        });
}

// ---------------------------------------------------------------------------------------------------------
// Guest play

void ViewLaunchScreen::ShowGuestAccountConfirmPopup() {
    ShowPopup(guestAccountConfirmPopup, true);
}

void ViewLaunchScreen::HideGuestAccountConfirmPopup() {
    ShowPopup(guestAccountConfirmPopup, false);
}

void ViewLaunchScreen::OnGuestAccountConfirmOK() {
    ShowGuestAccountPopup();
}

// Finds the button for the stored picture name. "GuestProfilePic_3" gives n = 3 and index 2. A
// name without the prefix, a number that cannot be read, 0, or one beyond the list leaves index 0.
// Null is returned when the layout has no pictures.
Element* ViewLaunchScreen::StoredGuestPictureButton() const {
    if (guestProfilePicBtnsList.empty()) return nullptr;
    const std::string value = Get(app_.globals().store(), keys::currentGuestProfilePicValue);
    std::size_t index = 0;
    if (value.starts_with(kGuestPicturePrefix)) {
        const std::string number = value.substr(kGuestPicturePrefix.size());
        const std::int64_t n = ParseWholeNumber(number);
        // A stored name that does not name one of the pictures falls back to the first.
        if (n >= 1 && static_cast<std::size_t>(n) <= guestProfilePicBtnsList.size())
            index = static_cast<std::size_t>(n - 1);
    }
    return guestProfilePicBtnsList[index];
}

void ViewLaunchScreen::SelectGuestPicture(Element* button) {
    auto& g = app_.globals();
    if (!button) return;
    if (goldenRingForSelectedGuestProfilePic) {
        // The one ring is moved under the chosen button, so it marks a single picture at a time.
        button->AddChild(goldenRingForSelectedGuestProfilePic->shared_from_this());
        goldenRingForSelectedGuestProfilePic->SetActive(true);
    }
    const std::string sprite = button->image ? button->image->sprite : button->name;
    if (myAvatarImage) myAvatarImage->Image().sprite = sprite;
    // The picture is given a name but no bytes. Guest play therefore sends the name, as the test
    // for PNG data fails on empty bytes.
    g.myAvatar = Picture{sprite, {}};
    // Both records are replaced together, so the bytes of an earlier photo do not remain behind a
    // built-in picture.
    g.myAvatarTexture = g.myAvatar;
    g.myAvatarUrl = button->name;
}

void ViewLaunchScreen::ShowGuestAccountPopup() {
    auto& g = app_.globals();
    HideGuestAccountConfirmPopup();
    // Offers the name of the last guest attempt, so a returning guest need not type it again.
    SetInputText(userNameInputFieldGuestAccount, Get(g.store(), keys::persistGuestName));
    // Without an own photo on the device the stored built-in picture is selected. Otherwise that
    // choice is left alone and the player's own avatar is requested and shown.
    if (Get(g.store(), keys::myAvatarPath).empty()) {
        SelectGuestPicture(StoredGuestPictureButton());
    } else {
        g.GetMyAvatarPic(g.serverURI + g.myAvatarUrl);
        // Shows the avatar held at this moment; an empty name would blank the image, so it is
        // skipped.
        if (myAvatarImage && !g.myAvatar.sprite.empty()) myAvatarImage->Image().sprite = g.myAvatar.sprite;
    }
    ShowPopup(guestAccountPopup, true);
}

void ViewLaunchScreen::HideGuestAccountPopup() {
    SetInputText(userNameInputFieldGuestAccount, "");
    ClearText(guestAccountAlertMsgText);
    ShowPopup(guestAccountPopup, false);
}

void ViewLaunchScreen::OnGuestUserProfilePic(Element* selectedProfilePic) {
    if (!selectedProfilePic) return;
    auto& store = app_.globals().store();
    SelectGuestPicture(selectedProfilePic);
    Set(store, keys::currentGuestProfilePicValue, selectedProfilePic->name);
    // Choosing a built-in picture ends the use of an own photo: guest play sends photo bytes only
    // while this flag is 1.
    Set(store, keys::isSetCustomAvatar, 0);
}

void ViewLaunchScreen::OnTakeAPhotoFormCamera() {
    // A device without a picker gets an alert in the guest popup instead of a button that does
    // nothing.
    if (picker)
        picker->OnTakePhotoFromCamera();
    else
        OnAvatarPickFailed("no_camera");
}

void ViewLaunchScreen::OnSelectPhotoFromGallery() {
    if (picker)
        picker->OnSelectPhotoFromGallery();
    else
        OnAvatarPickFailed("no_camera");
}

void ViewLaunchScreen::OnOwnAvatarSaved() {
    auto& g = app_.globals();
    // The own photo replaces the built-in picture: no ring marks one of those any more.
    if (goldenRingForSelectedGuestProfilePic) goldenRingForSelectedGuestProfilePic->SetActive(false);
    // The new photo is already in the globals; the popup's image is brought into line with it, and
    // an alert from an earlier failed attempt is removed.
    if (myAvatarImage) myAvatarImage->Image().sprite = g.myAvatar.sprite;
    ClearText(guestAccountAlertMsgText);
}

void ViewLaunchScreen::OnAvatarPickFailed(const std::string& msgCode) {
    auto& g = app_.globals();
    if (guestAccountAlertMsgText)
        g.ShowMyAlertMsg(guestAccountAlertMsgText, g.GetLangMessage(msgCode), GLOBALS::kAlertRed,
                         kAlertSeconds);
}

// Starts play as a guest. A device that already holds an access token goes straight to the lobby;
// otherwise the name is checked and sent with the device id and an avatar. This method is also its
// own retry action.
void ViewLaunchScreen::OnPlayNow_GuestPopup() {
    auto& g = app_.globals();
    auto& store = g.store();
    if (!g.CheckingForInternetConnectivity()) return;
    // A stored token means a session exists, so no new guest is requested and the name field is
    // not examined.
    if (!Get(store, keys::myAccessToken).empty()) {
        ShowPopup(guestAccountPopup, false);
        g.currentScreenName = ScreenName::LobbyScreen;
        GoToLobbyScreen();
        return;
    }
    std::string name = InputText(userNameInputFieldGuestAccount);
    const auto failed = CheckGuestName(name);
    SetInputText(userNameInputFieldGuestAccount, name);
    if (failed) {
        ShowAlert(guestAccountAlertMsgText, *failed, kAlertSeconds);
        return;
    }
    std::string avatar;
    // An own photo travels as Base64 text, and just when its bytes are a PNG. In other cases the
    // sprite name is sent, or the stored picture name if there is no sprite.
    if (Get(store, keys::isSetCustomAvatar) == 1 && IsPng(g.myAvatarTexture.bytes)) {
        avatar = Base64Encode(g.myAvatarTexture.bytes);
    } else {
        avatar = g.myAvatar.sprite;
        if (avatar.empty()) avatar = Get(store, keys::currentGuestProfilePicValue);
    }
    // Stored before the request goes out, so the popup offers the name again even when the attempt
    // fails.
    Set(store, keys::persistGuestName, name);
    g.myUserName = name;
    SendRequest(
        "guestuser",
        {{"device_unique_id", g.device().UniqueDeviceId()},
         {"username", name},
         {"avatar", avatar},
         {"device_id", g.myDeviceToken}},
        kReplyDelaySeconds, [this] { OnPlayNow_GuestPopup(); },
        [this](const WebReply& reply) {
            // Recorded for any reply the server gave, accepted or refused, but not when the
            // transfer itself failed.
            Set(app_.globals().store(), keys::userLastClickedBtnType, "guestBtn");
            if (!StatusReadsTrue(reply)) {
                ShowMessageBox(SignInRefusalText(app_.globals(), reply));
                return;
            }
            if (!ApplySignInReply(reply, false)) OfferRequestRetry([this] { OnPlayNow_GuestPopup(); });
        });
}

// ---------------------------------------------------------------------------------------------------------
// Social sign-in

void ViewLaunchScreen::OnLoginWithFB() {
    auto& g = app_.globals();
    if (!g.CheckingForInternetConnectivity()) return;
    // The work runs as a routine because it waits for the service's dialog; this handler returns
    // at once.
    loop_.StartRoutine(this, "ConnectWithFB", ConnectWithFB());
    Set(g.store(), keys::userLastClickedBtnType, "fbBtn");
    HideGuestAccountConfirmPopup();
}

Routine ViewLaunchScreen::ConnectWithFB() {
    // Blocks the new account popup until the attempt ends. Each way out of the routine below
    // lowers the flag again.
    inFacebookLogin = true;
    co_await WaitForSeconds{kConnectWithFBDelaySeconds};
    FacebookManager* fb = FacebookManager::instance;
    if (!fb) {
        app_.services().logger.Write("No social sign-in on this device");
        inFacebookLogin = false;
        co_return;
    }
    struct Outcome {
        bool finished = false;
        std::string error;
    };
    // Shared, because the callbacks belong to a routine owned by the manager and may still exist
    // after this routine has been stopped.
    auto outcome = std::make_shared<Outcome>();
    // The manager is the owner here, not this screen, so the sign-in stops with the manager and
    // can outlast this screen. The last argument leaves out the permission check, so a user who is
    // already signed in is registered again.
    loop_.StartRoutine(fb, "FacebookConnect",
                       fb->FacebookConnect([outcome](bool finished) { outcome->finished = finished; },
                                           [outcome](const std::string& e) { outcome->error = e; }, false));
    // The manager going away stops its routine; the wait ends with it.
    while (!outcome->finished && FacebookManager::instance == fb) co_await NextFrame();
    // The error is just logged here; a cancelled dialog has already been reported to the user by
    // the manager.
    if (!outcome->error.empty()) app_.services().logger.Write("Social sign-in: " + outcome->error);
    inFacebookLogin = false;
}

void ViewLaunchScreen::OnLogoutWithFB() {
    if (!app_.globals().CheckingForInternetConnectivity()) return;
    // Ends the social service's session. The game server session and the stored access token are
    // not touched here.
    if (FacebookManager* fb = FacebookManager::instance) fb->FacebookLogout();
}

// ---------------------------------------------------------------------------------------------------------
// Support mail

void ViewLaunchScreen::ShowSendEmailPopup() {
    const auto& g = app_.globals();
    // An unknown address does not overwrite what is in the field, so an address typed earlier
    // survives reopening the popup.
    if (!g.myEmail.empty()) SetInputText(userEmailInputFieldSendEmail, g.myEmail);
    ShowPopup(sendEmailPopup, true);
}

// Clears the message but keeps the e-mail address, which is likely to be wanted again for the next
// mail.
void ViewLaunchScreen::HideSendEmailPopup() {
    SetInputText(userMessageInputFieldSendEmail, "");
    ShowPopup(sendEmailPopup, false);
}

void ViewLaunchScreen::OnSendSupportMail() {
    auto& g = app_.globals();
    if (!g.CheckingForInternetConnectivity()) return;
    std::string email = InputText(userEmailInputFieldSendEmail);
    const std::string message = InputText(userMessageInputFieldSendEmail);
    const auto failed = CheckSupportMail(email, message);
    SetInputText(userEmailInputFieldSendEmail, email);
    if (failed) {
        ShowAlert(sendEmailAlertMsgText, *failed, kAlertSeconds);
        return;
    }
    // A player called Player1 sends "Player1 - Need Your Support"; without a name the subject is
    // the fixed text alone.
    const std::string subject = g.myUserName.empty() ? std::string(kSupportSubject)
                                                     : g.myUserName + " - " + std::string(kSupportSubject);
    Device& device = g.device();
    // Build, device and system details are appended to the message, so the user does not have to
    // describe them. The lines are parted with HTML breaks.
    const std::string body = message + "<br><br>Build No : " + device.ApplicationVersion() +
                             "<br>Device Model : " + device.DeviceModel() +
                             "<br>OS : " + device.OperatingSystem() +
                             "<br>Device Unique ID : " + device.UniqueDeviceId();
    SendRequest(
        "supportEmail",
        {{"userEmail", MyEscapeURL(email)}, {"emailSubject", subject}, {"emailBody", MyEscapeURL(body)}},
        kReplyDelaySeconds, [this] { OnSendSupportMail(); },
        [this](const WebReply& reply) {
            // Fetched again because the handler captures just this; the reference of the outer
            // function is not available when the reply arrives.
            auto& g = app_.globals();
            if (StatusIsTrue(reply)) {
                // Closing the popup clears the message, so it is done on success alone. After a
                // failure the text is still there to be sent again.
                HideSendEmailPopup();
                ShowMessageBox(g.GetLangMessage("sendSupportEmail_Success"_msg));
            } else {
                ShowMessageBox(g.GetLangMessage("sendSupportEmail_Failed"_msg));
            }
        });
}

// ---------------------------------------------------------------------------------------------------------
// Message box, server switch, quit, language buttons

void ViewLaunchScreen::SetSuccessPopupMsgText(const std::string& text) {
    if (!successPopupMsgText) return;
    // The font is chosen before the text is set, since Gujarati needs one with its own letters and
    // the language may have changed since the last message.
    SwitchFontForLanguage(*successPopupMsgText, app_.globals().myLangCode == "guj",
                          GLOBALS::kGujaratiLightFont);
    successPopupMsgText->SetText(text);
}

void ViewLaunchScreen::ShowSuccessPopup() {
    ShowPopup(successPopup, true);
}

void ViewLaunchScreen::HideSuccessPopup() {
    ShowPopup(successPopup, false);
}

// Switches between the live and the local server. The flag, the socket address and the label
// change together, and the choice is stored for the next start. The address is the chosen base
// followed by "/ws/".
void ViewLaunchScreen::OnChangeServer() {
    auto& g = app_.globals();
    g.isServerLive = !g.isServerLive;
    g.mainURI = (g.isServerLive ? g.serverURI : g.localURI) + "/ws/";
    if (changeServerBtnText) changeServerBtnText->SetText(ServerLabel(g.isServerLive));
    Set(g.store(), keys::isServerLive, g.isServerLive ? 1 : 0);
}

void ViewLaunchScreen::ShowQuitPopup() {
    // Closed first, so the guest question does not stay open together with the quit question.
    HideGuestAccountConfirmPopup();
    UIViewWithPopups::ShowQuitPopup();
}

void ViewLaunchScreen::OnQuit() {
    app_.services().device.Quit();
}

// Resets the three buttons and then highlights one, so no earlier highlight remains. Any code
// other than "hd" or "guj", an empty one included, marks the English button.
void ViewLaunchScreen::MarkLanguageBtn(std::string_view code) {
    DoInActiveAllLanguageBtns();
    Element* button = code == "hd"    ? hindiLanguageBtn
                      : code == "guj" ? gujaratiLanguageBtn
                                      : englishLanguageBtn;
    if (!button) return;
    if (button->image) button->image->sprite = activeBtnSprite;
    // The label is the button's first child. The list is tested before Child(0) is asked for, and
    // a button without a text label keeps just its sprite change.
    if (Element* label = button->children().empty() ? nullptr : button->Child(0); label && label->text)
        label->text->font = openSansSemiBoldFont;
}

// Gives each language button its plain look, sprite and font alike; MarkLanguageBtn depends on
// both being reset here.
void ViewLaunchScreen::DoInActiveAllLanguageBtns() {
    for (Element* button : {englishLanguageBtn, hindiLanguageBtn, gujaratiLanguageBtn}) {
        if (!button) continue;
        if (button->image) button->image->sprite = deactiveBtnSprite;
        if (Element* label = button->children().empty() ? nullptr : button->Child(0); label && label->text)
            label->text->font = openSansLightFont;
    }
}

}  // namespace mirvo
