/*
 * Tracks the one current screen and decides whether the lobby or the launch screen follows the
 * splash. Start shows the splash; GameStart, which the splash calls when it is done, reads the
 * stored token flag and hands the chosen screen to ChangeView.
 */
#include "mirvo/core/ViewController.h"

#include "mirvo/core/StoredKeys.h"
#include "mirvo/core/ViewSplashScreen.h"

namespace mirvo {

ViewController* ViewController::instance = nullptr;

ViewController::ViewController(CoreApplication& app) : app_(app) {
    instance = this;
    app.globals().RegisterAppFlow(this);
}

ViewController::~ViewController() {
    // GLOBALS may be gone by now, so its pointer is tested before the registration is withdrawn.
    if (GLOBALS::instance) GLOBALS::instance->RegisterAppFlow(nullptr);
    if (instance == this) instance = nullptr;
}

void ViewController::Start() {
    instance = this;
    if (viewSplashScreen) viewSplashScreen->Show();
}

// The old view is hidden before the new one shows, so passing the current view again hides and
// reshows it; null leaves no current view.
void ViewController::ChangeView(UIView* targetView) {
    if (currentView) currentView->Hide();
    currentView = targetView;
    if (currentView) currentView->Show();
}

void ViewController::GameStart() {
    auto& g = app_.globals();
    const bool tokenStored = Get(g.store(), keys::isDefaultAccessTokenSet) == 1;
    // The splash has done its work once a first screen comes in (also after a refused token).
    if (viewSplashScreen && viewSplashScreen->IsShown()) viewSplashScreen->Hide();
    if (viewLaunchScreen) viewLaunchScreen->Hide();
    if (tokenStored) {
        if (viewGamePlayScreen) viewGamePlayScreen->Hide();
        if (viewLobbyScreen) viewLobbyScreen->Hide();
        g.currentScreenName = ScreenName::LobbyScreen;
        ChangeView(viewLobbyScreen);
    } else {
        if (viewLobbyScreen) viewLobbyScreen->Show();
        if (viewGamePlayScreen) viewGamePlayScreen->Hide();
        g.currentScreenName = ScreenName::LaunchScreen;
        ChangeView(viewLaunchScreen);
    }
}

void ViewController::HideSplashScreen() {
    if (viewSplashScreen) viewSplashScreen->Hide();
}

// Returns false without keeping `retry` when the splash is not up, so the caller still has the
// failure to handle.
bool ViewController::OfferRetry(const std::string& message, std::function<void()> retry) {
    if (!viewSplashScreen || !viewSplashScreen->IsShown()) return false;
    viewSplashScreen->OfferRetry(message, std::move(retry));
    return true;
}

}  // namespace mirvo
