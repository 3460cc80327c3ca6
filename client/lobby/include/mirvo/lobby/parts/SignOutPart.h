#pragma once

#include "mirvo/lobby/parts/LobbyContext.h"

namespace mirvo {

// Signing out from the lobby: the power buttons open the permission popup, its yes button signs the user
// out (the token and a social account's picture forgotten, the connections reset, the launch screen shown).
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
    // Forgets the token, a social account's picture and the seat; resets the connection managers.
    void ResetLogedoutUserData();

  private:
    LobbyContext& lobby_;
    LobbyScreenView& screen_;
    Element* logOutPermissionPopup_ = nullptr;
    Element* internetConnectivityPopup_ = nullptr;
    Element* pvtTableInvitationsPopup_ = nullptr;
};

}  // namespace mirvo
