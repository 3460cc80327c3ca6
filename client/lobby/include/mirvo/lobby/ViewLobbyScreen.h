#pragma once

#include "mirvo/core/UIView.h"

namespace mirvo {

// The lobby screen.
class ViewLobbyScreen : public UIViewWithPopups<LobbyHooks> {
  public:
    static ViewLobbyScreen* instance;

    explicit ViewLobbyScreen(CoreApplication& app);
    ~ViewLobbyScreen() override;

    void Awake() override;
    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }

    // Name, balance and picture of the header.
    void RefreshScreenUI();

    // LobbyHooks.
    void OnProfileApplied() override;
    void OnLocalProfileLoaded() override;
    void SetBalanceText(const std::string& text) override;
    void SetWatchVideoAmountText(const std::string& text) override;
    void ShowGuestProfilePicture(const std::string& pictureName) override;
    void SignOut() override;
    // Opens the lobby channel unless it is open: the global connection, then userConnected.
    void ConnectGlobalSocketIfNeeded() override;

    Element* userNameText = nullptr;
    Element* userBalanceText = nullptr;
    Element* userProfilePic = nullptr;
    Element* watchVideoAmountText = nullptr;
};

}  // namespace mirvo
