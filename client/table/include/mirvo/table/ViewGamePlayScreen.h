#pragma once

#include "mirvo/core/UIView.h"

namespace mirvo {

// The table screen.
class ViewGamePlayScreen : public UIViewWithPopups<TableHooks> {
  public:
    static ViewGamePlayScreen* instance;

    explicit ViewGamePlayScreen(CoreApplication& app);
    ~ViewGamePlayScreen() override;

    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }
};

}  // namespace mirvo
