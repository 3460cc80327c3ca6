#pragma once

#include <functional>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/UIView.h"

namespace mirvo {

// Start-up steps and the back key. The back key is tested once a frame and opens the quit popup of the
// screen in front.
class GameManager : public AppComponent {
  public:
    static GameManager* instance;

    // Start-up while offline re-checks the network this often until it is back.
    static constexpr double kRecoveryCheckSeconds = 4.0;

    explicit GameManager(CoreApplication& app);
    ~GameManager() override;

    void Start() override;

    // The screens whose quit popups the back key opens.
    UIView* viewLaunchScreen = nullptr;
    UIView* viewLobbyScreen = nullptr;
    UIView* viewGamePlayScreen = nullptr;

    // Recovery of the connection layer after an offline start (its SocketErrorHandling). Without one, the
    // manager re-checks the network itself every kRecoveryCheckSeconds and hides the no-internet popup when
    // it is back.
    std::function<void()> socketErrorHandling;
    // Signs the user out of the social network (set by its manager).
    std::function<void()> signOutOfSocialNetwork;

    // Once a frame.
    void CheckBackKey();

  private:
    void CheckForNetwork();

    CoreApplication& app_;
    int frameHook_ = 0;
};

}  // namespace mirvo
