/*
 * Logs out through the lobby's own popup and finishes when the launch screen is back.
 */
#include "LogoutTask.h"

namespace mirvo::bot {

bool LogoutTask::Plan(BotContext&) {
    Add("tap the power button", [](BotContext& c) {
        // Tries the three buttons in turn and stops at the first that takes the tap.
        for (const char* b : {"guestPowerBtn", "signInPowerBtn", "fbPowerBtn"})
            if (Tap(c.app.lobby, b)) return true;
        return false;
    });
    AddWaitShown("logOutPermissionPopup");
    AddTap("logOutPermissionPopupYesBtn");
    Add("wait for the launch screen", [](BotContext& c) {
        if (!c.app.launch.IsShown() || c.app.core.globals().currentScreenName != ScreenName::LaunchScreen)
            return false;
        c.out.Line("logged out", "launch screen");
        return true;
    });
    return true;
}

}  // namespace mirvo::bot
