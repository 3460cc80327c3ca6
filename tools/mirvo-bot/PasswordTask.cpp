/*
 * Queues the taps and typing that change an account's password, then reads the popup's alert or
 * the message box for the outcome.
 */
#include "PasswordTask.h"

namespace mirvo::bot {

bool PasswordTask::Plan(BotContext&) {
    AddOpenProfile();
    Add("tap changeAccountInfoBtn", [this](BotContext& c) {
        // A refused tap is taken as an account without this button and fails at once, without a
        // retry.
        if (Tap(c.app.lobby, "changeAccountInfoBtn")) return true;
        Fail("the account info is only for e-mail accounts");
        return false;
    });
    AddWaitShown("changeAccountInfoPopup");
    AddTap("changePasswordBtn");
    AddWaitShown("changePasswordPopup");
    AddType("userCurrentPwdInputFieldChangePwdPopup", current_);
    AddType("userNewPwdInputFieldChangePwdPopup", next_);
    AddType("userConfirmNewPwdInputFieldChangePwdPopup", next_);
    AddTap("changePasswordSaveBtn");
    Add("wait for the answer", [this](BotContext& c) {
        Element* alert = c.app.lobby.Find("changePwdAlertMsgText");
        // The alert is read before the message box, so a refusal ends the task instead of waiting
        // for a success that will not come.
        if (alert && alert->text && !alert->text->text.empty()) {
            c.out.Line("password alert", alert->text->text);
            Fail(alert->text->text);
            return false;
        }
        if (!IsShown(c.app.lobby, "successPopup")) return false;
        Element* text = c.app.lobby.Find("successPopupMsgText");
        c.out.Line("password changed", text && text->text ? text->text->text : "");
        return Tap(c.app.lobby, "successBoxLobbyScreenCloseBtn");
    });
    AddTap("profilePopupCloseBtn");
    return true;
}

}  // namespace mirvo::bot
