// The action panel, the stakes and their multiples, the balance check and the turn timer.

#include <cmath>

#include "mirvo/net/TableChannel.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
constexpr Color kGreen{0, 1, 0, 0.7f};
constexpr Color kYellow{1, 1, 0, 0.7f};
constexpr Color kRed{1, 0, 0, 0.7f};
constexpr float kSeenBtnBarAlpha = 0.4f;

int SliderValue(const Element* slider) {
    if (!slider || !slider->slider) return 1;
    return static_cast<int>(std::lround(slider->slider->value));
}

void SetSlider(Element* slider, float value) {
    if (slider && slider->slider) slider->slider->value = value;
}
}  // namespace

bool ViewGamePlayScreen::CheckForEnoughBalance(Chips amount) {
    GLOBALS& g = app_.globals();
    if (amount <= g.myBalance) return true;
    if (g.myBalance <= 0 && myPlayer) SetTextOf(myPlayer->userTotalChipsAmount, g.myCurrency + "0");
    ShowGetMoreChipsPopup();
    return false;
}

void ViewGamePlayScreen::ShowGetMoreChipsPopup() {
    GLOBALS& g = app_.globals();
    privateTable_->SetMyFBFriendPopupShown(false);
    chat_->HidePopup();
    variations_->HideDescriptionBox();
    SetShown(getMoreChipsPopup, true);
    HideWinnerPopup();
    if (g.currTableWinnerPlayerId != 0) {
        if (Player* w = FindSeat(g.currTableWinnerPlayerId)) SetShown(w->userBorderStars, false);
    }
}

void ViewGamePlayScreen::HideGetMoreChipsPopup() {
    SetShown(getMoreChipsPopup, false);
}

void ViewGamePlayScreen::OnGetMoreChips() {
    ShowGetMoreChipsPopup();
}

void ViewGamePlayScreen::OnPackAction() {
    if (!Online()) return;
    GLOBALS& g = app_.globals();
    Sound("packSound");
    if (myPlayer) SetShown(myPlayer->cardSeeBtn, false);
    if (Net()) SendPlayerAction(g.currPlayerIndex, action_words::kPacked, 1);
}

void ViewGamePlayScreen::OnBlindAction() {
    if (!Online() || !myPlayer) return;
    GLOBALS& g = app_.globals();
    const Chips stake = myPlayer->blindAmount * blindCurrXVal;
    if (!CheckForEnoughBalance(stake)) return;
    Sound("betSound");
    const int x = blindCurrXVal;
    if (TableChannelMessages* n = Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(stake));
        SendPlayerAction(g.currPlayerIndex, action_words::kBlind, x);
    }
}

void ViewGamePlayScreen::OnChaalAction() {
    if (!Online() || !myPlayer) return;
    GLOBALS& g = app_.globals();
    const Chips stake = myPlayer->chaalAmount;
    if (!CheckForEnoughBalance(stake)) return;
    Sound("betSound");
    if (TableChannelMessages* n = Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(stake));
        SendPlayerAction(g.currPlayerIndex, action_words::kChaal, 1);
    }
}

void ViewGamePlayScreen::OnRaiseAction() {
    if (!Online() || !myPlayer) return;
    GLOBALS& g = app_.globals();
    const Chips stake = myPlayer->raiseAmount * raiseCurrXVal;
    if (!CheckForEnoughBalance(stake)) return;
    Sound("betSound");
    const int x = raiseCurrXVal;
    if (TableChannelMessages* n = Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(stake));
        SendPlayerAction(g.currPlayerIndex, action_words::kRaise, x);
    }
}

void ViewGamePlayScreen::OnShowAction() {
    if (!Online() || !myPlayer) return;
    GLOBALS& g = app_.globals();
    const Chips stake = myPlayer->showAmount;
    if (!CheckForEnoughBalance(stake)) return;
    Sound("betSound");
    if (TableChannelMessages* n = Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(stake));
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kShowActionAnim,
                                              TableChannelMessages::ShowActionAnimData(g.myUserName));
        SendPlayerAction(g.currPlayerIndex, action_words::kShow, 1);
    }
}

void ViewGamePlayScreen::OnSideShowAction() {
    if (!Online() || !myPlayer) return;
    GLOBALS& g = app_.globals();
    if (!CheckForEnoughBalance(myPlayer->sideShowAmount)) return;
    Sound("betSound");
    const Chips stake = currPlayer ? currPlayer->sideShowAmount : myPlayer->sideShowAmount;
    if (TableChannelMessages* n = Net()) {
        n->SendBroadcastAnimationDataToServer(g.currPlayerIndex, animation_types::kBetAmountBoxAnim,
                                              TableChannelMessages::BetAmountBoxAnimData(stake));
        SendPlayerAction(g.currPlayerIndex, action_words::kSideShow, 1);
    }
}

