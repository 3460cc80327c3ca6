/*
 * Builds the client's object graph, joins its parts with plain pointers and callbacks, and runs
 * deal replays on top of it. The simulated services are made before the core, because the managers
 * added to the core are handed references to them. A layout or settings file that does not load is
 * logged and the client goes on without it. The destructor cuts links between the parts before the
 * members go. A replay is driven from a frame hook on the session's main loop, which exists just
 * as long as the replay does.
 */
#include "mirvo/app/ClientApplication.h"

#include "mirvo/lobby/LobbyKeys.h"
#include "mirvo/signin/LaunchKeys.h"
#include "mirvo/table/TableKeys.h"

namespace mirvo {

namespace {

// Made from a core that already exists, since the service's address comes from the core's globals.
std::unique_ptr<SimSocialService> MakeSocialService(CoreApplication& core) {
    CoreServices& s = core.services();
    std::string error;
    auto accounts = SimSocialConfig::LoadFile(s.assetsDir + "/config/social.json", &error);
    if (!accounts) {
        s.logger.Write("Social accounts not loaded: " + error);
        // The service still gets a configuration, the default one, so the sign-in manager is
        // handed a service whether or not the accounts could be read.
        accounts = SimSocialConfig{};
    }
    GLOBALS* g = &core.globals();
    // A function rather than a string, so the address follows isServerLive and the two server
    // addresses as they are when it is called.
    auto graphBase = [g] { return g->config().GraphBase(g->isServerLive ? g->serverURI : g->localURI); };
    auto service =
        std::make_unique<SimSocialService>(s.loop, s.http, s.logger, graphBase, std::move(*accounts));
    return service;
}

// The stage is made even without a layout, because the ad network takes a pointer to it. The
// constructor looks at root() before it draws anything of it.
std::unique_ptr<SimAdStage> MakeAdStage(const CoreServices& s) {
    std::string error;
    auto layout = SimAdStage::LoadLayout(s.assetsDir + "/layouts/simAds.json", &error);
    if (!layout) s.logger.Write("Ad layer not loaded: " + error);
    return std::make_unique<SimAdStage>(layout);
}

// On failure the default settings stand in, and the purchase manager is then built with the
// default pack list.
StoreSettings LoadStoreSettings(const CoreServices& s) {
    std::string error;
    auto settings = StoreSettings::LoadFile(s.assetsDir + "/config/store.json", &error);
    if (!settings) s.logger.Write("Chip packs not loaded: " + error);
    return settings ? std::move(*settings) : StoreSettings{};
}

// Null when the layout cannot be read. The store is made with that null all the same, and the
// constructor adds its dialog only if it has a root.
Element::Ptr LoadStoreDialog(const CoreServices& s) {
    std::string error;
    auto layout = SimAppStore::LoadLayout(s.assetsDir + "/layouts/simStore.json", &error);
    if (!layout) s.logger.Write("Store dialog not loaded: " + error);
    return layout;
}

}  // namespace

// The initialisers run in the order the class declares its members, not in the order written here.
// Each one before core reads from services; core then moves from it, so nothing after core may use
// that parameter and takes core.services() instead.
ClientApplication::ClientApplication(CoreServices services)
    : adStage(MakeAdStage(services)),
      adNetwork(std::make_unique<SimAdNetwork>(
          services.loop, services.http, services.logger,
          [this] {
              // This callback is made before core is constructed, so it must not be called until
              // then. Keeping the lookup inside the function, rather than working out the address
              // here, is what makes the early construction possible.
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
              // The store has no address entry of its own in the configuration: it is the chosen
              // server's address with /store appended.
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
      handHistoryView(core.Add<HandHistoryView>(core, handHistory_)),
      stage(Element::Create("Stage")) {
    stage->anchorMin = {0, 0};
    stage->anchorMax = {1, 1};
    stage->size = {0, 0};
    // The order of the AddChild calls is the drawing order, a later child above an earlier one.
    // Moving one of them changes which popup covers which.
    for (UIView* v : std::initializer_list<UIView*>{&lobby, &table, &launch, &splash})
        stage->AddChild(v->cam);
    stage->AddChild(handHistoryView.cam);

    // A service whose layout did not load may have no root, and is then left out of the stage.
    if (adStage->root()) stage->AddChild(adStage->root());
    if (appStore->root()) stage->AddChild(appStore->root());
    if (shareChooser->root()) stage->AddChild(shareChooser->root());
    // The purchase manager and the two screens point at each other without owning each other, so
    // both directions are cleared in the destructor.
    iapManager.tableScreen = &table;
    table.purchases = &iapManager;
    iapManager.lobbyScreen = &lobby;
    lobby.purchases = &iapManager;

    std::string error;
    auto chooserLayout =
        SimSocialChooser::LoadLayout(core.services().assetsDir + "/layouts/socialChooser.json", &error);
    if (!chooserLayout) core.services().logger.Write("Social sign-in popup not loaded: " + error);
    // Made with or without a layout, as the service's chooser is bound to it either way. Its
    // layout is added to the stage last, which puts the sign-in popup on top.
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
        // The game mode is read when the user asks for the new table, not when the callback is
        // set.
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
    // The table and the purchase manager know just a function that takes a clip's name, and not
    // the sound manager itself.
    table.playSound = [this](const std::string& clip) { soundManager.Play(clip); };
    iapManager.playSound = [this](const std::string& clip) { soundManager.Play(clip); };
    admobHandler.rewardListener = &lobby;
    galleryManager.lobbyScreen = &lobby.profile();
    galleryManager.launchScreen = &launch;
    launch.picker = &galleryManager;
    lobby.profile().picker = &galleryManager;
    // The password popup belongs to the launch screen although the profile in the lobby asks for
    // it, so the request has to cross from one screen to the other here.
    lobby.profile().showChangeTempPasswordPopup = [this] {
        launch.changeTempPasswordPopup().ShowChangeTempPasswordPopup();
    };
    lobby.signOut().socialSignOut = [this] { facebookManager.FacebookLogout(); };
    // Unlike the hook above, this one just clears the flag and does not call the manager's logout.
    lobby.signOut().forgetSocialSignIn = [this] { facebookManager.isFBLoginDone = false; };
    lobby.settings().pushSwitched = [this](bool on) { oneSignalManager.SetPushNotificationsOn(on); };
    // The splash screen is not among the adapted layouts. AdaptToScreenWidth depends on this
    // object, so it is made within the constructor.
    resolutionManager = std::make_unique<ResolutionManager>(launch.cam, lobby.cam, table.cam);
    keyboard.SetKeys(ScreenName::LaunchScreen, launch, LaunchKeyTable());
    keyboard.SetKeys(ScreenName::LobbyScreen, lobby, LobbyKeyTable());
    keyboard.SetKeys(ScreenName::GamePlayScreen, table, TableKeyTable());

    // The recorder and the history popup hold the forwarder, not the store behind it, so
    // UseHandHistory can change the store later without telling them. The user's id is a callback
    // because it can change after construction.
    handRecorder = std::make_unique<HandRecorder>(handHistory_, core.services().loop.clock(),
                                                  [this] { return std::int64_t{core.globals().myUserId}; });
    // Either layout may lack the button; the popup then cannot be opened from that screen.
    for (Element* button : {lobby.Find("handHistoryBtn"), table.Find("handHistoryBtn")})
        if (button) button->Button().onClick = [this] { handHistoryView.Open(); };
    // The result can be dropped, because a failed ReplayDeal has already opened the popup again
    // with its notice.
    handHistoryView.replay = [this](std::int64_t id) { ReplayDeal(id); };
    BindReplayControls();
}

// The other constructor does all the wiring first, so the recorder and the screens exist when the
// sockets are attached. With an empty factory socketManager stays null, which the destructor
// checks for.
ClientApplication::ClientApplication(CoreServices services, socketio::TransportFactory transports)
    : ClientApplication(std::move(services)) {
    if (!transports) return;
    socketManager = &core.Add<MySocketManager>(core.globals(), std::move(transports));
    MySocketManager* m = socketManager;
    // The recorder is declared after core and so goes before it, while the socket manager lives in
    // core. The destructor therefore clears this observer.
    m->observeTableEvent = [this](std::string_view event, const Json& args) {
        handRecorder->OnTableEvent(event, args);
    };
    gameManager.socketErrorHandling = [m] { m->SocketErrorHandling(); };
    splash.resetSocketManagers = [m] { m->ResetSocketManagers(); };
}

// After this body the members go in reverse order of declaration, so the recorder and the popups
// disappear while the core still holds the screens and managers. The links are cut here so that
// none of those is left pointing at something already gone. The replay is closed first, since its
// frame hook captures this object.
ClientApplication::~ClientApplication() {
    CloseReplay();
    if (socketManager) socketManager->observeTableEvent = nullptr;
    handHistoryView.replay = nullptr;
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
    // The service's chooser was cleared above, before the object it leads to goes.
    socialChooser.reset();
    resolutionManager.reset();
    // Takes the elements off the stage while the core and its views still exist.
    stage->DestroyChildren();
}

void ClientApplication::Start() {
    core.Start();
}

void ClientApplication::AdaptToScreenWidth(int width) {
    resolutionManager->Apply(width);
}

void ClientApplication::UseHandHistory(std::unique_ptr<HandHistory> store) {
    // Null keeps the store in use. Otherwise the earlier store is destroyed with the deals it
    // held; they are not carried over to the new one.
    if (store) handHistory_.target = std::move(store);
}

// A running replay is closed before the new deal is looked up, so it ends even when the new one
// cannot be shown.
bool ClientApplication::ReplayDeal(std::int64_t dealId) {
    CloseReplay();
    GLOBALS& g = core.globals();
    auto record = handHistory_.Find(dealId);
    // This text stands when the store has no such deal; when there is a record but it is refused,
    // Create replaces it with its own reason.
    std::string error = "the deal is no longer stored";
    if (record) replay_ = DealReplay::Create(core.services(), g, *record, &error);
    // CloseReplay left replay_ null, so this covers both a missing record and a refused one. The
    // log gets the reason, while the user sees the same notice in both cases.
    if (!replay_) {
        core.services().logger.Write("Deal " + std::to_string(dealId) + " not replayed: " + error);
        handHistoryView.Open(g.GetLangMessage("hand_history_not_found"_msg));
        return false;
    }
    // The replay's table covers the whole stage above the session's screens, which go on as they are
    // beneath it; the controls stay on top.
    stage->AddChild(replay_->root());
    // The replay's root has just become the last child, in front of everything on the stage, so
    // the history view with the control bar has to be moved in front of it again.
    handHistoryView.cam->SetAsLastSibling();
    if (handHistoryView.replayControls) handHistoryView.replayControls->SetActive(true);
    // Runs while the replay's instances are in place, which is why UpdateReplayControls reads the
    // session's globals through core and not through GLOBALS::instance. The prelude events were
    // sent inside Create, before this was set.
    replay_->onEvent = [this](std::size_t, const Json&) { UpdateReplayControls(); };
    replayFrameHook_ = core.services().loop.AddFrameHook([this](double dt) {
        if (replay_) replay_->Advance(dt);
        UpdateReplayControls();
    });
    UpdateReplayControls();
    return true;
}

// Can be called with no replay running, as ReplayDeal and the destructor do. The hook goes first,
// so no later frame advances a replay that is being taken down; -1 means that no hook is set.
void ClientApplication::CloseReplay() {
    if (replayFrameHook_ >= 0) core.services().loop.RemoveFrameHook(replayFrameHook_);
    replayFrameHook_ = -1;
    if (!replay_) return;
    replay_.reset();
    if (handHistoryView.replayControls) handHistoryView.replayControls->SetActive(false);
}

// Called once from the constructor. The handlers outlive any single replay, so they look at
// replay_ at each click instead of holding on to one.
void ClientApplication::BindReplayControls() {
    Element* controls = handHistoryView.replayControls;
    if (!controls) return;
    auto bind = [controls](std::string_view name, std::function<void()> fn) {
        if (Element* e = controls->Find(name)) e->Button().onClick = std::move(fn);
    };
    bind("replayStepBtn", [this] {
        if (!replay_) return;
        // Pausing first keeps the following frames from sending further events after the single
        // step.
        replay_->SetPlaying(false);
        replay_->Step();
        UpdateReplayControls();
    });
    bind("replayPlayBtn", [this] {
        if (!replay_) return;
        replay_->SetPlaying(!replay_->playing());
        UpdateReplayControls();
    });
    bind("replaySpeedBtn", [this] {
        if (!replay_) return;
        // Goes round 1, 2, 4 and back to 1.
        replay_->SetSpeed(replay_->speed() >= 4 ? 1 : replay_->speed() * 2);
        UpdateReplayControls();
    });
    bind("replayCloseBtn", [this] { CloseReplay(); });
}

// Does nothing without a bar or a replay, so the frame hook and the buttons can call it freely.
void ClientApplication::UpdateReplayControls() {
    Element* controls = handHistoryView.replayControls;
    if (!controls || !replay_) return;
    GLOBALS& g = core.globals();
    const bool gujarati = g.myLangCode == "guj";
    auto set = [&](std::string_view name, const std::string& text) {
        if (Element* e = controls->Find(name)) {
            SwitchFontForLanguage(*e, gujarati,
                                  name == "replayPlayBtnText" ? "gujaratiBold" : "gujaratiLight");
            e->SetText(text);
        }
    };
    // next() counts the events already sent, the prelude included: with 12 events of which 4 are
    // prelude, the progress starts at 4 of 12.
    const Json& s = replay_->summary();
    set("replayTitleText", ReplacePlaceholders(g.GetLangMessage("replay_title"_msg),
                                               {.firstUser = std::to_string(json::Int(s, "tableId"))}));
    set("replayProgressText", ReplacePlaceholders(g.GetLangMessage("replay_progress"_msg),
                                                  {.firstUser = std::to_string(replay_->next()),
                                                   .secondUser = std::to_string(replay_->size())}));
    set("replayPlayBtnText", g.GetLangMessage(replay_->playing() ? "replay_pause"_msg : "replay_play"_msg));
    // Shown as "2×" for speed 2. It has no words to translate, so it skips the font switch in set.
    if (Element* e = controls->Find("replaySpeedBtnText")) e->SetText(std::to_string(replay_->speed()) + "×");
    if (Element* e = controls->Find("replayStepBtn")) e->Button().interactable = !replay_->finished();
}

}  // namespace mirvo
