// The redeem-bonus and rewarded-video countdowns: one tick a second, the remaining seconds stored after every
// tick, the reward's button back at zero.

#include "mirvo/core/Globals.h"
#include "mirvo/core/StoredKeys.h"

namespace mirvo {

namespace {

constexpr double kCountdownTick = 1.0;  // seconds between two ticks
constexpr std::string_view kRedeemRoutine = "UpdateTimerForRedeemBonus";
constexpr std::string_view kWatchVideoRoutine = "UpdateTimerForWatchVideo";

// A null element is skipped, so a countdown keeps running and storing its seconds with no lobby
// elements set.
void ShowText(Element* e, const std::string& text) {
    if (e) e->SetText(text);
}

void SetShown(Element* e, bool on) {
    if (e) e->SetActive(on);
}

}  // namespace

// A null root resets all these pointers to null, which turns the display updates into no-ops.
void GLOBALS::SetLobbyElements(const Element::Ptr& lobbyRoot) {
    lobbyRoot_ = lobbyRoot;
    auto find = [&](std::string_view name) { return lobbyRoot ? lobbyRoot->Find(name) : nullptr; };
    redeemBonusBtn = find("redeemBonusBtn");
    redeemBonusAmountTextForBtn = find("redeemBonusAmountTextForBtn");
    redeemBonusTimerTitle = find("redeemBonusTimerTitle");
    redeemBonusTimerText = find("redeemBonusTimerText");
    watchVideoPlayBtn = find("watchVideoPlayBtn");
    watchVideoTimerBtn = find("watchVideoTimerBtn");
    watchVideoTimerText = find("watchVideoTimerText");
}

void GLOBALS::StartTimerForRedeemBonus() {
    // Stopping the routine of the same name first keeps one countdown running; two would each take
    // a second off the shared counter per tick.
    loop().StopRoutine(this, kRedeemRoutine);
    loop().StartRoutine(this, std::string(kRedeemRoutine), UpdateTimerForRedeemBonus());
}

void GLOBALS::StartTimerForWatchVideo() {
    loop().StopRoutine(this, kWatchVideoRoutine);
    loop().StartRoutine(this, std::string(kWatchVideoRoutine), UpdateTimerForWatchVideo());
}

// Waits before each decrement. Starting from 2, it stores 1 and shows "00:00:01" after one second,
// then stores 0 after the next and leaves the loop. Starting at 0 or below, it skips the loop and
// brings the button back at once.
Routine GLOBALS::UpdateTimerForRedeemBonus() {
    while (currRedeemBonusTime > 0) {
        co_await WaitForSeconds{kCountdownTick};
        --currRedeemBonusTime;
        // Stored on each tick so that SeedRedeemCountdownFromStore can resume from the last
        // completed second.
        Set(store(), keys::redeemBonusSec, currRedeemBonusTime);
        redeemTimeStr = FormatLongTime(currRedeemBonusTime);
        ShowText(redeemBonusTimerText, redeemTimeStr);
    }
    // At zero the text returns to the full interval, as prepared by
    // DisplayRedeemBonusAndWatchVideoInitTime.
    ShowText(redeemBonusTimerText, initTimeRedeemBonusStr);
    SetShown(redeemBonusBtn, true);
    ShowText(redeemBonusAmountTextForBtn, myCurrency + FormatAmount(redeemBonusAmount));
    SetShown(redeemBonusTimerTitle, false);
}

Routine GLOBALS::UpdateTimerForWatchVideo() {
    while (currWatchVideoTime > 0) {
        // Repeated on every pass, so elements replaced by SetLobbyElements during the count take
        // on the waiting state at the next tick.
        SetShown(watchVideoTimerBtn, true);
        if (watchVideoPlayBtn) {
            watchVideoPlayBtn->Button().interactable = false;
            watchVideoPlayBtn->SetActive(false);
        }
        co_await WaitForSeconds{kCountdownTick};
        --currWatchVideoTime;
        Set(store(), keys::watchVideoTimeSec, currWatchVideoTime);
        watchVideoTimeStr = FormatShortOrLongTime(currWatchVideoTime);
        ShowText(watchVideoTimerText, watchVideoTimeStr);
    }
    ShowText(watchVideoTimerText, initTimeWatchVideoStr);
    SetShown(watchVideoTimerBtn, false);
    if (watchVideoPlayBtn) {
        watchVideoPlayBtn->Button().interactable = true;
        watchVideoPlayBtn->SetActive(true);
    }
}

// Call this before a countdown reaches zero, because both routines then show the strings filled in
// here.
void GLOBALS::DisplayRedeemBonusAndWatchVideoInitTime() {
    initTimeRedeemBonusStr = FormatLongTime(redeemBonusTimeInterval);
    ShowText(redeemBonusTimerText, initTimeRedeemBonusStr);
    initTimeWatchVideoStr = FormatShortOrLongTime(watchVideoTimeInterval);
    ShowText(watchVideoTimerText, initTimeWatchVideoStr);
}

// Touches the elements only: the remaining seconds and any running routine are left as they are,
// so a countdown still in progress will update the elements again on its next tick.
void GLOBALS::SetRewardButtonsReady() {
    SetShown(watchVideoPlayBtn, true);
    if (watchVideoPlayBtn) watchVideoPlayBtn->Button().interactable = true;
    SetShown(watchVideoTimerBtn, false);
    SetShown(redeemBonusBtn, true);
    SetShown(redeemBonusTimerTitle, false);
    ShowText(redeemBonusTimerText, "");
}

}  // namespace mirvo