void ViewGamePlayScreen::OnCardsSee(Player* player) {
    if (!player || !Online()) return;
    if (TableChannelMessages* n = Net()) n->SendCardSeenDataToServer(player->playerIndex);
}

void ViewGamePlayScreen::SetPlayerCardsUI(const model::CardSeenEvent& data) {
    GLOBALS& g = app_.globals();
    SetCards(data.cards);
    Player* me = myPlayer;
    if (!me) return;
    if (const auto& cv = data.computeVal) {
        me->blindAmount = cv->blind;
        me->chaalAmount = cv->chaal;
        me->raiseAmount = cv->raise;
    }
    me->isCardSeen = true;
    SetShown(blindActionBtn, false);
    SetShown(blindAmountText, false);
    SetShown(increseBlindBtn, false);
    SetShown(chaalActionBtn, true);
    SetShown(chaalAmountText, true);
    SetTextOf(chaalAmountText, Money(me->chaalAmount));
    SetRaiseButton(me->raiseAmount);
    (void)g;
    SetShowButtons(data.isShowPossible, data.isSideShowPossible);
    SetShown(me->coverCardElement, false);
    SetShown(me->cardSeeBtn, false);
}

// ---- The panel

void ViewGamePlayScreen::ShowUserActionsBtnsPanel() {
    GLOBALS& g = app_.globals();
    HideAllCommonPopupsDuringGame();
    Sound("currPlayerTurnSound");
    SetShown(userActionsBtnsPanel, true);
    SetShown(currentGameDataPanel, false);
    if (sideShow_->IsPopupShown()) sideShow_->HideButtons();
    if (g.isVibrationOn) app_.services().device.Vibrate();
}

void ViewGamePlayScreen::HideUserActionsBtnsPanel() {
    SetShown(userActionsBtnsPanel, false);
    HideIncreseBlindPanel();
    HideIncreseRaisePanel();
    if (Shown(quickIAPPopup)) HideQuickIAPPopup();
}

void ViewGamePlayScreen::ShowCurrentGameDataPanel() {
    SetShown(currentGameDataPanel, true);
    HideUserActionsBtnsPanel();
}

void ViewGamePlayScreen::HideCurrentGameDataPanel() {
    SetShown(currentGameDataPanel, false);
}

void ViewGamePlayScreen::HideCurrPlayerBetAmountInfo() {
    if (currPlayer) SetShown(currPlayer->userBetAmountInfo, false);
}

void ViewGamePlayScreen::OnIncreseBlindBtn() {
    if (isIncreseBlindPanelOpen) {
        HideIncreseBlindPanel();
    } else {
        ShowIncreseBlindPanel();
    }
}

void ViewGamePlayScreen::OnIncreseRaiseBtn() {
    if (isIncreseRaisePanelOpen) {
        HideIncreseRaisePanel();
    } else {
        ShowIncreseRaisePanel();
    }
}

void ViewGamePlayScreen::ShowIncreseBlindPanel() {
    const Chips stake = myPlayer ? myPlayer->blindAmount : 0;
    for (std::size_t i = 0; i < blindXValTextList.size(); ++i)
        SetTextOf(blindXValTextList[i], Money(stake * static_cast<Chips>(i + 1)));
    if (increseBlindSlider && increseBlindSlider->slider) {
        increseBlindSlider->slider->minValue = 1;
        increseBlindSlider->slider->maxValue =
            static_cast<float>(std::max<std::size_t>(1, blindXValTextList.size()));
    }
    SetShown(increseBlindPanel, true);
    SetShown(increseRaisePanel, false);
    isIncreseRaisePanelOpen = false;
    isIncreseBlindPanelOpen = true;
}

void ViewGamePlayScreen::ShowIncreseRaisePanel() {
    const Chips stake = myPlayer ? myPlayer->raiseAmount : 0;
    for (std::size_t i = 0; i < raiseXValTextList.size(); ++i)
        SetTextOf(raiseXValTextList[i], Money(stake * static_cast<Chips>(i + 1)));
    if (increseRaiseSlider && increseRaiseSlider->slider) {
        increseRaiseSlider->slider->minValue = 1;
        increseRaiseSlider->slider->maxValue =
            static_cast<float>(std::max<std::size_t>(1, raiseXValTextList.size()));
    }
    SetShown(increseRaisePanel, true);
    SetShown(increseBlindPanel, false);
    isIncreseBlindPanelOpen = false;
    isIncreseRaisePanelOpen = true;
}

