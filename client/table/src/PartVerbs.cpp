// The verbs of the net layer and the other screens that belong to a part, forwarded to it.

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// ---- Dealer

void ViewGamePlayScreen::DisplayDealerMessage(const std::string& msg, const std::string& name1,
                                              const std::string& name2) {
    if (sideShow_->IsPopupShown()) sideShow_->Hide();
    dealer_->DisplayMessage(msg, name1, name2);
}

void ViewGamePlayScreen::DisplayDealerMessageOnTop(const std::string& msg, const std::string& name1,
                                                   const std::string& name2) {
    dealer_->DisplayMessageOnTop(msg, name1, name2);
}

// ---- Side show

void ViewGamePlayScreen::HandleSideShowRequest(const Json& sideShowData) {
    sideShow_->HandleRequest(sideShowData);
}

void ViewGamePlayScreen::OnSideShowServerResponse(const Json& serverResponse) {
    sideShow_->OnServerResponse(serverResponse);
}

void ViewGamePlayScreen::HideSideShowPopup() {
    sideShow_->Hide();
}

// ---- Variations

void ViewGamePlayScreen::ShowPickVariationsPopup() {
    privateTable_->HidePrivateTableInfoPopup();
    variations_->ShowPickVariationsPopup();
}

void ViewGamePlayScreen::SetPickedVariationUser(const std::string& playerName, const std::string& avatar) {
    variations_->SetPickedVariationUser(playerName, avatar);
}

void ViewGamePlayScreen::ShowPickVariationsWaitingPopup() {
    variations_->ShowPickVariationsWaitingPopup();
}

void ViewGamePlayScreen::RefreshVariationPopupTimer(const Json& varTimeData) {
    variations_->RefreshVariationPopupTimer(varTimeData);
}

void ViewGamePlayScreen::StopVariationPopupTimer() {
    variations_->StopVariationPopupTimer();
}

void ViewGamePlayScreen::HidePickVariationsPopup() {
    variations_->HidePickVariationsPopup();
}

void ViewGamePlayScreen::HidePickVariationsWaitingPopup() {
    variations_->HidePickVariationsWaitingPopup();
}

void ViewGamePlayScreen::RefreshChangedVariationData(const Json& newVariationData) {
    variations_->RefreshChangedVariationData(newVariationData);
}

void ViewGamePlayScreen::ShowCurrVariationInfoPopup() {
    variations_->ShowCurrVariationInfoPopup();
}

// ---- Leaving and interruptions

void ViewGamePlayScreen::HideBackBtnPopup() {
    leaving_->HideBackBtnPopup();
}

void ViewGamePlayScreen::HideCloseBtn() {
    leaving_->HideCloseBtn();
}

void ViewGamePlayScreen::ShowBackBtn() {
    leaving_->ShowBackBtn();
}

void ViewGamePlayScreen::SetBackBtnInteractable(bool interactable) {
    leaving_->SetBackBtnInteractable(interactable);
}

void ViewGamePlayScreen::OnBackToLobbyOKBtn() {
    leaving_->OnBackToLobbyOKBtn();
}

void ViewGamePlayScreen::OnApplicationFocus(bool hasFocus) {
    leaving_->OnApplicationFocus(hasFocus);
}

void ViewGamePlayScreen::SetScreenSaver(ScreenSaver* saver) {
    leaving_->SetScreenSaver(saver);
}

// ---- Private table

void ViewGamePlayScreen::SetMyFBFriendList(const Json& fbFriendsList) {
    privateTable_->SetMyFBFriendList(fbFriendsList);
}

}  // namespace mirvo
