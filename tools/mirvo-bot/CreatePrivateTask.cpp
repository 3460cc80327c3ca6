/*
 * Drives the lobby to a new private table as a state machine polled once per Step. Nothing is
 * tapped until the lobby is ready; after that each call looks at which popup is showing and reacts
 * to that one alone, so the popups may come in varying order or not at all. Answer deals with the
 * sign-in and permission popups before the set-up popup is considered. Any text in failure_ ends
 * the task.
 */
#include "CreatePrivateTask.h"

#include <algorithm>

#include "SocialSignInTask.h"
#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {

namespace {

constexpr double kWaitSeconds = 40;

std::string TextOf(UIView& view, const std::string& name) {
    Element* e = view.Find(name);
    return e && e->text ? e->text->text : std::string();
}

}  // namespace

// Returns true when a popup took up this step, which includes the case where it set failure_; the
// caller has to check failure_ to tell the two apart.
bool CreatePrivateTask::Answer(BotContext& ctx) {
    ViewLobbyScreen& lobby = ctx.app.lobby;
    if (AnswerSocialChooser(ctx, socialName_, failure_)) return true;
    if (IsShown(lobby, "playWithFacebookFriendsPopup")) {
        ctx.out.Line("lobby says", TextOf(lobby, "playWithFacebookFriendsPopupMsgText"));
        return Tap(lobby, "playWithFacebookFriendsLoginBtn");
    }
    for (const char* popup : {"FBPermissionPopup", "FBFriendsPermPopup", "FBEmailPermPopup"}) {
        if (!IsShown(lobby, popup)) continue;
        ctx.out.Line("permission popup",
                     std::string(popup) + ": " + TextOf(lobby, std::string(popup) + "MsgText"));
        return Tap(lobby, std::string(popup) + "AllowBtn");
    }
    if (IsShown(lobby, "FBPFriendsMsgPopup")) {
        failure_ = "the friends permission was not granted: " + TextOf(lobby, "FBPFriendsMsgPopupMsgText");
        return true;
    }
    return false;
}

TaskState CreatePrivateTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    GLOBALS& g = app.core.globals();
    ViewLobbyScreen& lobby = app.lobby;
    if (!started_) {
        if (!lobby.IsShown() || app.launch.IsShown() || !g.isProfileDataSet ||
            g.currentScreenName != ScreenName::LobbyScreen || !MySocketManager::instance ||
            !MySocketManager::instance->isGlobalConnectDone)
            return TaskState::Running;
        // If the tap does not succeed, started_ stays false and the next step tries again; the 40
        // seconds count only from a successful tap.
        if (!Tap(lobby, "privateTableBtn")) return TaskState::Running;
        started_ = true;
        since_ = ctx.now;
        return TaskState::Running;
    }
    if (ctx.now - since_ > kWaitSeconds)
        failure_ = "no private table within " + std::to_string(kWaitSeconds) + " s";
    if (!failure_.empty()) return TaskState::Failed;
    if (Answer(ctx)) return failure_.empty() ? TaskState::Running : TaskState::Failed;
    if (!setUpDone_ && IsShown(lobby, "setPrivateTablePopup")) {
        PrivateTableEntryPart& part = lobby.privateTables();
        const int levels = static_cast<int>(part.bootAmountValueList().size());
        // With 5 levels, a requested level 9 becomes 4 and -1 becomes 0; an empty list also gives
        // 0 instead of an upper bound of -1.
        const int level = std::clamp(level_, 0, std::max(0, levels - 1));
        if (Element* slider = lobby.Find("potSlider"); slider && slider->slider) {
            slider->slider->value = static_cast<float>(level);
            // The handler is called by hand once the value is set, and before the stake texts are
            // read for the printed line.
            if (slider->slider->onValueChanged) slider->slider->onValueChanged(slider->slider->value);
        }
        // Tapped only when the table type differs from the wanted one.
        if (g.currGameIsLimitTable != limit_)
            Tap(lobby, limit_ ? "limitBtnSetPrivateTable" : "noLimitBtnSetPrivateTable");
        Element* blind = lobby.Find("maxBlindInputField");
        if (blind && blind->input && blind->input->text.empty()) Type(lobby, "maxBlindInputField", "4");
        ctx.out.Line("set-up popup",
                     std::to_string(levels) + " levels, from " + TextOf(lobby, "minPotValueText") + " to " +
                         TextOf(lobby, "maxPotValueText") + "; level " + std::to_string(level) + ": boot " +
                         TextOf(lobby, "bootAmountText") + ", max bet " + TextOf(lobby, "maxBetText") +
                         ", pot limit " + TextOf(lobby, "potLimitText") + ", max blind " +
                         (blind && blind->input ? blind->input->text : std::string()) + ", balance " +
                         TextOf(lobby, "userBalanceSetPrivateTablePopupText"));
        // If this tap fails, setUpDone_ stays false and the whole block runs again, printed line
        // included. Once it succeeds the block is skipped, so the checks below are reached even
        // while the popup is still open.
        setUpDone_ = Tap(lobby, "createTableSetPrivateTableBtn");
        return TaskState::Running;
    }
    // An empty alert text is not an error, so being shown is not enough to fail.
    if (IsShown(lobby, "setupPvtTableAlertText") && !TextOf(lobby, "setupPvtTableAlertText").empty()) {
        failure_ = "the set-up popup says: " + TextOf(lobby, "setupPvtTableAlertText");
        return TaskState::Failed;
    }
    if (IsShown(lobby, "selectTablePopup")) {
        Tap(lobby, "playTeenPattiBtn");
        return TaskState::Running;
    }
    if (IsShown(lobby, "getMoreChipsPopup")) {
        failure_ = "not enough chips for the private table's boot";
        return TaskState::Failed;
    }
    if (lobby.successPopup && lobby.successPopup->active) {
        failure_ = "the lobby says: " + TextOf(lobby, "successPopupMsgText");
        return TaskState::Failed;
    }
    // The table screen alone is not enough: the room connection must be up too before the table
    // counts as created.
    if (app.table.IsShown() && MySocketManager::instance && MySocketManager::instance->isRoomConnectDone) {
        ctx.out.Line("private table", "created table " + std::to_string(g.runningGameTableId) +
                                          " as player " + std::to_string(g.myPlayerIndex) + " (boot " +
                                          std::to_string(g.currGameBootAmount) + ", " +
                                          (g.currGameIsLimitTable ? "limit" : "no limit") + ")");
        return TaskState::Succeeded;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
