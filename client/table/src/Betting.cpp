// The betting verbs of the net layer and the other screens, forwarded to BettingPart; the user's cards
// seen and the acting player's amount.

#include "mirvo/table/ViewGamePlayScreen.h"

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

void ViewGamePlayScreen::RefreshPlayerTimeData(const model::TimerEvent&) {
    betting_->RefreshPlayerTimeData();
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

void ViewGamePlayScreen::RefreshBalanceAfterIAPDuringGame(const model::PurchaseChipsEvent& res) {
    betting_->RefreshBalanceAfterIAPDuringGame(res);
}

}  // namespace mirvo
