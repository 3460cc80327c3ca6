/*
 * Runs the steps that a derived task adds in Plan, against the lobby. Step first waits for Ready,
 * calls Plan once, and then works through steps_ from next_, restarting the clock stepSince_
 * whenever a step is done. A step reports trouble by calling Fail and returning false, which stops
 * the walk and is printed in the same call.
 */
#include "StepsTask.h"

#include "mirvo/core/Globals.h"
#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {

void StepsTask::AddTap(const std::string& button) {
    Add("tap " + button, [button](BotContext& c) { return Tap(c.app.lobby, button); });
}

void StepsTask::AddWaitShown(const std::string& element) {
    Add("wait for " + element, [element](BotContext& c) { return IsShown(c.app.lobby, element); });
}

void StepsTask::AddType(const std::string& field, const std::string& text) {
    Add("type into " + field, [field, text](BotContext& c) { return Type(c.app.lobby, field, text); });
}

void StepsTask::AddOpenProfile() {
    AddTap("userProfilePicFrame");
    AddWaitShown("profilePopup");
    // The profile read the popup asks for.
    Add("wait for the profile", [](BotContext& c) { return !IsShown(c.app.lobby, "loadingPopup"); });
}

void StepsTask::AddMessageBox(const std::string& label) {
    AddWaitShown("successPopup");
    Add("read the message box", [label](BotContext& c) {
        Element* text = c.app.lobby.Find("successPopupMsgText");
        // The text is read before the tap, because the tap closes the box.
        c.out.Line(label, text && text->text ? text->text->text : "");
        return Tap(c.app.lobby, "successBoxLobbyScreenCloseBtn");
    });
}

bool StepsTask::Ready(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    const GLOBALS& g = app.core.globals();
    return app.lobby.IsShown() && !app.launch.IsShown() && !app.splash.IsShown() && g.isProfileDataSet &&
           g.currentScreenName == ScreenName::LobbyScreen && MySocketManager::instance &&
           MySocketManager::instance->isGlobalConnectDone && !IsShown(app.lobby, "loadingPopup");
}

TaskState StepsTask::Step(BotContext& ctx) {
    if (!planned_) {
        // This wait has no limit here, as the step clock starts only after planning.
        if (!Ready(ctx)) return TaskState::Running;
        // The day's reward and other messages of the way in are out of the way first.
        for (const char* popup : {"dailyRewardPopup", "successPopup"})
            if (Element* e = ctx.app.lobby.Find(popup)) e->SetActive(false);
        // Set before Plan runs, so a plan is never built twice into the same list.
        planned_ = true;
        if (!Plan(ctx)) {
            ctx.out.Line(Name(), "failed: " + failure_);
            return TaskState::Failed;
        }
        stepSince_ = ctx.now;
    }
    // Steps that already hold are passed in one call; the walk stops at the first one that must
    // wait or has failed.
    while (next_ < steps_.size() && failure_.empty() && steps_[next_].second(ctx)) {
        ++next_;
        stepSince_ = ctx.now;
    }
    if (next_ == steps_.size()) return TaskState::Succeeded;
    // Each step has its own allowance: three steps may take up to 20 seconds each.
    if (failure_.empty() && ctx.now - stepSince_ > kStepSeconds)
        failure_ = steps_[next_].first + " did not happen";
    if (!failure_.empty()) {
        ctx.out.Line(Name(), "failed: " + failure_);
        return TaskState::Failed;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
