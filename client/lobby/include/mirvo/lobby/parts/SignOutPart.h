#pragma once

#include <functional>

#include "mirvo/lobby/parts/LobbyContext.h"

namespace mirvo {

// Signing out from the lobby: the power buttons open the permission popup, its yes button signs the user
// out (the token, an own photo and a social account's picture forgotten, the social network signed out of,
// the connections reset, the launch screen shown).
class SignOutPart {
  public:
    SignOutPart(LobbyContext& lobby, LobbyScreenView& screen);
    SignOutPart(const SignOutPart&) = delete;
    SignOutPart& operator=(const SignOutPart&) = delete;

    // Finds the popup, binds the power buttons and the popup's buttons, and hides the popup.
    void Bind();

    // A power button: the permission popup over the invitations (nothing while offline).
    void OnLogoutPermission();
    void ShowLogoutPermissionPopup();
    // Hides the permission popup and the no-internet popup.
    void HideLogoutPermissionPopup();
    // The popup's yes button (nothing while offline).
    void OnLogoutOKBtn();
    // Signs the user out and shows the launch screen over the lobby (nothing while offline).
    void OnLogout();
    // Signs out of the social network, then as OnLogout (nothing while offline).
    void OnLogoutWithFB();
    // Forgets the token, a social account's picture and the seat; resets the connection managers.
    void ResetLogedoutUserData();

    // The social network's side, set by the application (unset: nothing to do): signing out of the
    // network, and forgetting that a social sign-in was registered (isFBLoginDone and the private table's
    // social sign-in).
    std::function<void()> socialSignOut;
    std::function<void()> forgetSocialSignIn;

  private:
    LobbyContext& lobby_;
    LobbyScreenView& screen_;
    Element* logOutPermissionPopup_ = nullptr;
    Element* internetConnectivityPopup_ = nullptr;
    Element* pvtTableInvitationsPopup_ = nullptr;
};

}  // namespace mirvo
