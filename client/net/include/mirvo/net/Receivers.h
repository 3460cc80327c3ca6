#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/net/TableEventSink.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// A global event that carries the user's balance ("dailyRewards", "editChipsByAdmin", "redeemBonus"). The
// channel has given a usable balance to the wallet, its owner, before the lobby hears of it.
struct BalanceEvent {
    std::optional<Chips> balance;  // nullopt: the event had no usable balance, the wallet kept its own
    // "redeemBonus" only: the server refused to pay (`status` false), the message code saying why, and the
    // seconds since the bonus was last paid when the server says them.
    bool refused = false;
    std::string message{};
    std::optional<std::int32_t> redeemBonusSec{};
};

// What the global channel (and the table channel's connect and table change) hand to the lobby
// (ViewLobbyScreen); the lobby decides what to draw.
class LobbyReceiver {
  public:
    virtual ~LobbyReceiver() = default;

    virtual void GoToGamePlayScreen() = 0;
    virtual void HandleChangeTableResponse(const Json& changeTableData) = 0;

    // The day's reward (always with a balance), the balance set by an administrator (always with one) and
    // the redeemed bonus (maybe without).
    virtual void OnDailyRewards(const BalanceEvent& e) = 0;
    virtual void OnChipsEditedByAdmin(const BalanceEvent& e) = 0;
    virtual void OnRedeemBonus(const BalanceEvent& e) = 0;
    virtual void RefreshScreenUI() = 0;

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
    // The server signed the user out: the launch screen comes forward (ViewController.ChangeView) and, when
    // there is one, shows `message` in its message box.
    virtual void OnSignedOutByServer(const std::optional<std::string>& message) = 0;
};

// The receivers the catalogues hand their events to; a missing one drops its events (with a log line).
struct NetReceivers {
    TableEventSink* table = nullptr;
    LobbyReceiver* lobby = nullptr;
    LaunchReceiver* launch = nullptr;
};

}  // namespace mirvo
