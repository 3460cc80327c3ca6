#include "mirvo/lobby/ViewLobbyScreen.h"

#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/core/StoredKeys.h"
#ifdef MIRVO_HAVE_NET
#include "mirvo/net/MySocketManager.h"
#endif

namespace mirvo {

ViewLobbyScreen* ViewLobbyScreen::instance = nullptr;

ViewLobbyScreen::ViewLobbyScreen(CoreApplication& app)
    : UIViewWithPopups(app, "lobby.json", "ViewLobbyScreen", ScreenName::LobbyScreen) {
    instance = this;
}

ViewLobbyScreen::~ViewLobbyScreen() {
    if (GLOBALS::instance) {
        GLOBALS::instance->RegisterScreen(ScreenName::LobbyScreen, nullptr);
        GLOBALS::instance->SetLobbyElements(nullptr);
    }
    if (instance == this) instance = nullptr;
}

void ViewLobbyScreen::Awake() {
    UIViewWithPopups::Awake();
    userNameText = Find("userNameTextLobbyScreen");
    userBalanceText = Find("userBalanceTextLobbyScreen");
    userProfilePic = Find("userProfilePicLobbyScreen");
    watchVideoAmountText = Find("watchVideoAmountText");
    app_.globals().SetLobbyElements(cam);
}

void ViewLobbyScreen::Show() {
    UIView::Show();
    auto& g = app_.globals();
    auto& store = g.store();
    if (auto* lang = MultiLangualManager::instance)
        lang->ConvertScreenDataByLanguage(Get(store, keys::myLangCode));
    g.myAccessToken = Get(store, keys::myAccessToken);
    if (!g.isLocalDataSet) {
        g.GetMyProfileFromLocal();
        g.GetGeneralSettingsFromLocal();
    }
    Set(store, keys::isLogoutBtnPressed, 0);
    g.DisplayRedeemBonusAndWatchVideoInitTime();
    RefreshScreenUI();
    if (g.redeemBonusBtn && g.redeemBonusTimerTitle) {
        const bool counting = g.currRedeemBonusTime > 0;
        g.redeemBonusBtn->SetActive(!counting);
        g.redeemBonusTimerTitle->SetActive(counting);
    }
}

void ViewLobbyScreen::Hide() {
    UIView::Hide();
}

void ViewLobbyScreen::RefreshScreenUI() {
    auto& g = app_.globals();
    if (userNameText) userNameText->SetText(g.myUserName);
    if (userBalanceText) {
        const auto balance = static_cast<std::int64_t>(g.myBalance);
        userBalanceText->SetText(g.myCurrency +
                                 (balance > 0 ? FormatAmount(balance) : std::to_string(balance)));
    }
    if (userProfilePic && !g.myAvatar.sprite.empty()) userProfilePic->Image().sprite = g.myAvatar.sprite;
}

void ViewLobbyScreen::OnProfileApplied() {
    RefreshScreenUI();
}

void ViewLobbyScreen::OnLocalProfileLoaded() {
    RefreshScreenUI();
}

void ViewLobbyScreen::SetBalanceText(const std::string& text) {
    if (userBalanceText) userBalanceText->SetText(text);
}

void ViewLobbyScreen::SetWatchVideoAmountText(const std::string& text) {
    if (watchVideoAmountText) watchVideoAmountText->SetText(text);
}

void ViewLobbyScreen::ShowGuestProfilePicture(const std::string& pictureName) {
    if (userProfilePic) userProfilePic->Image().sprite = pictureName;
}

void ViewLobbyScreen::ConnectGlobalSocketIfNeeded() {
#ifdef MIRVO_HAVE_NET
    MySocketManager* m = MySocketManager::instance;
    if (!m || m->isGlobalConnectDone) return;
    m->CreateGlobalSocketManager();
    m->SetGlobalConnection();
    m->UserConnetToGlobal(app_.globals().myUserId);
#endif
}

void ViewLobbyScreen::SignOut() {
    // The stored token is no longer valid.
    auto& g = app_.globals();
    auto& store = g.store();
    store.DeleteKey(keys::isDefaultAccessTokenSet.name);
    store.DeleteKey(keys::myAccessToken.name);
    g.myAccessToken.clear();
    HideLoadingPopup();
}

}  // namespace mirvo
