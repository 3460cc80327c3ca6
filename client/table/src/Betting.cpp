// The betting verbs of the net layer and the other screens, forwarded to BettingPart; the user's cards
// seen and the acting player's amount.

#include "mirvo/table/ViewGamePlayScreen.h"

#include <utility>

#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/Json.h"

namespace mirvo {

bool ViewGamePlayScreen::CheckForEnoughBalance(Chips amount) {
    return betting_->CheckForEnoughBalance(amount);
}

void ViewGamePlayScreen::ShowGetMoreChipsPopup() {
    betting_->ShowGetMoreChipsPopup();
}

void ViewGamePlayScreen::HideGetMoreChipsPopup() {
    betting_->HideGetMoreChipsPopup();
}

void ViewGamePlayScreen::OnGetMoreChips() {
    betting_->OnGetMoreChips();
}

void ViewGamePlayScreen::OnPackAction() {
    betting_->OnPackAction();
}

void ViewGamePlayScreen::OnBlindAction() {
    betting_->OnBlindAction();
}

void ViewGamePlayScreen::OnChaalAction() {
    betting_->OnChaalAction();
}

void ViewGamePlayScreen::OnRaiseAction() {
    betting_->OnRaiseAction();
}

void ViewGamePlayScreen::OnShowAction() {
    betting_->OnShowAction();
}

void ViewGamePlayScreen::OnSideShowAction() {
    betting_->OnSideShowAction();
}

void ViewGamePlayScreen::ShowUserActionsBtnsPanel() {
    betting_->ShowUserActionsBtnsPanel();
}

void ViewGamePlayScreen::HideUserActionsBtnsPanel() {
    betting_->HideUserActionsBtnsPanel();
}

void ViewGamePlayScreen::ShowCurrentGameDataPanel() {
    betting_->ShowCurrentGameDataPanel();
}

void ViewGamePlayScreen::HideCurrentGameDataPanel() {
    betting_->HideCurrentGameDataPanel();
}

void ViewGamePlayScreen::OnIncreseBlindBtn() {
    betting_->OnIncreseBlindBtn();
}

void ViewGamePlayScreen::OnIncreseRaiseBtn() {
    betting_->OnIncreseRaiseBtn();
}

void ViewGamePlayScreen::OnIncreseBlindSliderChanged() {
    betting_->OnIncreseBlindSliderChanged();
}

void ViewGamePlayScreen::OnIncreseRaiseSliderChanged() {
    betting_->OnIncreseRaiseSliderChanged();
}

void ViewGamePlayScreen::OnNoLimitPotXValueBtnForBlind(int xValForBlind) {
    betting_->OnNoLimitPotXValueBtnForBlind(xValForBlind);
}

void ViewGamePlayScreen::OnNoLimitPotXValueBtnForRaise(int xValForRaise) {
    betting_->OnNoLimitPotXValueBtnForRaise(xValForRaise);
}

void ViewGamePlayScreen::ShowShowActionPopup() {
    betting_->ShowShowActionPopup();
}

void ViewGamePlayScreen::HideShowActionPopup() {
    betting_->HideShowActionPopup();
}

// The event's content is not used: the seconds come from turnSecondsLeft_. The exchange empties
// it, so a stored value serves one timer event and later ones pass nullopt until it is set again.
void ViewGamePlayScreen::RefreshPlayerTimeData(const model::TimerEvent&) {
    betting_->RefreshPlayerTimeData(std::exchange(turnSecondsLeft_, std::nullopt));
}

void ViewGamePlayScreen::ResetTurnTimeVars() {
    betting_->ResetTurnTimeVars();
}

void ViewGamePlayScreen::ResetMyPlayerTurnTimerBGForSeenBtn() {
    betting_->ResetMyPlayerTurnTimerBGForSeenBtn();
}

// ---- Chips during play

void ViewGamePlayScreen::ShowQuickIAPPopup() {
    betting_->ShowQuickIAPPopup();
}

void ViewGamePlayScreen::HideQuickIAPPopup() {
    betting_->HideQuickIAPPopup();
}

void ViewGamePlayScreen::PunchQuickIAPBox() {
    betting_->PunchQuickIAPBox();
}

void ViewGamePlayScreen::RefereshIAPProductPriceUI() {
    betting_->RefereshIAPProductPriceUI();
}

void ViewGamePlayScreen::ShowIAPSuccessPopup(Chips purchasedChips) {
    betting_->ShowIAPSuccessPopup(purchasedChips);
}

void ViewGamePlayScreen::HideIAPSuccessPopup() {
    betting_->HideIAPSuccessPopup();
}

// Shows the purchase to the user first, then reports the receipt to the server. No balance is
// changed here, so the amount on the seat moves only once the server's record comes back. `quick`
// picks the form of the message: a line from the dealer instead of the success popup.
void ViewGamePlayScreen::OnProductPurchased(std::int64_t chips, const std::string& receipt, bool quick) {
    if (quick) {
        HideQuickIAPPopup();
        std::string msg = Msg("quick_IAP_successfully_purchased"_msg);
        // Puts the formatted amount in place of the first "$$$", whose three characters are the 3
        // passed to replace. A translation without the mark is shown as it stands; calling replace
        // at npos would throw.
        if (auto at = msg.find("$$$"); at != std::string::npos) msg.replace(at, 3, Money(chips));
        DisplayDealerMessageOnTop(msg, "", "");
    } else {
        ShowIAPSuccessPopup(chips);
    }
    // The seat's balance and the wallet follow the server's purchaseChips record, sent only for a receipt
    // it accepted; a refusal is shown.
    TableChannelMessages* n = Net();
    // Net() is null without a connection manager. The user has already seen the purchase message
    // at this point, so the log line is the one trace that the server was not told.
    if (!n) {
        app_.services().logger.Write(
            "Purchase not told to the table: no connection; the receipt stays unused");
        return;
    }
    // The reply comes later through this callback; the method itself returns without waiting for
    // it.
    n->ProductPurchasedInformToServer(chips, receipt, [this](const Json& reply) {
        // The answer may be a bare object or an array with the object first; an empty array is
        // taken as it is and then fails the is_object test below.
        const Json& first = reply.is_array() && !reply.empty() ? reply[0] : reply;
        // Success needs an object whose "status" reads as true; anything else counts as a refusal
        // and goes on to the log and the dealer's message.
        if (first.is_object() && json::Bool(first, "status")) return;
        // A reply that is not an object has no "message" to read, so the log says "no answer" for
        // it.
        app_.services().logger.Write("purchaseChips refused: " + (first.is_object()
                                                                      ? json::Text(first, "message")
                                                                      : std::string("no answer")));
        // The user gets a fixed text by its code; the server's own message goes to the log alone.
        OnPurchaseNotCompleted("iap_not_credited");
    });
}

// `msgCode` is a key looked up in the language table at run time, not text to show.
void ViewGamePlayScreen::OnPurchaseNotCompleted(const std::string& msgCode) {
    DisplayDealerMessage(app_.globals().GetLangMessage(msgCode), "", "");
}

// Passes on the server's purchase record, the counterpart of the report sent in
// OnProductPurchased.
void ViewGamePlayScreen::RefreshBalanceAfterIAPDuringGame(const model::PurchaseChipsEvent& res) {
    betting_->RefreshBalanceAfterIAPDuringGame(res);
}

}  // namespace mirvo
