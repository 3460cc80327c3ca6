#pragma once

#include <string>

#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

// The dealer: her two message bars (each hides itself; a message on top hides the lower bar a little later)
// and the dealer lady's states, with the idle animation and her turn to face the current player.
class DealerPart {
  public:
    static constexpr double kMsgSeconds = 5.0;           // a dealer bar stays up this long
    static constexpr double kHideLowerBarSeconds = 3.0;  // a top message hides the lower bar after this
    static constexpr double kFocusDelay = 1.5;           // idle animation before she faces the player

    DealerPart(TableContext& table, SeatDirectory& seats);
    ~DealerPart();
    DealerPart(const DealerPart&) = delete;
    DealerPart& operator=(const DealerPart&) = delete;

    // Finds the part's elements and hides both bars.
    void Bind();

    // The lower bar: `msg` with "@@" and "##" replaced by the two names, up for kMsgSeconds.
    void DisplayMessage(const std::string& msg, const std::string& name1, const std::string& name2);
    void HideMessage();
    // Hides the lower bar after `seconds`.
    void HideMessageAfter(double seconds);
    // The top bar, sliding in; it hides the lower bar after kHideLowerBarSeconds.
    void DisplayMessageOnTop(const std::string& msg, const std::string& name1, const std::string& name2);
    void HideMessageFromTop();

    // The dealer lady's animator state ("Default", "Claping", "DealingCardToP2", ...).
    void SetLadyState(const std::string& state);
    // Back to "Default" after `timeInterval`.
    void SetDefaultAnim(double timeInterval);
    // One of the idle states, then she faces the current player after kFocusDelay.
    void PlayRandomAnimations();
    // She faces the current player now; the pending focus and return to default are dropped.
    void FocusNowToCurrentPlayer();

  private:
    void FocusToCurrentPlayer();

    TableContext& table_;
    SeatDirectory& seats_;
    Element* ladyAnimator_ = nullptr;
    Element* msgBar_ = nullptr;
    Element* msgText_ = nullptr;
    Element* msgBarTop_ = nullptr;
    Element* msgTextTop_ = nullptr;
};

}  // namespace mirvo
