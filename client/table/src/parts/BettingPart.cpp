// The action panel, the stakes and their multiples, the balance check, chips during play and the turn timer.

#include "mirvo/table/parts/BettingPart.h"

#include <algorithm>
#include <cmath>

#include "mirvo/core/Decode.h"
#include "mirvo/core/Globals.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/ChatPart.h"
#include "mirvo/table/parts/PrivateTablePart.h"
#include "mirvo/table/parts/SideShowPart.h"
#include "mirvo/table/parts/VariationsPart.h"

namespace mirvo {

namespace {
constexpr Color kGreen{0, 1, 0, 0.7f};
constexpr Color kYellow{1, 1, 0, 0.7f};
constexpr Color kRed{1, 0, 0, 0.7f};
constexpr float kSeenBtnBarAlpha = 0.4f;
// The loop finds the timer routine by owner and this name, so start, stop and the running test
// must use the same one.
constexpr const char* kTimerRoutine = "DecreaseTurnTime";

// A missing slider counts as 1x. The value is rounded to the nearest whole multiple: 2.6 gives 3.
int SliderValue(const Element* slider) {
    if (!slider || !slider->slider) return 1;
    return static_cast<int>(std::lround(slider->slider->value));
}

void SetSlider(Element* slider, float value) {
    if (slider && slider->slider) slider->slider->value = value;
}

bool IsMe(const Player& p, const GLOBALS& g) {
    return p.userId != 0 && p.userId == g.myUserId;
}

// The multiples' texts run 1x, 2x, ... the stake; the slider spans them.
void FillMultiples(const TableContext& table, const std::vector<Element*>& texts, Element* slider,
                   Chips stake) {
    // With a stake of 50 and four texts the labels read 50, 100, 150 and 200, and the slider below
    // runs from 1 to 4.
    for (std::size_t i = 0; i < texts.size(); ++i)
        ui::SetText(texts[i], table.Money(stake * static_cast<Chips>(i + 1)));
    if (slider && slider->slider) {
        slider->slider->minValue = 1;
        slider->slider->maxValue = static_cast<float>(std::max<std::size_t>(1, texts.size()));
    }
}

// The multiple the slider stands at; the stake text shows its amount.
int PickMultiple(const std::vector<Element*>& texts, Element* slider, Element* amountText) {
    // Keeps the multiple within the texts that exist: with four of them a slider at 7 gives 4.
    // With none the result is 1 and the stake text stays as it is. The amount is copied from the
    // multiple's own text, so FillMultiples must have run with the present stake.
    const int x = std::clamp(SliderValue(slider), 1, std::max(1, static_cast<int>(texts.size())));
    if (static_cast<std::size_t>(x) <= texts.size() && texts[static_cast<std::size_t>(x - 1)]->text)
        ui::SetText(amountText, texts[static_cast<std::size_t>(x - 1)]->text->text);
    return x;
}
}  // namespace

BettingPart::BettingPart(TableContext& table, SeatDirectory& seats, SeatDrawing& drawing, TableStakes& stakes,
                         TablePanels& panels, SideShowPart& sideShow, ChatPart& chat,
                         VariationsPart& variations, PrivateTablePart& privateTable)
    : table_(table),
      seats_(seats),
      drawing_(drawing),
      stakes_(stakes),
      panels_(panels),
      sideShow_(sideShow),
      chat_(chat),
      variations_(variations),
      privateTable_(privateTable) {}

BettingPart::~BettingPart() {
    table_.Loop().StopRoutines(this);
    table_.Loop().CancelInvokes(this);
}

void BettingPart::Bind() {
    auto f = [this](std::string_view n) { return table_.Find(n); };
    userActionsBtnsPanel_ = f("userActionsBtnsPanel");
    currentGameDataPanel_ = f("currentGameDataPanel");
    blindActionBtn_ = f("blindActionBtn");
    blindAmountText_ = f("blindAmountText");
    increseBlindBtn_ = f("increseBlindBtn");
    increseRaiseBtn_ = f("increseRaiseBtn");
    chaalActionBtn_ = f("chaalActionBtn");
    chaalAmountText_ = f("chaalAmountText");
    raiseActionBtn_ = f("raiseActionBtn");
    raiseAmountText_ = f("raiseAmountText");
    showActionBtn_ = f("showActionBtn");
    sideShowActionBtn_ = f("sideShowActionBtn");
    increseBlindPanel_ = f("increseBlindPanel");
    increseBlindSlider_ = f("increseBlindSlider");
    increseRaisePanel_ = f("increseRaisePanel");
    increseRaiseSlider_ = f("increseRaiseSlider");
    blindXValTextList_.clear();
    raiseXValTextList_.clear();
    // The layout decides how many multiples there are, and the two lists may differ in length. A
    // text's place in its list is its multiple less one, so the numbering in the layout must run
    // from 1 without gaps.
    for (int k = 1;; ++k) {
        Element* b = f("blindXValText" + std::to_string(k));
        Element* r = f("raiseXValText" + std::to_string(k));
        if (!b && !r) break;
        if (b) blindXValTextList_.push_back(b);
        if (r) raiseXValTextList_.push_back(r);
    }
    showActionPopup_ = f("showActionPopup");
    getMoreChipsPopup_ = f("getMoreChipsPopup");
    quickIAPPopup_ = f("quickIAPPopup");
    quickIAPPopupMsg_ = f("quickIAPPopupMsg");
    quickIAPBox_ = f("quickIAPBox");
    quickIAPProductPriceText_ = f("quickIAPProductPriceText");
    iAPSuccessPopup_ = f("iAPSuccessPopup");
    iAPSuccessMsg_ = f("iAPSuccessMsg");

    table_.Bind("packActionBtn", [this] { OnPackAction(); });
    table_.Bind("blindActionBtn", [this] { OnBlindAction(); });
    table_.Bind("chaalActionBtn", [this] { OnChaalAction(); });
    table_.Bind("raiseActionBtn", [this] { OnRaiseAction(); });
    table_.Bind("showActionBtn", [this] { OnShowAction(); });
    table_.Bind("sideShowActionBtn", [this] { OnSideShowAction(); });
    table_.Bind("increseBlindBtn", [this] { OnIncreseBlindBtn(); });
    table_.Bind("increseRaiseBtn", [this] { OnIncreseRaiseBtn(); });
    if (increseBlindSlider_ && increseBlindSlider_->slider)
        increseBlindSlider_->slider->onValueChanged = [this](float) { OnIncreseBlindSliderChanged(); };
    if (increseRaiseSlider_ && increseRaiseSlider_->slider)
        increseRaiseSlider_->slider->onValueChanged = [this](float) { OnIncreseRaiseSliderChanged(); };
    // The button's number is itself the multiple: button 3 asks for 3x. k is captured by value
    // because the loop variable is gone when the button is pressed.
    for (int k = 1; k <= 4; ++k) {
        table_.Bind("noLimitPotXValueBtnForBlind" + std::to_string(k),
                    [this, k] { OnNoLimitPotXValueBtnForBlind(k); });
        table_.Bind("noLimitPotXValueBtnForRaise" + std::to_string(k),
                    [this, k] { OnNoLimitPotXValueBtnForRaise(k); });
    }
    table_.Bind("getMoreChipsBoxGameplayScreenCloseBtn", [this] { HideGetMoreChipsPopup(); });
    table_.Bind("quickIAPPopupCloseBtn", [this] { HideQuickIAPPopup(); });
    table_.Bind("iAPSuccessPopupOkBtn", [this] { HideIAPSuccessPopup(); });
    // The get-more-chips packs are bought as plain purchases, the quick popup's pack 0 as a quick one.
    for (int i = 0; table_.Find("getMoreChipsPack" + std::to_string(i) + "BuyBtn"); ++i)
        table_.Bind("getMoreChipsPack" + std::to_string(i) + "BuyBtn", [this, i] {
            // The hook may be unset or may return null, and then the press does nothing. It is
            // called at each press, so a purchase service set later is found.
            if (PurchaseRequests* p = purchases ? purchases() : nullptr) p->BuyMyConsumableProduct(i);
        });
    table_.Bind("quickIAPPopupBuyBtn", [this] {
        if (PurchaseRequests* p = purchases ? purchases() : nullptr) p->QuickBuyMyConsumableProduct(0);
    });

    for (Element* e : {userActionsBtnsPanel_, increseBlindPanel_, increseRaisePanel_, showActionPopup_,
                       getMoreChipsPopup_, quickIAPPopup_, iAPSuccessPopup_})
        ui::SetShown(e, false);
    ui::SetShown(currentGameDataPanel_, true);
}

// ---- The actions

void BettingPart::SendAction(std::string_view action, int xFactor) {
    // The current-game panel replaces the action buttons and the current player's bet box goes.
    turnAnnounced_ = false;
    // Hiding the action buttons also puts both multiples back to 1. xFactor came in by value, so
    // the multiple sent below is still the chosen one.
    ShowCurrentGameDataPanel();
    if (Player* current = seats_.CurrentPlayer()) ui::SetShown(current->userBetAmountInfo, false);
    if (TableChannelMessages* n = table_.Net())
        n->SendPlayerActionDataToServer(table_.Globals().currPlayerIndex, action, xFactor);
}

void BettingPart::SendStake(Chips boxAmount, std::string_view action, int xFactor) {
    GLOBALS& g = table_.Globals();
    // Without a channel nothing happens at all: the action buttons stay up and the turn is not
    // marked as played. The bet box animation goes out ahead of the action itself.
    if (TableChannelMessages* n = table_.Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(boxAmount));
        SendAction(action, xFactor);
    }
}

