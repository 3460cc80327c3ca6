/*
 * Signs the user out after a confirmation and leaves the device ready for the next one. A power
 * button opens the question, and the yes button leads through OnLogoutOKBtn to OnLogout. That
 * clears the user's data with ResetLogedoutUserData, marks the logout in the store, drops the
 * global socket and brings up the launch screen. Each step from button to logout needs a
 * connection and silently does nothing without one.
 */
#include "mirvo/lobby/parts/SignOutPart.h"

#include <string>

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/core/ViewController.h"
#include "mirvo/net/MySocketManager.h"

namespace mirvo {

SignOutPart::SignOutPart(LobbyContext& lobby, LobbyScreenView& screen) : lobby_(lobby), screen_(screen) {}

void SignOutPart::Bind() {
    logOutPermissionPopup_ = lobby_.Find("logOutPermissionPopup");
    internetConnectivityPopup_ = lobby_.Find("internetConnectivityPopup");
    pvtTableInvitationsPopup_ = lobby_.Find("pvtTableInvitationsPopup");
    for (const char* b : {"guestPowerBtn", "signInPowerBtn", "fbPowerBtn"})
        lobby_.BindTouch(b, [this] { OnLogoutPermission(); });
    lobby_.Bind("logOutPermissionPopupYesBtn", [this] { OnLogoutOKBtn(); });
    lobby_.Bind("logOutPermissionPopupNoBtn", [this] { HideLogoutPermissionPopup(); });
    lobbyui::SetShown(logOutPermissionPopup_, false);
}

void SignOutPart::OnLogoutPermission() {
    if (!lobby_.Online()) return;
    lobbyui::SetShown(pvtTableInvitationsPopup_, false);
    ShowLogoutPermissionPopup();
}

void SignOutPart::ShowLogoutPermissionPopup() {
    lobbyui::SetShown(logOutPermissionPopup_, true);
}

void SignOutPart::HideLogoutPermissionPopup() {
    lobbyui::SetShown(logOutPermissionPopup_, false);
    // The connectivity popup is closed along with the question, so neither is left over the next
    // screen.
    lobbyui::SetShown(internetConnectivityPopup_, false);
}

void SignOutPart::OnLogoutOKBtn() {
    if (!lobby_.Online()) return;
    HideLogoutPermissionPopup();
    OnLogout();
}

void SignOutPart::ResetLogedoutUserData() {
    GLOBALS& g = lobby_.Globals();
    SettingsStore& store = g.store();
    g.sessionToken.Clear();
    // The stored button type tells how the user signed in. After "fbBtn" the picture falls back to
    // the default guest one; otherwise only a custom photo is dropped and the chosen guest picture
    // returns. A guest without a custom photo matches neither branch and keeps his picture.
    if (Get(store, keys::userLastClickedBtnType) == "fbBtn") {
        // Emptied so that a later reset does not take this branch again for a user who signed in
        // another way.
        Set(store, keys::userLastClickedBtnType, "");
        if (socialSignOut) socialSignOut();
        Set(store, keys::currentGuestProfilePicValue, keys::kDefaultGuestProfilePic);
        Set(store, keys::myAvatarUrl, keys::kDefaultGuestProfilePic);
        g.myAvatar = Picture{std::string(keys::kDefaultGuestProfilePic), {}};
        screen_.ShowGuestProfilePicture(std::string(keys::kDefaultGuestProfilePic));
        store.DeleteKey(keys::isSetCustomAvatar.name);
    } else if (Get(store, keys::isSetCustomAvatar) == 1) {
        // The own photo belongs to the account (the server keeps it): the next user of the device starts
        // from the chosen built-in picture, and a new guest does not send the photo as his own.
        store.DeleteKey(keys::isSetCustomAvatar.name);
        Set(store, keys::myAvatarPath, "");
        std::string guest = Get(store, keys::currentGuestProfilePicValue);
        // No built-in picture was ever stored, so the default one stands in.
        if (guest.empty()) guest = std::string(keys::kDefaultGuestProfilePic);
        g.myAvatar = Picture{guest, {}};
        g.myAvatarTexture = g.myAvatar;
        screen_.ShowGuestProfilePicture(guest);
    }
    if (forgetSocialSignIn) forgetSocialSignIn();
    // The session leaves its table before the sockets are reset and the screen is redrawn, so the
    // redraw runs after both.
    g.seating.LeftTable();
    if (auto* m = lobby_.Net()) m->ResetSocketManagers();
    screen_.RefreshScreenUI();
}

// Calls both sign-out callbacks itself and then goes the usual way, where ResetLogedoutUserData
// calls forgetSocialSignIn again, and socialSignOut too if "fbBtn" is stored. The callbacks must
// therefore bear being run twice in one logout.
void SignOutPart::OnLogoutWithFB() {
    if (!lobby_.Online()) return;
    if (forgetSocialSignIn) forgetSocialSignIn();
    if (socialSignOut) socialSignOut();
    OnLogout();
}

void SignOutPart::OnLogout() {
    GLOBALS& g = lobby_.Globals();
    // Tested here as well because the connection may have gone since the caller's own test. It
    // comes before the reset, so an offline user keeps all his data.
    if (!lobby_.Online()) return;
    ResetLogedoutUserData();
    Set(g.store(), keys::isLogoutBtnPressed, 1);
    Set(g.store(), keys::isSelect, 0);
    g.currentScreenName = ScreenName::LaunchScreen;
    if (auto* m = lobby_.Net()) m->DisconnectMyGlobalSocket();
    // The lobby's show steps run for nobody signed in; then the launch screen takes the window alone.
    screen_.ShowLobby();
    if (auto* vc = ViewController::instance; vc && vc->viewLaunchScreen) {
        vc->currentView = vc->viewLaunchScreen;
        vc->viewLaunchScreen->Show();
    }
}

}  // namespace mirvo
