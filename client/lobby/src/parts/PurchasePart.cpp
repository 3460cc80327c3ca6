/*
 * Runs the chip packs' buy buttons and everything that follows a finished purchase. Bind must come
 * first, because it looks up the popups the other methods fill and show. A purchase enters at
 * OnProductPurchased, which shows the success popup, sends the receipt to the server and leaves it
 * to OnServerReply to set the wallet from the answer. A refused receipt or a missing connection
 * takes the success popup down again and puts a message in its place.
 */
#include "mirvo/lobby/parts/PurchasePart.h"

#include "mirvo/core/Globals.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/Json.h"
#include "mirvo/platform/MainLoop.h"

namespace mirvo {

namespace {

constexpr const char* kHideSuccessInvoke = "HideIAPSuccessPopup";

// The pack's prefix in the layout: getMoreChipsPack0 .. getMoreChipsPack3.
std::string Pack(int i) {
    return "getMoreChipsPack" + std::to_string(i);
}

}  // namespace

PurchasePart::PurchasePart(LobbyContext& lobby, LobbyScreenView& screen) : lobby_(lobby), screen_(screen) {}

// The server's reply may arrive after this object is gone. Its callback holds a shared copy of
// alive_, so clearing the flag turns a late reply into a no-op. The timer that hides the popup
// captures this and is cancelled for the same reason.
PurchasePart::~PurchasePart() {
    *alive_ = false;
    lobby_.Loop().CancelInvokes(this);
}

void PurchasePart::Bind() {
    getMoreChipsPopup_ = lobby_.Find("getMoreChipsPopup");
    iAPSuccessPopup_ = lobby_.Find("iAPSuccessPopup");
    iAPSuccessMsg_ = lobby_.Find("iAPSuccessMsg");

    lobby_.Bind("iAPSuccessPopupOkBtn", [this] { HideIAPSuccessPopup(); });
    // The first missing buy button ends the loop, so packs have to be numbered from 0 without a
    // gap: with buttons 0, 1 and 3 in the layout, only 0 and 1 are wired.
    for (int i = 0; lobby_.Find(Pack(i) + "BuyBtn"); ++i)
        lobby_.BindTouch(Pack(i) + "BuyBtn", [this, i] {
            if (PurchaseRequests* p = Requests()) p->BuyMyConsumableProduct(i);
        });

    lobbyui::SetShown(iAPSuccessPopup_, false);
}

void PurchasePart::RefereshIAPProductPriceUI() {
    PurchaseRequests* p = Requests();
    if (!p) return;
    for (int i = 0; i < p->ProductCount(); ++i) {
        lobbyui::SetText(lobby_.Find(Pack(i) + "ChipsText"), FormatAmountWithZero(p->ProductChips(i)));
        lobbyui::SetText(lobby_.Find("iAPProductPriceText" + std::to_string(i)), p->ProductPrice(i));
    }
}

void PurchasePart::ShowIAPSuccessPopup(Chips purchasedChips) {
    GLOBALS& g = lobby_.Globals();
    std::string msg = lobby_.Msg("IAP_successfully_purchased"_msg);
    // Only the first "$$$" is replaced, by currency and amount; a translation without it is shown
    // unchanged.
    if (auto at = msg.find("$$$"); at != std::string::npos)
        msg.replace(at, 3, g.myCurrency + FormatAmount(purchasedChips));
    lobbyui::SetText(iAPSuccessMsg_, msg);
    lobbyui::SetShown(iAPSuccessPopup_, true);
    // A second purchase restarts the countdown; otherwise the timer of the first would close the
    // newer popup early.
    lobby_.Loop().CancelInvoke(this, kHideSuccessInvoke);
    lobby_.Loop().Invoke(this, kHideSuccessInvoke, kSuccessPopupSeconds, [this] { HideIAPSuccessPopup(); });
}

void PurchasePart::HideIAPSuccessPopup() {
    lobby_.Loop().CancelInvoke(this, kHideSuccessInvoke);
    lobbyui::SetShown(iAPSuccessPopup_, false);
}

void PurchasePart::OnProductPurchased(std::int64_t chips, const std::string& receipt) {
    GLOBALS& g = lobby_.Globals();
    lobbyui::SetShown(getMoreChipsPopup_, false);
    ShowIAPSuccessPopup(chips);
    // The balance follows the server's answer, given only for a receipt it accepted.
    MySocketManager* net = lobby_.Net();
    if (!net) {
        g.logger().Write("Purchase not told to the server: no connection; the receipt stays unused");
        OnPurchaseNotCompleted("iap_not_credited");
        return;
    }
    net->ProductPurchasedInformToServerFromGlobal(chips, receipt, [this, alive = alive_](const Json& reply) {
        if (*alive) OnServerReply(reply);
    });
}

void PurchasePart::OnServerReply(const Json& reply) {
    GLOBALS& g = lobby_.Globals();
    // The answer may be a bare object or an array holding it. An empty array stays as it is, is
    // not an object, and so ends in the refused branch.
    const Json& first = reply.is_array() && !reply.empty() ? reply[0] : reply;
    if (first.is_object() && json::Bool(first, "status")) {
        const ChipsRead balance = ReadChips(first, "balance");
        if (balance.ok()) {
            g.wallet.Set(balance.value);
            screen_.RefreshScreenUI();
            return;
        }
        // The server accepted the receipt here, so the success popup stays and the wallet keeps
        // its old value.
        g.logger().Write("purchaseChips answer without a usable balance: " + balance.Describe("balance"));
        return;
    }
    g.logger().Write("purchaseChips refused: " +
                     (first.is_object() ? json::Text(first, "message") : std::string("no answer")));
    OnPurchaseNotCompleted("iap_not_credited");
}

void PurchasePart::OnPurchaseNotCompleted(const std::string& msgCode) {
    HideIAPSuccessPopup();
    lobby_.ShowSuccessPopup(lobby_.Globals().GetLangMessage(msgCode));
}

}  // namespace mirvo