void BettingPart::OnPackAction() {
    if (!table_.Online()) return;
    table_.Sound("packSound");
    if (Player* me = seats_.MyPlayer()) ui::SetShown(me->cardSeeBtn, false);
    if (table_.Net()) SendAction(action_words::kPacked, 1);
}

void BettingPart::OnBlindAction() {
    Player* me = seats_.MyPlayer();
    if (!table_.Online() || !me) return;
    // A blind of 100 at 3x is checked and animated as 300, while the action goes to the server
    // with the factor 3 and no amount.
    const Chips stake = me->blindAmount * blindCurrXVal_;
    if (!CheckForEnoughBalance(stake)) return;
    table_.Sound("betSound");
    SendStake(stake, action_words::kBlind, blindCurrXVal_);
}

void BettingPart::OnChaalAction() {
    Player* me = seats_.MyPlayer();
    if (!table_.Online() || !me) return;
    const Chips stake = me->chaalAmount;
    if (!CheckForEnoughBalance(stake)) return;
    table_.Sound("betSound");
    SendStake(stake, action_words::kChaal, 1);
}

void BettingPart::OnRaiseAction() {
    Player* me = seats_.MyPlayer();
    if (!table_.Online() || !me) return;
    const Chips stake = me->raiseAmount * raiseCurrXVal_;
    if (!CheckForEnoughBalance(stake)) return;
    table_.Sound("betSound");
    SendStake(stake, action_words::kRaise, raiseCurrXVal_);
}