void ViewGamePlayScreen::HideIncreseBlindPanel() {
    SetShown(increseBlindPanel, false);
    isIncreseBlindPanelOpen = false;
    ResetIncreseBlindValue();
}

void ViewGamePlayScreen::HideIncreseRaisePanel() {
    SetShown(increseRaisePanel, false);
    isIncreseRaisePanelOpen = false;
    ResetIncreseRaiseValue();
}

void ViewGamePlayScreen::ResetIncreseBlindValue() {
    SetSlider(increseBlindSlider, 1);
    blindCurrXVal = 1;
}

void ViewGamePlayScreen::ResetIncreseRaiseValue() {
    SetSlider(increseRaiseSlider, 1);
    raiseCurrXVal = 1;
}

void ViewGamePlayScreen::OnIncreseBlindSliderChanged() {
    const int x = std::clamp(SliderValue(increseBlindSlider), 1,
                             std::max(1, static_cast<int>(blindXValTextList.size())));
    blindCurrXVal = x;
    if (static_cast<std::size_t>(x) <= blindXValTextList.size() && blindXValTextList[x - 1]->text)
        SetTextOf(blindAmountText, blindXValTextList[x - 1]->text->text);
}

void ViewGamePlayScreen::OnIncreseRaiseSliderChanged() {
    const int x = std::clamp(SliderValue(increseRaiseSlider), 1,
                             std::max(1, static_cast<int>(raiseXValTextList.size())));
    raiseCurrXVal = x;
    if (static_cast<std::size_t>(x) <= raiseXValTextList.size() && raiseXValTextList[x - 1]->text)
        SetTextOf(raiseAmountText, raiseXValTextList[x - 1]->text->text);
}

void ViewGamePlayScreen::OnNoLimitPotXValueBtnForBlind(int xValForBlind) {
    SetSlider(increseBlindSlider, static_cast<float>(xValForBlind));
    OnIncreseBlindSliderChanged();
}

void ViewGamePlayScreen::OnNoLimitPotXValueBtnForRaise(int xValForRaise) {
    SetSlider(increseRaiseSlider, static_cast<float>(xValForRaise));
    OnIncreseRaiseSliderChanged();
}

void ViewGamePlayScreen::PunchActionPlayerCumulativeBetAmount() {
    Player* p = FindSeat(app_.globals().actionPlayerIndex);
    if (!p) return;
    if (IsMe(*p)) {
        Punch(p->BetDeductedValueText, 1.0f, 2.0);
        SetTextOf(p->BetDeductedValueText, getFormattedCumulativeRoundBalance(*p));
    } else {
        Punch(p->userTotalChipsAmount, 0.5f, 1.0);
    }
}

void ViewGamePlayScreen::ShowShowActionPopup() {
    SetShown(showActionPopup, true);
    isShowActionPopupOpen = true;
    ShowCurrentGameDataPanel();
    variations_->HideLearnAllVariationsPopup();
    loop_.CancelInvoke(this, "HideShowActionPopup");
    loop_.Invoke(this, "HideShowActionPopup", kShowActionPopupSeconds, [this] {
        HideShowActionPopup();
        // No other refresh comes before a held-back turn runs out: the panel opens as the popup goes.
        if (isMyTurnHeldBack) ShowUserActionsBtnsPanel();
        isMyTurnHeldBack = false;
    });
}

void ViewGamePlayScreen::HideShowActionPopup() {
    SetShown(showActionPopup, false);
    isShowActionPopupOpen = false;
}

// ---- The turn timer

Color ViewGamePlayScreen::TurnTimerColor(int remaining) {
    if (remaining >= 10) return kGreen;
    if (remaining <= 5) return kRed;
    return kYellow;
}

int ViewGamePlayScreen::RemainingSeconds(double durationSeconds, double progressSeconds) {
    return static_cast<int>(std::nearbyint(durationSeconds - progressSeconds));
}

