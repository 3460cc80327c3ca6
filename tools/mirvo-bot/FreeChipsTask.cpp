/*
 * Builds the step lists for collecting free chips in the lobby and judges each outcome from the
 * popups and the balance. Ready holds the task back until the global connection is up, then Plan
 * picks one of three lists by kind_. Each step is a lambda that returns true when it is done and
 * false while it must be tried again. A refusal is printed, passed to Fail and returned as false,
 * so the steps behind it do not run.
 */
#include "FreeChipsTask.h"

#include <string_view>

#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {

namespace {

std::string TextOf(Element* e) {
    return e && e->text ? e->text->text : std::string();
}

// The lobby's message box text while it is shown; empty otherwise.
std::string LobbyMessage(ClientApplication& app) {
    // The popup's visibility decides, not the text alone. A shown popup with an empty text reads
    // the same as no popup, so callers keep waiting in both cases.
    return IsShown(app.lobby, "successPopup") ? TextOf(app.lobby.successPopupMsgText) : std::string();
}

Element* AdPart(ClientApplication& app, const std::string& name) {
    // Null while there is no ad stage, no overlay or no such part. TextOf turns that into an empty
    // string.
    return app.adStage && app.adStage->root() ? app.adStage->root()->Find(name) : nullptr;
}

std::string Balance(ClientApplication& app) {
    return std::to_string(app.core.globals().myBalance.get());
}

}  // namespace

std::string FreeChipsTask::Name() const {
    switch (kind_) {
        case Kind::Redeem:
            return "redeem";
        case Kind::WatchVideo:
            return "watch video";
        case Kind::Referral:
            return "referral";
    }
    // Reached only by a value outside the three enumerators; without it the function could end
    // without returning.
    return "free chips";
}

bool FreeChipsTask::Ready(BotContext& ctx) {
    // The instance pointer is tested before its flag is read, since the manager may not exist yet.
    return StepsTask::Ready(ctx) && MySocketManager::instance &&
           MySocketManager::instance->isGlobalConnectDone;
}

bool FreeChipsTask::Plan(BotContext& ctx) {
    balanceBefore_ = ctx.app.core.globals().myBalance;
    switch (kind_) {
        case Kind::Redeem:
            PlanRedeem();
            break;
        case Kind::WatchVideo:
            PlanWatchVideo();
            break;
        case Kind::Referral:
            // Checked before a step is added, so a run without a code ends without touching the
            // lobby.
            if (code_.empty()) {
                Fail("--referral needs another account's code");
                return false;
            }
            PlanReferral();
            break;
    }
    return true;
}

void FreeChipsTask::PlanRedeem() {
    // The button shows once the bonus is due; a bonus still counting down is reported as the refusal.
    Add("tap redeemBonusBtn", [this](BotContext& c) {
        const GLOBALS& g = c.app.core.globals();
        // A countdown of 90 prints "due in 90 s" and fails at once instead of waiting for the
        // button.
        if (g.currRedeemBonusTime > 0) {
            c.out.Line("redeem refused", "due in " + std::to_string(g.currRedeemBonusTime) + " s");
            Fail("the redeem bonus is not due yet");
            return false;
        }
        return Tap(c.app.lobby, "redeemBonusBtn");
    });
    Add("wait for redeemBonusPopup", [](BotContext& c) {
        if (!IsShown(c.app.lobby, "redeemBonusPopup")) return false;
        c.out.Line("redeem popup", "counting " + std::to_string(c.app.core.globals().redeemBonusAmount));
        return true;
    });
    Add("wait for the count and the server's answer", [this](BotContext& c) {
        FreeChipsPart& part = c.app.lobby.freeChips();
        // Both must be over: the counting animation and the server's answer run side by side.
        // Reading the message box or the balance earlier could report a state from before the
        // answer.
        if (part.RedeemAnimationRunning() || part.RedeemAnswerPending()) return false;
        if (const std::string refusal = LobbyMessage(c.app); !refusal.empty()) {
            c.out.Line("redeem refused", refusal);
            Fail(refusal);
            return false;
        }
        c.out.Line("redeemed", "balance " + Balance(c.app));
        return true;
    });
}

