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

    // The push service's current user id, stored as the device token on the first run.
    std::string pushUserId;

    Element* changeServerBtn = nullptr;
    Element* changeServerBtnText = nullptr;
};

}  // namespace mirvo
