/*
 * Invites a list of friends from a table's popup, advancing a little on each Step call. opened_,
 * listed_ and next_ mark the progress: the popup is opened, its rows are printed once, then one
 * friend at a time is searched, tapped and confirmed. An empty list of friends makes it print the
 * rows and succeed.
 */
#include "InviteTask.h"

#include <QString>

namespace mirvo::bot {

namespace {

constexpr double kWaitSeconds = 20;
// The pictures are fetched after the rows are made.
constexpr double kPictureWaitSeconds = 3;
constexpr double kAnswerSeconds = 1;

// QString lowers letters beyond ASCII as well, which a byte-wise tolower on UTF-8 text would not.
std::string Lower(const std::string& s) {
    return QString::fromStdString(s).toLower().toStdString();
}

}  // namespace

TaskState InviteTask::Step(BotContext& ctx) {
    ClientApplication& app = ctx.app;
    ViewGamePlayScreen& table = app.table;
    if (!table.IsShown()) {
        failure_ = "not at a table";
        return TaskState::Failed;
    }
    if (since_ < 0) since_ = ctx.now;
    // The 20 seconds run from the first step and cover the whole list, not each friend.
    if (ctx.now - since_ > kWaitSeconds) {
        failure_ =
            next_ < friends_.size() ? "could not invite " + friends_[next_] : "the invite popup did not fill";
        return TaskState::Failed;
    }
    if (!opened_) {
        opened_ = Tap(table, "showMyFriendsBtn");
        return TaskState::Running;
    }
    const std::vector<Element*> rows = table.privateTable().FriendRows();
    if (!listed_) {
        if (rows.empty()) return TaskState::Running;
        // One row without a loaded picture holds the listing back, but only until 3 seconds after
        // the task's first step. Then the rows are printed as they are.
        bool pictures = true;
        for (Element* row : rows) {
            Element* pic = row->Find("friendPic");
            pictures = pictures && pic && pic->image && pic->image->sprite.starts_with("url:");
        }
        if (!pictures && ctx.now - since_ < kPictureWaitSeconds) return TaskState::Running;
        for (Element* row : rows) {
            Element* name = row->Find("friendName");
            Element* pic = row->Find("friendPic");
            const bool loaded = pic && pic->image && pic->image->sprite.starts_with("url:");
            ctx.out.Line("friend", (name && name->text ? name->text->text : row->name) +
                                       (loaded ? " (picture)" : " (no picture)"));
        }
        listed_ = true;
    }
    if (next_ == friends_.size()) {
        Type(table, "searchMyFBFriendsInputField", "");
        Tap(table, "myFBFriendPopupCloseBtn");
        return TaskState::Succeeded;
    }
    if (Element* alert = table.Find("myFBFriendAlertText");
        alert && alert->ActiveInHierarchy() && alert->text && !alert->text->text.empty()) {
        failure_ = "the invitation was refused: " + alert->text->text;
        ctx.out.Line("invite refused", alert->text->text);
        return TaskState::Failed;
    }
    const std::string wanted = friends_[next_];
    Type(table, "searchMyFBFriendsInputField", wanted);
    for (Element* row : rows) {
        // The row's name is matched by substring against the lowered search text, and the first
        // active row that contains it is used. Rows hidden by the search are passed over.
        if (!row->ActiveInHierarchy() || row->name.find(Lower(wanted)) == std::string::npos) continue;
        Element* sent = row->Find("sendReqSuccessImage");
        if (sent && sent->active) {
            // The mark holds once the server's answer had time to come back.
            if (markedAt_ < 0) markedAt_ = ctx.now;
            if (ctx.now - markedAt_ < kAnswerSeconds) return TaskState::Running;
            // Cleared for the next friend; otherwise the old time would confirm that friend's mark
            // at once, without the one-second wait.
            markedAt_ = -1;
            Element* label = row->Find("friendName");
            ctx.out.Line("invited", (label && label->text ? label->text->text : row->name) + " to table " +
                                        std::to_string(app.core.globals().runningGameTableId));
            ++next_;
            return TaskState::Running;
        }
        // Runs on each step that finds the row unmarked, so a tap that did not take is repeated
        // until the time limit.
        TapElement(row->Find("sendRequestBtn"));
        return TaskState::Running;
    }
    return TaskState::Running;
}

}  // namespace mirvo::bot
