#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

// The table's limits as a table message carries them. `potValue` and `betAmount` come only with the
// table-entry message.
struct TableLimits {
    Chips bet = 0;                   // currGameMaxBet
    Chips pot = 0;                   // currGamePotLimit
    Chips boot = 0;                  // currGameBootAmount
    Chips blind = 0;                 // currGameMaxBlind
    Chips chaal = 0;                 // currGameMaxChaal
    std::optional<Chips> potValue;   // currGamePotAmount
    std::optional<Chips> betAmount;  // currGameBetAmount

    bool operator==(const TableLimits&) const = default;
};

// What the table channel calls on the table screen (ViewGamePlayScreen). Payload arguments are the event's
// object as received; the other arguments are already decoded. The screen's popups (no-internet, server
// issue, loading) are reached through GLOBALS' routing to the screen in front.
class TableScreenReceiver {
  public:
    virtual ~TableScreenReceiver() = default;

    // Snapshot and state refresh.
    virtual Json& playerInitializationData() = 0;  // the held table-state record
    virtual void SetTableLimits(const TableLimits& limits) = 0;
    virtual void RefreshGamePlayTableInitData() = 0;
    virtual void PlayerInitialization(const Json& allPlayerData) = 0;
    // `res` is the record to draw; at most one of the other two is given.
    virtual void RefreshGameData(Json& res, const Json* recalculateData, const Json* actionMergeData) = 0;
    virtual void MergeData(Json& res, const Json& actionMergeData) = 0;
    virtual void PunchActionPlayerCumulativeBetAmount() = 0;
    virtual void RefreshPlayerTimeData(const Json& timeData) = 0;

    // New deal and round end.
    virtual void CollectInitialBootAmountFromAllUsers() = 0;
    virtual void ShowNewRoundBeginPopup() = 0;
    virtual void HideNewRoundBeginPopup() = 0;
    // `winners` are player ids (playerIndex values).
    virtual void DeclareWinner(const std::vector<int>& winners, int winnerHandType) = 0;

    // Back controls and the table message.
    virtual void HideBackBtnPopup() = 0;
    virtual void HideCloseBtn() = 0;
    virtual void ShowBackBtn() = 0;
    virtual void SetBackBtnInteractable(bool interactable) = 0;
    virtual void ClearTableMessageText() = 0;

    // Before an action goes out: the current-game panel replaces the action buttons and the current
    // player's bet box (child "UserBetAmountInfo") is hidden.
    virtual void ShowCurrentGameDataPanel() = 0;
    virtual void HideCurrPlayerBetAmountInfo() = 0;

    // Side show.
    virtual void HandleSideShowRequest(const Json& sideShowData) = 0;
    virtual void OnSideShowServerResponse(const Json& serverResponse) = 0;
    virtual void HideSideShowPopup() = 0;

    // Cards. SetPlayerCardsUI also receives the hand record of the cardSeen acknowledgement.
    virtual void SetPlayerCardsUI(const Json& cardsData) = 0;
    virtual void SetCardSeenImage(const Json& cardSeenPlayerData) = 0;
    virtual void SetShowAllPlayersCardsUI(const Json& allCardsData) = 0;
    virtual void SetTableCardsUI(const Json& tableCardsData) = 0;
    virtual void SetCards(const Json& cardsData) = 0;
    virtual void SetFaceUpCardsUI(const Json& faceUpCardPlayerData) = 0;

    // Seats.
    virtual void HandleSeatInServerResponse(const Json& seatInServerResponse) = 0;
    virtual void DirectSeatMyPlayerForOtherUserScreen(const Json& seatInPlayerData) = 0;
    // Every seat showing `userId` is emptied (children hidden, name "LeavedUser", user id 0, player index
    // -100, seat picture on) and the empty-seat pictures refreshed.
    virtual void ClearSeatsOfSwitchedUser(int userId) = 0;

    // Chat, dealer messages and animations. Dealer texts arrive already looked up in the user's language,
    // with their "@@" and "##" placeholders still in them.
    virtual void CreateChatMessage(int playerIndex, const std::string& userName,
                                   const std::string& chatMsg) = 0;
    virtual void DoBroadcastAnimation(int playerIndex, const std::string& animationType,
                                      const Json& animData) = 0;
    virtual void DisplayDealerMessage(const std::string& msg, const std::string& name1,
                                      const std::string& name2) = 0;
    virtual void DisplayDealerMessageOnTop(const std::string& msg, const std::string& name1,
                                           const std::string& name2) = 0;

    // Variations at the table.
    virtual void ShowPickVariationsPopup() = 0;
    // The chooser shown in the waiting popup (pickedVariationUserName and picture).
    virtual void SetPickedVariationUser(const std::string& playerName, const std::string& avatar) = 0;
    virtual void ShowPickVariationsWaitingPopup() = 0;
    virtual void RefreshVariationPopupTimer(const Json& varTimeData) = 0;
    virtual void StopVariationPopupTimer() = 0;
    virtual void HidePickVariationsPopup() = 0;
    virtual void HidePickVariationsWaitingPopup() = 0;
    virtual void RefreshChangedVariationData(const Json& newVariationData) = 0;
    virtual void ShowCurrVariationInfoPopup() = 0;

    // Chips during play.
    virtual void ShowQuickIAPPopup() = 0;
    virtual void PunchQuickIAPBox() = 0;  // punch scale (1.1, 1.1, 1.1) for 2 s
    virtual void RefreshBalanceAfterIAPDuringGame(const Json& res) = 0;

    // Leaving and interruptions.
    virtual void AfterTableLeaveRefreshUI(const Json& leavedPlayerData) = 0;
    virtual void AfterAutoPackedUserRefreshUI(const Json& autoPackedPlayerData) = 0;
    virtual void HidePanelsAfterPhoneCall() = 0;
    virtual void OnBackToLobbyOKBtn() = 0;
    virtual void CommonBackToLobby() = 0;
    virtual void Hide() = 0;
};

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
    TableScreenReceiver* table = nullptr;
    LobbyReceiver* lobby = nullptr;
    LaunchReceiver* launch = nullptr;
};

}  // namespace mirvo
