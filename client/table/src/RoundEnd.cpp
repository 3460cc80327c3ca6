// The boot, the bet boxes, the pot and the winners.

#include <algorithm>
#include <cmath>

#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

void ViewGamePlayScreen::CollectInitialBootAmountFromAllUsers() {
    loop_.StopRoutine(this, "CollectInitialBootAmountFromAllUsers");
    loop_.StartRoutine(this, "CollectInitialBootAmountFromAllUsers", CollectBootRoutine());
}

Routine ViewGamePlayScreen::CollectBootRoutine() {
    // One frame later: the new-round popup of the same message has come up by then.
    co_await NextFrame();
    HideNewRoundBeginPopup();
    Sound("collectChipsSound");
    DisplayDealerMessage(Msg("init_boot_amount_collected"_msg), "", "");
    for (Player& p : allPlayers) {
        if (p.mode != "playing" || !p.IsOccupied() || !p.userBetAmountInfo) continue;
        SetShown(p.userBetAmountInfo, true);
        SetTextOf(p.betAmount, std::to_string(currGameBootAmount));
        p.userBetAmountInfo->position = p.userBetAmountInfoBoxDefaultPos;
        if (potAmountBarTarget) {
            loop_.tweens().Kill(p.userBetAmountInfo);
            loop_.tweens().MoveTo(p.userBetAmountInfo->shared_from_this(),
                                  animationManager.PositionOver(*p.userBetAmountInfo, *potAmountBarTarget),
                                  animationManager.betInfoBoxAnimTime, Ease::Linear);
        }
        PatchMethodForRefreshPotValue();
    }
    loop_.Invoke(this, "ResetAllBetInfoBox", animationManager.betInfoBoxAnimTime + kResetBetBoxExtra,
                 [this] { ResetAllBetInfoBox(); });
    StartCardDealingAnim();
}

void ViewGamePlayScreen::PatchMethodForRefreshPotValue() {
    loop_.Invoke(this, "PatchMethodForRefreshPotValue", kPotRefreshDelay, [this] {
        SetTextOf(currGamePotAmountText, Money(currGameBootAmount * numOfPlayersForCurrRound));
        SetShown(potAmountBarCoinsStack, true);
    });
}

void ViewGamePlayScreen::ResetAllBetInfoBox() {
    for (Player& p : allPlayers) {
        if (p.mode != "playing" || !p.userBetAmountInfo) continue;
        loop_.tweens().Kill(p.userBetAmountInfo);
        SetShown(p.userBetAmountInfo, false);
        p.userBetAmountInfo->position = p.userBetAmountInfoBoxDefaultPos;
    }
}

void ViewGamePlayScreen::BetBoxToPot(Player& p, Chips amount) {
    if (!p.userBetAmountInfo) return;
    loop_.tweens().Kill(p.userBetAmountInfo);
    p.userBetAmountInfo->position = p.userBetAmountInfoBoxDefaultPos;
    SetShown(p.userBetAmountInfo, true);
    SetTextOf(p.betAmount, Money(amount));
    animationManager.AnimateBetInfoBox(p.userBetAmountInfo, p.userBetAmountInfoBoxDefaultPos.x,
                                       p.userBetAmountInfoBoxDefaultPos.y, 0, potAmountBarTarget);
}

void ViewGamePlayScreen::WaitingForPuchPotAnimation() {
    Punch(currGamePotAmountText, 1.06f, 1.0);
    SetTextOf(currGamePotAmountText, Money(currGamePotAmount));
}

