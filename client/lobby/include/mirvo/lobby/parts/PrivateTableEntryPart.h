#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/LobbyContext.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

class TableEntryPart;

// The social side of a private-table action, as the sign-in manager offers it to the lobby.
class PrivateTableSocial {
  public:
    virtual ~PrivateTableSocial() = default;
    virtual bool SignedInToSocial() const = 0;
    // The permission check before creating (`fromTableCreator`) or joining (with the acknowledgement) a
    // private table; it ends in GetPrivateTableInfo, JoinPrivateTable or one of the permission popups.
    // `fromAllowPermissions`: the allow button was pressed, so the permissions are asked for.
    virtual void FBCheckEMailAndFriendsPermissionsFromPrivateTableCreation(
        bool fromTableCreator, bool fromAllowPermissions, const Json& notificationRecipientData) = 0;
    // Fetches the friends list for the table's invite popup.
    virtual void GetMyFBFriends() = 0;
};

// One row of the invitations popup.
struct PvtTableInvitationData {
    std::int32_t userId = 0;
    std::int32_t ownerId = 0;
    std::int32_t tableId = 0;
    std::string userName;
    std::string profilePicUrl;
    Chips bootAmount = 0;
    std::string invitationTime;
};

// Private tables from the lobby: the private-table button and the play-with-friends popup, the permission
// popups, the set-up popup (stake levels of me/privatetableinfo on the pot slider, limit choice, max blind)
// that creates a table through the seat request, and the invitations popup (rows, count badge, accept,
// decline, refresh) whose accepted invitation seats the user at that table.
class PrivateTableEntryPart {
  public:
    static constexpr double kJoiningIssueSeconds = 6.0;
    static constexpr float kAlertSeconds = 4.0f;
    static constexpr Color kAlertRed{1.0f, 0.25f, 0.25f, 1.0f};
    // The max-blind field takes 1 to 8.
    static constexpr int kMaxBlindLimit = 8;
    // A table of five players has no seat left.
    static constexpr int kFullTablePlayers = 5;

    enum class PermissionPopup { EmailAndFriends, Friends, Email, FriendsMessage };

    PrivateTableEntryPart(LobbyContext& lobby, TableSeating& table, TableEntryPart& entry,
                          std::function<void()> goToGamePlayScreen);
    ~PrivateTableEntryPart();
    PrivateTableEntryPart(const PrivateTableEntryPart&) = delete;
    PrivateTableEntryPart& operator=(const PrivateTableEntryPart&) = delete;

    // Finds the popups, binds their controls and hides them.
    void Bind();
    // The sign-in manager's checks; without one nobody counts as signed in to the social network.
    PrivateTableSocial* social = nullptr;

    // ---- Entering private play
    void OnPrivateYaarDost();
    void ShowPlayWithFacebookFriendsPopup();
    void HidePlayWithFacebookFriendsPopup();
    void OnLoginWithFBForSetPrivateTable();

    // ---- Permission popups
    void ShowPermissionPopup(PermissionPopup which);
    void OnAllowPermssions();
    void OnNotAllowPermssions();
    void QuitFBEmailPermPopup();
    void QuitFBFriendsPermPopup();
    void QuitFBPFriendsMsgPopup();
    // The role of the check that showed a permission popup, for its allow button.
    bool fromTableCreator = true;

    // ---- Set-up (creator)
    // me/privatetableinfo, then the set-up popup with its levels.
    void GetPrivateTableInfo();
    // The levels of a reply's `data` array in order; false (and the message box) when there is none.
    bool SetPotLevels(const Json& data);
    void ShowSetPrivateTablePopup();
    void HideSetPrivateTablePopup();
    void OnPotValueChanged();
    void OnLimitOrNoLimitForPrivateTable();
    bool CheckingMaxBlindValidation();
    void OnCreateTable_SetUpPrivateTable();
    void OnGetChips_SetUpPrivateTable();
    const std::vector<Chips>& bootAmountValueList() const { return bootAmountValueList_; }
    const std::vector<Chips>& maxBetValueList() const { return maxBetValueList_; }
    const std::vector<Chips>& potLimitValueList() const { return potLimitValueList_; }
    int currentPotIndex() const { return currentPotIndex_; }

    // ---- Invitations (invitee)
    void OnPrivateTableInvitationsBtn();
    void ShowPrivateTableInvitationsPopup();
    void HidePrivateTableInvitationsPopup();
    // The array of the pvtTableInvitations message.
    void HandlePvtTableInvitations(const Json& invitationData);
    void RefreshPvtTableInvitationCount(int count);
    void OnAcceptPvtTableInvitation(const PvtTableInvitationData& userData);
    void OnDeclinePvtTableInvitation(const PvtTableInvitationData& userData);
    // pvtInviteResponseACK: a seat at the table goes through the permission check as invitee; a refusal
    // shows its message.
    void HandlePvtTableResponseACK(const Json& ackData);
    // The invitee's entry: the table's namespace, the seat and the table screen, or the joining issue popup.
    void JoinPrivateTable(const Json& ackData);
    int totalPvtTableInvitationsCount() const { return totalPvtTableInvitationsCount_; }
    // The rows shown now, in order.
    std::vector<Element*> InvitationRows() const;

  private:
    void OnPrivateTableInfoReply(const WebReply& reply);
    void DrawStakeTexts();
    void SetCheckBoxes(bool limit);
    std::string Money(Chips amount) const;
    void StartAttention();
    void StopAttention();
    void Attention();
    void RemoveRowsOf(std::int32_t ownerId, bool countDown);
    void ShowTimedPopup(Element* popup, const char* invokeName);

    LobbyContext& lobby_;
    TableSeating& table_;
    TableEntryPart& entry_;
    std::function<void()> goToGamePlayScreen_;

    std::vector<Chips> bootAmountValueList_;
    std::vector<Chips> maxBetValueList_;
    std::vector<Chips> potLimitValueList_;
    int currentPotIndex_ = 0;
    int totalPvtTableInvitationsCount_ = 0;
    bool isPrivateTableInvitationsPopupOpen_ = false;
    bool attention_ = false;

    Element* setPrivateTablePopup_ = nullptr;
    Element* playWithFacebookFriendsPopup_ = nullptr;
    Element* fbPermissionPopup_ = nullptr;
    Element* fbFriendsPermPopup_ = nullptr;
    Element* fbEmailPermPopup_ = nullptr;
    Element* fbPFriendsMsgPopup_ = nullptr;
    Element* fullJoiningIssuePopup_ = nullptr;
    Element* emptyJoiningIssuePopup_ = nullptr;
    Element* maxBlindInputField_ = nullptr;
    Element* userBalanceText_ = nullptr;
    Element* maxBetText_ = nullptr;
    Element* bootAmountText_ = nullptr;
    Element* potLimitText_ = nullptr;
    Element* minPotValueText_ = nullptr;
    Element* maxPotValueText_ = nullptr;
    Element* potSlider_ = nullptr;
    Element* limitBtn_ = nullptr;
    Element* noLimitBtn_ = nullptr;
    Element* alertText_ = nullptr;
    Element* invitationsPopup_ = nullptr;
    Element* invitationsBtn_ = nullptr;
    Element* counterBG_ = nullptr;
    Element* counterText_ = nullptr;
    Element* invitationsParent_ = nullptr;
    Element* invitationRowPrefab_ = nullptr;
    Element* invitationsMessageText_ = nullptr;
};

}  // namespace mirvo
