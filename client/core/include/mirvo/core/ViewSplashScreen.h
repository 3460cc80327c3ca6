#pragma once

#include <functional>
#include <string>

#include "mirvo/core/UIView.h"
#include "mirvo/platform/Routine.h"

namespace mirvo {

// The first screen: validates a stored access token (or waits while offline) and hands over to the screen
// switcher's first choice.
class ViewSplashScreen : public UIView {
  public:
    static ViewSplashScreen* instance;

    explicit ViewSplashScreen(CoreApplication& app);
    ~ViewSplashScreen() override;

    void Awake() override;
    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }

    void GoToLaunchScreen();
    Routine HideSplashScreen();

    // The token check failed in transport or got no JSON: the splash offers to try again (or to go on
    // without it, to the screen the stored token leads to).
    void OfferRetry(const std::string& message, std::function<void()> retry);
    void OnRetry();
    void OnContinueOffline();

    // Closes open connections and clears both "connected" flags; set by the connection layer.
    std::function<void()> resetSocketManagers;

    Element* loadingIndicator = nullptr;
    Element* retryBox = nullptr;
    Element* retryMsgText = nullptr;

  private:
    std::function<void()> retry_;
};

}  // namespace mirvo
