/*
 * Builds the keyboard map of the table screen: which button a key taps, which two buttons answer
 * each popup, which sliders there are and which button goes back. It is plain data returned by
 * value and built anew on each call. Elements are given by name, so a button renamed in the layout
 * must be renamed here too, odd spellings such as "increseBlindBtn" included. The one exception is
 * Space, which brings its own lookup function.
 */
#include "mirvo/table/TableKeys.h"

namespace mirvo {

KeyTable TableKeyTable() {
    KeyTable t;
    t.taps = {
        {Key::P, "packActionBtn"},
        {Key::B, "blindActionBtn"},
        {Key::C, "chaalActionBtn"},
        {Key::R, "raiseActionBtn"},
        {Key::S, "showActionBtn"},
        {Key::D, "sideShowActionBtn"},
        // The user's own seat is always the first; the seats are named after their players.
        {Key::Space, "cardSeeBtn",
         [](UIView& v) {
             // The first seat is taken by position, then the button is searched inside it, because
             // a search by name from the top could meet another seat's button. No seats element or
             // no first child gives null.
             Element* seats = v.Find("seats");
             Element* mine = seats ? seats->Child(0) : nullptr;
             return mine ? mine->Find("cardSeeBtn") : nullptr;
         }},
        {Key::V, "increseBlindBtn"},
        {Key::T, "increseRaiseBtn"},
        // Only the open panel's pot buttons can be reached, so a digit picks the blind's or the raise's.
        {Key::Num1, "noLimitPotXValueBtnForBlind1"},
        {Key::Num2, "noLimitPotXValueBtnForBlind2"},
        {Key::Num3, "noLimitPotXValueBtnForBlind3"},
        {Key::Num4, "noLimitPotXValueBtnForBlind4"},
        {Key::Num1, "noLimitPotXValueBtnForRaise1"},
        {Key::Num2, "noLimitPotXValueBtnForRaise2"},
        {Key::Num3, "noLimitPotXValueBtnForRaise3"},
        {Key::Num4, "noLimitPotXValueBtnForRaise4"},
    };
    // Each row holds the popup, the button that closes or declines, and the button that goes
    // ahead, as with "quitPopupNoBtn" before "quitPopupYesBtn". Popups with a single answer, such
    // as "serverIssuePopup", name the same button twice. The three buying popups use the names
    // VariationPurchase::Bind looks up, so both places must change together.
    t.popups = {
        {"backBtnPopup", "closeBtn", "backToLobbyBtn"},
        {"backBtnPermissionPopup", "backBtnPermissionCancelBtn", "backBtnPermissionOkBtn"},
        {"sideShowPopup", "sideShowDeclineBtn", "sideShowAcceptBtn"},
        {"quickIAPPopup", "quickIAPPopupCloseBtn", "quickIAPPopupBuyBtn"},
        {"iAPSuccessPopup", "iAPSuccessPopupOkBtn", "iAPSuccessPopupOkBtn"},
        {"variationInfoDescriptionBox", "variationInfoDescriptionCloseBtn", "learnVariationsFromInfoBtn"},
        {"picVariationBox", "", "playVariationBtn"},
        {"myFBFriendPopup", "myFBFriendPopupCloseBtn", ""},
        {"chatPopup", "chatBoxCloseBtn", "chatSendBtn"},
        {"predefineMessagesPopup", "predefineMessagesBoxCloseBtn", ""},
        {"learnAllVariationsPopup", "learnAllVariationsBoxGamePlayScreenCloseBtn", ""},
        {"BuyVariationPopup", "BuyVariationPopupCloseBtn", "buyVariationBtn"},
        {"ConfirmBuyVariationPopup", "ConfirmBuyVariationPopupCloseBtn", "confirmBuyVariationBtn"},
        {"InsufficientBalancePopup", "InsufficientBalancePopupCloseBtn", "InsufficientBalancePopupCloseBtn"},
        {"selectTablePopup", "selectTableBoxGameplayScreenCloseBtn", ""},
        {"getMoreChipsPopup", "getMoreChipsBoxGameplayScreenCloseBtn", ""},
        {"internetConnectivityPopup", "internetConnectivityPopupOkBtn", "internetConnectivityPopupOkBtn"},
        {"serverIssuePopup", "serverIssuePopupOkBtn", "serverIssuePopupOkBtn"},
        {"quitPopup", "quitPopupNoBtn", "quitPopupYesBtn"},
        {"standUpNoticePopup", "standUpNoticeLobbyBtn", "standUpNoticePlayAgainBtn"},
        {"loadingPopup", "loadingCloseBtn", "loadingRetryBtn"},
    };
    t.sliders = {"increseBlindSlider", "increseRaiseSlider"};
    t.back = "backBtn";
    return t;
}

}  // namespace mirvo