void BettingPart::OnShowAction() {
    Player* me = seats_.MyPlayer();
    if (!table_.Online() || !me) return;
    GLOBALS& g = table_.Globals();
    const Chips stake = me->showAmount;
    if (!CheckForEnoughBalance(stake)) return;
    table_.Sound("betSound");
    // Sends its own messages because a second animation, carrying my name, has to go out between
    // the bet box and the action, which SendStake would send back to back.
    if (TableChannelMessages* n = table_.Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(stake));
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kShowActionAnim,
                                              TableChannelMessages::ShowActionAnimData(g.myUserName));
        SendAction(action_words::kShow, 1);
    }
}

void BettingPart::OnSideShowAction() {
    Player* me = seats_.MyPlayer();
    if (!table_.Online() || !me) return;
    if (!CheckForEnoughBalance(me->sideShowAmount)) return;
    table_.Sound("betSound");
    Player* current = seats_.CurrentPlayer();
    SendStake(current ? current->sideShowAmount : me->sideShowAmount, action_words::kSideShow, 1);
}

// ---- The panels

void BettingPart::ShowUserActionsBtnsPanel() {
    GLOBALS& g = table_.Globals();
    // The turn's sound and vibration mark its start, not each refresh that opens the panel again.
    const bool begins = !turnAnnounced_;
    // Stays set until my action is sent or another player's turn begins, so reopening the panel
    // within the turn is silent.
    turnAnnounced_ = true;
    panels_.HideAllCommonPopupsDuringGame();
    if (begins) table_.Sound("currPlayerTurnSound");
    ui::SetShown(userActionsBtnsPanel_, true);
    ui::SetShown(currentGameDataPanel_, false);
    if (state_ == TurnState::Waiting) state_ = TurnState::MyTurn;
    if (sideShow_.IsPopupShown()) sideShow_.HideButtons();
    if (begins && g.isVibrationOn) table_.Vibrate();
}

