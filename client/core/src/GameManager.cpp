#include "mirvo/core/GameManager.h"

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

GameManager* GameManager::instance = nullptr;

GameManager::GameManager(CoreApplication& app) : app_(app) {
    instance = this;
    // Quiet: a frame without a back key press changes nothing.
    frameHook_ = app.services().loop.AddFrameHook([this](double) { CheckBackKey(); }, true);
}

GameManager::~GameManager() {
    auto& loop = app_.services().loop;
    loop.RemoveFrameHook(frameHook_);
    loop.CancelInvokes(this);
    if (instance == this) instance = nullptr;
}

void GameManager::Start() {
    instance = this;
    auto& g = app_.globals();
    auto& store = g.store();
    // System bars, screen sleep, running in the background and the frame rate are the window's business on
    // the desktop: it never sleeps the screen and draws at 60 frames a second.
    g.ApplyStartupDefaults();
    if (Get(store, keys::isDefaultAccessTokenSet) == 1) {
        g.GetAfterLoginDefaultData();
        if (Get(store, keys::isLogoutBtnPressed) == 1 && signOutOfSocialNetwork) signOutOfSocialNetwork();
    }
    if (!g.CheckingForInternetConnectivity()) {
        if (socketErrorHandling) {
            socketErrorHandling();
        } else {
            app_.services().loop.Invoke(this, "CheckForNetwork", kRecoveryCheckSeconds,
                                        [this] { CheckForNetwork(); });
        }
        return;
    }
    g.GetGeneralSettingsFromLocal();
    // The catalogue is asked for with the user's token; with none held the server refuses it, and the
    // sign-in's reply brings it instead.
    if (!g.myAccessToken.get().empty()) g.GetVariationsData();
    g.SeedRedeemCountdownFromStore();
}

void GameManager::CheckForNetwork() {
    auto& g = app_.globals();
    // Online, the check itself takes the popup away.
    if (g.CheckingForInternetConnectivityDuringReconnecting()) return;
    app_.services().loop.Invoke(this, "CheckForNetwork", kRecoveryCheckSeconds,
                                [this] { CheckForNetwork(); });
}

void GameManager::CheckBackKey() {
    if (!app_.services().device.TakeBackKeyPress()) return;
    app_.services().loop.MarkChanged();
    if (!GLOBALS::instance) return;
    UIView* screen = nullptr;
    switch (GLOBALS::instance->currentScreenName) {
        case ScreenName::LaunchScreen:
            screen = viewLaunchScreen;
            break;
        case ScreenName::LobbyScreen:
            screen = viewLobbyScreen;
            break;
        case ScreenName::GamePlayScreen:
            screen = viewGamePlayScreen;
            break;
    }
    if (screen) screen->ShowQuitPopup();
}

}  // namespace mirvo
