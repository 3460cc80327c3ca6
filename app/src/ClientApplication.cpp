#include "mirvo/app/ClientApplication.h"

#include "mirvo/lobby/LobbyKeys.h"
#include "mirvo/signin/LaunchKeys.h"
#include "mirvo/table/TableKeys.h"

namespace mirvo {

namespace {

std::unique_ptr<SimSocialService> MakeSocialService(CoreApplication& core) {
    CoreServices& s = core.services();
    std::string error;
    auto accounts = SimSocialConfig::LoadFile(s.assetsDir + "/config/social.json", &error);
    if (!accounts) {
        s.logger.Write("Social accounts not loaded: " + error);
        accounts = SimSocialConfig{};
    }
    GLOBALS* g = &core.globals();
    auto graphBase = [g] { return g->config().GraphBase(g->isServerLive ? g->serverURI : g->localURI); };
    auto service =
        std::make_unique<SimSocialService>(s.loop, s.http, s.logger, graphBase, std::move(*accounts));
    return service;
}

std::unique_ptr<SimAdStage> MakeAdStage(const CoreServices& s) {
    std::string error;
    auto layout = SimAdStage::LoadLayout(s.assetsDir + "/layouts/simAds.json", &error);
    if (!layout) s.logger.Write("Ad layer not loaded: " + error);
    return std::make_unique<SimAdStage>(layout);
}

StoreSettings LoadStoreSettings(const CoreServices& s) {
    std::string error;
    auto settings = StoreSettings::LoadFile(s.assetsDir + "/config/store.json", &error);
    if (!settings) s.logger.Write("Chip packs not loaded: " + error);
    return settings ? std::move(*settings) : StoreSettings{};
}

Element::Ptr LoadStoreDialog(const CoreServices& s) {
    std::string error;
    auto layout = SimAppStore::LoadLayout(s.assetsDir + "/layouts/simStore.json", &error);
    if (!layout) s.logger.Write("Store dialog not loaded: " + error);
    return layout;
}

}  // namespace

ClientApplication::ClientApplication(CoreServices services)
    : adStage(MakeAdStage(services)),
      adNetwork(std::make_unique<SimAdNetwork>(
          services.loop, services.http, services.logger,
          [this] {
              const GLOBALS& g = core.globals();
              return g.config().AdNetworkBase(g.isServerLive ? g.serverURI : g.localURI);
          },
          adStage.get())),
      pushService(std::make_unique<SimPushService>(
          services.loop, services.http, services.logger,
          [this] {
              const GLOBALS& g = core.globals();
              return g.config().PushServiceBase(g.isServerLive ? g.serverURI : g.localURI);
          },
          services.device.DataFolder() + "/push-installation.key")),
      storeSettings(LoadStoreSettings(services)),
      appStore(std::make_unique<SimAppStore>(
          services.loop, services.http, services.logger,
          [this] {
              const GLOBALS& g = core.globals();
              return (g.isServerLive ? g.serverURI : g.localURI) + "/store";
          },
          storeSettings.appId, storeSettings.country, LoadStoreDialog(services))),
      shareChooser(std::make_unique<SimShareChooser>(services.loop, services.logger,
                                                     services.assetsDir + "/layouts/shareChooser.json")),
      core(std::move(services)),
      socialService(MakeSocialService(core)),
      launch(core.Add<ViewLaunchScreen>(core)),
      lobby(core.Add<ViewLobbyScreen>(core)),
      table(core.Add<ViewGamePlayScreen>(core)),
      splash(core.Add<ViewSplashScreen>(core)),
      gameManager(core.Add<GameManager>(core)),
      viewController(core.Add<ViewController>(core)),
      facebookManager(core.Add<FacebookManager>(core, socialService.get())),
      admobHandler(core.Add<AdmobHandler>(core, *adNetwork)),
      oneSignalManager(core.Add<OneSignalManager>(core, *pushService)),
      iapManager(core.Add<IAPManager>(core, *appStore, storeSettings.packs)),
      nativeShareManager(core.Add<NativeShareManager>(core, shareChooser.get())),
      galleryManager(core.Add<GalleryManager>(core)),
      soundManager(core.Add<SoundManager>(core)),
      keyboard(core.Add<KeyboardRouter>(core)),
      stage(Element::Create("Stage")) {
    stage->anchorMin = {0, 0};
    stage->anchorMax = {1, 1};
    stage->size = {0, 0};
    for (UIView* v : std::initializer_list<UIView*>{&lobby, &table, &launch, &splash})
        stage->AddChild(v->cam);

    if (adStage->root()) stage->AddChild(adStage->root());
    if (appStore->root()) stage->AddChild(appStore->root());
    if (shareChooser->root()) stage->AddChild(shareChooser->root());
    iapManager.tableScreen = &table;
    table.purchases = &iapManager;
    iapManager.lobbyScreen = &lobby;
    lobby.purchases = &iapManager;

    std::string error;
    auto chooserLayout =
        SimSocialChooser::LoadLayout(core.services().assetsDir + "/layouts/socialChooser.json", &error);
    if (!chooserLayout) core.services().logger.Write("Social sign-in popup not loaded: " + error);
    socialChooser = std::make_unique<SimSocialChooser>(chooserLayout);
    socialService->chooser = socialChooser->AsChooser();
    if (chooserLayout) stage->AddChild(chooserLayout);

    viewController.viewSplashScreen = &splash;
    viewController.viewLaunchScreen = &launch;
    viewController.viewLobbyScreen = &lobby;
    viewController.viewGamePlayScreen = &table;
    gameManager.viewLaunchScreen = &launch;
    gameManager.viewLobbyScreen = &lobby;
    gameManager.viewGamePlayScreen = &table;
    facebookManager.friendsView = &table.privateTable();
    // A user stood up by the table asks the lobby for a new table of the same game.
    table.leaving().playAgain = [this] {
        lobby.tableEntry().SelectTableOrPlayTeenPatti(core.globals().gameMode);
    };
    lobby.privateTables().social = &facebookManager;
    lobby.SetAds(&admobHandler);
    lobby.SetShares(&nativeShareManager);
    nativeShareManager.showMessage = [this](const std::string& text) { lobby.ShowSuccessPopup(text); };
    nativeShareManager.shareMTPLink = [this](auto isFinished, auto error, std::string link, std::string code,
                                             std::string message, std::string picture) {
        return facebookManager.ShareMTPLink(std::move(isFinished), std::move(error), std::move(link),
                                            std::move(code), std::move(message), std::move(picture));
    };
    lobby.SetSounds(&soundManager);
    lobby.stopOwnSound = [this] { soundManager.StopSound(); };
    table.playSound = [this](const std::string& clip) { soundManager.Play(clip); };
    iapManager.playSound = [this](const std::string& clip) { soundManager.Play(clip); };
    admobHandler.rewardListener = &lobby;
    galleryManager.lobbyScreen = &lobby.profile();
    galleryManager.launchScreen = &launch;
    launch.picker = &galleryManager;
    lobby.profile().picker = &galleryManager;
    lobby.profile().showChangeTempPasswordPopup = [this] {
        launch.changeTempPasswordPopup().ShowChangeTempPasswordPopup();
    };
    lobby.signOut().socialSignOut = [this] { facebookManager.FacebookLogout(); };
    lobby.signOut().forgetSocialSignIn = [this] { facebookManager.isFBLoginDone = false; };
    lobby.settings().pushSwitched = [this](bool on) { oneSignalManager.SetPushNotificationsOn(on); };
    resolutionManager = std::make_unique<ResolutionManager>(launch.cam, lobby.cam, table.cam);
    keyboard.SetKeys(ScreenName::LaunchScreen, launch, LaunchKeyTable());
    keyboard.SetKeys(ScreenName::LobbyScreen, lobby, LobbyKeyTable());
    keyboard.SetKeys(ScreenName::GamePlayScreen, table, TableKeyTable());
}

ClientApplication::ClientApplication(CoreServices services, socketio::TransportFactory transports)
    : ClientApplication(std::move(services)) {
    if (!transports) return;
    socketManager = &core.Add<MySocketManager>(core.globals(), std::move(transports));
    MySocketManager* m = socketManager;
    gameManager.socketErrorHandling = [m] { m->SocketErrorHandling(); };
    splash.resetSocketManagers = [m] { m->ResetSocketManagers(); };
}

ClientApplication::~ClientApplication() {
    iapManager.tableScreen = nullptr;
    table.purchases = nullptr;
    iapManager.lobbyScreen = nullptr;
    lobby.purchases = nullptr;
    socialService->chooser = nullptr;
    facebookManager.friendsView = nullptr;
    table.leaving().playAgain = nullptr;
    lobby.privateTables().social = nullptr;
    admobHandler.rewardListener = nullptr;
    lobby.SetAds(nullptr);
    lobby.SetShares(nullptr);
    nativeShareManager.showMessage = nullptr;
    nativeShareManager.shareMTPLink = nullptr;
    galleryManager.lobbyScreen = nullptr;
    galleryManager.launchScreen = nullptr;
    launch.picker = nullptr;
    lobby.profile().picker = nullptr;
    lobby.profile().showChangeTempPasswordPopup = nullptr;
    lobby.signOut().socialSignOut = nullptr;
    lobby.signOut().forgetSocialSignIn = nullptr;
    lobby.SetSounds(nullptr);
    lobby.settings().pushSwitched = nullptr;
    socialChooser.reset();
    resolutionManager.reset();
    stage->DestroyChildren();
}

void ClientApplication::Start() {
    core.Start();
}

void ClientApplication::AdaptToScreenWidth(int width) {
    resolutionManager->Apply(width);
}

}  // namespace mirvo