// The closing order carries the state along: BlindPanelOpen becomes MyTurn when its panel closes,
// and the last line then turns MyTurn into Waiting. With that line first, the state would stop at
// MyTurn. The show popup's states pass through unchanged.
void BettingPart::HideUserActionsBtnsPanel() {
    ui::SetShown(userActionsBtnsPanel_, false);
    HideIncreseBlindPanel();
    HideIncreseRaisePanel();
    if (ui::Shown(quickIAPPopup_)) HideQuickIAPPopup();
    if (state_ == TurnState::MyTurn) state_ = TurnState::Waiting;
}

void BettingPart::ShowCurrentGameDataPanel() {
    ui::SetShown(currentGameDataPanel_, true);
    HideUserActionsBtnsPanel();
}

void BettingPart::HideCurrentGameDataPanel() {
    ui::SetShown(currentGameDataPanel_, false);
}

// Picks what a new turn shows. Another player's turn brings the data panel; my own brings the
// buttons, unless a side show request comes first, which keeps them away, or the show popup is
// open, which makes the turn wait.
void BettingPart::BeginTurn(bool myTurn, bool preSideShowRequest) {
    // A turn still waiting behind the popup is over once a new one begins; left held back, it
    // would open the buttons when the popup closes. If the new turn has to wait too, HoldTurnBack
    // marks it again.
    DropHeldBackTurn();
    if (!myTurn) turnAnnounced_ = false;
    if (!myTurn) {
        ShowCurrentGameDataPanel();
    } else if (preSideShowRequest) {
        HideUserActionsBtnsPanel();
    } else if (!IsShowActionPopupOpen()) {
        ShowUserActionsBtnsPanel();
    } else {
        HoldTurnBack();
    }
}

void BettingPart::HoldTurnBack() {
    if (state_ == TurnState::ShowPopup) state_ = TurnState::HeldBackByShowPopup;
}

void BettingPart::DropHeldBackTurn() {
    if (state_ == TurnState::HeldBackByShowPopup) state_ = TurnState::ShowPopup;
}

// ---- The stakes and their multiples

void BettingPart::OnIncreseBlindBtn() {
    if (state_ == TurnState::BlindPanelOpen) {
        HideIncreseBlindPanel();
    } else {
        ShowIncreseBlindPanel();
    }
}

void BettingPart::OnIncreseRaiseBtn() {
    if (state_ == TurnState::RaisePanelOpen) {
        HideIncreseRaisePanel();
    } else {
        ShowIncreseRaisePanel();
    }
}

void BettingPart::ShowIncreseBlindPanel() {
    const Player* me = seats_.MyPlayer();
    FillMultiples(table_, blindXValTextList_, increseBlindSlider_, me ? me->blindAmount : 0);
    ui::SetShown(increseBlindPanel_, true);
    // The raise panel is switched off directly and not through HideIncreseRaisePanel, so a raise
    // multiple already picked stays in force.
    ui::SetShown(increseRaisePanel_, false);
    state_ = TurnState::BlindPanelOpen;
}

void BettingPart::ShowIncreseRaisePanel() {
    const Player* me = seats_.MyPlayer();
    FillMultiples(table_, raiseXValTextList_, increseRaiseSlider_, me ? me->raiseAmount : 0);
    ui::SetShown(increseRaisePanel_, true);
    ui::SetShown(increseBlindPanel_, false);
    state_ = TurnState::RaisePanelOpen;
}

void BettingPart::HideIncreseBlindPanel() {
    ui::SetShown(increseBlindPanel_, false);
    // Tested because HideUserActionsBtnsPanel calls this whether or not the panel is open; a
    // closed one must not turn Waiting or a popup state into MyTurn.
    if (state_ == TurnState::BlindPanelOpen) state_ = TurnState::MyTurn;
    // Closing gives the choice up: a blind picked at 3x goes back to 1x, so the bet must be placed
    // before the panel is closed.
    ResetIncreseBlindValue();
}

void BettingPart::HideIncreseRaisePanel() {
    ui::SetShown(increseRaisePanel_, false);
    if (state_ == TurnState::RaisePanelOpen) state_ = TurnState::MyTurn;
    ResetIncreseRaiseValue();
}

void BettingPart::ResetIncreseBlindValue() {
    SetSlider(increseBlindSlider_, 1);
    // Set after the slider, so it ends at 1 whatever the slider's handler picked and also when
    // there is no slider.
    blindCurrXVal_ = 1;
}

void BettingPart::ResetIncreseRaiseValue() {
    SetSlider(increseRaiseSlider_, 1);
    raiseCurrXVal_ = 1;
}

