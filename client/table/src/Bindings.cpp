// The table's own bindings for interruptions (the screenshot) and the private table; the chat popup opening.

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

void ViewGamePlayScreen::BindInterruptionsAndPrivateTable() {
    screenshotBtn = Find("screenshotBtn");
    screenshotBorder = Find("screenshotBorder");
    Bind("screenshotBtn", [this] { OnTakeScreenShot(); });
    privateTableInfoPopup = Find("privateTableInfoPopup");
    myFBFriendsDataParent = Find("myFBFriendsDataParent");
    myFBFriendDataPrefab = Find("myFBFriendDataPrefab");
    searchMyFBFriendsInputField = Find("searchMyFBFriendsInputField");
    vibrationOnOffBtn = Find("vibrationOnOffBtn");
    soundOnOffBtn = Find("soundOnOffBtn");
    Bind("myFBFriendPopupCloseBtn", [this] { HideMyFBFriendsPopup(); });
    Bind("showMyFriendsBtn", [this] { ShowMyFBFriendsPopup(); });
    Bind("vibrationOnOffBtn", [this] { OnVibrationOnOff(); });
    Bind("soundOnOffBtn", [this] { OnSoundOnOff(); });
    if (searchMyFBFriendsInputField) {
        auto& in = searchMyFBFriendsInputField->input ? *searchMyFBFriendsInputField->input
                                                      : searchMyFBFriendsInputField->input.emplace();
        in.onValueChanged = [this](const std::string& text) { OnEditSearchFBFriends(text); };
        in.onEndEdit = [this](const std::string& text) { OnSearchFBFriends(text); };
    }
}

void ViewGamePlayScreen::CreateChatMessage(int playerIndex, const std::string& userName,
                                           const std::string& chatMsg) {
    chat_->CreateChatMessage(playerIndex, userName, chatMsg);
}

void ViewGamePlayScreen::ShowChatPopup() {
    SetShown(myFBFriendPopup, false);
    chat_->ShowPopup();
}

}  // namespace mirvo
