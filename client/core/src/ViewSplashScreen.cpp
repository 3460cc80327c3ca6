/*
 * Prepares the session at startup, then leaves through ViewController::GameStart. Show loads the
 * local data and takes one of three paths: a stored token is validated when online, a stored token
 * offline waits out a delay, and no token goes on at once. OfferRetry can halt the splash on a box
 * whose buttons either run the kept callback or drop it and go on.
 */
#include "mirvo/core/ViewSplashScreen.h"

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"
#include "mirvo/core/ViewController.h"

namespace mirvo {

ViewSplashScreen* ViewSplashScreen::instance = nullptr;

ViewSplashScreen::ViewSplashScreen(CoreApplication& app) : UIView(app, "splash.json", "ViewSplashScreen") {
    instance = this;
}

ViewSplashScreen::~ViewSplashScreen() {
    if (instance == this) instance = nullptr;
}

void ViewSplashScreen::Awake() {
    UIView::Awake();
    loadingIndicator = Find("splashLoadingIndicator");
    retryBox = Find("splashRetryBox");
    retryMsgText = Find("splashRetryMsgText");
    if (Element* b = Find("splashRetryBtn")) b->Button().onClick = [this] { OnRetry(); };
    if (Element* b = Find("splashContinueBtn")) b->Button().onClick = [this] { OnContinueOffline(); };
    if (retryBox) retryBox->SetActive(false);
    // Not shown until the switcher's start step.
    Hide();
}

void ViewSplashScreen::Show() {
    UIView::Show();
    auto& g = app_.globals();
    // The splash comes before any screen that applies the stored language; it follows it on its own.
    ApplyLanguageToOwnTexts(Get(g.store(), keys::myLangCode));
    if (retryBox) retryBox->SetActive(false);
    if (loadingIndicator) loadingIndicator->SetActive(true);
    if (!g.isLocalDataSet) {
        g.GetMyProfileFromLocal();
        g.GetGeneralSettingsFromLocal();
    }
    if (resetSocketManagers) resetSocketManagers();
    auto& store = g.store();
    if (Get(store, keys::isDefaultAccessTokenSet) == 1) {
        if (IsOnline(g.device().GetReachability())) {
            // This path returns with the splash still shown; GameStart hides it when it is called.
            g.ValidateToken();
        } else {
            loop_.StartRoutine(this, "HideSplashScreen", HideSplashScreen());
        }
        return;
    }
    if (Get(store, keys::isDefaultWatchVideoBtnUISet) == 0) {
        if (g.watchVideoPlayBtn) g.watchVideoPlayBtn->SetActive(true);
        if (g.watchVideoTimerBtn) g.watchVideoTimerBtn->SetActive(false);
        if (g.redeemBonusBtn) g.redeemBonusBtn->SetActive(true);
        if (g.redeemBonusTimerTitle) g.redeemBonusTimerTitle->SetActive(false);
        if (g.redeemBonusTimerText) g.redeemBonusTimerText->SetText("");
    }
    GoToLaunchScreen();
}

void ViewSplashScreen::Hide() {
    UIView::Hide();
}

// GameStart still decides by the token flag, so a stored token leads to the lobby, also when
// offline.
void ViewSplashScreen::GoToLaunchScreen() {
    Hide();
    if (ViewController::instance) ViewController::instance->GameStart();
}

Routine ViewSplashScreen::HideSplashScreen() {
    co_await WaitForSeconds{app_.globals().splashScreenHiddenTime};
    GoToLaunchScreen();
}

void ViewSplashScreen::OfferRetry(const std::string& message, std::function<void()> retry) {
    retry_ = std::move(retry);
    if (loadingIndicator) loadingIndicator->SetActive(false);
    // An empty message leaves the text as it was, from the layout or from an earlier offer.
    if (retryMsgText && !message.empty()) retryMsgText->SetText(message);
    if (retryBox) {
        retryBox->SetActive(true);
    } else {
        // No place to ask: go on as if offline.
        OnContinueOffline();
    }
}

void ViewSplashScreen::OnRetry() {
    if (retryBox) retryBox->SetActive(false);
    if (loadingIndicator) loadingIndicator->SetActive(true);
    // Moved out and cleared before the call: a retry that fails at once may come back through
    // OfferRetry and store a new callback, which clearing afterwards would wipe.
    auto retry = std::move(retry_);
    retry_ = nullptr;
    if (retry) retry();
}

void ViewSplashScreen::OnContinueOffline() {
    retry_ = nullptr;
    if (retryBox) retryBox->SetActive(false);
    // A press that arrives after the splash has gone must not run GameStart again and switch
    // screens.
    if (IsShown()) GoToLaunchScreen();
}

}  // namespace mirvo
