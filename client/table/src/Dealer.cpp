// The dealer's two message bars and the dealer lady.

#include <cstdlib>

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

namespace {
MessageArgs Names(const std::string& first, const std::string& second) {
    MessageArgs a;
    a.firstUser = first;
    a.secondUser = second;
    return a;
}
}  // namespace

void ViewGamePlayScreen::DisplayDealerMessage(const std::string& msg, const std::string& name1,
                                              const std::string& name2) {
    if (Shown(sideShowPopup)) HideSideShowPopup();
    HideDealerMessage();
    SetTextOf(dealerMsgText, ReplacePlaceholders(msg, Names(name1, name2)));
    SetShown(dealerMsgBar, true);
    // A newer message gets its own full time on the bar.
    loop_.CancelInvoke(this, "HideDealerMessage");
    loop_.Invoke(this, "HideDealerMessage", kDealerMsgSeconds, [this] { HideDealerMessage(); });
}

void ViewGamePlayScreen::HideDealerMessage() {
    SetShown(dealerMsgBar, false);
    SetTextOf(dealerMsgText, "");
}

void ViewGamePlayScreen::DisplayDealerMessageOnTop(const std::string& msg, const std::string& name1,
                                                   const std::string& name2) {
    HideDealerMessageFromTop();
    SetTextOf(dealerMsgTextTop, ReplacePlaceholders(msg, Names(name1, name2)));
    SetShown(dealerMsgBarTop, true);
    loop_.CancelInvoke(this, "HideDealerMessageFromTop");
    loop_.Invoke(this, "HideDealerMessageFromTop", kDealerMsgSeconds, [this] { HideDealerMessageFromTop(); });
    if (dealerMsgBarTop && dealerMsgBarTop->animator) {
        dealerMsgBarTop->animator->state = "DealerMsgBarIn_Anim";
        dealerMsgBarTop->animator->stateStartedAt = loop_.Now();
    }
    loop_.CancelInvoke(this, "CheckingForHideDealerMessageOnTop");
    loop_.Invoke(this, "CheckingForHideDealerMessageOnTop", kHideDealerMsgBarVal,
                 [this] { HideDealerMessage(); });
}

void ViewGamePlayScreen::HideDealerMessageFromTop() {
    if (dealerMsgBarTop && dealerMsgBarTop->animator) {
        dealerMsgBarTop->animator->state = "DealerMsgBarOut_Anim";
        dealerMsgBarTop->animator->stateStartedAt = loop_.Now();
    }
    SetShown(dealerMsgBarTop, false);
    SetTextOf(dealerMsgTextTop, "");
}

void ViewGamePlayScreen::SetDealerLadyState(const std::string& state) {
    if (!dealerLadyAnimator) return;
    auto& a =
        dealerLadyAnimator->animator ? *dealerLadyAnimator->animator : dealerLadyAnimator->animator.emplace();
    a.state = state;
    a.stateStartedAt = loop_.Now();
}

void ViewGamePlayScreen::SetDefaultAnimOfDealerLady(double timeInterval) {
    loop_.CancelInvoke(this, "SetDefaultAnimOfDealerLady");
    loop_.Invoke(this, "SetDefaultAnimOfDealerLady", timeInterval, [this] { SetDealerLadyState("Default"); });
}

void ViewGamePlayScreen::PlayRandomDealerAnimations() {
    const int pick = (random ? random(3) : std::rand()) % 3;
    static const char* states[] = {"EyeBlinking", "BothEyeBlinking", "Smiling"};
    SetDealerLadyState(states[pick < 0 ? 0 : pick]);
    loop_.CancelInvoke(this, "DealerFocusToCurrentPlayer");
    loop_.Invoke(this, "DealerFocusToCurrentPlayer", kDealerFocusDelay,
                 [this] { DealerFocusToCurrentPlayer(); });
}

void ViewGamePlayScreen::DealerFocusToCurrentPlayer() {
    if (currPlayer) SetDealerLadyState("FocusToP" + std::to_string(currPlayer->playerSeatIndex));
}

}  // namespace mirvo