void BettingPart::OnIncreseBlindSliderChanged() {
    blindCurrXVal_ = PickMultiple(blindXValTextList_, increseBlindSlider_, blindAmountText_);
}

void BettingPart::OnIncreseRaiseSliderChanged() {
    raiseCurrXVal_ = PickMultiple(raiseXValTextList_, increseRaiseSlider_, raiseAmountText_);
}

void BettingPart::OnNoLimitPotXValueBtnForBlind(int xValForBlind) {
    // The handler is called directly below, so the multiple and the stake text follow even if
    // moving the slider raises no event. Without a slider the pick is 1x whatever the button.
    SetSlider(increseBlindSlider_, static_cast<float>(xValForBlind));
    OnIncreseBlindSliderChanged();
}

void BettingPart::OnNoLimitPotXValueBtnForRaise(int xValForRaise) {
    SetSlider(increseRaiseSlider_, static_cast<float>(xValForRaise));
    OnIncreseRaiseSliderChanged();
}

void BettingPart::SetRaiseButton(Chips raiseAmount) {
    ui::SetText(raiseAmountText_, table_.Money(raiseAmount));
    // A limit table's raise at or above the maximum bet (0: no maximum) is greyed out; it keeps its label.
    const bool disabled =
        table_.Globals().currGameIsLimitTable && stakes_.MaxBet() > 0 && raiseAmount >= stakes_.MaxBet();
    // At a limit table with a maximum bet of 1000, a raise of 1000 is blocked and one of 999 is
    // not; at a no-limit table neither is.
    if (raiseActionBtn_) raiseActionBtn_->Button().interactable = !disabled;
    ui::SetShown(raiseAmountText_, !disabled);
}

// One of the two buttons is shown and the other hidden in each case. A possible show wins over a
// possible side show. When neither is possible the number of players picks the greyed button: show
// with fewer than three playing, side show with three or more.
void BettingPart::SetShowButtons(bool isShowPossible, bool isSideShowPossible) {
    auto set = [](Element* b, bool shown, bool enabled) {
        ui::SetShown(b, shown);
        if (b) b->Button().interactable = enabled;
    };
    if (isShowPossible) {
        set(showActionBtn_, true, true);
        set(sideShowActionBtn_, false, false);
    } else if (isSideShowPossible) {
        set(sideShowActionBtn_, true, true);
        set(showActionBtn_, false, false);
    } else if (stakes_.PlayingPlayers() < 3) {
        set(showActionBtn_, true, false);
        set(sideShowActionBtn_, false, false);
    } else {
        set(sideShowActionBtn_, true, false);
        set(showActionBtn_, false, false);
    }
}

void BettingPart::SetIncreaseButtonsShown(bool on) {
    ui::SetShown(increseBlindBtn_, on);
    ui::SetShown(increseRaiseBtn_, on);
}

void BettingPart::ShowStakesOf(const Player& p) {
    const bool noLimit = !table_.Globals().currGameIsLimitTable;
    // A blindCount other than 0 means the player bets blind; at 0 the chaal button takes the same
    // role. The two never show together, and the increase button for blinds appears only at a
    // no-limit table.
    if (p.blindCount != 0) {
        ui::SetShown(blindActionBtn_, true);
        ui::SetShown(blindAmountText_, true);
        ui::SetShown(chaalActionBtn_, false);
        ui::SetShown(chaalAmountText_, false);
        ui::SetShown(increseBlindBtn_, noLimit);
        ui::SetText(blindAmountText_, table_.Money(p.blindAmount));
    } else {
        ui::SetShown(blindActionBtn_, false);
        ui::SetShown(blindAmountText_, false);
        ui::SetShown(increseBlindBtn_, false);
        ui::SetShown(chaalActionBtn_, true);
        ui::SetShown(chaalAmountText_, true);
        ui::SetText(chaalAmountText_, table_.Money(p.chaalAmount));
    }
    SetRaiseButton(p.raiseAmount);
    SetShowButtons(p.isShowPossible, p.isSideShowPossible);
}

// Switches to the chaal stakes without asking blindCount, and takes the show flags from the caller
// instead of the seat, so neither has to be up to date in Player when this is called.
void BettingPart::ShowSeenStakes(const Player& me, bool isShowPossible, bool isSideShowPossible) {
    ui::SetShown(blindActionBtn_, false);
    ui::SetShown(blindAmountText_, false);
    ui::SetShown(increseBlindBtn_, false);
    ui::SetShown(chaalActionBtn_, true);
    ui::SetShown(chaalAmountText_, true);
    ui::SetText(chaalAmountText_, table_.Money(me.chaalAmount));
    SetRaiseButton(me.raiseAmount);
    SetShowButtons(isShowPossible, isSideShowPossible);
}

