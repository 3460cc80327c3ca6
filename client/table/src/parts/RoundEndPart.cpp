// The boot, the bet boxes, the pot and the winners.

#include "mirvo/table/parts/RoundEndPart.h"

#include <algorithm>

#include "mirvo/core/Globals.h"
#include "mirvo/net/TableChannel.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/Tween.h"
#include "mirvo/table/AnimationManager.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/BettingPart.h"
#include "mirvo/table/parts/DealerPart.h"
#include "mirvo/table/parts/LeavingPart.h"
#include "mirvo/table/parts/SideShowPart.h"
#include "mirvo/table/parts/VariationsPart.h"

namespace mirvo {

namespace {
// Draws the money side of a round: boots and bets moving to the pot, the pot's text and coins, and
// the winners' payout. Bind connects this part to the AnimationManager, which calls back when a
// bet box arrives, when the pot drops to zero and when a winner's box is done. Amounts come from
// the stakes, so the pot text can be rewritten at those moments without being tracked here.
// DeclareWinner splits the pot, records who was paid and starts the animations; a seat's visible
// balance follows when its animation reports back.
constexpr const char* kBootRoutine = "CollectInitialBootAmountFromAllUsers";
}  // namespace

RoundEndPart::RoundEndPart(TableContext& table, SeatDirectory& seats, SeatDrawing& drawing,
                           TableStakes& stakes, TablePanels& panels, CardDealing& cards,
                           AnimationManager& animations, BettingPart& betting, DealerPart& dealer,
                           SideShowPart& sideShow, VariationsPart& variations, LeavingPart& leaving)
    : table_(table),
      seats_(seats),
      drawing_(drawing),
      stakes_(stakes),
      panels_(panels),
      cards_(cards),
      animations_(animations),
      betting_(betting),
      dealer_(dealer),
      sideShow_(sideShow),
      variations_(variations),
      leaving_(leaving) {}

// The callbacks set in Bind capture this object, while the animation manager is only referenced
// and not owned. They are cleared so that it cannot call into a destroyed part, and the loop's
// routines and timers are ended for the same reason.
RoundEndPart::~RoundEndPart() {
    animations_.onBetInfoBoxArrived = nullptr;
    animations_.onPotToZero = nullptr;
    animations_.onWinnerBoxDone = nullptr;
    animations_.formatWinning = nullptr;
    table_.Loop().StopRoutines(this);
    table_.Loop().CancelInvokes(this);
}

void RoundEndPart::Bind() {
    auto f = [this](std::string_view n) { return table_.Find(n); };
    currGamePotAmountText_ = f("currGamePotAmountText");
    potAmountBarTarget_ = f("potAmountBarTarget");
    potAmountBarCoinsStack_ = f("potAmountBarCoinsStack");
    winnerPopup_ = f("winnerPopup");
    winnerImg_ = f("winnerImg");
    winnerHandTypeText_ = f("winnerHandTypeText");
    winningCoinsRain_ = f("WinningCoinsRainParticles");
    newRoundBeginPopup_ = f("newRoundBeginPopup");

    animations_.totalChipsObj = f("totalChipsObj");
    animations_.winningAmountBoxPrefab = f("winningAmountBoxPrefab");
    // The place the prefab has at bind time is kept as its resting position, so Bind should run
    // before anything moves it.
    if (animations_.winningAmountBoxPrefab)
        animations_.winningAmountBoxDefaultPos = animations_.winningAmountBoxPrefab->position;
    animations_.onBetInfoBoxArrived = [this] { WaitingForPuchPotAnimation(); };
    animations_.onPotToZero = [this] { ResetPotText(); };
    animations_.onWinnerBoxDone = [this] { UpdateUserBalaceAfterPuchAnimation(); };
    animations_.formatWinning = [this](Chips amount) {
        return FormatMoney(table_.Globals().myCurrency, amount);
    };

    for (Element* e : {winnerPopup_, winningCoinsRain_, newRoundBeginPopup_, potAmountBarCoinsStack_})
        ui::SetShown(e, false);
}

void RoundEndPart::DisplayDealerMessage(const std::string& msg) {
    // An open side-show popup gives way to the dealer's message.
    if (sideShow_.IsPopupShown()) sideShow_.Hide();
    dealer_.DisplayMessage(msg, "", "");
}

// ---- The round's start

void RoundEndPart::ShowNewRoundBeginPopup() {
    panels_.HideCommonPopupsButChat();
    ui::SetShown(newRoundBeginPopup_, true);
    leaving_.SetLeaveBtnsInteractable(false);
}

void RoundEndPart::HideNewRoundBeginPopup() {
    ui::SetShown(newRoundBeginPopup_, false);
    leaving_.SetLeaveBtnsInteractable(true);
}

void RoundEndPart::CollectInitialBootAmountFromAllUsers() {
    MainLoop& loop = table_.Loop();
    // A repeated call starts the collection over rather than running two side by side.
    loop.StopRoutine(this, kBootRoutine);
    loop.StartRoutine(this, kBootRoutine, CollectBootRoutine());
}

void RoundEndPart::StopBootCollection() {
    table_.Loop().StopRoutine(this, kBootRoutine);
}

Routine RoundEndPart::CollectBootRoutine() {
    // One frame later: the new-round popup of the same message has come up by then.
    co_await NextFrame();
    MainLoop& loop = table_.Loop();
    HideNewRoundBeginPopup();
    table_.Sound("collectChipsSound");
    DisplayDealerMessage(table_.Msg("init_boot_amount_collected"_msg));
    seats_.ForEachSeat([&](Player& p) {
        // Only occupied seats that are playing and have a bet box put in a boot.
        if (p.mode != "playing" || !p.IsOccupied() || !p.userBetAmountInfo) return;
        ui::SetShown(p.userBetAmountInfo, true);
        ui::SetText(p.betAmount, FormatAmountWithZero(stakes_.BootAmount()));
        // The box goes back to its default place before the tween starts, because a previous
        // flight may have left it elsewhere. Without a pot target it simply stays there, showing
        // the boot, until the reset below.
        p.userBetAmountInfo->position = p.userBetAmountInfoBoxDefaultPos;
        if (potAmountBarTarget_) {
            loop.tweens().Kill(p.userBetAmountInfo);
            loop.tweens().MoveTo(p.userBetAmountInfo->shared_from_this(),
                                 animations_.PositionOver(*p.userBetAmountInfo, *potAmountBarTarget_),
                                 animations_.betInfoBoxAnimTime, Ease::Linear);
        }
        PatchMethodForRefreshPotValue();
    });
    // The boxes are hidden only after the flight time plus kResetBetBoxExtra, so they reach the
    // pot before they vanish.
    loop.Invoke(this, "ResetAllBetInfoBox", animations_.betInfoBoxAnimTime + kResetBetBoxExtra,
                [this] { ResetAllBetInfoBox(); });
    // Dealing begins at once and does not wait for the boxes to land.
    cards_.StartCardDealingAnim();
}

void RoundEndPart::StartRound() {
    if (TableChannelMessages* n = table_.Net()) n->RoundStartToServer();
}

// ---- The pot

void RoundEndPart::PatchMethodForRefreshPotValue() {
    table_.Loop().Invoke(this, "PatchMethodForRefreshPotValue", kPotRefreshDelay, [this] {
        ui::SetText(currGamePotAmountText_, Pot(stakes_.BootAmount() * stakes_.PlayersThisRound()));
        ui::SetShown(potAmountBarCoinsStack_, true);
    });
}

void RoundEndPart::ResetAllBetInfoBox() {
    seats_.ForEachSeat([this](Player& p) {
        if (p.mode != "playing" || !p.userBetAmountInfo) return;
        // The tween is ended before the position is reset, otherwise it would pull the box away
        // again.
        table_.Loop().tweens().Kill(p.userBetAmountInfo);
        ui::SetShown(p.userBetAmountInfo, false);
        p.userBetAmountInfo->position = p.userBetAmountInfoBoxDefaultPos;
    });
}

std::string RoundEndPart::Pot(Chips amount) const {
    return FormatMoney(table_.Globals().myCurrency, amount);
}

// Sends one bet from a seat to the pot. The box is first freed from any running flight and put
// back at its seat, so quick bets in a row each start from there. The pot text is not touched
// here; it changes in WaitingForPuchPotAnimation, when the manager reports that the box has
// arrived.
void RoundEndPart::BetBoxToPot(Player& p, Chips amount) {
    if (!p.userBetAmountInfo) return;
    table_.Loop().tweens().Kill(p.userBetAmountInfo);
    p.userBetAmountInfo->position = p.userBetAmountInfoBoxDefaultPos;
    ui::SetShown(p.userBetAmountInfo, true);
    ui::SetText(p.betAmount, table_.Money(amount));
    animations_.AnimateBetInfoBox(p.userBetAmountInfo, p.userBetAmountInfoBoxDefaultPos.x,
                                  p.userBetAmountInfoBoxDefaultPos.y, 0, potAmountBarTarget_);
}

void RoundEndPart::WaitingForPuchPotAnimation() {
    ui::Punch(table_.Loop(), currGamePotAmountText_, 1.06f, 1.0);
    // Takes the total from the stakes at the moment of arrival, so bets that came in during the
    // flight are included.
    ui::SetText(currGamePotAmountText_, Pot(stakes_.PotAmount()));
}

// Changes the text only; the amount held by the stakes stays as it is.
void RoundEndPart::ResetPotText() {
    ui::SetText(currGamePotAmountText_, Pot(0));
}

// Sets the pot at once, without animation. The coin stack is shown only for an amount above zero.
void RoundEndPart::DrawPot(Chips amount) {
    ui::SetText(currGamePotAmountText_, Pot(amount));
    ui::SetShown(potAmountBarCoinsStack_, amount > 0);
}

void RoundEndPart::HidePotCoins() {
    ui::SetShown(potAmountBarCoinsStack_, false);
}

// ---- The winners

void RoundEndPart::DeclareWinner(const std::vector<int>& winners, int winnerHandType) {
    GLOBALS& g = table_.Globals();
    panels_.HideCommonPopupsButChat();
    variations_.HidePickVariationsPopup();
    variations_.HidePickVariationsWaitingPopup();
    betting_.HideUserActionsBtnsPanel();
    betting_.DropHeldBackTurn();
    seats_.ForEachSeat([](Player& p) { ui::SetShown(p.userBorderShadow, false); });
    HidePotCoins();

    std::string handName;
    // Type 0 and values outside the list leave the name empty, and then the dealer announces
    // nothing. With a list of 7 names, types 1 to 6 are accepted.
    if (winnerHandType > 0 && winnerHandType < static_cast<int>(g.wonHandsNameList.size()))
        handName =
            g.GetLangMessage(std::string_view(g.wonHandsNameList[static_cast<std::size_t>(winnerHandType)]));
    // Each winner gets pot / n; the remainder goes one chip each to the first winners, as the server pays.
    const Chips pot = stakes_.PotAmount();
    const Chips n = static_cast<Chips>(winners.size());
    // The test on n avoids dividing by zero when the winner list is empty. A pot of 100 for three
    // seated winners gives a share of 33 and a remainder of 1, so they receive 34, 33 and 33.
    const Chips share = n ? pot / n : 0;
    Chips remainder = n ? pot % n : 0;
    for (int id : winners) {
        Player* seat = seats_.FindSeat(id);
        if (!seat) continue;
        // Without this check a repeated declaration would add the winnings to the seat's balance a
        // second time.
        if (std::find(declaredWinners_.begin(), declaredWinners_.end(), id) != declaredWinners_.end())
            continue;
        declaredWinners_.push_back(id);
        g.currTableWinnerPlayerId = id;
        // Set before the animation starts, because its finishing callback uses this pointer to
        // find the seat to update.
        currSplitedWinner_ = seat;
        DrawWinnerLabel(*seat);
        ui::SetShown(seat->coverCardElement, false);
        ui::SetShown(seat->cardSeeBtn, false);
        ui::SetShown(seat->cardSeenImage, false);
        const Chips won = share + (remainder > 0 ? 1 : 0);
        if (remainder > 0) --remainder;
        animations_.WinnerBoxAnimation(seat->userDataBlackBox, won);
        // The balance grows at once, but its text is redrawn only by
        // UpdateUserBalaceAfterPuchAnimation, when the winner's box is done.
        seat->balance += won;
        if (seat->playerIndex == g.myPlayerIndex) {
            dealer_.SetLadyState("Claping");
            dealer_.SetDefaultAnim(kClapSeconds);
            table_.Sound("applauseSound");
            ShowWinnerPopup();
            ui::SetText(winnerHandTypeText_, handName);
        } else {
            dealer_.SetLadyState("BothEyeBlinking");
            dealer_.SetDefaultAnim(kBlinkSeconds);
            table_.Sound("winnerSound");
            if (winnerHandType > 0 && !handName.empty()) DisplayDealerMessage(handName);
        }
        ui::SetShown(seat->userBorderRayImg, true);
        ui::SetShown(seat->userBorderShiningImg, true);
        ui::SetShown(seat->userBorderStars, true);
    }
    betting_.ResetTurnTimeVars();
    betting_.ShowCurrentGameDataPanel();
    ResetPotText();
    // The loop above clears the card controls of winners only, so the local player's are cleared
    // here for a lost round too.
    if (Player* me = seats_.MyPlayer()) {
        ui::SetShown(me->cardSeeBtn, false);
        ui::SetShown(me->coverCardElement, false);
    }
}

void RoundEndPart::DrawWinnerLabel(Player& seat) {
    if (!seat.userLastActionBarBG) return;
    ui::SetShown(seat.userLastActionBarBG, true);
    seat.userLastActionBarBG->Image().sprite = lastActionWinnerSprite_;
    ui::SetText(seat.userCurrentStatusText, table_.Msg("winner"_msg));
}

// Puts the labels back on seats already declared, without paying or animating again. Winners who
// no longer have a seat are skipped.
void RoundEndPart::DrawDeclaredWinners() {
    for (int id : declaredWinners_)
        if (Player* seat = seats_.FindSeat(id)) DrawWinnerLabel(*seat);
}

// Plays the payout for one seat without changing its balance; the finishing callback then draws
// whatever balance the seat holds.
void RoundEndPart::WinnerBoxToSeat(Player& seat, Chips amount) {
    currSplitedWinner_ = &seat;
    animations_.WinnerBoxAnimation(seat.userDataBlackBox, amount);
}

void RoundEndPart::UpdateUserBalaceAfterPuchAnimation() {
    // No winner has been set yet, so there is no seat to update.
    if (!currSplitedWinner_) return;
    ui::Punch(table_.Loop(), currSplitedWinner_->userTotalChipsAmount, 1.2f, 1.0);
    drawing_.SetSeatBalance(*currSplitedWinner_, currSplitedWinner_->balance);
}

// Shows the popup with its falling coins and closes it after kWinnerPopupSeconds. The open action
// popup is hidden first, and the dealer's message is timed to go as well.
void RoundEndPart::ShowWinnerPopup() {
    betting_.HideShowActionPopup();
    dealer_.HideMessageAfter(kHideDealerMsgSeconds);
    ui::SetShown(winnerPopup_, true);
    ui::SetShown(winningCoinsRain_, true);
    MainLoop& loop = table_.Loop();
    if (winningCoinsRain_) {
        int k = 0;
        for (const auto& coin : winningCoinsRain_->children()) {
            const Vec2 start = coin->position;
            loop.tweens().Kill(coin.get(), true);
            // The fall times repeat in groups of four, 1.6, 1.75, 1.9 and 2.05 seconds, so the
            // coins do not land together. The end callback holds the coin weakly, so it neither
            // keeps it alive nor touches one that is gone.
            loop.tweens().MoveBy(coin, {0, -420}, 1.6 + 0.15 * (k++ % 4), Ease::Linear,
                                 [c = std::weak_ptr<Element>(coin), start] {
                                     if (auto e = c.lock()) e->position = start;
                                 });
        }
    }
    ui::Punch(loop, winnerImg_, 1.5f, 2.0);
    // A popup shown again gets its full time, because the earlier closing timer is dropped first.
    loop.CancelInvoke(this, "HideWinnerPopup");
    loop.Invoke(this, "HideWinnerPopup", kWinnerPopupSeconds, [this] { HideWinnerPopup(); });
}

void RoundEndPart::HideWinnerPopup() {
    ui::SetShown(winnerPopup_, false);
    ui::SetShown(winningCoinsRain_, false);
}

}  // namespace mirvo
