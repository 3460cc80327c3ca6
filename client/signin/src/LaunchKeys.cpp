/*
 * Builds the launch screen's key table, tying letter keys to entry buttons and each popup to the
 * buttons that dismiss or confirm it. The entries are element names, so they must match the names
 * in the screen's layout.
 */
#include "mirvo/signin/LaunchKeys.h"

namespace mirvo {

KeyTable LaunchKeyTable() {
    KeyTable t;
    t.taps = {{Key::G, "powerBtnGuest"}, {Key::E, "powerBtnSignIn"}, {Key::N, "createNewAccountBtn"}};
    // Each row holds a popup, its close or cancel button, and its confirming button. The
    // connectivity and server-issue popups name one button twice, so both actions lead to it.
    t.popups = {
        {"signInPopup", "signInBoxCloseBtn", "signInBtn"},
        {"createNewAccountPopup", "createNewAccountBoxCloseBtn", "createAccountBtn"},
        {"guestAccountPopup", "guestAccountBoxCloseBtn", "guestPlayNowBtn"},
        {"sendEmailPopup", "sendEmailBoxLaunchScreenCloseBtn", "sendSupportMailBtn"},
        {"forgotPasswordPopup", "forgotPasswordBoxCloseBtn", "forgotPasswordSendBtn"},
        {"forgotPasswordSuccessPopup", "forgotPasswordSuccessBoxCloseBtn", "forgotPasswordSuccessOkBtn"},
        {"guestAccountConfirmPopup", "guestAccountConfirmCancelBtn", "guestAccountConfirmOkBtn"},
        {"successPopup", "successBoxLaunchScreenCloseBtn", "successPopupOkBtn"},
        {"internetConnectivityPopup", "internetConnectivityPopupOkBtn", "internetConnectivityPopupOkBtn"},
        {"serverIssuePopup", "serverIssuePopupOkBtn", "serverIssuePopupOkBtn"},
        {"quitPopup", "quitPopupNoBtn", "quitPopupYesBtn"},
        {"loadingPopup", "loadingCloseBtn", "loadingRetryBtn"},
    };
    return t;
}

}  // namespace mirvo
