// Private tables: the information popup and inviting friends; the table's sound and vibration buttons.

#include <algorithm>
#include <cctype>

#include "mirvo/core/Format.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Friend ids go into a picture address: digits, letters, '_' and '-' only.
bool SafeId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}
}  // namespace

void ViewGamePlayScreen::ShowPrivateTableInfoPopup() {
    const GLOBALS& g = app_.globals();
    SetTextOf(Find("pvtTableBootAmountText"), Money(g.currGameBootAmount));
    SetTextOf(Find("pvtTablePotLimitText"), Money(g.currGamePotLimit));
    SetTextOf(Find("pvtTableMaxBetText"), Money(g.currGameMaxBet));
    SetTextOf(Find("pvtTableMaxBlindText"), FormatAmount(g.currGameMaxBlind));
    SetShown(privateTableInfoPopup, true);
    loop_.CancelInvoke(this, "HidePrivateTableInfoPopup");
    loop_.Invoke(this, "HidePrivateTableInfoPopup", kPrivateTableInfoSeconds,
                 [this] { HidePrivateTableInfoPopup(); });
}

void ViewGamePlayScreen::HidePrivateTableInfoPopup() {
    loop_.CancelInvoke(this, "HidePrivateTableInfoPopup");
    SetShown(privateTableInfoPopup, false);
}

void ViewGamePlayScreen::ShowMyFBFriendsPopup() {
    chat_->HidePopup();
    if (!Online()) return;
    SetShown(myFBFriendPopup, true);
    SetShown(showMyFBFriendsBtn, false);
}

void ViewGamePlayScreen::HideMyFBFriendsPopup() {
    if (app_.globals().gameMode == GameMode::PrivateYaarDost) SetShown(showMyFBFriendsBtn, true);
    SetShown(myFBFriendPopup, false);
    ResetAllFriendsSendRequestBtns();
}

void ViewGamePlayScreen::SetMyFBFriendList(const Json& fbFriendsList) {
    if (!myFBFriendsDataParent || !myFBFriendDataPrefab) return;
    std::vector<Element*> old;
    for (const auto& c : myFBFriendsDataParent->children())
        if (c.get() != myFBFriendDataPrefab) old.push_back(c.get());
    for (Element* r : old) r->Detach();
    const Json* data = json::Find(fbFriendsList, "data");
    if (!data || !data->is_array()) return;
    GLOBALS& g = app_.globals();
    for (const Json& f : *data) {
        if (!f.is_object()) continue;
        const std::string id = json::Text(f, "id");
        const std::string name = json::Text(f, "name");
        if (id.empty()) continue;
        auto row = myFBFriendDataPrefab->Clone();
        row->SetActive(true);
        row->scale = {1, 1};
        row->name = Lower(name);
        Element* added = myFBFriendsDataParent->AddChild(row);
        if (Element* label = added->Child(1)) label->SetText(ChatPart::PlainChatText(name));
        if (Element* frame = added->Child(0); frame && frame->Child(0) && SafeId(id))
            g.ConvertUrlToSprite(g.config().GraphPictureUrl(g.isServerLive ? g.serverURI : g.localURI, id),
                                 frame->Child(0));
        if (Element* send = added->Child(2)) {
            send->SetActive(true);
            send->Button().onClick = [this, added, id] { OnSendRequestForPvtTable(added, id); };
        }
        SetShown(added->Child(3), false);
    }
}

void ViewGamePlayScreen::OnSendRequestForPvtTable(Element* row, const std::string& friendFBId) {
    if (!Online()) return;
    const GLOBALS& g = app_.globals();
    if (TableChannelMessages* n = Net())
        n->SendPvtTableInviteUserDataToServer(friendFBId, g.myUserId, g.myUserName, g.runningGameTableId);
    if (!row) return;
    SetShown(row->Child(2), false);
    SetShown(row->Child(3), true);
}

void ViewGamePlayScreen::ResetAllFriendsSendRequestBtns() {
    if (!myFBFriendsDataParent) return;
    for (const auto& r : myFBFriendsDataParent->children()) {
        if (r.get() == myFBFriendDataPrefab) continue;
        SetShown(r->Child(2), true);
        SetShown(r->Child(3), false);
    }
}

void ViewGamePlayScreen::OnEditSearchFBFriends(const std::string& editedInputData) {
    if (!myFBFriendsDataParent) return;
    const std::string typed = Lower(editedInputData);
    for (const auto& r : myFBFriendsDataParent->children()) {
        if (r.get() == myFBFriendDataPrefab) continue;
        r->SetActive(typed.empty() || r->name.find(typed) != std::string::npos);
    }
}

void ViewGamePlayScreen::OnSearchFBFriends(const std::string& searchedInputData) {
    (void)searchedInputData;  // the list already follows the typing
}

void ViewGamePlayScreen::OnVibrationOnOff() {
    SettingsStore& s = app_.services().store;
    const bool on = Get(s, keys::isVibrationOn) != 1;
    Set(s, keys::isVibrationOn, on ? 1 : 0);
    app_.globals().isVibrationOn = on;
    RefreshSoundAndVibrationButtons();
}

void ViewGamePlayScreen::OnSoundOnOff() {
    SettingsStore& s = app_.services().store;
    const bool on = Get(s, keys::isSoundOn) != 1;
    Set(s, keys::isSoundOn, on ? 1 : 0);
    RefreshSoundAndVibrationButtons();
}

void ViewGamePlayScreen::RefreshSoundAndVibrationButtons() {
    const SettingsStore& s = app_.services().store;
    const bool vibration = Get(s, keys::isVibrationOn) == 1;
    // Until the first start has stored the defaults, sound counts as on.
    isSoundOn = Get(s, keys::isDefaultSoundSet) == 0 || Get(s, keys::isSoundOn) == 1;
    if (Element* icon = Find("vibrationOnOffBtnIcon"))
        icon->Image().sprite = vibration ? "Icon_Vibration" : "Icon_VibrationOff";
    if (Element* icon = Find("soundOnOffBtnIcon"))
        icon->Image().sprite = isSoundOn ? "Icon_Sound" : "Icon_SoundOff";
}

}  // namespace mirvo
