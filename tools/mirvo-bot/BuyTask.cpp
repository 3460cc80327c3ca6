#include "BuyTask.h"

#include <string_view>

#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {

namespace {

// How long one step may wait for the screen, the store or the server.
constexpr double kStepSeconds = 15;

bool TapElement(Element* e) {
    if (!e || !e->ActiveInHierarchy() || !e->button || !e->button->interactable || !e->button->onClick)
        return false;
    auto onClick = e->button->onClick;  // the handler may replace itself
    onClick();
    return true;
}

Element* StorePart(ClientApplication& app, const std::string& name) {
    return app.appStore && app.appStore->root() ? app.appStore->root()->Find(name) : nullptr;
}

// The purchase's refusal the lobby shows in its message popup; empty while it shows none.
std::string Refusal(ClientApplication& app) {
    if (!IsShown(app.lobby, "successPopup")) return {};
    Element* text = app.lobby.Find("successPopupMsgText");
    if (!text || !text->text) return {};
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
        failure_ = "--buy names pack " + std::to_string(pack_) + "; the shop has packs 1 to " +
                   std::to_string(iap.ProductCount());
        return false;
    }
    const int index = pack_ - 1;
    const std::string buyBtn = "getMoreChipsPack" + std::to_string(index) + "BuyBtn";
    const std::int64_t chips = iap.ProductChips(index);
    steps_.emplace_back("tap getMoreChipsBtn",
                        [](BotContext& c) { return Tap(c.app.lobby, "getMoreChipsBtn"); });
    steps_.emplace_back("wait for getMoreChipsPopup",
                        [](BotContext& c) { return IsShown(c.app.lobby, "getMoreChipsPopup"); });
    steps_.emplace_back("tap " + buyBtn, [this, buyBtn](BotContext& c) {
        balanceBefore_ = c.app.core.globals().myBalance;
        return Tap(c.app.lobby, buyBtn);
    });
    steps_.emplace_back("wait for the store's dialog",
                        [](BotContext& c) { return c.app.appStore && c.app.appStore->IsDialogShown(); });
    steps_.emplace_back("tap simStoreBuyBtn", [](BotContext& c) {
        c.out.Line("store dialog", c.app.appStore->DialogText("simStorePriceText"));
        return TapElement(StorePart(c.app, "simStoreBuyBtn"));
    });
    steps_.emplace_back(
        "wait for the server to credit pack " + std::to_string(pack_), [this, chips](BotContext& c) {
            GLOBALS& g = c.app.core.globals();
            if (std::string refusal = Refusal(c.app); !refusal.empty()) {
                failure_ = refusal;
                c.out.Line("buy refused", refusal);
                return false;
            }
            if (g.myBalance < balanceBefore_ + chips) return false;
            c.out.Line("bought", "pack " + std::to_string(pack_) + ", " + std::to_string(chips) +
                                     " chips, balance " + std::to_string(g.myBalance.get()));
            return true;
        });
    return true;
}

TaskState BuyTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    if (!planned_) {
        GLOBALS& g = app.core.globals();
        // The lobby with a loaded profile, its connection up and the store's prices read.
        if (!app.lobby.IsShown() || app.launch.IsShown() || app.splash.IsShown() || !g.isProfileDataSet ||
            g.currentScreenName != ScreenName::LobbyScreen || !MySocketManager::instance ||
            !MySocketManager::instance->isGlobalConnectDone || !app.iapManager.IsInitialized() ||
            app.iapManager.ProductPrice(0).empty())
            return TaskState::Running;
        planned_ = true;
        if (!Plan(ctx)) {
            ctx.out.Line("buy", "failed: " + failure_);
            return TaskState::Failed;
        }
        stepSince_ = ctx.now;
    }
    if (next_ == steps_.size()) return TaskState::Succeeded;
    if (steps_[next_].second(ctx)) {
        ++next_;
        stepSince_ = ctx.now;
        return next_ == steps_.size() ? TaskState::Succeeded : TaskState::Running;
    }
    if (failure_.empty() && ctx.now - stepSince_ > kStepSeconds)
        failure_ = steps_[next_].first + " did not happen";
    if (!failure_.empty()) {
        ctx.out.Line("buy", "failed: " + failure_);
        return TaskState::Failed;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
