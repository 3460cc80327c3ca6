#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/LobbyContext.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

class ArtworkPart;

// The way from the lobby's play buttons to a seat: the artwork popup first (until a choice is stored), the
// balance check with the get-more-chips popup, the seat request (me/getTable) for the mode and stakes, its
// reply up to the table namespace and the welcome at the table, and the server's change of table.
class TableEntryPart {
  public:
    // The standard game is variation 1 of the catalogue.
    static constexpr int kStandardVariationId = 1;
    // Cards dealt to each player in the standard game.
    static constexpr int kStandardDealCardCount = 3;

    TableEntryPart(LobbyContext& lobby, TableSeating& table, ArtworkPart& artwork);
    ~TableEntryPart();
    TableEntryPart(const TableEntryPart&) = delete;
    TableEntryPart& operator=(const TableEntryPart&) = delete;

    // Finds the get-more-chips popup, binds the play buttons and hides the popup.
    void Bind();

    // The standard and the variations buttons (nothing while offline).
    void OnPureTeenPattiNow();
    void OnPlayTeenPattiForVariation();
    // Takes the mode; the artwork popup while no choice is stored, else the stored choice and the request.
    void SelectTableOrPlayTeenPatti(GameMode mode);
    // The artwork popup's play button: the request for the session's mode; the choice counts as made.
    void OnPlayTeenPatti();
    // The standard and private request, and the variations request (me/getTable).
    void OnCreateOrJoinTable();
    void OnCreateOrJoinTableWithVariation();
    // False (and the get-more-chips popup) when the balance is below `amount`.
    bool CheckForEnoughBalance(Chips amount);
    void OnGetMoreChips();
    void ShowGetMoreChipsPopup();
    void HideGetMoreChipsPopup();
    // The fields of the seat request for the session's mode and stakes, in sending order.
    std::vector<std::pair<std::string, std::string>> SeatRequestFields(bool withVariation) const;

    // "changeTable": the table connection moves to the new table and announces the player there.
    void HandleChangeTableResponse(const Json& changedTableData);

  private:
    void SendSeatRequest(bool withVariation);
    void OnSeatReply(const WebReply& reply, bool withVariation);
    void WelcomeAtTable();

    LobbyContext& lobby_;
    TableSeating& table_;
    ArtworkPart& artwork_;
    Element* getMoreChipsPopup_ = nullptr;
    Element* getMoreChipsMsgText_ = nullptr;
};

}  // namespace mirvo
