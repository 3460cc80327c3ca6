// The dealer's two message bars and the dealer lady.

#include "mirvo/table/parts/DealerPart.h"

#include "mirvo/core/Format.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/table/Player.h"

namespace mirvo {

namespace {
// Shows dealer messages on a lower and a top bar and sets the dealer lady's animation states. Each
// message fills in up to two names, shows its bar and schedules the hiding under a fixed timer
// name, so that a newer message can cancel the older timer. A top message also schedules the
// hiding of the lower bar. The lady's changes all pass through SetLadyState, and her delayed ones
// use named timers as well.
MessageArgs Names(const std::string& first, const std::string& second) {
    MessageArgs a;
    a.firstUser = first;
    a.secondUser = second;
    return a;
}
}  // namespace

DealerPart::DealerPart(TableContext& table, SeatDirectory& seats) : table_(table), seats_(seats) {}

DealerPart::~DealerPart() {
    table_.Loop().CancelInvokes(this);
}

void DealerPart::Bind() {
    ladyAnimator_ = table_.Find("dealerLadyAnimator");
    msgBar_ = table_.Find("dealerMsgBar");
    msgText_ = table_.Find("dealerMsgText");
    msgBarTop_ = table_.Find("dealerMsgBarTop");
    msgTextTop_ = table_.Find("dealerMsgTextTop");
    ui::SetShown(msgBar_, false);
    ui::SetShown(msgBarTop_, false);
}

void DealerPart::DisplayMessage(const std::string& msg, const std::string& name1, const std::string& name2) {
    HideMessage();
    ui::SetText(msgText_, ReplacePlaceholders(msg, Names(name1, name2)));
    ui::SetShown(msgBar_, true);
    // A newer message gets its own full time on the bar.
    MainLoop& loop = table_.Loop();
    loop.CancelInvoke(this, "HideDealerMessage");
    loop.Invoke(this, "HideDealerMessage", kMsgSeconds, [this] { HideMessage(); });
}

void DealerPart::HideMessage() {
    ui::SetShown(msgBar_, false);
    ui::SetText(msgText_, "");
}

// Shares its timer name with DisplayMessage, so a message shown later cancels this hiding and gets
// its full time.
void DealerPart::HideMessageAfter(double seconds) {
    table_.Loop().Invoke(this, "HideDealerMessage", seconds, [this] { HideMessage(); });
}

void DealerPart::DisplayMessageOnTop(const std::string& msg, const std::string& name1,
                                     const std::string& name2) {
    MainLoop& loop = table_.Loop();
    // Has to come before the bar is shown: it puts the animator in the "out" state and clears the
    // text, and the lines below then set the new text and the "in" state.
    HideMessageFromTop();
    ui::SetText(msgTextTop_, ReplacePlaceholders(msg, Names(name1, name2)));
    ui::SetShown(msgBarTop_, true);
    loop.CancelInvoke(this, "HideDealerMessageFromTop");
    loop.Invoke(this, "HideDealerMessageFromTop", kMsgSeconds, [this] { HideMessageFromTop(); });
    if (msgBarTop_ && msgBarTop_->animator) {
        msgBarTop_->animator->state = "DealerMsgBarIn_Anim";
        msgBarTop_->animator->stateStartedAt = loop.Now();
    }
    // Uses a name of its own, so another top message restarts this delay without cancelling the
    // lower bar's normal timer.
    loop.CancelInvoke(this, "CheckingForHideDealerMessageOnTop");
    loop.Invoke(this, "CheckingForHideDealerMessageOnTop", kHideLowerBarSeconds, [this] { HideMessage(); });
}

void DealerPart::HideMessageFromTop() {
    if (msgBarTop_ && msgBarTop_->animator) {
        msgBarTop_->animator->state = "DealerMsgBarOut_Anim";
        msgBarTop_->animator->stateStartedAt = table_.Loop().Now();
    }
    ui::SetShown(msgBarTop_, false);
    ui::SetText(msgTextTop_, "");
}

// Creates the animator part on first use. The start time is set even when the state stays the
// same, so the animation counts from now again.
void DealerPart::SetLadyState(const std::string& state) {
    if (!ladyAnimator_) return;
    auto& a = ladyAnimator_->animator ? *ladyAnimator_->animator : ladyAnimator_->animator.emplace();
    a.state = state;
    a.stateStartedAt = table_.Loop().Now();
}

void DealerPart::SetDefaultAnim(double timeInterval) {
    MainLoop& loop = table_.Loop();
    // The latest request wins: a pending return to "Default" is dropped before the new one is
    // scheduled.
    loop.CancelInvoke(this, "SetDefaultAnimOfDealerLady");
    loop.Invoke(this, "SetDefaultAnimOfDealerLady", timeInterval, [this] { SetLadyState("Default"); });
}

void DealerPart::PlayRandomAnimations() {
    const int pick = table_.Random(3) % 3;
    static const char* states[] = {"EyeBlinking", "BothEyeBlinking", "Smiling"};
    // A negative remainder, such as -2 from -2 % 3, falls back to the first state, so the index
    // stays within 0 to 2.
    SetLadyState(states[pick < 0 ? 0 : pick]);
    MainLoop& loop = table_.Loop();
    loop.CancelInvoke(this, "DealerFocusToCurrentPlayer");
    loop.Invoke(this, "DealerFocusToCurrentPlayer", kFocusDelay, [this] { FocusToCurrentPlayer(); });
}

void DealerPart::FocusNowToCurrentPlayer() {
    MainLoop& loop = table_.Loop();
    // Both pending changes are dropped first; otherwise a late timer could move the lady away from
    // the player she now looks at.
    loop.CancelInvoke(this, "DealerFocusToCurrentPlayer");
    loop.CancelInvoke(this, "SetDefaultAnimOfDealerLady");
    FocusToCurrentPlayer();
}

void DealerPart::FocusToCurrentPlayer() {
    // Without a current player the lady keeps her present state.
    if (const Player* p = seats_.CurrentPlayer())
        SetLadyState("FocusToP" + std::to_string(p->playerSeatIndex));
}

}  // namespace mirvo
