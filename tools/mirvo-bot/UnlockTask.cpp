#include "UnlockTask.h"

#include <algorithm>

namespace mirvo::bot {

namespace {

// How long one step may wait for the screen or the server.
constexpr double kStepSeconds = 15;

Element* Inside(UIView& view, const std::string& parent, const std::string& name) {
    Element* p = view.Find(parent);
    return p ? p->Find(name) : nullptr;
}

bool TapElement(Element* e) {
    if (!e || !e->ActiveInHierarchy() || !e->button || !e->button->interactable || !e->button->onClick)
        return false;
    auto onClick = e->button->onClick;  // the handler may replace itself
    onClick();
    return true;
}

bool Owned(const GLOBALS& g, const std::string& code) {
    return std::find(g.UnlockByUserdata.begin(), g.UnlockByUserdata.end(), code) != g.UnlockByUserdata.end();
}

}  // namespace

// The steps for every code, once the lobby holds the catalogue. False when a code cannot be bought.
bool UnlockTask::Plan(BotContext& ctx) {
    GLOBALS& g = ctx.app.core.globals();
    for (const std::string& code : codes_) {
        const auto found = std::find_if(g.allVariationsDataList.begin(), g.allVariationsDataList.end(),
                                        [&](const VariationsData& v) { return v.variationCode == code; });
        if (found == g.allVariationsDataList.end()) {
            failure_ = "--unlock names code " + code + ", which the catalogue does not hold";
            return false;
        }
        const std::string name = found->variationName;
        if (found->lockStatus != "Locked" || Owned(g, code)) {
            steps_.emplace_back("note " + name, [name, code](BotContext& c) {
                c.out.Line("unlock", name + (Owned(c.app.core.globals(), code) ? " is unlocked already"
                                                                               : " is not locked"));
                return true;
            });
            continue;
        }
        steps_.emplace_back("tap unlockVariationRankBtn",
                            [](BotContext& c) { return Tap(c.app.lobby, "unlockVariationRankBtn"); });
        steps_.emplace_back("wait for unlockVariationPopup",
                            [](BotContext& c) { return IsShown(c.app.lobby, "unlockVariationPopup"); });
        steps_.emplace_back("tap the box of " + name, [name](BotContext& c) {
            Element* grid = Inside(c.app.lobby, "unlockVariationPopup", "variationsContentParent");
            return TapElement(grid ? grid->Find(name) : nullptr);
        });
        steps_.emplace_back("wait for BuyVariationPopup",
                            [](BotContext& c) { return IsShown(c.app.lobby, "BuyVariationPopup"); });
        steps_.emplace_back("tap buyVariationBtn", [](BotContext& c) {
            return TapElement(Inside(c.app.lobby, "BuyVariationPopup", "buyVariationBtn"));
        });
        steps_.emplace_back("wait for ConfirmBuyVariationPopup", [this](BotContext& c) {
            if (IsShown(c.app.lobby, "InsufficientBalancePopup")) {
                c.out.Line("unlock refused", "not enough chips");
                failure_ = "not enough chips to unlock";
                return false;
            }
            return IsShown(c.app.lobby, "ConfirmBuyVariationPopup");
        });
        steps_.emplace_back("tap confirmBuyVariationBtn", [](BotContext& c) {
            return TapElement(Inside(c.app.lobby, "ConfirmBuyVariationPopup", "confirmBuyVariationBtn"));
        });
        steps_.emplace_back("wait for the server to unlock " + name, [name, code](BotContext& c) {
            GLOBALS& gl = c.app.core.globals();
            if (!Owned(gl, code)) return false;
            c.out.Line("unlocked", name + ", balance " + std::to_string(gl.myBalance.get()));
            return true;
        });
        steps_.emplace_back("tap unlockVariationCloseBtn", [](BotContext& c) {
            return TapElement(Inside(c.app.lobby, "unlockVariationPopup", "unlockVariationCloseBtn"));
        });
        steps_.emplace_back("wait for unlockVariationPopup to close",
                            [](BotContext& c) { return !IsShown(c.app.lobby, "unlockVariationPopup"); });
    }
    return true;
}

TaskState UnlockTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    if (!planned_) {
        GLOBALS& g = app.core.globals();
        // The lobby with a loaded profile and catalogue.
        if (!app.lobby.IsShown() || app.launch.IsShown() || app.splash.IsShown() || !g.isProfileDataSet ||
            g.currentScreenName != ScreenName::LobbyScreen || g.allVariationsDataList.empty())
            return TaskState::Running;
        planned_ = true;
        if (!Plan(ctx)) {
            ctx.out.Line("unlock", "failed: " + failure_);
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
        ctx.out.Line("unlock", "failed: " + failure_);
        return TaskState::Failed;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
