#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mirvo/chips/Chips.h"
#include "mirvo/lobby/parts/LobbyContext.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/StoreService.h"

namespace mirvo {

// The lobby's chip shop: the packs of the get-more-chips popup (the table entry opens and closes it), their
// chips and prices from the purchase manager, their buy buttons, and the success popup of a paid pack. The
// balance shown is the one the server confirms for the store's receipt.
class PurchasePart {
  public:
    // The success popup goes away by itself after this long.
    static constexpr double kSuccessPopupSeconds = 6.0;

    PurchasePart(LobbyContext& lobby, LobbyScreenView& screen);
    ~PurchasePart();
    PurchasePart(const PurchasePart&) = delete;
    PurchasePart& operator=(const PurchasePart&) = delete;

    // Finds the popups, binds the buy buttons and the success popup's button, and hides that popup.
    void Bind();

    // The purchase manager the buy buttons call (null: the buttons do nothing).
    std::function<PurchaseRequests*()> purchases;

    // Price label i is pack i's price, chips label i its chips.
    void RefereshIAPProductPriceUI();
    void ShowIAPSuccessPopup(Chips purchasedChips);
    void HideIAPSuccessPopup();

    // A paid pack: the success popup, then the receipt to the server on the lobby channel.
    void OnProductPurchased(std::int64_t chips, const std::string& receipt);
    // A purchase that did not go through, or a pack the server did not credit.
    void OnPurchaseNotCompleted(const std::string& msgCode);

  private:
    PurchaseRequests* Requests() const { return purchases ? purchases() : nullptr; }
    void OnServerReply(const Json& reply);

    LobbyContext& lobby_;
    LobbyScreenView& screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Element* getMoreChipsPopup_ = nullptr;
    Element* iAPSuccessPopup_ = nullptr;
    Element* iAPSuccessMsg_ = nullptr;
};

}  // namespace mirvo