void ViewGamePlayScreen::RefreshPlayerTimeData(const model::TimerEvent& timeData) {
    (void)timeData;
    if (!currPlayer) return;
    loop_.StopRoutine(this, "DecreaseTurnTime");
    ResetTurnTimerState();
    SetShown(currPlayer->userTurnTimebarBG, true);
    currentTimerBGColor = kGreen;
    currTurnTimeProgressbar = currPlayer->userTurnTimeBar;
    currTurnTimeText = currPlayer->userTurnTimeTextValue;
    if (currTurnTimeProgressbar) {
        currTurnTimeProgressbar->Image().color = currentTimerBGColor;
        currTurnTimeProgressbar->image->fillAmount = 1;
    }
    loop_.StartRoutine(this, "DecreaseTurnTime", DecreaseTurnTime());
}

Routine ViewGamePlayScreen::DecreaseTurnTime() {
    GLOBALS& g = app_.globals();
    if (currPlayer) {
        currPlayer->lastAction = "Thinking";
        SetLastActionLabel(*currPlayer, "Thinking");
    }
    isTurnTimerStart = true;
    if (currTurnTimeProgressbar) currTurnTimeProgressbar->position = {0, 0};
    increment = smoothness / duration;
    turnTimerSteps = 0;
    int previous = 0;
    while (progress <= duration + 1e-9) {
        if (turnTimerSteps > 0) {
            if (currTurnTimeText) {
                SetShown(currTurnTimeText, true);
                Element* label = currTurnTimeText->Child(0) ? currTurnTimeText->Child(0) : currTurnTimeText;
                label->SetText(std::to_string(previous));
            }
            if (g.currPlayerIndex == g.myPlayerIndex && g.gameMode != GameMode::PureTeenPatti &&
                g.isNeedToShowTimerOnSeenBtnForCurrSelectedVariation == 1 && myPlayer) {
                SetShown(myPlayer->UserTurnTimerbarBGForSeenBtn, true);
                if (Element* bar = myPlayer->userTurnTimeBarForSeenBtn) {
                    Color c = currentTimerBGColor;
                    c.a = kSeenBtnBarAlpha;
                    bar->Image().color = c;
                    bar->image->fillAmount =
                        static_cast<float>(std::max(0.0, 1.0 - increment * turnTimerSteps));
                }
            }
        }
        ++turnTimerSteps;
        // The bar empties by one step's share of the turn (its travel of kTurnBarTravel units in the layout).
        if (currTurnTimeProgressbar)
            currTurnTimeProgressbar->Image().fillAmount =
                static_cast<float>(std::max(0.0, 1.0 - increment * turnTimerSteps));
        const int remaining = RemainingSeconds(duration, progress);
        currentTimerBGColor = TurnTimerColor(remaining);
        if (currTurnTimeProgressbar) currTurnTimeProgressbar->Image().color = currentTimerBGColor;
        progress = smoothness * turnTimerSteps;
        previous = remaining;
        co_await WaitForSeconds{smoothness};
    }
    ResetTurnTimerState();
}

void ViewGamePlayScreen::ResetTurnTimerState() {
    duration = kTurnDuration;
    smoothness = kTurnStep;
    isTurnTimerStart = false;
    currentTimerBGColor = kGreen;
    progress = 0;
    increment = 0;
    turnTimerSteps = 0;
    if (currTurnTimeText) {
        Element* label = currTurnTimeText->Child(0) ? currTurnTimeText->Child(0) : currTurnTimeText;
        label->SetText("");
        SetShown(currTurnTimeText, false);
    }
    for (Player& p : allPlayers) {
        if (currTurnTimeText == p.userTurnTimeTextValue && currTurnTimeText)
            currTurnTimeText->position = p.userTurnTimeTextDefaultPos;
    }
    if (currTurnTimeProgressbar) {
        SetShown(currTurnTimeProgressbar->parent(), false);
        currTurnTimeProgressbar->Image().color = kGreen;
    }
    ResetMyPlayerTurnTimerBGForSeenBtn();
}

void ViewGamePlayScreen::ResetTurnTimeVars() {
    ResetTurnTimerState();
    loop_.StopRoutine(this, "DecreaseTurnTime");
}

void ViewGamePlayScreen::ResetMyPlayerTurnTimerBGForSeenBtn() {
    if (!myPlayer) return;
    if (Element* bar = myPlayer->userTurnTimeBarForSeenBtn) {
        bar->Image().color = Color{0, 1, 0, kSeenBtnBarAlpha};
        bar->position = {0, 0};
        bar->image->fillAmount = 1;
    }
    SetShown(myPlayer->UserTurnTimerbarBGForSeenBtn, false);
}

}  // namespace mirvo
