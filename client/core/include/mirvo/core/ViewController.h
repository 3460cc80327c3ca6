#pragma once

#include <functional>
#include <string>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/ScreenHooks.h"
#include "mirvo/core/UIView.h"

namespace mirvo {

class ViewSplashScreen;

// The screen switcher: brings one screen in at a time and runs the first screen choice after the splash.
class ViewController : public AppComponent, public AppFlowHooks {
  public:
    static ViewController* instance;

    explicit ViewController(CoreApplication& app);
    ~ViewController() override;

    ViewSplashScreen* viewSplashScreen = nullptr;
    UIView* viewLaunchScreen = nullptr;
    UIView* viewLobbyScreen = nullptr;
    UIView* viewGamePlayScreen = nullptr;
    UIView* currentView = nullptr;

    // The start step: shows the splash screen.
    void Start() override;

    void ChangeView(UIView* targetView);
    void GameStart() override;

    // AppFlowHooks for the account-data operations.
    void HideSplashScreen() override;
    bool OfferRetry(const std::string& message, std::function<void()> retry) override;

  private:
    CoreApplication& app_;
};

}  // namespace mirvo
