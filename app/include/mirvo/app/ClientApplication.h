#pragma once

#include <memory>

#include "mirvo/app/DealReplay.h"
#include "mirvo/app/HandHistoryView.h"
#include "mirvo/core/CoreApplication.h"
#include "mirvo/core/GameManager.h"
#include "mirvo/core/Keyboard.h"
#include "mirvo/core/ViewController.h"
#include "mirvo/core/ViewSplashScreen.h"
#include "mirvo/lobby/ViewLobbyScreen.h"
#include "mirvo/net/HandRecorder.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/sim/SimAdNetwork.h"
#include "mirvo/platform/sim/SimAdStage.h"
#include "mirvo/platform/sim/SimAppStore.h"
#include "mirvo/platform/sim/SimPushService.h"
#include "mirvo/platform/sim/SimShareChooser.h"
#include "mirvo/platform/sim/SimSocialChooser.h"
#include "mirvo/platform/sim/SimSocialService.h"
#include "mirvo/services/AdmobHandler.h"
#include "mirvo/services/GalleryManager.h"
#include "mirvo/services/IAPManager.h"
#include "mirvo/services/NativeShareManager.h"
#include "mirvo/services/OneSignalManager.h"
#include "mirvo/services/ResolutionManager.h"
#include "mirvo/services/SoundManager.h"
#include "mirvo/signin/FacebookManager.h"
#include "mirvo/signin/ViewLaunchScreen.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

// The whole client on the given platform services: the core, the four screens, the screen switcher and the
// start-up manager, and the stage that draws the screens (lobby, table, launch screen, splash, back to
// front). The social network is the one the development server simulates, with the accounts of
// assets/config/social.json and its own sign-in popup drawn above the screens. The ads come from the ad
// network the development server simulates, drawn in a layer of their own above the screens.
class ClientApplication {
    // The history store the rest holds on to, whichever store is behind it.
    class HistoryForwarder : public HandHistory {
      public:
        std::unique_ptr<HandHistory> target = std::make_unique<MemoryHandHistory>();
        std::int64_t Add(const HandRecord& r) override { return target->Add(r); }
        bool Update(const HandRecord& r) override { return target->Update(r); }
        std::vector<HandRecord> Newest(std::size_t n) const override { return target->Newest(n); }
        std::optional<HandRecord> Find(std::int64_t id) const override { return target->Find(id); }
    };
    HistoryForwarder handHistory_;

  public:
    explicit ClientApplication(CoreServices services);
    // With the real-time connections over the given transports.
    ClientApplication(CoreServices services, socketio::TransportFactory transports);
    MySocketManager* socketManager = nullptr;
    ~ClientApplication();
    ClientApplication(const ClientApplication&) = delete;
    ClientApplication& operator=(const ClientApplication&) = delete;

    // Runs every start step; the splash screen comes up.
    void Start();

    // Adapts the layouts to a phone screen of this width (once, before Start).
    void AdaptToScreenWidth(int width);

    // The deals the user played: in memory until the program gives a store (the SQLite file).
    void UseHandHistory(std::unique_ptr<HandHistory> store);
    HandHistory& handHistory() { return handHistory_; }
    // Replays a stored deal on a table of its own drawn over the screens (the history popup's rows do
    // this); false, with a notice in the popup, when it cannot be replayed.
    bool ReplayDeal(std::int64_t dealId);
    // Back to the screens as they were.
    void CloseReplay();
    DealReplay* replay() { return replay_.get(); }

    // The simulated ad network and its layer: made before the core, so they outlive the ad handler in it.
    std::unique_ptr<SimAdStage> adStage;
    std::unique_ptr<SimAdNetwork> adNetwork;
    // The simulated push service (its installation key in the data folder); the program sets its presenter.
    std::unique_ptr<SimPushService> pushService;
    // The simulated app store with its purchase dialog (above the ads, below the sign-in popup), and the
    // packs of assets/config/store.json; made before the core, so it outlives the purchase manager in it.
    StoreSettings storeSettings;
    std::unique_ptr<SimAppStore> appStore;
    // The desktop's share chooser (above the store's dialog, below the sign-in popup); the program gives it
    // the desktop's clipboard and mail handler. Made before the core, so it outlives the share manager.
    std::unique_ptr<SimShareChooser> shareChooser;
    CoreApplication core;
    std::unique_ptr<SimSocialService> socialService;
    ViewLaunchScreen& launch;
    ViewLobbyScreen& lobby;
    ViewGamePlayScreen& table;
    ViewSplashScreen& splash;
    GameManager& gameManager;
    ViewController& viewController;
    FacebookManager& facebookManager;
    AdmobHandler& admobHandler;
    OneSignalManager& oneSignalManager;
    IAPManager& iapManager;
    NativeShareManager& nativeShareManager;
    // The avatar picker; the program gives it the device's picture service.
    GalleryManager& galleryManager;
    // The screens' sounds; the program gives it the audio channel (none: silent).
    SoundManager& soundManager;
    // The keys of the three interactive screens; the window hands it its key events.
    KeyboardRouter& keyboard;
    std::unique_ptr<ResolutionManager> resolutionManager;
    // The simulated network's sign-in popup, above the screens (gone before the service it answers).
    std::unique_ptr<SimSocialChooser> socialChooser;
    // The history popup and the replay's controls, above the screens.
    HandHistoryView& handHistoryView;
    std::unique_ptr<HandRecorder> handRecorder;
    Element::Ptr stage;

  private:
    void BindReplayControls();
    void UpdateReplayControls();
    std::unique_ptr<DealReplay> replay_;
    int replayFrameHook_ = -1;
};

}  // namespace mirvo
