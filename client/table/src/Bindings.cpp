// The table's own bindings for the sound and vibration buttons; the chat popup opening.

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

void ViewGamePlayScreen::BindSoundAndVibration() {
    Bind("vibrationOnOffBtn", [this] { OnVibrationOnOff(); });
    Bind("soundOnOffBtn", [this] { OnSoundOnOff(); });
}

void ViewGamePlayScreen::CreateChatMessage(int playerIndex, const std::string& userName,
                                           const std::string& chatMsg) {
    chat_->CreateChatMessage(playerIndex, userName, chatMsg);
}

void ViewGamePlayScreen::ShowChatPopup() {
    privateTable_->SetMyFBFriendPopupShown(false);
    chat_->ShowPopup();
}

}  // namespace mirvo
