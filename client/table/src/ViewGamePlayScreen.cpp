/*
 * Builds the table screen out of parts and joins them. The constructor makes the parts in
 * dependency order and hands them a PartsContext, through which they reach the screen's elements,
 * network, stakes and sounds, and one another where direct references would be circular. Awake
 * binds the layout, Start makes the screen the receiver of table messages, and Show sets the
 * opening picture for the chosen game mode. The pot, boot and maximum bet stay on the screen and
 * are read through the context at the moment of use.
 */
#include "mirvo/table/ViewGamePlayScreen.h"

#include <cmath>
#include <cstdlib>

#include "mirvo/core/ViewController.h"
#include "mirvo/net/MySocketManager.h"
#include "mirvo/platform/Tween.h"

namespace mirvo {

// Points at the screen built last. The destructor clears it only when it still names the dying
// screen, so a successor made before the old one goes keeps its entry.
ViewGamePlayScreen* ViewGamePlayScreen::instance = nullptr;

ViewGamePlayScreen::ViewGamePlayScreen(CoreApplication& app)
    : UIViewWithPopups(app, "table.json", "ViewGamePlayScreen", ScreenName::GamePlayScreen),
      animationManager(app.services().loop) {
    instance = this;
    // The context keeps just a reference to the screen and looks a part up when a call comes in.
    // That lets it exist before the parts do, but a part's constructor must not call through it to
    // a part made further down, whose pointer is still null.
    parts_ = std::make_unique<PartsContext>(*this);
    // The seats reach the cards through the context: the cards, made next, reach the seats.
    seats_ = std::make_unique<SeatsPart>(*parts_, *parts_, *parts_, *parts_, animationManager);
    cards_ = std::make_unique<CardsPart>(*parts_, *seats_, *parts_, *parts_, animationManager);
    // From here on the order follows the arguments: a part takes plain references to parts already
    // made. Moving betting above the side show, or the round end above the leaving part, would
    // dereference an empty pointer.
    chat_ = std::make_unique<ChatPart>(*parts_, *seats_);
    dealer_ = std::make_unique<DealerPart>(*parts_, *seats_);
    sideShow_ = std::make_unique<SideShowPart>(*parts_, *seats_, *seats_, *cards_, *parts_, *dealer_, *chat_);
    variations_ = std::make_unique<VariationsPart>(*parts_, *seats_, *parts_, *parts_);
    privateTable_ = std::make_unique<PrivateTablePart>(*parts_, *chat_);
    betting_ = std::make_unique<BettingPart>(*parts_, *seats_, *seats_, *parts_, *parts_, *sideShow_, *chat_,
                                             *variations_, *privateTable_);
    // The lambda reads the screen's purchases pointer when it is called, so the pointer may be set
    // or replaced after construction; betting copes with null.
    betting_->purchases = [this] { return purchases; };
    leaving_ = std::make_unique<LeavingPart>(*parts_, *parts_, *chat_, *variations_, *privateTable_);
    fairDeal_ = std::make_unique<FairDealPart>(*parts_);
    roundEnd_ =
        std::make_unique<RoundEndPart>(*parts_, *seats_, *seats_, *parts_, *parts_, *cards_, animationManager,
                                       *betting_, *dealer_, *sideShow_, *variations_, *leaving_);
}

// The screen as its parts see it.
class ViewGamePlayScreen::PartsContext final : public TableContext,
                                               public HandDrawing,
                                               public SeatingHost,
                                               public TablePanels,
                                               public TableStakes,
                                               public DealerLady,
                                               public TableExits {
  public:
    explicit PartsContext(ViewGamePlayScreen& screen) : screen_(screen) {}

    GLOBALS& Globals() const override { return screen_.app_.globals(); }
    MainLoop& Loop() const override { return screen_.loop_; }
    Element* Find(std::string_view name) const override { return screen_.Find(name); }
    void Bind(std::string_view name, std::function<void()> onClick) override {
        screen_.Bind(name, std::move(onClick));
    }
    TableChannelMessages* Net() const override { return screen_.Net(); }
    // A channel set on the screen wins over the socket manager. With neither there the result is
    // null, so callers have to test it.
    GlobalChannelMessages* GlobalNet() const override {
        if (screen_.globalNet) return screen_.globalNet;
        return MySocketManager::instance;
    }
    std::string Msg(MessageCode code) const override { return screen_.Msg(code); }
    std::string Money(Chips amount) const override { return screen_.Money(amount); }
    bool Online() const override { return screen_.Online(); }
    void Sound(const std::string& name) override { screen_.Sound(name); }
    int Random(int n) override { return screen_.random ? screen_.random(n) : std::rand(); }
    void Vibrate() override { screen_.app_.services().device.Vibrate(); }
    // Works only while cards_ exists. The seats are made before the cards and destroyed after
    // them, so they must not ask for a hand to be drawn from their constructor or destructor.
    void DrawHandOnSeat(Player& seat, const std::vector<model::Card>& playerHands) override {
        screen_.cards_->DrawHandOnSeat(seat, playerHands);
    }
    void DrawFinalHandOnSeat(Player& seat, const std::vector<model::Card>& finalCards) override {
        screen_.cards_->DrawFinalHandOnSeat(seat, finalCards);
    }
    void HideFaceUpCardsForAllPlayers() override { screen_.cards_->HideFaceUpCardsForAllPlayers(); }
    void HideAllCardSlots(Player& seat) override { screen_.cards_->HideAllCardSlots(seat); }
    void HideTableCards() override { screen_.cards_->HideTableCards(); }

    void SetLadyState(const std::string& state) override { screen_.dealer_->SetLadyState(state); }
    void SetDefaultAnim(double seconds) override { screen_.dealer_->SetDefaultAnim(seconds); }

    void ShowLoadingPopup() override { screen_.ShowLoadingPopup(); }
    void HideLoadingPopup() override { screen_.HideLoadingPopup(); }
    void DisplayDealerMessage(const std::string& msg, const std::string& name1) override {
        screen_.DisplayDealerMessage(msg, name1, "");
    }
    void FocusOnCurrentPlayer() override { screen_.dealer_->FocusNowToCurrentPlayer(); }
    bool CheckForEnoughBalance(Chips amount) override {
        return screen_.betting_->CheckForEnoughBalance(amount);
    }
    void SetIncreaseButtonsShown(bool on) override { screen_.betting_->SetIncreaseButtonsShown(on); }
    void ShowCurrentGameDataPanel() override { screen_.betting_->ShowCurrentGameDataPanel(); }
    void SetChatButtonShown(bool on) override { screen_.chat_->SetButtonShown(on); }
    void SetFriendsPopupShown(bool on) override { screen_.privateTable_->SetMyFBFriendPopupShown(on); }
    void OfferBack() override { screen_.leaving_->OfferBack(); }
    void OfferDirectToLobby() override { screen_.leaving_->OfferDirectToLobby(); }
    void CloseBackPopup() override { screen_.leaving_->OnClose(); }

    Chips BootAmount() const override { return screen_.currGameBootAmount; }
    Chips MaxBet() const override { return screen_.currGameMaxBet; }
    Chips PotAmount() const override { return screen_.currGamePotAmount; }
    int PlayersThisRound() const override { return screen_.numOfPlayersForCurrRound; }
    int PlayingPlayers() const override { return screen_.numOfPlayingPlayers; }

    void HideUserActionsBtnsPanel() override { screen_.HideUserActionsBtnsPanel(); }
    void HideCurrentGameDataPanel() override { screen_.HideCurrentGameDataPanel(); }
    void HideAllCommonPopupsDuringGame() override { screen_.HideAllCommonPopupsDuringGame(); }
    void HideCommonPopupsButChat() override { screen_.HideAllCommonPopupsDuringGame(true); }
    void SetBackBtnShown(bool on) override { screen_.leaving_->SetBackBtnShown(on); }
    void HideWinnerPopup() override { screen_.HideWinnerPopup(); }

    void CommonBackToLobby() override { screen_.CommonBackToLobby(); }
    void HidePanelsAfterPhoneCall() override { screen_.HidePanelsAfterPhoneCall(); }
    void ShowNoInternetConnectionPopup() override { screen_.ShowNoInternetConnectionPopup(); }
    void HideNoInternetConnectionPopup() override { screen_.HideNoInternetConnectionPopup(); }

  private:
    ViewGamePlayScreen& screen_;
};

ViewGamePlayScreen::~ViewGamePlayScreen() {
    // The parts go first, those that reach others before those they reach.
    roundEnd_.reset();
    leaving_.reset();
    // Betting's destructor still calls the context to stop its routines and timed calls, so parts_
    // must outlive this reset and is not among those cleared here.
    betting_.reset();
    privateTable_.reset();
    variations_.reset();
    sideShow_.reset();
    dealer_.reset();
    chat_.reset();
    cards_.reset();
    seats_.reset();
    loop_.StopRoutines(this);
    loop_.CancelInvokes(this);
    // The link is cut only if it still leads here, since a newer table screen may have taken over
    // as receiver.
    if (auto* m = MySocketManager::instance; m && m->receivers.table == this) m->receivers.table = nullptr;
    if (GLOBALS::instance) {
        GLOBALS::instance->RegisterScreen(ScreenName::GamePlayScreen, nullptr);
        if (GLOBALS::instance->Table() == this) GLOBALS::instance->RegisterTable(nullptr);
    }
    if (instance == this) instance = nullptr;
}

// The order matters: BindElements binds the seats and cards first, then the parts that hold
// references to them bind their own elements. The default look of the players comes last, when the
// seats have been bound.
void ViewGamePlayScreen::Awake() {
    UIViewWithPopups::Awake();
    BindElements();
    chat_->Bind();
    dealer_->Bind();
    sideShow_->Bind();
    variations_->Bind();
    privateTable_->Bind();
    betting_->Bind();
    leaving_->Bind();
    roundEnd_->Bind();
    fairDeal_->Bind();
    Bind("chatBtn", [this] { ShowChatPopup(); });
    BindSoundAndVibration();
    app_.globals().RegisterTable(this);
    SetAllPlayersDefaultUI();
}

void ViewGamePlayScreen::Start() {
    UIViewWithPopups::Start();
    // Registered here and not in Awake, so that the elements are bound before a table message is
    // delivered to this screen.
    if (auto* m = MySocketManager::instance) m->receivers.table = this;
}

TableChannelMessages* ViewGamePlayScreen::Net() const {
    if (net) return net;
    return MySocketManager::instance;
}

// ---- Binding

void ViewGamePlayScreen::BindElements() {
    auto f = [this](std::string_view n) { return Find(n); };
    currGameBootAmountText_ = f("currGameBootAmountText");
    currGameMaxBlindText_ = f("currGameMaxBlindText");
    currGameMaxBetText_ = f("currGameMaxBetText");
    currGamePotLimitText_ = f("currGamePotLimitText");
    tableMessageText_ = f("tableMessageText");
    tableBackground_ = f("tableBackground");

    // The seats and cards already hold this animation manager from the constructor, so it gets its
    // stage before they bind. The pointer is lent, not shared.
    animationManager.stageRoot = cam.get();

    seats_->Bind();
    cards_->Bind();
}

// ---- Showing the screen

void ViewGamePlayScreen::Show() {
    UIView::Show();
    GLOBALS& g = app_.globals();
    g.currentScreenName = ScreenName::GamePlayScreen;
    dealer_->SetDefaultAnim(0.2);
    const bool pvt = g.gameMode == GameMode::PrivateYaarDost;
    privateTable_->OnTableShown(pvt);
    if (pvt) g.isAllVariationsTypeForPvtTable = true;
    variations_->ShowChangeVariationTypeInfo();
    // The info was just refreshed for whatever mode is on; pure Teen Patti plays without
    // variations, so its popup is taken away again afterwards.
    if (g.gameMode == GameMode::PureTeenPatti) variations_->HideCurrVariationInfoPopup();
    roundEnd_->ResetPotText();
    if (tableBackground_ && !g.selectedTableForGameplay.sprite.empty())
        tableBackground_->Image().sprite = g.selectedTableForGameplay.sprite;
    RefreshGamePlayTableInitData();
    chat_->SetButtonShown(g.isChatMessageOn);
    HideAllCommonPopupsDuringGame();
    HidePickVariationsPopup();
    HidePickVariationsWaitingPopup();
    sideShow_->ResetPopup();
    HideQuickIAPPopup();
    RefreshSoundAndVibrationButtons();
    // Opened last, so that the popup sweeps above cannot close it.
    if (pvt) privateTable_->ShowPrivateTableInfoPopup();
}

void ViewGamePlayScreen::Hide() {
    UIView::Hide();
}

// ---- Helpers

std::string ViewGamePlayScreen::Money(Chips amount) const {
    return FormatMoney(app_.globals().myCurrency, amount, ZeroShows::Nothing);
}

std::string ViewGamePlayScreen::MoneyWithZero(Chips amount) const {
    return FormatMoney(app_.globals().myCurrency, amount);
}

std::string ViewGamePlayScreen::Msg(MessageCode code) const {
    return app_.globals().GetLangMessage(code);
}

// An id of 0 stands for nobody: without the first test an empty seat would count as mine while
// myUserId is still 0.
bool ViewGamePlayScreen::IsMe(const Player& p) const {
    return p.userId != 0 && p.userId == app_.globals().myUserId;
}

bool ViewGamePlayScreen::Online() {
    return app_.globals().CheckingForInternetConnectivity();
}

// Parts play their sounds through here, so the sound switch is tested in this one place. Without a
// playSound hook the call does nothing.
void ViewGamePlayScreen::Sound(const std::string& name) {
    if (playSound && isSoundOn_) playSound(name);
}

void ViewGamePlayScreen::Punch(Element* e, float strength, double seconds) {
    if (!e) return;
    // A punch still running on the element is ended first; two at once would both drive its scale.
    // The tween takes a shared pointer, so the element must be owned by a shared_ptr.
    loop_.tweens().Kill(e, true);
    loop_.tweens().PunchScale(e->shared_from_this(), ui::PunchSwing(strength), seconds);
}

void ViewGamePlayScreen::HideChildren(Element* e) {
    ui::HideChildren(e);
}

void ViewGamePlayScreen::ShowChildren(Element* e) {
    ui::ShowChildren(e);
}

bool ViewGamePlayScreen::IsVariationMode() const {
    const GameMode m = app_.globals().gameMode;
    return m == GameMode::VariationsDhamaal || m == GameMode::PrivateYaarDost;
}

}  // namespace mirvo
