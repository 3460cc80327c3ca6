// The screen's operations that belong to a part, forwarded to it.

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// ---- Dealer

void ViewGamePlayScreen::DisplayDealerMessage(const std::string& msg, const std::string& name1,
                                              const std::string& name2) {
    // An open side show popup is closed before the message appears. DisplayDealerMessageOnTop has
    // no such step and leaves the popup open.
    if (sideShow_->IsPopupShown()) sideShow_->Hide();
    dealer_->DisplayMessage(msg, name1, name2);
}

void ViewGamePlayScreen::DisplayDealerMessageOnTop(const std::string& msg, const std::string& name1,
                                                   const std::string& name2) {
    dealer_->DisplayMessageOnTop(msg, name1, name2);
}

// ---- Variations

void ViewGamePlayScreen::ShowPickVariationsPopup() {
    variations_->ShowPickVariationsPopup();
}

// Runs both steps in a fixed order, the variation data first and the instruction panel after it,
// so a caller needs just this one call to refresh the two together.
void ViewGamePlayScreen::RebuildVariationButtons() {
    variations_->SetAllVariationsData();
    variations_->SetVaraitionsInstructionUIData();
}

void ViewGamePlayScreen::UnSelectAllVariations() {
    variations_->UnSelectAllVariations();
}

// All four values are handed on unchanged; the price arrives as text, not as a number, so nothing
// here can calculate with it.
void ViewGamePlayScreen::ShowBuyVariationPopup(const std::string& variationId,
                                               const std::string& variationName,
                                               const std::string& variationDescriptionStr,
                                               const std::string& chipsToUnlock) {
    variations_->ShowBuyVariationPopup(variationId, variationName, variationDescriptionStr, chipsToUnlock);
}

void ViewGamePlayScreen::OnVariationPurchased() {
    variations_->OnVariationPurchased();
}

// HidePanelsAfterPhoneCall calls this and the waiting popup's counterpart without checking whether
// either is open, so both must tolerate being called while hidden.
void ViewGamePlayScreen::HidePickVariationsPopup() {
    variations_->HidePickVariationsPopup();
}

void ViewGamePlayScreen::HidePickVariationsWaitingPopup() {
    variations_->HidePickVariationsWaitingPopup();
}

// ---- Leaving and interruptions

void ViewGamePlayScreen::OnBackToLobbyOKBtn() {
    leaving_->OnBackToLobbyOKBtn();
}

// Gain and loss of focus are both passed on; the leaving part decides which of them matters.
void ViewGamePlayScreen::OnApplicationFocus(bool hasFocus) {
    leaving_->OnApplicationFocus(hasFocus);
}

// The screen keeps no copy of this pointer, so the leaving part is the one place to look for its
// use.
void ViewGamePlayScreen::SetScreenSaver(ScreenSaver* saver) {
    leaving_->SetScreenSaver(saver);
}

// ---- Private table

void ViewGamePlayScreen::SetMyFBFriendList(const Json& fbFriendsList) {
    privateTable_->SetMyFBFriendList(fbFriendsList);
}

}  // namespace mirvo
