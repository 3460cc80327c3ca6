#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/core/UIView.h"
#include "mirvo/net/Receivers.h"
#include "mirvo/platform/PictureService.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/signin/ChangeTempPasswordPopup.h"

namespace mirvo {

// The launch screen: the first screen a user meets when nobody is signed in on the device. It signs in with
// an e-mail account, creates accounts, signs up guests, asks for a temporary password and sends support
// mail; every way in ends in the lobby.
class ViewLaunchScreen : public UIViewWithPopups<ScreenHooks>,
                         public LaunchReceiver,
                         public AvatarPickScreen {
  public:
    static ViewLaunchScreen* instance;

    explicit ViewLaunchScreen(CoreApplication& app);
    ~ViewLaunchScreen() override;

    void Awake() override;
    // The creation steps: stored token, device id, user name and balance, server choice.
    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }

    // ---- Timing
    // The entry button gives way to the ways in: it shrinks away, then the group of sign-in buttons grows in.
    static constexpr double kEntryShrinkSeconds = 0.5;
    static constexpr double kLoginButtonsGrowSeconds = 0.6;
    static constexpr float kLoginButtonsStartScale = 0.1f;
    // How long alert texts stay: validation failures, the differing confirmation, a refused "forgot".
    static constexpr float kAlertSeconds = 4.0f;
    static constexpr float kConfirmMismatchAlertSeconds = 3.0f;
    static constexpr float kForgotRefusedAlertSeconds = 5.0f;
    // Replies are handled this long after they arrive, except "forgot", which is handled at once.
    static constexpr double kReplyDelaySeconds = 0.5;
    static constexpr double kForgotReplyDelaySeconds = 0.0;

    // Alert colour of refusals and validation failures.
    static constexpr Color kAlertRed = GLOBALS::kAlertRed;

    // ---- Entry
    void OnEntryBtn();
    void AnimateLoginPowerBtnsParent();

    // ---- Sign-in
    void ShowSignInPopup();
    void HideSignInPopup();
    void OnSignIn();
    // ---- Forgotten password
    void ShowForgotPasswordPopup();
    void HideForgotPasswordPopup();
    void OnForgotPassword();
    void ShowForgotPasswordSuccessPopup();
    void HideForgotPasswordSuccessPopup();
    // ---- New account
    void ShowCreateNewAccountPopup();
    void HideCreateNewAccountPopup();
    void OnCreateAccount();
    // ---- Guest play
    void ShowGuestAccountConfirmPopup();
    void HideGuestAccountConfirmPopup();
    void OnGuestAccountConfirmOK();
    void ShowGuestAccountPopup();
    void HideGuestAccountPopup();
    void OnGuestUserProfilePic(Element* selectedProfilePic);
    // The guest popup's camera and album buttons: the avatar picker (unset: there is no camera or album).
    AvatarPicking* picker = nullptr;
    void OnTakeAPhotoFormCamera();
    void OnSelectPhotoFromGallery();
    // AvatarPickScreen: the own photo is the guest's picture, or the pick changed nothing and says why.
    void OnOwnAvatarSaved() override;
    void OnAvatarPickFailed(const std::string& msgCode) override;
    void OnPlayNow_GuestPopup();
    // ---- Social sign-in (through the social sign-in manager)
    void OnLoginWithFB();
    // Sets inFacebookLogin until the manager's sign-in reports finished; an error text is only logged.
    Routine ConnectWithFB();
    void OnLogoutWithFB();
    // The social sign-in starts this long after the button.
    static constexpr double kConnectWithFBDelaySeconds = 0.05;
    // ---- Support mail
    void ShowSendEmailPopup();
    void HideSendEmailPopup();
    void OnSendSupportMail();
    // ---- Message box, server, quit, language buttons
    void ShowSuccessPopup();
    void HideSuccessPopup();
    void SetSuccessPopupMsgText(const std::string& text);
    void OnChangeServer();
    void ShowQuitPopup() override;
    void OnQuit() override;
    void DoInActiveAllLanguageBtns();

    // ---- Called by others
    void HideInternetConnectivityPopup() { HideNoInternetConnectionPopup(); }
    void ShowInternetConnectivityPopup() { ShowNoInternetConnectionPopup(); }
    void GoToLobbyScreen();
    void ChangeViewToLaunchScreen();
    void OnSignedOutByServer(const std::optional<std::string>& message) override;

