#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/net/TableEventSink.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// What the global channel (and the table channel's connect and table change) call on the lobby
// (ViewLobbyScreen).
class LobbyReceiver {
  public:
    virtual ~LobbyReceiver() = default;

    virtual void GoToGamePlayScreen() = 0;
    virtual void HandleChangeTableResponse(const Json& changeTableData) = 0;

    virtual void SetBalanceText(const std::string& text) = 0;
    virtual void PunchBalanceText() = 0;  // punch scale (1.1, 1.1, 1.1) for 2 s
    virtual void RefreshScreenUI() = 0;
    virtual void ShowDailyRewardPopup() = 0;
    virtual void GetRedeemBonusResponseFromServer(const Json& res) = 0;

    // The list of invitations as received (normally an array).
    virtual void HandlePvtTableInvitations(const Json& invitations) = 0;
    virtual void RefreshPvtTableInvitationCount(int count) = 0;
    virtual void HandlePvtTableResponseACK(const Json& res) = 0;
    virtual void UnlockBuyVariation(const Json& res) = 0;

    virtual void OnLogout() = 0;
    virtual void Show() = 0;
};

// What a forced sign-out calls on the launch screen (ViewLaunchScreen).
class LaunchReceiver {
  public:
    virtual ~LaunchReceiver() = default;

    virtual void Hide() = 0;
    // ViewController.ChangeView(launch screen).
    virtual void ChangeViewToLaunchScreen() = 0;
    // The message box: its text is set first, then it is shown.
    virtual void SetSuccessPopupMsgText(const std::string& text) = 0;
    virtual void ShowSuccessPopup() = 0;
};

// The receivers the catalogues hand their events to; a missing one drops its events (with a log line).
struct NetReceivers {
    TableEventSink* table = nullptr;
    LobbyReceiver* lobby = nullptr;
    LaunchReceiver* launch = nullptr;
};

}  // namespace mirvo
