/*
 * Builds the lobby's key table from plain strings: two keys paired with buttons, a row of button
 * names for each popup listed, and one slider. The names are those of layout elements, the same
 * strings the lobby's parts pass to Find, Bind and BindTouch. Nothing here looks an element up or
 * keeps state, so a name that no longer matches the layout still compiles.
 */
#include "mirvo/lobby/LobbyKeys.h"

namespace mirvo {

// The table is assembled afresh on each call and returned by value, so a caller may change its
// copy without affecting another caller's.
KeyTable LobbyKeyTable() {
    KeyTable t;
    // Both targets are lobby buttons rather than popup buttons, which is why they stand apart from
    // the popup rows.
    t.taps = {{Key::P, "pureTeenPattiBtn"}, {Key::V, "variationsBtn"}};
    // Each row gives the popup first, then the button that dismisses it, then the one that accepts
    // it: for quitPopup these are quitPopupNoBtn and quitPopupYesBtn. Where a popup has a single
    // button for both roles, as serverIssuePopup does, that name stands twice. Spelling and
    // capitals must follow the layout, so BuyVariationPopup and buyVariationBtn differ in their
    // first letter. redeemBonusPopup has no row; FreeChipsPart closes it when the count ends or
    // the server refuses.
    t.popups = {
        {"dailyRewardPopup", "dailyRewardPopupCloseBtn", "dailyRewardPopupOkBtn"},
        {"leaderboardPopup", "leaderboardBoxCloseBtn", ""},
        {"settingPopup", "settingBoxCloseBtn", ""},
        {"balanceAndActivityPopup", "balanceAndActivityBoxCloseBtn", ""},
        {"getMoreChipsPopup", "getMoreChipsBoxCloseBtn", ""},
        {"iAPSuccessPopup", "iAPSuccessPopupOkBtn", "iAPSuccessPopupOkBtn"},
        {"setPrivateTablePopup", "setupPvtTableBoxCloseBtn", "createTableSetPrivateTableBtn"},
        {"selectTablePopup", "selectTableBoxCloseBtn", "playTeenPattiBtn"},
        {"termsAndConditionsPopup", "termsAndConditionsBoxCloseBtn", ""},
        {"helpAndSupportsPopup", "helpAndSupportBoxCloseBtn", ""},
        {"howToPlayPopup", "howToPlayBoxCloseBtn", ""},
        {"handsRanksPopup", "handsRanksBoxCloseBtn", ""},
        {"learnAllVariationsPopup", "learnAllVariationsBoxCloseBtn", ""},
        {"unlockVariationPopup", "unlockVariationCloseBtn", ""},
        {"BuyVariationPopup", "BuyVariationPopupCloseBtn", "buyVariationBtn"},
        {"ConfirmBuyVariationPopup", "ConfirmBuyVariationPopupCloseBtn", "confirmBuyVariationBtn"},
        {"InsufficientBalancePopup", "InsufficientBalancePopupCloseBtn", "insufficientBalanceOkBtn"},
        {"sendEmailPopup", "sendEmailBoxLobbyScreenCloseBtn", "sendSupportMailBtn"},
        {"pvtTableInvitationsPopup", "pvtTableInvitationsBoxCloseBtn", ""},
        {"playWithFacebookFriendsPopup", "playWithFacebookFriendsPopupCloseBtn",
         "playWithFacebookFriendsLoginBtn"},
        {"FBPermissionPopup", "FBPermissionPopupCloseBtn", "FBPermissionPopupAllowBtn"},
        {"FBFriendsPermPopup", "FBFriendsPermPopupCloseBtn", "FBFriendsPermPopupAllowBtn"},
        {"FBEmailPermPopup", "FBEmailPermPopupCloseBtn", "FBEmailPermPopupAllowBtn"},
        {"FBPFriendsMsgPopup", "FBPFriendsMsgPopupCloseBtn", "FBPFriendsMsgPopupOkBtn"},
        {"privateTableFullJoiningIssuePopup", "privateTableFullJoiningIssuePopupCloseBtn",
         "privateTableFullJoiningIssuePopupOkBtn"},
        {"privateTableEmptyJoiningIssuePopup", "privateTableEmptyJoiningIssuePopupCloseBtn",
         "privateTableEmptyJoiningIssuePopupOkBtn"},
        {"earnFreeChipsPopup", "earnFreeChipsPopupCloseBtn", ""},
        {"getReferralBonusPopup", "getReferralBonusPopupCloseBtn", "getReferralBonusBtn"},
        {"watchVideoPopup", "watchVideoPopupCloseBtn", "watchVideoPopupWatchBtn"},
        {"watchVideoSuccessPopup", "watchVideoSuccessPopupCloseBtn", "watchVideoSuccessPopupOkBtn"},
        {"watchVideoFailedPopup", "watchVideoFailedPopupCloseBtn", ""},
        {"profilePopup", "profilePopupCloseBtn", ""},
        {"updateProfilePopup", "updateProfilePopupCloseBtn", "updateProfileSaveBtn"},
        {"changeAccountInfoPopup", "changeAccountInfoPopupCloseBtn", "changeAccountInfoSaveBtn"},
        {"changePasswordPopup", "changePasswordPopupCloseBtn", "changePasswordSaveBtn"},
        {"forgotPasswordPopup", "forgotPasswordPopupCloseBtn", "forgotPasswordSendBtn"},
        {"forgotPasswordSuccessPopup", "forgotPasswordSuccessPopupCloseBtn", "forgotPasswordSuccessOkBtn"},
        {"successPopup", "successBoxLobbyScreenCloseBtn", "successBoxLobbyScreenCloseBtn"},
        {"internetConnectivityPopup", "internetConnectivityPopupOkBtn", "internetConnectivityPopupOkBtn"},
        {"serverIssuePopup", "serverIssuePopupOkBtn", "serverIssuePopupOkBtn"},
        {"logOutPermissionPopup", "logOutPermissionPopupNoBtn", "logOutPermissionPopupYesBtn"},
        {"quitPopup", "quitPopupNoBtn", "quitPopupYesBtn"},
        {"loadingPopup", "loadingCloseBtn", "loadingRetryBtn"},
    };
    // Sliders are listed by element name alone, with no key or button beside them.
    t.sliders = {"potSlider"};
    return t;
}

}  // namespace mirvo