void FreeChipsTask::PlanWatchVideo() {
    Add("tap watchVideoPlayBtn", [this](BotContext& c) {
        const GLOBALS& g = c.app.core.globals();
        if (g.currWatchVideoTime > 0) {
            c.out.Line("video refused", "due in " + std::to_string(g.currWatchVideoTime) + " s");
            Fail("the video reward is not due yet");
            return false;
        }
        // Taken again right before the tap, so that a change of balance since Plan does not pass
        // for the reward.
        balanceBefore_ = g.myBalance;
        return Tap(c.app.lobby, "watchVideoPlayBtn");
    });
    // The simulated network's overlay plays to its end, then its close button takes the reward.
    Add("wait for the video", [](BotContext& c) {
        if (IsShown(c.app.lobby, "watchVideoSuccessPopup")) return true;  // no video: paid at once
        if (!c.app.adStage || !c.app.adStage->IsFullScreenShown()) return false;
        c.out.Line("video", "playing");
        return true;
    });
    Add("wait for the video's end", [](BotContext& c) {
        // A missing overlay counts as ended, which also lets the run through when the previous
        // step found the reward popup without a video.
        if (!c.app.adStage || !c.app.adStage->IsFullScreenShown()) return true;
        const std::string countdown = TextOf(AdPart(c.app, "simAdCountdownText"));
        // The close button waits for exactly this text. Any other countdown text, an empty one
        // included, keeps the step waiting.
        if (countdown != "Reward earned") return false;
        c.out.Line("video", countdown);
        return TapElement(AdPart(c.app, "simAdCloseBtn"));
    });
    Add("wait for the video's result", [](BotContext& c) {
        return IsShown(c.app.lobby, "watchVideoSuccessPopup") && !c.app.lobby.freeChips().WaitingForVideo();
    });
    Add("wait for the server's answer", [this](BotContext& c) {
        // The result popup can be up while the report to the server is still open, so the message
        // and the balance are read after the answer.
        if (c.app.lobby.freeChips().VideoReportPending()) return false;
        c.out.Line("video result", TextOf(c.app.lobby.Find("watchVideoSuccessMsg")));
        // The balance must have risen: with 5000 before, 5000 after fails and 5001 passes.
        if (c.app.core.globals().myBalance <= balanceBefore_) {
            Fail("the video paid nothing");
            return false;
        }
        c.out.Line("watched", "balance " + Balance(c.app));
        return true;
    });
}

void FreeChipsTask::PlanReferral() {
    Add("tap earnFreeChipsBtn", [](BotContext& c) { return Tap(c.app.lobby, "earnFreeChipsBtn"); });
    Add("wait for earnFreeChipsPopup",
        [](BotContext& c) { return IsShown(c.app.lobby, "earnFreeChipsPopup"); });
    Add("tap earnFreeChipsReferralBtn", [](BotContext& c) {
        return TapElement(Inside(c.app.lobby, "earnFreeChipsPopup", "earnFreeChipsReferralBtn"));
    });
    Add("wait for getReferralBonusPopup", [this](BotContext& c) {
        // At this point a message box means the referral popup was refused. In the last step of
        // this list the same box carries the good news.
        if (const std::string refusal = LobbyMessage(c.app); !refusal.empty()) {
            c.out.Line("referral refused", refusal);
            Fail(refusal);
            return false;
        }
        return IsShown(c.app.lobby, "getReferralBonusPopup");
    });
    Add("type the code", [this](BotContext& c) {
        balanceBefore_ = c.app.core.globals().myBalance;
        return Type(c.app.lobby, "userReferralCodeInputField", code_);
    });
    Add("tap getReferralBonusBtn", [](BotContext& c) {
        return TapElement(Inside(c.app.lobby, "getReferralBonusPopup", "getReferralBonusBtn"));
    });
    Add("wait for the server's answer", [this](BotContext& c) {
        // The popup's own alert is the refusal here. It is read before the message box, and an
        // alert that is active but still empty does not count.
        Element* alert = Inside(c.app.lobby, "getReferralBonusPopup", "getReferralBonusAlertMsgText");
        if (alert && alert->ActiveInHierarchy() && !TextOf(alert).empty()) {
            c.out.Line("referral refused", TextOf(alert));
            Fail(TextOf(alert));
            return false;
        }
        const std::string message = LobbyMessage(c.app);
        // The loading popup must be gone as well, so that the balance printed below is not read in
        // the middle of the request.
        if (message.empty() || IsShown(c.app.lobby, "loadingPopup")) return false;
        c.out.Line("referral", message);
        c.out.Line("referral balance", Balance(c.app));
        return true;
    });
}

}  // namespace mirvo::bot
