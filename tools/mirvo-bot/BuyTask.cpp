/*
 * Turns a pack number into a fixed list of tap and wait steps that carry one purchase from the
 * lobby to the credited balance. Plan queues the steps as lambdas, and they share balanceBefore_,
 * which the buy tap records and the last step compares against. Ready holds the plan back until
 * the shop data it reads is there.
 */
#include "BuyTask.h"

#include <string_view>

#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {

namespace {

Element* StorePart(ClientApplication& app, const std::string& name) {
    return app.appStore && app.appStore->root() ? app.appStore->root()->Find(name) : nullptr;
}

// The purchase's refusal the lobby shows in its message popup; empty while it shows none.
std::string Refusal(ClientApplication& app) {
    if (!IsShown(app.lobby, "successPopup")) return {};
    Element* text = app.lobby.Find("successPopupMsgText");
    if (!text || !text->text) return {};
    // The popup holds translated text, so it is compared with each code's message in the current
    // language; any other text in it does not count as a refusal.
    for (const char* code :
         {"iap_not_credited", "iap_store_not_ready", "iap_product_unavailable", "iap_purchase_cancelled",
          "iap_payment_declined", "iap_payment_pending", "iap_store_unavailable", "iap_purchase_failed"})
        if (text->text->text == app.core.globals().GetLangMessage(std::string_view(code)))
            return text->text->text;
    return {};
}

}  // namespace

bool BuyTask::Plan(BotContext& ctx) {
    IAPManager& iap = ctx.app.iapManager;
    if (pack_ < 1 || pack_ > iap.ProductCount()) {
        Fail("--buy names pack " + std::to_string(pack_) + "; the shop has packs 1 to " +
             std::to_string(iap.ProductCount()));
        return false;
    }
    // Packs count from 1 but products and button names from 0: pack 1 is product 0 and
    // getMoreChipsPack0BuyBtn.
    const int index = pack_ - 1;
    const std::string buyBtn = "getMoreChipsPack" + std::to_string(index) + "BuyBtn";
    const std::int64_t chips = iap.ProductChips(index);
    Add("tap getMoreChipsBtn", [](BotContext& c) { return Tap(c.app.lobby, "getMoreChipsBtn"); });
    Add("wait for getMoreChipsPopup",
        [](BotContext& c) { return IsShown(c.app.lobby, "getMoreChipsPopup"); });
    Add("tap " + buyBtn, [this, buyBtn](BotContext& c) {
        // Read right before the tap, so chips gained earlier are not taken for the purchase.
        balanceBefore_ = c.app.core.globals().myBalance;
        return Tap(c.app.lobby, buyBtn);
    });
    Add("wait for the store's dialog",
        [](BotContext& c) { return c.app.appStore && c.app.appStore->IsDialogShown(); });
    Add("tap simStoreBuyBtn", [](BotContext& c) {
        c.out.Line("store dialog", c.app.appStore->DialogText("simStorePriceText"));
        return TapElement(StorePart(c.app, "simStoreBuyBtn"));
    });
    Add("wait for the server to credit pack " + std::to_string(pack_), [this, chips](BotContext& c) {
        GLOBALS& g = c.app.core.globals();
        if (std::string refusal = Refusal(c.app); !refusal.empty()) {
            Fail(refusal);
            c.out.Line("buy refused", refusal);
            return false;
        }
        // A balance of 500 and a pack of 2000 chips keep this step waiting until the balance
        // reaches 2500.
        if (g.myBalance < balanceBefore_ + chips) return false;
        c.out.Line("bought", "pack " + std::to_string(pack_) + ", " + std::to_string(chips) +
                                 " chips, balance " + std::to_string(g.myBalance.get()));
        return true;
    });
    return true;
}

bool BuyTask::Ready(BotContext& ctx) {
    return StepsTask::Ready(ctx) && ctx.app.iapManager.IsInitialized() &&
           !ctx.app.iapManager.ProductPrice(0).empty();
}

}  // namespace mirvo::bot
