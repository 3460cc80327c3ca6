/*
 * Walks the launch screen from a list of steps that the constructor builds out of the plan. Step
 * runs at most one step per call and moves next_ on when that step returns true; a step that
 * returns false is tried again on the next call, which is how a tap waits for its button. The taps
 * that send a request set waitingForReply_, and from then on Refused looks for alerts and boxes
 * that mean failure. A step can also end the task by setting failure_. Apart from Forgot, success
 * comes from seeing the lobby, not from reaching the end of the list.
 */
#include "SignInTask.h"

namespace mirvo::bot {

// plan_ is filled before the body runs, so Plan can already branch on it. Several steps capture
// `this`, so the task must not be copied or moved once it is built.
SignInTask::SignInTask(SignInPlan plan) : plan_(std::move(plan)) {
    Plan();
}

void SignInTask::AddTap(const std::string& button) {
    // The name is captured by value because the step runs long after the caller's string is gone.
    steps_.emplace_back("tap " + button, [button](BotContext& ctx) { return Tap(ctx.app.launch, button); });
}

void SignInTask::AddWaitFor(const std::string& element) {
    steps_.emplace_back("wait for " + element,
                        [element](BotContext& ctx) { return IsShown(ctx.app.launch, element); });
}

void SignInTask::AddSignInSteps() {
    AddTap("powerBtnSignIn");
    AddWaitFor("signInPopup");
    // If the second field is not ready the whole step repeats; Type replaces the text, so the
    // address is not doubled.
    steps_.emplace_back("type the address and password", [this](BotContext& ctx) {
        return Type(ctx.app.launch, "userEmailInputFieldSignIn", plan_.email) &&
               Type(ctx.app.launch, "userPasswordInputFieldSignIn", plan_.password);
    });
    steps_.emplace_back("tap signInBtn", [this](BotContext& ctx) {
        // Set only when the tap landed, so texts already on the screen before the request do not
        // count as its answer. An alert raised by the click itself is found on the next call,
        // where Step checks for refusals first.
        waitingForReply_ = Tap(ctx.app.launch, "signInBtn");
        return waitingForReply_;
    });
}

void SignInTask::Plan() {
    // The entry button gives way to the sign-in buttons (skipped when they are already there).
    steps_.emplace_back("tap entryBtn", [](BotContext& ctx) {
        return IsShown(ctx.app.launch, "loginBtnsParent") || Tap(ctx.app.launch, "entryBtn");
    });
    steps_.emplace_back("wait for the sign-in buttons", [](BotContext& ctx) {
        Element* group = ctx.app.launch.loginBtnsParent;
        // Being active is not enough: the group must also have reached its full scale before the
        // next step may tap.
        return group && group->ActiveInHierarchy() && group->scale == Vec2{1, 1};
    });
    switch (plan_.way) {
        case SignInPlan::Way::Guest:
            AddTap("powerBtnGuest");
            AddWaitFor("guestAccountConfirmPopup");
            AddTap("guestAccountConfirmOkBtn");
            AddWaitFor("guestAccountPopup");
            steps_.emplace_back("choose the picture and type the name", [this](BotContext& ctx) {
                // Picture 0 skips the tap, and 3 taps GuestProfilePic_3. A picture that cannot be
                // tapped fails the task at once instead of being retried.
                if (plan_.guestPicture > 0 &&
                    !Tap(ctx.app.launch, "GuestProfilePic_" + std::to_string(plan_.guestPicture))) {
                    failure_ = "no guest picture " + std::to_string(plan_.guestPicture);
                    return false;
                }
                return Type(ctx.app.launch, "userNameInputFieldGuestAccount", plan_.name);
            });
            steps_.emplace_back("tap guestPlayNowBtn", [this](BotContext& ctx) {
                waitingForReply_ = Tap(ctx.app.launch, "guestPlayNowBtn");
                return waitingForReply_;
            });
            break;
        case SignInPlan::Way::Email:
            AddSignInSteps();
            break;
        case SignInPlan::Way::Register:
            AddTap("createNewAccountBtn");
            AddWaitFor("createNewAccountPopup");
            steps_.emplace_back("type the new account", [this](BotContext& ctx) {
                UIView& v = ctx.app.launch;
                return Type(v, "userNameInputFieldCreateAccount", plan_.name) &&
                       Type(v, "userEmailInputFieldCreateAccount", plan_.email) &&
                       Type(v, "userPasswordInputFieldCreateAccount", plan_.password) &&
                       Type(v, "userConfirmPasswordInputFieldCreateAccount", plan_.password);
            });
            steps_.emplace_back("tap createAccountBtn", [this](BotContext& ctx) {
                waitingForReply_ = Tap(ctx.app.launch, "createAccountBtn");
                // Success and refusal of a new account both arrive in successPopup, so Refused
                // must leave that box to the next step.
                messageBoxIsTheAnswer_ = waitingForReply_;
                return waitingForReply_;
            });
            steps_.emplace_back("wait for the account", [this](BotContext& ctx) {
                ViewLaunchScreen& launch = ctx.app.launch;
                if (!IsShown(launch, "successPopup")) return false;
                const std::string shown =
                    launch.successPopupMsgText ? launch.successPopupMsgText->Text().text : "";
                // The text is compared with the message in the current language, so the check does
                // not depend on --lang. Any other text, or a create popup that is still open,
                // counts as a refusal.
                if (shown != ctx.app.core.globals().GetLangMessage("registration_success"_msg) ||
                    IsShown(launch, "createNewAccountPopup")) {
                    failure_ = "refused";
                    return false;
                }
                // Both flags go back before the shared sign-in steps. If messageBoxIsTheAnswer_
                // stayed set, a message box that refuses the sign-in would be overlooked.
                waitingForReply_ = false;
                messageBoxIsTheAnswer_ = false;
                return Tap(launch, "successPopupOkBtn");
            });
            AddSignInSteps();
            break;
        case SignInPlan::Way::Forgot:
            AddTap("powerBtnSignIn");
            AddWaitFor("signInPopup");
            AddTap("forgotPasswordBtn");
            AddWaitFor("forgotPasswordPopup");
            steps_.emplace_back("type the address", [this](BotContext& ctx) {
                return Type(ctx.app.launch, "userEmailInputFieldForgotPassword", plan_.email);
            });
            steps_.emplace_back("tap forgotPasswordSendBtn", [this](BotContext& ctx) {
                waitingForReply_ = Tap(ctx.app.launch, "forgotPasswordSendBtn");
                return waitingForReply_;
            });
            steps_.emplace_back("wait for the mail", [this](BotContext& ctx) {
                ViewLaunchScreen& launch = ctx.app.launch;
                if (!IsShown(launch, "forgotPasswordSuccessPopup")) return false;
                // The answer is in, so Refused is no longer consulted while the popup is being
                // closed.
                waitingForReply_ = false;
                const Element* field = launch.userEmailInputFieldSignIn;
                ctx.out.Line("sign-in e-mail input", field && field->input ? field->input->text : "");
                return Tap(launch, "forgotPasswordSuccessOkBtn");
            });
            break;
    }
}

bool SignInTask::Refused(BotContext& ctx) {
    ViewLaunchScreen& launch = ctx.app.launch;
    if (!messageBoxIsTheAnswer_ && IsShown(launch, "successPopup")) {
        failure_ = "refused";
        return true;
    }
    for (Element* alert : {launch.signInAlertMsgText, launch.createAccountAlertMsgText,
                           launch.guestAccountAlertMsgText, launch.forgotPasswordAlertMsgText}) {
        // An alert counts only when it is visible and has a text; an empty one that is merely
        // active is no refusal.
        if (alert && alert->ActiveInHierarchy() && alert->text && !alert->text->text.empty()) {
            failure_ = "refused";
            return true;
        }
    }
    if (IsShown(launch, "loadingRetryBox")) {
        failure_ = "request failed";
        return true;
    }
    return false;
}

TaskState SignInTask::Step(BotContext& ctx) {
    const std::string screen = Reporter::ScreenInFront(ctx.app);
    // The lobby is checked before any step, so a start-up that goes straight there succeeds with
    // the list untouched. Forgot cannot end this way, as its work lies on the launch screen.
    if (screen == "lobby" && plan_.way != SignInPlan::Way::Forgot) return TaskState::Succeeded;
    if (screen != "launch") return TaskState::Running;
    if (!failure_.empty()) return TaskState::Failed;
    if (waitingForReply_ && Refused(ctx)) return TaskState::Failed;
    // The bound on next_ matters after the last step: the guest, e-mail and register ways then
    // keep running with nothing left to do until the lobby or a refusal shows.
    if (next_ < steps_.size() && steps_[next_].second(ctx)) ++next_;
    // Checked again so that a reason set inside the step ends the task in the same call.
    if (!failure_.empty()) return TaskState::Failed;
    if (next_ == steps_.size() && plan_.way == SignInPlan::Way::Forgot) return TaskState::Succeeded;
    return TaskState::Running;
}

}  // namespace mirvo::bot
