#pragma once

#include <string>
#include <vector>

#include "mirvo/platform/Routine.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class AnimationManager;
class BettingPart;
class DealerPart;
class LeavingPart;
class SideShowPart;
class VariationsPart;

// The round's start and end and the pot: the new-round popup, the boot flying from every playing seat to
// the pot, the stakes' bet boxes, the pot text, the winners with a split pot, their boxes flying to the
// seats, the winner popup and the dealer lady's clap or blink.
class RoundEndPart {
  public:
    static constexpr double kPotRefreshDelay = 0.5;       // pot text after the boot starts flying
    static constexpr double kResetBetBoxExtra = 0.6;      // bet boxes reset after their flight plus this
    static constexpr double kWinnerPopupSeconds = 4.0;    // the winner popup stays up
    static constexpr double kClapSeconds = 8.0;           // the dealer claps for the user's win
    static constexpr double kBlinkSeconds = 5.0;          // and blinks for somebody else's
    static constexpr double kHideDealerMsgSeconds = 0.5;  // the dealer bar goes as the winner popup comes

    RoundEndPart(TableContext& table, SeatDirectory& seats, SeatDrawing& drawing, TableStakes& stakes,
                 TablePanels& panels, CardDealing& cards, AnimationManager& animations, BettingPart& betting,
                 DealerPart& dealer, SideShowPart& sideShow, VariationsPart& variations,
                 LeavingPart& leaving);
    ~RoundEndPart();
    RoundEndPart(const RoundEndPart&) = delete;
    RoundEndPart& operator=(const RoundEndPart&) = delete;

    // Finds the part's elements, sets the animations' hooks and the winner box, and hides the popups.
    void Bind();

    // ---- The round's start
    // Clears the table's popups and shows the new-round popup; the ways out wait until it goes.
    void ShowNewRoundBeginPopup();
    void HideNewRoundBeginPopup();
    // The boot flies from every playing seat to the pot (one frame later), then the cards are dealt.
    void CollectInitialBootAmountFromAllUsers();
    // Stops a boot collection that runs (leaving the table).
    void StopBootCollection();
    void StartRound();

    // ---- The pot
    // A stake's bet box shows `amount` on the seat and flies to the pot.
    void BetBoxToPot(Player& player, Chips amount);
    void ResetPotText();
    void HidePotCoins();
    // The pot of a deal that runs as it stands, with its coins and without a punch (a table rejoined).
    void DrawPot(Chips amount);

    // ---- The winners
    // Credits each winner his share of the pot once (pot / n, the remainder one chip each to the first
    // winners, as the server pays) and shows who won with `winnerHandType`.
    void DeclareWinner(const std::vector<int>& winners, int winnerHandType);
    // A broadcast winner's box flies to `seat` with `amount`.
    void WinnerBoxToSeat(Player& seat, Chips amount);
    // The declared winners' seats say "winner" again (a record drawn after the deal was settled).
    void DrawDeclaredWinners();
    // A new full record: the winners may be declared again.
    void ForgetDeclaredWinners() { declaredWinners_.clear(); }
    void ShowWinnerPopup();
    void HideWinnerPopup();
    // The winner whose box flew last; his balance is drawn when it lands.
    Player* SplitWinner() const { return currSplitedWinner_; }

  private:
    Routine CollectBootRoutine();
    void PatchMethodForRefreshPotValue();
    void DrawWinnerLabel(Player& seat);
    void ResetAllBetInfoBox();
    void WaitingForPuchPotAnimation();
    void UpdateUserBalaceAfterPuchAnimation();
    void DisplayDealerMessage(const std::string& msg);
    // The pot's text: "$0" when empty, never a bare symbol.
    std::string Pot(Chips amount) const;

    TableContext& table_;
    SeatDirectory& seats_;
    SeatDrawing& drawing_;
    TableStakes& stakes_;
    TablePanels& panels_;
    CardDealing& cards_;
    AnimationManager& animations_;
    BettingPart& betting_;
    DealerPart& dealer_;
    SideShowPart& sideShow_;
    VariationsPart& variations_;
    LeavingPart& leaving_;

    Player* currSplitedWinner_ = nullptr;
    // Winners declared since the last full record: a show's result and the round end that follows it name
    // the same winners, who are credited once.
    std::vector<int> declaredWinners_;
    std::string lastActionWinnerSprite_ = "LastAction_Winner";

    Element* currGamePotAmountText_ = nullptr;
    Element* potAmountBarTarget_ = nullptr;
    Element* potAmountBarCoinsStack_ = nullptr;
    Element* winnerPopup_ = nullptr;
    Element* winnerImg_ = nullptr;
    Element* winnerHandTypeText_ = nullptr;
    Element* winningCoinsRain_ = nullptr;
    Element* newRoundBeginPopup_ = nullptr;
};

}  // namespace mirvo
