/*
 * Signs in through the social button and answers the account popup that follows. Each Step call
 * looks at the screens anew: it answers the popup if it is up, then tests for a finished sign-in,
 * then makes the next tap that is still due. entryTapped_ and tapped_ keep the two taps from being
 * repeated, and tappedAt_ starts the time limit. AnswerSocialChooser needs only the context and a
 * name, so it can be used outside this task too.
 */
#include "SocialSignInTask.h"

#include <QString>

#include "mirvo/core/StoredKeys.h"

namespace mirvo::bot {

namespace {

// Counted from the tap on the social button, not from the start of the task.
constexpr double kWaitSeconds = 30;

bool Same(const std::string& a, const std::string& b) {
    // Compared as QString so that letters beyond ASCII also match in either case.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool AnswerSocialChooser(BotContext& ctx, const std::string& name, std::string& failure) {
    SimSocialChooser* chooser = ctx.app.socialChooser.get();
    if (!chooser || !chooser->IsShown()) return false;
    const Element::Ptr& root = chooser->root();
    int match = -1;
    std::string offered;
    for (std::size_t i = 0; i < SimSocialChooser::kAccountSlots; ++i) {
        Element* slot = root->Find("socialAccount" + std::to_string(i));
        if (!slot || !slot->active) continue;
        Element* label = slot->Find(slot->name + "Name");
        const std::string full = label && label->text ? label->text->text : std::string();
        // Without a space find returns npos and substr keeps the whole name; "Asha Rao" gives
        // "Asha".
        const std::string first = full.substr(0, full.find(' '));
        offered += (offered.empty() ? "" : ", ") + full;
        // The first match wins, but the loop goes on so that the failure text can list every
        // account offered.
        if (match < 0 && (Same(full, name) || Same(first, name))) match = static_cast<int>(i);
    }
    if (match < 0) {
        failure = "the social network offers no account " + name + " (" + offered + ")";
        chooser->Cancel();
        // True here means the popup was dealt with, not that the sign-in goes on; callers must
        // look at `failure` as well.
        return true;
    }
    chooser->PickAccount(static_cast<std::size_t>(match));
    std::string asked;
    for (std::size_t i = 0; i < chooser->granted().size(); ++i) {
        Element* text = root->Find("socialPermission" + std::to_string(i) + "Text");
        const std::string permission = text && text->text ? text->text->text : std::string();
        asked += (asked.empty() ? "" : ", ") + permission;
        // Only a permission not yet granted is toggled, since a toggle would take back one that
        // is.
        if (!chooser->granted()[i]) chooser->TogglePermission(i);
    }
    ctx.out.Line("social sign-in", "as " + name + ", granting " + (asked.empty() ? "nothing" : asked));
    chooser->Continue();
    return true;
}

TaskState SocialSignInTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    GLOBALS& g = app.core.globals();
    const std::string screen = Reporter::ScreenInFront(app);
    if (screen != "launch" && screen != "lobby") return TaskState::Running;
    if (AnswerSocialChooser(ctx, name_, failure_) && !failure_.empty()) return TaskState::Failed;
    const bool inLobby = app.lobby.IsShown() && !app.launch.IsShown() && g.isProfileDataSet &&
                         g.currentScreenName == ScreenName::LobbyScreen;
    // Without a tap of its own the task accepts a lobby whose last used button was the social one.
    // After a tap it also waits for isFBLoginDone.
    if (inLobby && Get(g.store(), keys::userLastClickedBtnType) == "fbBtn" &&
        (!tapped_ || app.facebookManager.isFBLoginDone)) {
        ctx.out.Line("signed in", "social account " + g.myFBUserId + " as user " +
                                      std::to_string(g.myUserId) + " (" + g.myUserName + ")");
        return TaskState::Succeeded;
    }
    if (!tapped_ && screen == "launch") {
        // The ways in come up after the entry button.
        Element* group = app.launch.loginBtnsParent;
        if (!group || !group->ActiveInHierarchy()) {
            // Once: a second tap would start its animation again.
            if (!entryTapped_) entryTapped_ = Tap(app.launch, "entryBtn");
            return TaskState::Running;
        }
        // The scale is tested first, so no tap is tried before the buttons have their full size;
        // either miss is retried on the next call.
        if (group->scale != Vec2{1, 1} || !Tap(app.launch, "powerBtnForFB")) return TaskState::Running;
        tapped_ = true;
        tappedAt_ = ctx.now;
        return TaskState::Running;
    }
    if (tapped_ && IsShown(app.launch, "successPopup")) {
        Element* t = app.launch.Find("successPopupMsgText");
        failure_ = "the launch screen says: " + (t && t->text ? t->text->text : std::string());
        return TaskState::Failed;
    }
    if (tapped_ && ctx.now - tappedAt_ > kWaitSeconds) {
        failure_ = "the social sign-in did not reach the lobby";
        return TaskState::Failed;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