// ---- The balance and chips during play

bool BettingPart::CheckForEnoughBalance(Chips amount) {
    GLOBALS& g = table_.Globals();
    if (amount <= g.myBalance) return true;
    // The zero is written by hand because Money leaves a zero amount out. A negative balance also
    // reads 0.
    if (Player* me = seats_.MyPlayer(); g.myBalance <= 0 && me)
        ui::SetText(me->userTotalChipsAmount, g.myCurrency + "0");
    ShowGetMoreChipsPopup();
    return false;
}

void BettingPart::ShowGetMoreChipsPopup() {
    GLOBALS& g = table_.Globals();
    privateTable_.SetMyFBFriendPopupShown(false);
    chat_.HidePopup();
    variations_.HideDescriptionBox();
    ui::SetShown(getMoreChipsPopup_, true);
    panels_.HideWinnerPopup();
    if (g.currTableWinnerPlayerId != 0) {
        if (Player* w = seats_.FindSeat(g.currTableWinnerPlayerId)) ui::SetShown(w->userBorderStars, false);
    }
}

void BettingPart::HideGetMoreChipsPopup() {
    ui::SetShown(getMoreChipsPopup_, false);
}

void BettingPart::OnGetMoreChips() {
    ShowGetMoreChipsPopup();
}

void BettingPart::ShowQuickIAPPopup() {
    PurchaseRequests* p = purchases ? purchases() : nullptr;
    std::string msg = table_.Msg("quick_buy_popup_msg"_msg);
    // The first $$$ in the message text is where the chip count goes; a text without it is shown
    // unchanged. With no purchase service the amount passed is 0.
    if (auto at = msg.find("$$$"); at != std::string::npos)
        msg.replace(at, 3, table_.Money(p ? p->ProductChips(0) : 0));
    ui::SetText(quickIAPPopupMsg_, msg);
    RefereshIAPProductPriceUI();
    ui::SetShown(quickIAPPopup_, true);
}

void BettingPart::RefereshIAPProductPriceUI() {
    PurchaseRequests* p = purchases ? purchases() : nullptr;
    if (!p) return;
    for (int i = 0; i < p->ProductCount(); ++i) {
        const std::string n = "getMoreChipsPack" + std::to_string(i);
        ui::SetText(table_.Find(n + "ChipsText"), table_.Money(p->ProductChips(i)));
        ui::SetText(table_.Find("iAPProductPriceText" + std::to_string(i)), p->ProductPrice(i));
    }
    ui::SetText(quickIAPProductPriceText_, p->ProductPrice(0));
}

void BettingPart::ShowIAPSuccessPopup(Chips purchasedChips) {
    std::string msg = table_.Msg("IAP_successfully_purchased"_msg);
    if (auto at = msg.find("$$$"); at != std::string::npos) msg.replace(at, 3, table_.Money(purchasedChips));
    ui::SetText(iAPSuccessMsg_, msg);
    ui::SetShown(iAPSuccessPopup_, true);
}

void BettingPart::HideIAPSuccessPopup() {
    ui::SetShown(iAPSuccessPopup_, false);
}

void BettingPart::HideQuickIAPPopup() {
    ui::SetShown(quickIAPPopup_, false);
}

void BettingPart::PunchQuickIAPBox() {
    ui::Punch(table_.Loop(), quickIAPBox_, kQuickIAPPunch, kQuickIAPPunchSeconds);
}

void BettingPart::RefreshBalanceAfterIAPDuringGame(const model::PurchaseChipsEvent& res) {
    GLOBALS& g = table_.Globals();
    if (!res.balance) return;
    seats_.ForEachSeat([&](Player& p) {
        // The event's playerId is matched against the seat's index, not its userId.
        if (!p.IsOccupied() || p.playerIndex != res.playerId) return;
        const Chips balance = *res.balance;
        // The gain is worked out before the seat takes the new balance: from 200 to 1200 it adds
        // 1000, and several purchases in a round add up.
        p.round_chip_purchase_amount += balance - p.balance;
        drawing_.SetSeatBalance(p, balance);
        if (IsMe(p, g)) g.wallet.Set(balance);
    });
}

// ---- The show-action popup

