/*
 * Works through the lobby's invitations popup as a small state machine, one Step call at a time.
 * Open waits for a ready lobby and taps the button, Wait polls the rows and refreshes an empty
 * list, and Answered watches for the effect of accepting or declining. List ends in Wait and never
 * reaches Answered. since_ restarts at each change of stage, so Wait and Answered have a time
 * limit each, while Open has none of its own.
 */
#include "InvitationsTask.h"

#include "SocialSignInTask.h"
#include "mirvo/net/MySocketManager.h"

namespace mirvo::bot {

namespace {

constexpr double kWaitSeconds = 45;
constexpr double kRefreshSeconds = 2;

// The text as read, without its bold marks.
std::string TextOf(Element* e) {
    std::string t = e && e->text ? e->text->text : std::string();
    // Each pass erases one mark and searches again from the start, so repeated marks go too:
    // "<B>Ann</B>" becomes "Ann". The match is case-sensitive.
    for (const char* tag : {"<B>", "</B>"})
        for (auto at = t.find(tag); at != std::string::npos; at = t.find(tag))
            t.erase(at, std::string(tag).size());
    return t;
}

}  // namespace

TaskState InvitationsTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    GLOBALS& g = app.core.globals();
    ViewLobbyScreen& lobby = app.lobby;
    PrivateTableEntryPart& part = lobby.privateTables();
    if (stage_ == Stage::Open) {
        // The button is left alone until the lobby is in front, the profile is loaded and the
        // global connection is up. The instance pointer is tested before its flag.
        if (!lobby.IsShown() || app.launch.IsShown() || !g.isProfileDataSet ||
            g.currentScreenName != ScreenName::LobbyScreen || !MySocketManager::instance ||
            !MySocketManager::instance->isGlobalConnectDone)
            return TaskState::Running;
        if (IsShown(lobby, "showPvtTableInvitationsCounterBG"))
            ctx.out.Line("invitations badge", TextOf(lobby.Find("showPvtTableInvitationsCounterText")));
        if (!Tap(lobby, "showPvtInvitationsBtn")) return TaskState::Running;
        stage_ = Stage::Wait;
        since_ = refreshedAt_ = ctx.now;
        return TaskState::Running;
    }
    // Checked before the outcome is looked at, so a result that shows up more than 45 seconds into
    // the stage still fails the task.
    if (ctx.now - since_ > kWaitSeconds) {
        failure_ = stage_ == Stage::Wait ? "no invitation came" : "the answer to the invitation did not come";
        return TaskState::Failed;
    }
    if (stage_ == Stage::Wait) {
        const auto rows = part.InvitationRows();
        if (rows.empty()) {
            // refreshedAt_ moves only when the tap went through. A refused tap is therefore tried
            // again on the next step, not two seconds later.
            if (ctx.now - refreshedAt_ > kRefreshSeconds && Tap(lobby, "pvtTableInvitationsRefreshBtn"))
                refreshedAt_ = ctx.now;
            return TaskState::Running;
        }
        ctx.out.Line("invitations", std::to_string(rows.size()) + " (count " +
                                        std::to_string(part.totalPvtTableInvitationsCount()) + ")");
        for (Element* row : rows)
            ctx.out.Line("invitation", "from " + TextOf(row->Find("pvtInvitationName")) + ", " +
                                           TextOf(row->Find("pvtInvitationBoot")) + ", sent " +
                                           TextOf(row->Find("pvtInvitationTime")));
        if (answer_ == Answer::List) return TaskState::Succeeded;
        // Kept for Decline, which knows success by a shorter list: with 3 rows now, it waits until
        // 2 or fewer are left.
        rowsBefore_ = rows.size();
        const char* button = answer_ == Answer::Accept ? "pvtInvitationAcceptBtn" : "pvtInvitationDeclineBtn";
        ctx.out.Line("invitation", std::string(answer_ == Answer::Accept ? "you accept" : "you decline") +
                                       " the one from " + TextOf(rows.front()->Find("pvtInvitationName")));
        TapElement(rows.front()->Find(button));
        stage_ = Stage::Answered;
        since_ = ctx.now;
        return TaskState::Running;
    }
    // Declining ends in the lobby, so the permission popups and joining refusals below concern
    // Accept alone.
    if (answer_ == Answer::Decline) {
        if (part.InvitationRows().size() >= rowsBefore_) return TaskState::Running;
        ctx.out.Line("declined", "invitations left: " + std::to_string(part.totalPvtTableInvitationsCount()) +
                                     (IsShown(lobby, "pvtTableInvitationsMessageText")
                                          ? " (" + TextOf(lobby.Find("pvtTableInvitationsMessageText")) + ")"
                                          : std::string()));
        return TaskState::Succeeded;
    }
    // A true result means the chooser was dealt with in this step. failure_ then tells whether the
    // answer worked, because the call fills it on failure.
    if (AnswerSocialChooser(ctx, socialName_, failure_))
        return failure_.empty() ? TaskState::Running : TaskState::Failed;
    for (const char* popup : {"FBPermissionPopup", "FBFriendsPermPopup", "FBEmailPermPopup"})
        if (IsShown(lobby, popup)) Tap(lobby, std::string(popup) + "AllowBtn");
    // The popup's name is also the prefix of its text element: "MsgText" is appended to find the
    // reason, as "AllowBtn" is above.
    for (const char* popup : {"privateTableFullJoiningIssuePopup", "privateTableEmptyJoiningIssuePopup"}) {
        if (!IsShown(lobby, popup)) continue;
        failure_ = "the lobby says: " + TextOf(lobby.Find(std::string(popup) + "MsgText"));
        ctx.out.Line("refused", failure_);
        return TaskState::Failed;
    }
    if (lobby.successPopup && lobby.successPopup->active) {
        failure_ = "the lobby says: " + TextOf(lobby.successPopupMsgText);
        ctx.out.Line("refused", failure_);
        return TaskState::Failed;
    }
    // The screen alone is not enough: the room connection must be up too before the table and
    // player numbers are reported.
    if (app.table.IsShown() && MySocketManager::instance && MySocketManager::instance->isRoomConnectDone) {
        ctx.out.Line("private table", "joined table " + std::to_string(g.runningGameTableId) + " as player " +
                                          std::to_string(g.myPlayerIndex));
        return TaskState::Succeeded;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
