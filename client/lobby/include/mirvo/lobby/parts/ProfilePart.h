#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/LobbyContext.h"
#include "mirvo/platform/PictureService.h"

namespace mirvo {

struct Picture;

// The account and profile popups of the lobby: the profile (name, picture, chips, statistics), the editor of
// the name and picture (the built-in pictures with their golden ring, an own photo), the account info of a
// user-name-and-password account, changing the password, the temporary-password popup and the forgotten
// password mail. Every field is checked before a request goes out; a failed check shows its message in the
// popup's alert text.
class ProfilePart : public AvatarPickScreen {
  public:
    static constexpr float kCheckAlertSeconds = 4.0f;
    static constexpr float kServerAlertSeconds = 5.0f;
    static constexpr int kBuiltInPictures = 10;

    ProfilePart(LobbyContext& lobby, LobbyScreenView& screen);
    ~ProfilePart() override;
    ProfilePart(const ProfilePart&) = delete;
    ProfilePart& operator=(const ProfilePart&) = delete;

    // Finds the popups, binds their buttons and fields, and hides them.
    void Bind();

    // The own-photo picker (none: the camera and album buttons say there is no camera).
    AvatarPicking* picker = nullptr;
    // Shows the temporary-password popup the sign-in screen owns (none: nothing to show).
    std::function<void()> showChangeTempPasswordPopup;

    // ---- Profile
    // The avatar tapped: the profile popup over the invitations (nothing while offline).
    void OnProfile();
    void ShowProfilePopup();
    void HideProfilePopuup();
    // The statistics texts from the session's profile figures.
    void UserDataFieldComputations();

    // ---- Editor of the name and picture
    void ShowUpdateProfilePopup();
    void HideUpdateProfilePopup();
    void OnUpdateProfileSave();
    void OnEditUserName();
    void OnUpdateDefaultUserProfilePic(Element* selectedProfilePic);
    // "GuestProfilePic_<n>": the ring and the editor's picture on built-in picture n.
    void SetDefaultGuestProfilePic(const std::string& guestProfilePicName);
    void SetGuestProfilePic(int profilePicIndex);
    void OnTakeAPhotoFromCamera();
    void OnSelectPhotoFromGallery();
    void UpdateUserNameAndAvatar();

    // ---- Account info
    void ShowChangeAccountInfoPopup();
    void HideChangeAccountInfoPopup();
    void OnChangeAccountInfoSave();

    // ---- Passwords
    void ShowChangePasswordPopup();
    void HideChangePasswordPopup();
    void OnChangePasswordSave();
    void ShowChangeTempPasswordPopup();
    void ShowForgotPasswordPopup();
    void HideForgotPasswordPopup();
    void OnForgotPassword();
    void ShowForgotPasswordSuccessPopup();
    void HideForgotPasswordSuccessPopup();

    // ---- Checks (each shows its own message and returns whether the fields pass)
    bool CheckingForChagneProfileValidations();
    bool CheckingForChagneAccountInfoValidations();
    bool CheckingForChangePasswordValidation();
    bool CheckingForForgotPasswordValidations();

    // The avatar on the popups' pictures.
    void ShowMyAvatar(const Picture& avatar);
    void ShowGuestProfilePicture(const std::string& pictureName);

    // AvatarPickScreen: an own photo became the avatar, or the pick changed nothing.
    void OnOwnAvatarSaved() override;
    void OnAvatarPickFailed(const std::string& msgCode) override;

    bool isUserNameEdit = false;
    bool isChangeAccountInfoPopupShow = false;
    std::vector<Element*> profilePicBtnsListForUpdateProfilePopup;
    Element* goldenRingForUpdateProfilePopup = nullptr;

  private:
    bool CheckName(Element* field, Element* alert);
    void Alert(Element* alertText, std::string_view msgCode, float seconds, bool good = false);
    void PostProfile(std::vector<std::pair<std::string, std::string>> form);
    void OnProfileReply(const WebReply& reply);
    void OnChangePasswordReply(const WebReply& reply);
    void OnForgotPasswordReply(const WebReply& reply);
    void PlaceGoldenRing(Element* button);
    std::string AvatarSprite() const;

    LobbyContext& lobby_;
    LobbyScreenView& screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Element* profilePopup_ = nullptr;
    Element* profilePopupPic_ = nullptr;
    Element* profileUserNameText_ = nullptr;
    Element* profileBalanceText_ = nullptr;
    Element* changeAccountInfoBtn_ = nullptr;
    Element* profilePopupAlertMsgText_ = nullptr;
    Element* profileBestHandText_ = nullptr;
    Element* profileGamesPlayedText_ = nullptr;
    Element* profileHandsWonText_ = nullptr;
    Element* profileAvgBetText_ = nullptr;
    Element* profileMaxChipLevelText_ = nullptr;
    Element* profileTotalChipsBetText_ = nullptr;

    Element* updateProfilePopup_ = nullptr;
    Element* updateProfilePic_ = nullptr;
    Element* userNameInputFieldForUpdateProfilePopup_ = nullptr;
    Element* updateUserProfileAlertText_ = nullptr;

    Element* changeAccountInfoPopup_ = nullptr;
    Element* userNameInputFieldChangeAccountInfoPopup_ = nullptr;
    Element* userEmailInputFieldChangeAccountInfoPopup_ = nullptr;
    Element* changeAccountInfoAlertMsgText_ = nullptr;

    Element* changePasswordPopup_ = nullptr;
    Element* userCurrentPwdInputFieldChangePwdPopup_ = nullptr;
    Element* userNewPwdInputFieldChangePwdPopup_ = nullptr;
    Element* userConfirmNewPwdInputFieldChangePwdPopup_ = nullptr;
    Element* changePwdAlertMsgText_ = nullptr;

    Element* forgotPasswordPopup_ = nullptr;
    Element* userEmailInputFieldForgotPassword_ = nullptr;
    Element* forgotPasswordAlertMsgText_ = nullptr;
    Element* forgotPasswordSuccessPopup_ = nullptr;

    Element* pvtTableInvitationsPopup_ = nullptr;
};

}  // namespace mirvo
