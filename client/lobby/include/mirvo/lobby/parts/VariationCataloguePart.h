#pragma once

#include <memory>
#include <string>

#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/LobbyContext.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

class VariationGrid;
class VariationPurchase;

// The variations catalogue of the lobby: the unlock popup with its grid of variation boxes (a tap on an
// unlocked box makes it the session's current variation, a tap on a locked one offers it for chips), the buy
// popups and the server's answer to a purchase, and the learn popup with every variation's rules in the
// screen language (the catalogue asked for first when the session has none).
class VariationCataloguePart {
  public:
    VariationCataloguePart(LobbyContext& lobby, LobbyScreenView& screen);
    ~VariationCataloguePart();
    VariationCataloguePart(const VariationCataloguePart&) = delete;
    VariationCataloguePart& operator=(const VariationCataloguePart&) = delete;

    // Finds the popups, the grid and the learn list, binds their buttons and hides the popups.
    void Bind();

    // ---- The grid
    // Rebuilds the grid from the catalogue and the user's bought codes (nothing while offline); the box of
    // the session's current variation keeps its check mark.
    void SetAllVariationsData();
    // Draws the user's bought variations with the opened lock.
    void SetUIDataForUnlockVariation();
    // The unlock button: the popup over the invitations, after the catalogue when the session has none
    // (nothing while offline).
    void OnUnlockVariarion();
    void ShowUnlockVariation();
    // Back to the top of the grid, and the popup goes.
    void HideUnlockVariation();

    // ---- Buying
    void ShowBuyUnlockVariation(const std::string& variationId, const std::string& variationName,
                                const std::string& variationDescriptionStr, const std::string& chipsToUnlock);
    // The server's answer to a purchase: the balance, the bought codes, both grids; the offer closes.
    void UnlockBuyVariation(const Json& res);

    // ---- The learn popup
    // Rebuilds the rules rows in the screen language.
    void SetVaraitionsInstructionUIData();
    // The learn button: the popup at once, or after the catalogue when the session has none (nothing while
    // offline).
    void OnLearnVariations();
    void ShowLearnAllVariationsPopup();
    void HideLearnAllVariationsPopup();

    VariationGrid& grid() { return *grid_; }
    VariationPurchase& purchase() { return *purchase_; }
    bool isAllVariationUIDataSet = false;
    bool isAllVariationInstructionUIDataSet = false;

  private:
    enum class Popup { Unlock, Learn };
    // me/variations, then `popup`; a failure offers to try again, a refusal or an empty catalogue says so.
    void GetVariationsThenShow(Popup popup);
    void OnVariationsReply(const WebReply& reply, Popup popup);
    void RestoreCurrentSelection();

    LobbyContext& lobby_;
    LobbyScreenView& screen_;
    std::unique_ptr<VariationGrid> grid_;
    std::unique_ptr<VariationPurchase> purchase_;
    Element* unlockVariationPopup_ = nullptr;
    Element* variationsScrollView_ = nullptr;
    Element* pvtTableInvitationsPopup_ = nullptr;
    Element* learnAllVariationsPopup_ = nullptr;
    Element* variationInstructionScrollView_ = nullptr;
    Element* variationInstructionParent_ = nullptr;
    Element* variationInstructionRowTemplate_ = nullptr;
    // Replies that arrive after the part is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