bool BettingPart::IsShowActionPopupOpen() const {
    return state_ == TurnState::ShowPopup || state_ == TurnState::HeldBackByShowPopup;
}

void BettingPart::ShowShowActionPopup() {
    ui::SetShown(showActionPopup_, true);
    if (state_ != TurnState::HeldBackByShowPopup) state_ = TurnState::ShowPopup;
    // Leaves the state just set alone, because the hiding steps change nothing but MyTurn and the
    // two open-panel states.
    ShowCurrentGameDataPanel();
    variations_.HideLearnAllVariationsPopup();
    MainLoop& loop = table_.Loop();
    // A popup shown again gets its full time; the earlier timer would close it too soon.
    loop.CancelInvoke(this, "HideShowActionPopup");
    loop.Invoke(this, "HideShowActionPopup", kShowActionPopupSeconds, [this] {
        // Read before the popup is hidden, because HideShowActionPopup sets the state to Waiting
        // and the mark would be lost. From Waiting, ShowUserActionsBtnsPanel then moves on to
        // MyTurn.
        const bool heldBack = state_ == TurnState::HeldBackByShowPopup;
        HideShowActionPopup();
        // No other refresh comes before a held-back turn runs out: the panel opens as the popup goes.
        if (heldBack) ShowUserActionsBtnsPanel();
    });
}

void BettingPart::HideShowActionPopup() {
    ui::SetShown(showActionPopup_, false);
    // Closed other than by the timer, the popup drops a waiting turn: the state goes to Waiting
    // and the buttons are not opened.
    if (IsShowActionPopupOpen()) state_ = TurnState::Waiting;
}

// ---- The turn timer

Color BettingPart::TurnTimerColor(int remaining) {
    if (remaining >= 10) return kGreen;
    if (remaining <= 5) return kRed;
    return kYellow;
}

int BettingPart::RemainingSeconds(double durationSeconds, double progressSeconds) {
    // nearbyint rounds halves to the even number in the default mode: 9.5 left gives 10, 8.5 gives
    // 8.
    return static_cast<int>(std::nearbyint(durationSeconds - progressSeconds));
}

bool BettingPart::TurnTimerRunning() const {
    return table_.Loop().IsRoutineRunning(this, kTimerRoutine);
}

void BettingPart::RefreshPlayerTimeData(std::optional<double> secondsLeft) {
    Player* current = seats_.CurrentPlayer();
    if (!current) return;
    MainLoop& loop = table_.Loop();
    // The old routine goes first, then the reset clears the previous player's text and bar while
    // the pointers still name them. The reset also restores duration_ and smoothness_, which the
    // sums below need.
    loop.StopRoutine(this, kTimerRoutine);
    ResetTurnTimerState();
    // A turn already under way starts that many steps in (a turn longer than the bar's starts it full).
    const double left = std::clamp(secondsLeft.value_or(duration_), 0.0, duration_);
    // For a 20 second turn in steps of 0.5, 15 seconds left gives (20 - 15) / 0.5 = 10 steps
    // already done.
    startStep_ = static_cast<int>(std::lround((duration_ - left) / smoothness_));
    ui::SetShown(current->userTurnTimebarBG, true);
    currentTimerBGColor_ = kGreen;
    currTurnTimeProgressbar_ = current->userTurnTimeBar;
    currTurnTimeText_ = current->userTurnTimeTextValue;
    if (currTurnTimeProgressbar_) {
        currTurnTimeProgressbar_->Image().color = currentTimerBGColor_;
        currTurnTimeProgressbar_->image->fillAmount = static_cast<float>(left / duration_);
    }
    loop.StartRoutine(this, kTimerRoutine, DecreaseTurnTime());
}