    // The server button's label for the current choice.
    static std::string ServerLabel(bool isServerLive) {
        return isServerLive ? "Server : Live" : "Server : Local";
    }

    // ---- Fields
    // The push service's current user id, stored as the device token on the first run.
    std::string pushUserId;

    Element* changeServerBtn = nullptr;
    Element* changeServerBtnText = nullptr;
    Element* englishLanguageBtn = nullptr;
    Element* hindiLanguageBtn = nullptr;
    Element* gujaratiLanguageBtn = nullptr;
    std::string activeBtnSprite = "ActiveBtn";
    std::string deactiveBtnSprite = "DeactiveBtn";
    std::string openSansLightFont = "latin";
    std::string openSansSemiBoldFont = "latinBold";
    Element* successPopupMsgText = nullptr;
    Element* myAvatarImage = nullptr;
    Element* goldenRingForSelectedGuestProfilePic = nullptr;
    std::vector<Element*> guestProfilePicBtnsList;
    Element* userEmailInputFieldSignIn = nullptr;
    Element* userPasswordInputFieldSignIn = nullptr;
    Element* signInAlertMsgText = nullptr;
    Element* userEmailInputFieldForgotPassword = nullptr;
    Element* forgotPasswordAlertMsgText = nullptr;
    Element* userNameInputFieldCreateAccount = nullptr;
    Element* userEmailInputFieldCreateAccount = nullptr;
    Element* userPasswordInputFieldCreateAccount = nullptr;
    Element* userConfirmPasswordInputFieldCreateAccount = nullptr;
    Element* createAccountAlertMsgText = nullptr;
    Element* userNameInputFieldGuestAccount = nullptr;
    Element* guestAccountAlertMsgText = nullptr;
    Element* supportEmailText = nullptr;
    Element* userEmailInputFieldSendEmail = nullptr;
    Element* userMessageInputFieldSendEmail = nullptr;
    Element* sendEmailAlertMsgText = nullptr;
    Element* entryBtn = nullptr;
    Element* sendEmailBtn = nullptr;
    Element* loginBtnsParent = nullptr;
    Element* forgotPasswordPopup = nullptr;
    Element* forgotPasswordSuccessPopup = nullptr;
    Element* signInPopup = nullptr;
    Element* createNewAccountPopup = nullptr;
    Element* guestAccountPopup = nullptr;
    Element* guestAccountConfirmPopup = nullptr;
    Element* sendEmailPopup = nullptr;
    Element* successPopup = nullptr;
    // True while a social sign-in runs; the new-account popup does not open meanwhile.
    bool inFacebookLogin = false;
    bool fromTableCreator = false;
    Json notificationRecipientData;

    // The lobby's change-temporary-password popup (a minimal one, shown over the lobby).
    ChangeTempPasswordPopup& changeTempPasswordPopup() { return *tempPasswordPopup_; }

  private:
    // The shared request routine: connectivity was checked and the form validated; shows the loading popup,
    // posts the form without the authorization header and hands the parsed reply over after `delay`. A
    // failed transfer or a reply that is not JSON hides the loading popup and offers `retry`.
    void SendRequest(const std::string& path, std::vector<std::pair<std::string, std::string>> form,
                     double delay, std::function<void()> retry, std::function<void(const WebReply&)> onReply);
    // The shared sign-in success steps (token, profile, settings, variations, countdowns, lobby); false when
    // the reply holds no usable user record.
    bool ApplySignInReply(const WebReply& reply, bool fromSignInPopup);
    // Shows the text of a message code in an alert text, in red, for `seconds`.
    void ShowAlert(Element* alertText, MessageCode code, float seconds);
    void ShowAlertText(Element* alertText, const std::string& text, float seconds);
    void ShowMessageBox(const std::string& text);
    static std::string InputText(const Element* field);
    static void SetInputText(Element* field, const std::string& text);
    static void ClearText(Element* textElement);
    void ShowPopup(Element* popup, bool on);
    void SelectGuestPicture(Element* button);
    // The language button of `code` selected, the others not.
    void MarkLanguageBtn(std::string_view code);
    // The guest picture named in the stored currentGuestProfilePicValue (the first one when it names none).
    Element* StoredGuestPictureButton() const;
    void OfferRequestRetry(std::function<void()> retry);

    std::unique_ptr<ChangeTempPasswordPopup> tempPasswordPopup_;
    // The entry button's drawn size, restored each time the screen comes in.
    Vec2 entryBtnScale_{1, 1};
};

}  // namespace mirvo
