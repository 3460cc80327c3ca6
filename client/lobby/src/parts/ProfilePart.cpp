/*
 * Drives the player's profile popups in the lobby: viewing the profile, editing name and picture,
 * account info, changing the password and asking for a forgotten one. Bind must run first, since
 * it looks up the elements and attaches the handlers that the other methods rely on. A save checks
 * its input field, posts a form through the web client with a loading popup up, and finishes in a
 * matching reply method. Name, avatar and balance live in the shared GLOBALS and its settings
 * store, and isUserNameEdit carries "something was changed" between the editing handlers, the
 * saves and the closing of the editor.
 */
#include "mirvo/lobby/parts/ProfilePart.h"

#include <charconv>

#include "mirvo/cipher/AesCryptor.h"
#include "mirvo/core/FieldChecks.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

namespace {

constexpr Color kAlertRed{1.0f, 0.25f, 0.25f, 1.0f};
constexpr Color kAlertGreen{0.35f, 0.95f, 0.45f, 1.0f};
constexpr std::string_view kGuestPicturePrefix = "GuestProfilePic_";

// A missing element or one without an input reads as an empty string, so the checks treat it just
// like a field left blank.
std::string InputText(const Element* field) {
    return field && field->input ? field->input->text : std::string();
}

void SetInput(Element* field, const std::string& text) {
    if (field && field->input) field->input->text = text;
}

// An empty sprite name leaves the current picture in place instead of blanking it.
void SetSprite(Element* e, const std::string& sprite) {
    if (e && !sprite.empty()) e->Image().sprite = sprite;
}

// The number after "GuestProfilePic_", or 0.
int GuestPictureNumber(std::string_view name) {
    if (!name.starts_with(kGuestPicturePrefix)) return 0;
    name.remove_prefix(kGuestPicturePrefix.size());
    // For "GuestProfilePic_12" the remaining "12" is read to its end and gives 12.
    // "GuestProfilePic_3b" stops at the b, a bare prefix has no digits, and a number too big for
    // int is an error, so all three give 0.
    int n = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    return ec == std::errc() && end == name.data() + name.size() ? n : 0;
}

// Currency and amount, or currency and "0" when the amount is not above zero.
std::string AmountOrZero(const std::string& currency, Chips amount) {
    return currency + (amount > 0 ? FormatAmount(amount) : std::string("0"));
}

// Compares the first eight bytes with the PNG signature. The size must be above 8, so a signature
// with nothing after it does not count as a picture. The rest of the data is not looked at.
bool IsPngBytes(const std::string& bytes) {
    return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

}  // namespace

ProfilePart::ProfilePart(LobbyContext& lobby, LobbyScreenView& screen) : lobby_(lobby), screen_(screen) {}

// Clearing the flag turns off the web replies still under way, whose handlers test it before they
// touch this object. Invokes registered on the loop for this object are cancelled as well.
ProfilePart::~ProfilePart() {
    *alive_ = false;
    lobby_.Loop().CancelInvokes(this);
}

// Finds the elements by name, attaches the handlers and leaves the six main popups hidden. Element
// lookups may come back null, which is why the helpers and most later uses test the pointer first.
void ProfilePart::Bind() {
    auto f = [this](std::string_view n) { return lobby_.Find(n); };
    profilePopup_ = f("profilePopup");
    profilePopupPic_ = f("profilePopupPic");
    profileUserNameText_ = f("profileUserNameText");
    profileBalanceText_ = f("profileBalanceText");
    changeAccountInfoBtn_ = f("changeAccountInfoBtn");
    profilePopupAlertMsgText_ = f("profilePopupAlertMsgText");
    profileBestHandText_ = f("profileBestHandText");
    profileGamesPlayedText_ = f("profileGamesPlayedText");
    profileHandsWonText_ = f("profileHandsWonText");
    profileAvgBetText_ = f("profileAvgBetText");
    profileMaxChipLevelText_ = f("profileMaxChipLevelText");
    profileTotalChipsBetText_ = f("profileTotalChipsBetText");
    updateProfilePopup_ = f("updateProfilePopup");
    updateProfilePic_ = f("updateProfilePic");
    userNameInputFieldForUpdateProfilePopup_ = f("userNameInputFieldForUpdateProfilePopup");
    updateUserProfileAlertText_ = f("updateUserProfileAlertText");
    goldenRingForUpdateProfilePopup = f("goldenRingForUpdateProfilePopup");
    changeAccountInfoPopup_ = f("changeAccountInfoPopup");
    userNameInputFieldChangeAccountInfoPopup_ = f("userNameInputFieldChangeAccountInfoPopup");
    userEmailInputFieldChangeAccountInfoPopup_ = f("userEmailInputFieldChangeAccountInfoPopup");
    changeAccountInfoAlertMsgText_ = f("changeAccountInfoAlertMsgText");
    changePasswordPopup_ = f("changePasswordPopup");
    userCurrentPwdInputFieldChangePwdPopup_ = f("userCurrentPwdInputFieldChangePwdPopup");
    userNewPwdInputFieldChangePwdPopup_ = f("userNewPwdInputFieldChangePwdPopup");
    userConfirmNewPwdInputFieldChangePwdPopup_ = f("userConfirmNewPwdInputFieldChangePwdPopup");
    changePwdAlertMsgText_ = f("changePwdAlertMsgText");
    forgotPasswordPopup_ = f("forgotPasswordPopup");
    userEmailInputFieldForgotPassword_ = f("userEmailInputFieldForgotPassword");
    forgotPasswordAlertMsgText_ = f("forgotPasswordAlertMsgText");
    forgotPasswordSuccessPopup_ = f("forgotPasswordSuccessPopup");
    pvtTableInvitationsPopup_ = f("pvtTableInvitationsPopup");

    profilePicBtnsListForUpdateProfilePopup.clear();
    // The buttons are numbered from 1 without gaps, and the first missing one ends the search. The
    // list therefore holds profilePicBtn1 at index 0, and SetGuestProfilePic counts on picture n
    // being at index n - 1.
    for (int n = 1; n <= kBuiltInPictures; ++n) {
        Element* button = f("profilePicBtn" + std::to_string(n));
        if (!button) break;
        profilePicBtnsListForUpdateProfilePopup.push_back(button);
        lobby_.Bind(button->name, [this, button] { OnUpdateDefaultUserProfilePic(button); });
    }

    lobby_.BindTouch("userProfilePicFrame", [this] { OnProfile(); });
    lobby_.Bind("profilePopupCloseBtn", [this] { HideProfilePopuup(); });
    lobby_.Bind("editProfileBtn", [this] { ShowUpdateProfilePopup(); });
    lobby_.Bind("changeAccountInfoBtn", [this] { ShowChangeAccountInfoPopup(); });
    // Closing without saving announces nothing.
    lobby_.Bind("updateProfilePopupCloseBtn", [this] {
        isUserNameEdit = false;
        HideUpdateProfilePopup();
    });
    lobby_.Bind("updateProfileSaveBtn", [this] { OnUpdateProfileSave(); });
    lobby_.Bind("updateProfileCameraBtn", [this] { OnTakeAPhotoFromCamera(); });
    lobby_.Bind("updateProfileAlbumBtn", [this] { OnSelectPhotoFromGallery(); });
    lobby_.Bind("changeAccountInfoPopupCloseBtn", [this] { HideChangeAccountInfoPopup(); });
    lobby_.Bind("changeAccountInfoSaveBtn", [this] { OnChangeAccountInfoSave(); });
    lobby_.Bind("changePasswordBtn", [this] { ShowChangePasswordPopup(); });
    lobby_.Bind("forgotPasswordBtn", [this] { ShowForgotPasswordPopup(); });
    lobby_.Bind("changePasswordPopupCloseBtn", [this] { HideChangePasswordPopup(); });
    lobby_.Bind("changePasswordSaveBtn", [this] { OnChangePasswordSave(); });
    lobby_.Bind("forgotPasswordPopupCloseBtn", [this] { HideForgotPasswordPopup(); });
    lobby_.Bind("forgotPasswordSendBtn", [this] { OnForgotPassword(); });
    lobby_.Bind("forgotPasswordSuccessPopupCloseBtn", [this] { HideForgotPasswordSuccessPopup(); });
    lobby_.Bind("forgotPasswordSuccessOkBtn", [this] { HideForgotPasswordSuccessPopup(); });
    // Both name fields raise the same isUserNameEdit flag, so each popup resets it on opening to
    // forget edits made in the other.
    for (Element* field :
         {userNameInputFieldForUpdateProfilePopup_, userNameInputFieldChangeAccountInfoPopup_})
        if (field && field->input)
            field->input->onValueChanged = [this](const std::string&) { OnEditUserName(); };

    for (Element* p : {profilePopup_, updateProfilePopup_, changeAccountInfoPopup_, changePasswordPopup_,
                       forgotPasswordPopup_, forgotPasswordSuccessPopup_})
        lobbyui::SetShown(p, false);
}

// Looks the code up in the current language before showing it, so callers pass message codes and
// not finished text. The colour is red unless good is set.
void ProfilePart::Alert(Element* alertText, std::string_view msgCode, float seconds, bool good) {
    if (!alertText) return;
    GLOBALS& g = lobby_.Globals();
    g.ShowMyAlertMsg(alertText, g.GetLangMessage(msgCode), good ? kAlertGreen : kAlertRed, seconds);
}

// Picks the picture in order: the avatar held in the globals, then the guest picture remembered in
// the store, then the default guest picture. The result is thus a usable name even before any
// avatar is set.
std::string ProfilePart::AvatarSprite() const {
    const GLOBALS& g = lobby_.Globals();
    if (!g.myAvatar.sprite.empty()) return g.myAvatar.sprite;
    std::string guest = Get(g.store(), keys::currentGuestProfilePicValue);
    return guest.empty() ? std::string(keys::kDefaultGuestProfilePic) : guest;
}

// ---- Profile

void ProfilePart::OnProfile() {
    if (!lobby_.Online()) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    ShowProfilePopup();
}

void ProfilePart::ShowProfilePopup() {
    GLOBALS& g = lobby_.Globals();
    lobbyui::SetShown(profilePopup_, true);
    // Asks for the profile again, while the lines below draw from what the globals hold now.
    // Values that come in later reach the open popup through UserDataFieldComputations.
    g.GetMyProfile(false);
    lobbyui::SetText(profileUserNameText_, g.myUserName);
    lobbyui::SetText(profileBalanceText_, g.myCurrency + FormatAmount(g.myBalance));
    SetSprite(profilePopupPic_, AvatarSprite());
    // Account info can be edited only if the last sign-in button used was "signInBtn"; with any
    // other stored value the button is shown but does not respond.
    if (changeAccountInfoBtn_)
        changeAccountInfoBtn_->Button().interactable =
            Get(g.store(), keys::userLastClickedBtnType) == "signInBtn";
    UserDataFieldComputations();
}

// Refreshes the lobby screen after closing, so that a name or picture changed in the popups shows
// there too.
void ProfilePart::HideProfilePopuup() {
    lobbyui::SetShown(profilePopup_, false);
    screen_.RefreshScreenUI();
}

void ProfilePart::UserDataFieldComputations() {
    GLOBALS& g = lobby_.Globals();
    // Without a best hand there is no message code to look up, so the text is left as it was and
    // only a log line is written.
    if (g.myBestHandName.empty())
        g.logger().Write("Empty");
    else
        lobbyui::SetText(profileBestHandText_, g.GetLangMessage(g.myBestHandName));
    lobbyui::SetText(profileGamesPlayedText_, std::to_string(g.myGamesPlayed));
    lobbyui::SetText(profileHandsWonText_, std::to_string(g.myGameWonCount));
    lobbyui::SetText(profileAvgBetText_, AmountOrZero(g.myCurrency, g.myAvgBetChips));
    lobbyui::SetText(profileMaxChipLevelText_, AmountOrZero(g.myCurrency, g.myMaxChipLevel));
    lobbyui::SetText(profileTotalChipsBetText_, AmountOrZero(g.myCurrency, g.myTotalChipsBet));
    // A profile read while the popup is open redraws its name and chips too.
    if (profilePopup_ && profilePopup_->active) {
        lobbyui::SetText(profileUserNameText_, g.myUserName);
        lobbyui::SetText(profileBalanceText_, g.myCurrency + FormatAmount(g.myBalance));
    }
}

// ---- Checks

bool ProfilePart::CheckName(Element* field, Element* alert) {
    // The name is handed over as a local and written back before the result is looked at. Any
    // tidying CheckUserName does to it is then visible in the field, also when the check fails,
    // and a later InputText reads the same text that was checked.
    std::string name = InputText(field);
    auto failed = CheckUserName(name);
    SetInput(field, name);
    if (!failed) return true;
    Alert(alert, failed->code, kCheckAlertSeconds);
    return false;
}

bool ProfilePart::CheckingForChagneProfileValidations() {
    return CheckName(userNameInputFieldForUpdateProfilePopup_, updateUserProfileAlertText_);
}

bool ProfilePart::CheckingForChagneAccountInfoValidations() {
    return CheckName(userNameInputFieldChangeAccountInfoPopup_, changeAccountInfoAlertMsgText_);
}

bool ProfilePart::CheckingForChangePasswordValidation() {
    // Unlike the name and email checks, nothing is written back here: the three password fields
    // stay exactly as typed.
    auto failed = CheckChangePassword(InputText(userCurrentPwdInputFieldChangePwdPopup_),
                                      InputText(userNewPwdInputFieldChangePwdPopup_),
                                      InputText(userConfirmNewPwdInputFieldChangePwdPopup_));
    if (!failed) return true;
    Alert(changePwdAlertMsgText_, failed->code, kCheckAlertSeconds);
    return false;
}

bool ProfilePart::CheckingForForgotPasswordValidations() {
    std::string email = InputText(userEmailInputFieldForgotPassword_);
    auto failed = CheckEmail(email);
    // Written back as in CheckName, so OnForgotPassword sends the email in the form in which it
    // was checked.
    SetInput(userEmailInputFieldForgotPassword_, email);
    if (!failed) return true;
    Alert(forgotPasswordAlertMsgText_, failed->code, kCheckAlertSeconds);
    return false;
}

// ---- Editor

void ProfilePart::ShowUpdateProfilePopup() {
    GLOBALS& g = lobby_.Globals();
    lobbyui::SetText(profilePopupAlertMsgText_, "");
    if (!lobby_.Online()) return;
    lobbyui::SetShown(updateProfilePopup_, true);
    SetInput(userNameInputFieldForUpdateProfilePopup_, g.myUserName);
    SetSprite(updateProfilePic_, AvatarSprite());
    // The ring on the built-in picture in use, none for an own photo.
    const int n = GuestPictureNumber(AvatarSprite());
    // Picture numbers start at 1 and list indexes at 0: "GuestProfilePic_4" gives n = 4 and
    // selects index 3, which is profilePicBtn4.
    if (n > 0)
        SetGuestProfilePic(n - 1);
    else
        lobbyui::SetShown(goldenRingForUpdateProfilePopup, false);
    // Reset last, after the name field has been filled, so that nothing set off by the filling
    // counts as an edit by the player.
    isUserNameEdit = false;
}

// Closes the editor and announces the update if the edit flag is still up. A caller that wants a
// silent close must clear the flag first, as the close button does. Since the flag drops here,
// closing twice announces once.
void ProfilePart::HideUpdateProfilePopup() {
    lobbyui::SetShown(updateProfilePopup_, false);
    if (isUserNameEdit) {
        lobby_.ShowSuccessPopup(lobby_.Msg("profile_update"_msg));
        isUserNameEdit = false;
    }
}

void ProfilePart::OnEditUserName() {
    isUserNameEdit = true;
}

void ProfilePart::PlaceGoldenRing(Element* button) {
    if (!goldenRingForUpdateProfilePopup || !button) return;
    const SettingsStore& store = lobby_.Globals().store();
    // Both flags must be 1 for the ring to be hidden; with just one of them set it is still shown.
    // The position is updated either way.
    const bool ownPhotos =
        Get(store, keys::isSetCustomAvatar) == 1 && Get(store, keys::isSetFBCustomAvatar) == 1;
    lobbyui::SetShown(goldenRingForUpdateProfilePopup, !ownPhotos);
    goldenRingForUpdateProfilePopup->position = button->position;
}

// Handles a tap on a built-in picture. The choice goes into the globals and the store at once,
// while the server gets it only when the editor is saved.
void ProfilePart::OnUpdateDefaultUserProfilePic(Element* selectedProfilePic) {
    if (!selectedProfilePic) return;
    GLOBALS& g = lobby_.Globals();
    SettingsStore& store = g.store();
    isUserNameEdit = true;
    PlaceGoldenRing(selectedProfilePic);
    // The picture's name is that of the button's first child, not of the button itself. It has to
    // read "GuestProfilePic_" plus a number, otherwise neither globals nor store are changed.
    const auto& children = selectedProfilePic->children();
    const std::string name = children.empty() ? std::string() : children.front()->name;
    if (GuestPictureNumber(name) == 0) return;
    SetSprite(updateProfilePic_, name);
    g.myAvatar = Picture{name, {}};
    g.myAvatarTexture = g.myAvatar;
    g.myAvatarUrl = name;
    Set(store, keys::currentGuestProfilePicValue, name);
    Set(store, keys::myAvatarPath, "");
    // With this at 0, UpdateUserNameAndAvatar sends the picture's name instead of encoded photo
    // bytes.
    Set(store, keys::isSetCustomAvatar, 0);
    // For a player who last signed in with "fbBtn", the choice is also kept under the separate FB
    // keys.
    if (Get(store, keys::userLastClickedBtnType) == "fbBtn") {
        Set(store, keys::isSetFBCustomAvatar, 1);
        Set(store, keys::FBCustomAvatarUrl, name);
    }
}

void ProfilePart::SetDefaultGuestProfilePic(const std::string& guestProfilePicName) {
    const int n = GuestPictureNumber(guestProfilePicName);
    if (n > 0) SetGuestProfilePic(n - 1);
}

// Selects a built-in picture by its zero-based index. An index outside the list is ignored, which
// also covers a layout with fewer buttons than the number in the name. This sets the preview and
// the avatar in the globals, but neither the store nor isUserNameEdit, so showing the current
// picture does not count as an edit.
void ProfilePart::SetGuestProfilePic(int profilePicIndex) {
    if (profilePicIndex < 0 ||
        profilePicIndex >= static_cast<int>(profilePicBtnsListForUpdateProfilePopup.size()))
        return;
    Element* button = profilePicBtnsListForUpdateProfilePopup[static_cast<std::size_t>(profilePicIndex)];
    PlaceGoldenRing(button);
    const auto& children = button->children();
    if (children.empty()) return;
    const std::string name = children.front()->name;
    GLOBALS& g = lobby_.Globals();
    SetSprite(updateProfilePic_, name);
    g.myAvatar = Picture{name, {}};
    g.myAvatarTexture = g.myAvatar;
}

void ProfilePart::OnTakeAPhotoFromCamera() {
    // The picker is optional. Without one the player gets the "no_camera" alert in the editor, and
    // the gallery button answers the same way.
    if (picker)
        picker->OnTakePhotoFromCamera();
    else
        OnAvatarPickFailed("no_camera"_msg.str());
}

void ProfilePart::OnSelectPhotoFromGallery() {
    if (picker)
        picker->OnSelectPhotoFromGallery();
    else
        OnAvatarPickFailed("no_camera"_msg.str());
}

// A photo is none of the built-in pictures, so the ring goes away. Raising the edit flag makes the
// next save post the profile even if the name was not touched.
void ProfilePart::OnOwnAvatarSaved() {
    lobbyui::SetShown(goldenRingForUpdateProfilePopup, false);
    isUserNameEdit = true;
    ShowMyAvatar(lobby_.Globals().myAvatar);
}

void ProfilePart::OnAvatarPickFailed(const std::string& msgCode) {
    Alert(updateUserProfileAlertText_, msgCode, kCheckAlertSeconds);
}

void ProfilePart::OnUpdateProfileSave() {
    if (!lobby_.Online()) return;
    if (!CheckingForChagneProfileValidations()) return;
    // Must follow the check, which may have rewritten the field, and come before the post, because
    // UpdateUserNameAndAvatar takes the name from the globals.
    lobby_.Globals().myUserName = InputText(userNameInputFieldForUpdateProfilePopup_);
    // If neither name nor picture was touched, no request is sent and the editor just closes.
    if (isUserNameEdit) UpdateUserNameAndAvatar();
    HideUpdateProfilePopup();
}

void ProfilePart::UpdateUserNameAndAvatar() {
    if (!lobby_.Online()) return;
    GLOBALS& g = lobby_.Globals();
    std::string avatar;
    // A photo is sent as Base64 text, but only when the store says one is in use and the bytes
    // really start like a PNG. In all other cases the avatar is sent as a picture name.
    if (Get(g.store(), keys::isSetCustomAvatar) == 1 && IsPngBytes(g.myAvatarTexture.bytes)) {
        avatar = Base64Encode(g.myAvatarTexture.bytes);
    } else {
        avatar = g.myAvatar.sprite;
        // A sprite name that is not a built-in picture is replaced by the guest picture remembered
        // in the store.
        if (GuestPictureNumber(avatar) == 0) avatar = Get(g.store(), keys::currentGuestProfilePicValue);
    }
    PostProfile({{"username", g.myUserName}, {"avatar", avatar}});
}

// ---- Account info

void ProfilePart::ShowChangeAccountInfoPopup() {
    GLOBALS& g = lobby_.Globals();
    lobbyui::SetText(profilePopupAlertMsgText_, "");
    if (!lobby_.Online()) return;
    // Tells OnProfileReply that this popup is open, so that a successful save is reported inside
    // it.
    isChangeAccountInfoPopupShow = true;
    lobbyui::SetShown(changeAccountInfoPopup_, true);
    SetInput(userNameInputFieldChangeAccountInfoPopup_, g.myUserName);
    SetInput(userEmailInputFieldChangeAccountInfoPopup_, g.myEmail);
    isUserNameEdit = false;
}

void ProfilePart::HideChangeAccountInfoPopup() {
    lobbyui::SetText(changeAccountInfoAlertMsgText_, "");
    isChangeAccountInfoPopupShow = false;
    lobbyui::SetShown(changeAccountInfoPopup_, false);
}

// Sends the name without an avatar field. The popup stays open, as the outcome is shown in its own
// alert text.
void ProfilePart::OnChangeAccountInfoSave() {
    if (!lobby_.Online()) return;
    if (!CheckingForChagneAccountInfoValidations()) return;
    lobby_.Globals().myUserName = InputText(userNameInputFieldChangeAccountInfoPopup_);
    PostProfile({{"username", lobby_.Globals().myUserName}});
}

// Common sender for the editor and the account info popup; both end in OnProfileReply, which tells
// them apart by isChangeAccountInfoPopupShow.
void ProfilePart::PostProfile(std::vector<std::pair<std::string, std::string>> form) {
    GLOBALS& g = lobby_.Globals();
    WebRequest request{.method = HttpRequest::Method::Post, .path = "me/profile", .form = std::move(form)};
    // The reply may arrive after this object is destroyed. The handler holds only a weak pointer
    // and checks both that it can be locked and that the flag is still true before using this.
    std::weak_ptr<bool> alive = alive_;
    g.web().Send(request, [this, alive](const WebReply& reply) {
        if (auto live = alive.lock(); live && *live) OnProfileReply(reply);
    });
    lobby_.ShowLoadingPopup();
}

void ProfilePart::OnProfileReply(const WebReply& reply) {
    GLOBALS& g = lobby_.Globals();
    // Comes before the early return, since a failed request must take the loading popup down too
    // or it would stay over the lobby.
    lobby_.HideLoadingPopup();
    if (reply.failed) return;  // in the platform log already; the popups stay as they are
    if (reply.status) {
        SetInput(userNameInputFieldForUpdateProfilePopup_, g.myUserName);
        lobbyui::SetText(profileUserNameText_, g.myUserName);
        screen_.RefreshScreenUI();
        // The globals got the new name before the request went out, but the store gets it only now
        // that the server has accepted it.
        Set(g.store(), keys::myUserName, g.myUserName);
        g.RefreshAvatarAfterUpdate();
        g.GetMyProfile(false);
        if (isChangeAccountInfoPopupShow && isUserNameEdit) {
            Alert(changeAccountInfoAlertMsgText_, reply.message, kServerAlertSeconds, true);
            // Cleared before HideUpdateProfilePopup runs below, which would otherwise announce the
            // same save a second time in a success popup.
            isUserNameEdit = false;
        }
    } else if (!reply.message.empty()) {
        // Refused (a name or picture the server does not take): say why instead of leaving it unsaid.
        lobby_.ShowSuccessPopup(g.GetLangMessage(reply.message));
    }
    HideUpdateProfilePopup();
}

// ---- Passwords

void ProfilePart::ShowChangePasswordPopup() {
    lobbyui::SetShown(changePasswordPopup_, true);
}

// Empties all three fields, so no typed password is still there when the popup is opened again.
void ProfilePart::HideChangePasswordPopup() {
    for (Element* field : {userCurrentPwdInputFieldChangePwdPopup_, userNewPwdInputFieldChangePwdPopup_,
                           userConfirmNewPwdInputFieldChangePwdPopup_})
        SetInput(field, "");
    lobbyui::SetShown(changePasswordPopup_, false);
}

void ProfilePart::OnChangePasswordSave() {
    if (!lobby_.Online()) return;
    if (!CheckingForChangePasswordValidation()) return;
    const std::string current = InputText(userCurrentPwdInputFieldChangePwdPopup_);
    const std::string next = InputText(userNewPwdInputFieldChangePwdPopup_);
    // The new password must differ from the current one; equal values stop here and no request is
    // made.
    if (current == next) {
        Alert(changePwdAlertMsgText_, "pass_not_match_with_current_pass"_msg, kServerAlertSeconds);
        return;
    }
    if (next != InputText(userConfirmNewPwdInputFieldChangePwdPopup_)) {
        Alert(changePwdAlertMsgText_, "pass_not_match_with_confirm_pass"_msg, kServerAlertSeconds);
        return;
    }
    WebRequest request{.method = HttpRequest::Method::Post,
                       .path = "me/changepassword",
                       .form = {{"current_password", current}, {"new_password", next}}};
    // Same guard as in PostProfile: a reply that comes after destruction is dropped.
    std::weak_ptr<bool> alive = alive_;
    lobby_.Globals().web().Send(request, [this, alive](const WebReply& reply) {
        if (auto live = alive.lock(); live && *live) OnChangePasswordReply(reply);
    });
    lobby_.ShowLoadingPopup();
}

void ProfilePart::OnChangePasswordReply(const WebReply& reply) {
    lobby_.HideLoadingPopup();
    // The request itself failed, so the popup and the typed passwords stay and the player can
    // press save again.
    if (reply.failed) return;
    if (reply.status) {
        // On success both the password popup and the account info popup are closed, with the
        // success message shown in between.
        HideChangePasswordPopup();
        lobby_.ShowSuccessPopup(lobby_.Msg("success_pass_update"_msg));
        HideChangeAccountInfoPopup();
        return;
    }
    Alert(changePwdAlertMsgText_, "pass_not_match_with_current_pass"_msg, kServerAlertSeconds);
}

// The popup is opened by a callback set from outside this class; while none is set the call does
// nothing.
void ProfilePart::ShowChangeTempPasswordPopup() {
    if (showChangeTempPasswordPopup) showChangeTempPasswordPopup();
}

void ProfilePart::ShowForgotPasswordPopup() {
    // Starts with the email known to the globals, which the player can still change before
    // sending.
    SetInput(userEmailInputFieldForgotPassword_, lobby_.Globals().myEmail);
    lobbyui::SetShown(forgotPasswordPopup_, true);
}

void ProfilePart::HideForgotPasswordPopup() {
    SetInput(userEmailInputFieldForgotPassword_, "");
    lobbyui::SetShown(forgotPasswordPopup_, false);
}

void ProfilePart::OnForgotPassword() {
    if (!lobby_.Online()) return;
    if (!CheckingForForgotPasswordValidations()) return;
    // The email is the only thing that says which account is meant, as the request is sent with
    // authorized off. It is read into the form here, before a successful reply clears the field.
    WebRequest request{.method = HttpRequest::Method::Post,
                       .path = "forgot",
                       .form = {{"email", InputText(userEmailInputFieldForgotPassword_)}},
                       .authorized = false,
                       .handlingDelay = 0};
    std::weak_ptr<bool> alive = alive_;
    lobby_.Globals().web().Send(request, [this, alive](const WebReply& reply) {
        if (auto live = alive.lock(); live && *live) OnForgotPasswordReply(reply);
    });
    lobby_.ShowLoadingPopup();
}

void ProfilePart::OnForgotPasswordReply(const WebReply& reply) {
    lobby_.HideLoadingPopup();
    if (reply.failed) return;
    if (reply.status) {
        // The input popup is closed and its email cleared before the success popup opens, so the
        // two are not shown together.
        HideForgotPasswordPopup();
        ShowForgotPasswordSuccessPopup();
        return;
    }
    // Here the server's own message is used as the code to look up, and the popup stays open with
    // the email still in it.
    Alert(forgotPasswordAlertMsgText_, reply.message, kServerAlertSeconds);
}

void ProfilePart::ShowForgotPasswordSuccessPopup() {
    lobbyui::SetShown(forgotPasswordSuccessPopup_, true);
}

void ProfilePart::HideForgotPasswordSuccessPopup() {
    lobbyui::SetShown(forgotPasswordSuccessPopup_, false);
}

// ---- The avatar

void ProfilePart::ShowMyAvatar(const Picture& avatar) {
    // Updates the picture in the profile popup and in the editor together, so the two agree. An
    // avatar with an empty sprite name changes neither.
    SetSprite(profilePopupPic_, avatar.sprite);
    SetSprite(updateProfilePic_, avatar.sprite);
}

void ProfilePart::ShowGuestProfilePicture(const std::string& pictureName) {
    SetSprite(profilePopupPic_, pictureName);
    SetSprite(updateProfilePic_, pictureName);
}

}  // namespace mirvo