// A coroutine that runs one pass per step, from startStep_ until the turn's time is used up. A
// pass draws the number and the seen-button bar, then the player's own bar and colour, then
// sleeps. It keeps its counts in the members, so whoever resets them from outside must stop it as
// well.
Routine BettingPart::DecreaseTurnTime() {
    GLOBALS& g = table_.Globals();
    if (Player* current = seats_.CurrentPlayer()) {
        current->lastAction = "Thinking";
        drawing_.SetLastActionLabel(*current, "Thinking");
    }
    if (currTurnTimeProgressbar_) currTurnTimeProgressbar_->position = {0, 0};
    increment_ = smoothness_ / duration_;
    turnTimerSteps_ = startStep_;
    // Worked out from the step count and not added up, so rounding errors do not build up over the
    // turn.
    progress_ = smoothness_ * turnTimerSteps_;
    int previous = RemainingSeconds(duration_, progress_);
    // The small margin lets the final step in when rounding puts the product just above the
    // duration.
    while (progress_ <= duration_ + 1e-9) {
        // A turn starting in full shows no number on its first pass; one joined midway shows it at
        // once.
        if (turnTimerSteps_ > 0) {
            if (currTurnTimeText_) {
                ui::SetShown(currTurnTimeText_, true);
                Element* label =
                    currTurnTimeText_->Child(0) ? currTurnTimeText_->Child(0) : currTurnTimeText_;
                // After the first pass, previous is the figure from the pass before, so the number
                // trails the colour by one step.
                label->SetText(std::to_string(previous));
            }
            Player* me = seats_.MyPlayer();
            if (g.currPlayerIndex == g.myPlayerIndex && g.gameMode != GameMode::PureTeenPatti &&
                g.isNeedToShowTimerOnSeenBtnForCurrSelectedVariation == 1 && me) {
                ui::SetShown(me->UserTurnTimerbarBGForSeenBtn, true);
                if (Element* bar = me->userTurnTimeBarForSeenBtn) {
                    Color c = currentTimerBGColor_;
                    c.a = kSeenBtnBarAlpha;
                    bar->Image().color = c;
                    // The step is not yet counted here, so this bar is one step behind the main
                    // one: with a share of 0.025, step 4 gives 0.9 here and 0.875 below.
                    bar->image->fillAmount =
                        static_cast<float>(std::max(0.0, 1.0 - increment_ * turnTimerSteps_));
                }
            }
        }
        ++turnTimerSteps_;
        // The bar empties by one step's share of the turn (its travel of kTurnBarTravel units in the layout).
        if (currTurnTimeProgressbar_)
            currTurnTimeProgressbar_->Image().fillAmount =
                static_cast<float>(std::max(0.0, 1.0 - increment_ * turnTimerSteps_));
        const int remaining = RemainingSeconds(duration_, progress_);
        currentTimerBGColor_ = TurnTimerColor(remaining);
        if (currTurnTimeProgressbar_) currTurnTimeProgressbar_->Image().color = currentTimerBGColor_;
        progress_ = smoothness_ * turnTimerSteps_;
        previous = remaining;
        co_await WaitForSeconds{smoothness_};
    }
    // Running out of time only clears the display; no action is sent for the player from here.
    ResetTurnTimerState();
}

// Puts the timer's values and elements back but does not stop the routine. The element pointers
// are kept, so a second call goes over the same ones.
void BettingPart::ResetTurnTimerState() {
    duration_ = kTurnDuration;
    smoothness_ = kTurnStep;
    currentTimerBGColor_ = kGreen;
    progress_ = 0;
    increment_ = 0;
    turnTimerSteps_ = 0;
    if (currTurnTimeText_) {
        Element* label = currTurnTimeText_->Child(0) ? currTurnTimeText_->Child(0) : currTurnTimeText_;
        label->SetText("");
        ui::SetShown(currTurnTimeText_, false);
        seats_.ForEachSeat([this](Player& p) {
            if (currTurnTimeText_ == p.userTurnTimeTextValue)
                currTurnTimeText_->position = p.userTurnTimeTextDefaultPos;
        });
    }
    if (currTurnTimeProgressbar_) {
        ui::SetShown(currTurnTimeProgressbar_->parent(), false);
        currTurnTimeProgressbar_->Image().color = kGreen;
    }
    ResetMyPlayerTurnTimerBGForSeenBtn();
}

void BettingPart::ResetTurnTimeVars() {
    // Unlike ResetTurnTimerState alone, this method ends the timer. A routine left running would
    // count from step 0 again at its next waking.
    ResetTurnTimerState();
    table_.Loop().StopRoutine(this, kTimerRoutine);
}

void BettingPart::ResetMyPlayerTurnTimerBGForSeenBtn() {
    Player* me = seats_.MyPlayer();
    if (!me) return;
    // Left full and green for my next turn; the background is hidden whether or not there is a
    // bar.
    if (Element* bar = me->userTurnTimeBarForSeenBtn) {
        bar->Image().color = Color{0, 1, 0, kSeenBtnBarAlpha};
        bar->position = {0, 0};
        bar->image->fillAmount = 1;
    }
    ui::SetShown(me->UserTurnTimerbarBGForSeenBtn, false);
}

}  // namespace mirvo
