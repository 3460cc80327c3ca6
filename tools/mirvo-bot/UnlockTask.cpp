/*
 * Plans the purchase of each requested code as a run of lobby steps, which StepsTask then carries
 * out. Plan looks every code up in the catalogue and adds either a single note or the full chain
 * from the unlock button to the closed popup. The chains follow one another, so each must leave
 * the lobby as the next one expects it.
 */
#include "UnlockTask.h"

#include <algorithm>

namespace mirvo::bot {

namespace {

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
            Fail("--unlock names code " + code + ", which the catalogue does not hold");
            return false;
        }
        // Copied, because the steps run later and must not depend on the catalogue entry still
        // being there.
        const std::string name = found->variationName;
        // Either sign is enough to skip the purchase: a catalogue entry that is not locked, or a
        // code in the user's own list.
        if (found->lockStatus != "Locked" || Owned(g, code)) {
            Add("note " + name, [name, code](BotContext& c) {
                c.out.Line("unlock", name + (Owned(c.app.core.globals(), code) ? " is unlocked already"
                                                                               : " is not locked"));
                return true;
            });
            continue;
        }
        Add("tap unlockVariationRankBtn",
            [](BotContext& c) { return Tap(c.app.lobby, "unlockVariationRankBtn"); });
        Add("wait for unlockVariationPopup",
            [](BotContext& c) { return IsShown(c.app.lobby, "unlockVariationPopup"); });
        Add("tap the box of " + name, [name](BotContext& c) {
            // The box carries the variation's name, not its code, and is looked up inside the
            // popup's grid only.
            Element* grid = Inside(c.app.lobby, "unlockVariationPopup", "variationsContentParent");
            return TapElement(grid ? grid->Find(name) : nullptr);
        });
        Add("wait for BuyVariationPopup",
            [](BotContext& c) { return IsShown(c.app.lobby, "BuyVariationPopup"); });
        Add("tap buyVariationBtn", [](BotContext& c) {
            return TapElement(Inside(c.app.lobby, "BuyVariationPopup", "buyVariationBtn"));
        });
        // The tap on the buy button has two possible outcomes. Too few chips ends the task here
        // with its real reason, rather than after the step's time limit.
        Add("wait for ConfirmBuyVariationPopup", [this](BotContext& c) {
            if (IsShown(c.app.lobby, "InsufficientBalancePopup")) {
                c.out.Line("unlock refused", "not enough chips");
                Fail("not enough chips to unlock");
                return false;
            }
            return IsShown(c.app.lobby, "ConfirmBuyVariationPopup");
        });
        Add("tap confirmBuyVariationBtn", [](BotContext& c) {
            return TapElement(Inside(c.app.lobby, "ConfirmBuyVariationPopup", "confirmBuyVariationBtn"));
        });
        Add("wait for the server to unlock " + name, [name, code](BotContext& c) {
            GLOBALS& gl = c.app.core.globals();
            // The purchase counts once the code is in the user's list; the confirmation tap alone
            // proves nothing.
            if (!Owned(gl, code)) return false;
            c.out.Line("unlocked", name + ", balance " + std::to_string(gl.myBalance.get()));
            return true;
        });
        Add("tap unlockVariationCloseBtn", [](BotContext& c) {
            return TapElement(Inside(c.app.lobby, "unlockVariationPopup", "unlockVariationCloseBtn"));
        });
        // The next code's chain begins with the lobby's unlock button, so the popup has to be gone
        // first.
        Add("wait for unlockVariationPopup to close",
            [](BotContext& c) { return !IsShown(c.app.lobby, "unlockVariationPopup"); });
    }
    return true;
}

bool UnlockTask::Ready(BotContext& ctx) {
    // With an empty catalogue Plan would reject every code as unknown, so planning waits until it
    // is filled.
    return StepsTask::Ready(ctx) && !ctx.app.core.globals().allVariationsDataList.empty();
}

}  // namespace mirvo::bot