void ViewGamePlayScreen::DeclareWinner(const std::vector<int>& winners, int winnerHandType) {
    GLOBALS& g = app_.globals();
    HideAllCommonPopupsDuringGame();
    HidePickVariationsPopup();
    HidePickVariationsWaitingPopup();
    HideUserActionsBtnsPanel();
    isMyTurnHeldBack = false;
    for (Player& p : allPlayers) SetShown(p.userBorderShadow, false);
    SetShown(potAmountBarCoinsStack, false);

    std::string handName;
    if (winnerHandType > 0 && winnerHandType < static_cast<int>(g.wonHandsNameList.size()))
        handName =
            g.GetLangMessage(std::string_view(g.wonHandsNameList[static_cast<std::size_t>(winnerHandType)]));
    // Each winner gets pot / n; the remainder goes one chip each to the first winners, as the server pays.
    const Chips n = static_cast<Chips>(winners.size());
    const Chips share = n ? currGamePotAmount / n : 0;
    Chips remainder = n ? currGamePotAmount % n : 0;
    for (int id : winners) {
        Player* seat = FindSeat(id);
        if (!seat) continue;
        if (std::find(declaredWinners.begin(), declaredWinners.end(), id) != declaredWinners.end()) continue;
        declaredWinners.push_back(id);
        g.currTableWinnerPlayerId = id;
        currSplitedWinner = seat;
        if (seat->userLastActionBarBG) {
            SetShown(seat->userLastActionBarBG, true);
            seat->userLastActionBarBG->Image().sprite = lastActionWinnerSprite;
            SetTextOf(seat->userCurrentStatusText, Msg("winner"_msg));
        }
        SetShown(seat->coverCardElement, false);
        SetShown(seat->cardSeeBtn, false);
        SetShown(seat->cardSeenImage, false);
        const Chips won = share + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
        animationManager.WinnerBoxAnimation(seat->userDataBlackBox, won);
        seat->balance += won;
        if (seat->playerIndex == g.myPlayerIndex) {
            dealer_->SetLadyState("Claping");
            dealer_->SetDefaultAnim(kClapSeconds);
            Sound("winnerSound");
            ShowWinnerPopup();
            SetTextOf(winnerHandTypeText, handName);
        } else {
            dealer_->SetLadyState("BothEyeBlinking");
            dealer_->SetDefaultAnim(kBlinkSeconds);
            Sound("applauseSound");
            if (winnerHandType > 0 && !handName.empty()) DisplayDealerMessage(handName, "", "");
        }
        SetShown(seat->userBorderRayImg, true);
        SetShown(seat->userBorderShiningImg, true);
        SetShown(seat->userBorderStars, true);
    }
    ResetTurnTimeVars();
    ShowCurrentGameDataPanel();
    SetTextOf(currGamePotAmountText, Money(0));
    if (myPlayer) {
        SetShown(myPlayer->cardSeeBtn, false);
        SetShown(myPlayer->coverCardElement, false);
    }
}

void ViewGamePlayScreen::UpdateUserBalaceAfterPuchAnimation() {
    if (!currSplitedWinner) return;
    Punch(currSplitedWinner->userTotalChipsAmount, 1.2f, 1.0);
    UpdateUserTotalChipsAmount(*currSplitedWinner, false);
}

void ViewGamePlayScreen::ShowWinnerPopup() {
    HideShowActionPopup();
    dealer_->HideMessageAfter(0.5);
    SetShown(winnerPopup, true);
    SetShown(WinningCoinsRain, true);
    if (WinningCoinsRain) {
        int k = 0;
        for (const auto& coin : WinningCoinsRain->children()) {
            const Vec2 start = coin->position;
            loop_.tweens().Kill(coin.get(), true);
            loop_.tweens().MoveBy(coin, {0, -420}, 1.6 + 0.15 * (k++ % 4), Ease::Linear,
                                  [c = std::weak_ptr<Element>(coin), start] {
                                      if (auto e = c.lock()) e->position = start;
                                  });
        }
    }
    Punch(winnerImg, 1.5f, 2.0);
    loop_.CancelInvoke(this, "HideWinnerPopup");
    loop_.Invoke(this, "HideWinnerPopup", kWinnerPopupSeconds, [this] { HideWinnerPopup(); });
}

void ViewGamePlayScreen::HideWinnerPopup() {
    SetShown(winnerPopup, false);
    SetShown(WinningCoinsRain, false);
}

void ViewGamePlayScreen::ShowNewRoundBeginPopup() {
    SetTextOf(tableMessageText, "");
    HideAllCommonPopupsDuringGame();
    SetShown(newRoundBeginPopup, true);
    leaving_->SetLeaveBtnsInteractable(false);
    ScreenHooks::HideServerIssuePopup();
}

void ViewGamePlayScreen::HideNewRoundBeginPopup() {
    SetShown(newRoundBeginPopup, false);
    leaving_->SetLeaveBtnsInteractable(true);
}

void ViewGamePlayScreen::StartRound() {
    if (TableChannelMessages* n = Net()) n->RoundStartToServer();
}

void ViewGamePlayScreen::DoBroadcastAnimation(const model::AnimationBroadcastEvent& animation) {
    const std::string& animationType = animation.animationType;
    if (animationType == "BetAmountBoxAnim" && animation.playerIndex > 0) {
        if (Player* p = FindSeat(animation.playerIndex)) BetBoxToPot(*p, animation.betAmount);
    }
    if (animationType == "WinnerAmountBoxAnim") {
        if (Player* p = FindSeat(animation.winnerPlayerIndex)) {
            currSplitedWinner = p;
            animationManager.WinnerBoxAnimation(p->userDataBlackBox, animation.winningAmount);
        }
    }
    if (animationType == "ShowActionAnim") {
        DisplayDealerMessageOnTop(Msg("@@_asking_for_show"_msg), animation.showActionUserName, "");
        ShowShowActionPopup();
    }
}

}  // namespace mirvo
