#pragma once

#include <string>

#include "mirvo/core/UIView.h"

namespace mirvo {

// The launch screen: the first screen a user meets when nobody is signed in on the device.
class ViewLaunchScreen : public UIViewWithPopups<ScreenHooks> {
  public:
    static ViewLaunchScreen* instance;

    explicit ViewLaunchScreen(CoreApplication& app);
    ~ViewLaunchScreen() override;

    void Awake() override;
    // The creation steps: stored token, device id, user name and balance, server choice.
    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }

    void HideInternetConnectivityPopup() { HideNoInternetConnectionPopup(); }

    // The entry button gives way to the ways in: it shrinks away, then the group of sign-in buttons grows in.
    void OnEntryBtn();
    static constexpr double kEntryShrinkSeconds = 0.5;
    static constexpr double kLoginButtonsGrowSeconds = 0.6;

    // The push service's current user id, stored as the device token on the first run.
    std::string pushUserId;

    Element* changeServerBtn = nullptr;
    Element* changeServerBtnText = nullptr;
    Element* entryBtn = nullptr;
    Element* sendEmailBtn = nullptr;
    Element* loginBtnsParent = nullptr;
};

}  // namespace mirvo
