#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mirvo/model/TableEvents.h"
#include "mirvo/platform/Routine.h"
#include "mirvo/platform/StoreService.h"
#include "mirvo/table/parts/TableContext.h"

namespace mirvo {

class ChatPart;
class PrivateTablePart;
class SideShowPart;
class VariationsPart;

// Where the user's turn stands. The turn timer is not part of it: it runs for whoever's turn it is, and
// the loop knows whether its routine runs.
enum class TurnState {
    Waiting,              // not the user's turn: the boot, limits and pot panel shows
    MyTurn,               // the action panel is up
    BlindPanelOpen,       // ... with the blind's multiples
    RaisePanelOpen,       // ... with the raise's multiples
    ShowPopup,            // the show-action popup is up; the action panel is away
    HeldBackByShowPopup,  // the user's turn began under the show-action popup; it opens as the popup goes
};

// Betting: the action panel and its buttons (pack, blind, chaal, raise, show, side show), the stakes and
// their multiples on a no-limit table (the sliders and the pot buttons), the balance check with the
// get-more-chips popup, the quick-purchase popup, the show-action popup, and the turn timer with its bars.
class BettingPart {
  public:
    static constexpr double kTurnDuration = 15.0;           // one player's turn
    static constexpr double kTurnStep = 0.2;                // the timer's step
    static constexpr float kTurnBarTravel = 190;            // the turn bar's travel in layout units
    static constexpr float kSeenBtnBarTravel = 110;         // the see-cards bar's travel
    static constexpr double kShowActionPopupSeconds = 2.0;  // the show-action popup stays up
    static constexpr float kQuickIAPPunch = 1.1f;           // the quick-purchase box's punch
    static constexpr double kQuickIAPPunchSeconds = 2.0;    // for this long

    BettingPart(TableContext& table, SeatDirectory& seats, SeatDrawing& drawing, TableStakes& stakes,
                TablePanels& panels, SideShowPart& sideShow, ChatPart& chat, VariationsPart& variations,
                PrivateTablePart& privateTable);
    ~BettingPart();
    BettingPart(const BettingPart&) = delete;
    BettingPart& operator=(const BettingPart&) = delete;

    // Finds the part's elements, binds its buttons and sliders and hides its panels and popups.
    void Bind();

    // ---- The actions (each checks the connection and the balance first)
    void OnPackAction();
    void OnBlindAction();
    void OnChaalAction();
    void OnRaiseAction();
    void OnShowAction();
    void OnSideShowAction();

    // ---- The panels
    void ShowUserActionsBtnsPanel();
    void HideUserActionsBtnsPanel();
    // The boot, limits and pot panel instead of the action panel.
    void ShowCurrentGameDataPanel();
    void HideCurrentGameDataPanel();
    // The update's turn: the user's panel opens unless a side show is asked first or the show-action
    // popup holds it back; another's turn shows the game-data panel.
    void BeginTurn(bool myTurn, bool preSideShowRequest);
    // The user's turn waits for the show-action popup to go (nothing while the popup is not up).
    void HoldTurnBack();
    // A held-back turn does not open when the popup goes (the deal is settled, the user left).
    void DropHeldBackTurn();

    // ---- The stakes and their multiples
    void OnIncreseBlindBtn();
    void OnIncreseRaiseBtn();
    void OnIncreseBlindSliderChanged();
    void OnIncreseRaiseSliderChanged();
    void OnNoLimitPotXValueBtnForBlind(int xValForBlind);
    void OnNoLimitPotXValueBtnForRaise(int xValForRaise);
    // The raise button and its amount; on a limit table a raise at the maximum bet is disabled.
    void SetRaiseButton(Chips raiseAmount);
    // The show or the side-show button, enabled when possible.
    void SetShowButtons(bool isShowPossible, bool isSideShowPossible);
    // The blind's and the raise's multiple buttons (no-limit tables only).
    void SetIncreaseButtonsShown(bool on);
    // The current player's stakes: the blind while he plays blind, else the chaal; the raise and the show.
    void ShowStakesOf(const Player& current);
    // The user has seen his cards: the chaal replaces the blind, with the stakes of `me`.
    void ShowSeenStakes(const Player& me, bool isShowPossible, bool isSideShowPossible);

    // ---- The balance and chips during play
    // Whether the user's balance covers `amount`; the get-more-chips popup opens when not.
    bool CheckForEnoughBalance(Chips amount);
    void ShowGetMoreChipsPopup();
    void HideGetMoreChipsPopup();
    void OnGetMoreChips();
    void ShowQuickIAPPopup();
    void HideQuickIAPPopup();
    void PunchQuickIAPBox();
    // The packs' chips and prices from the purchase manager: price i of the get-more-chips popup is pack
    // i's, the quick popup's is pack 0's.
    void RefereshIAPProductPriceUI();
    void ShowIAPSuccessPopup(Chips purchasedChips);
    void HideIAPSuccessPopup();
    // The purchase manager the buy buttons call (null: the buttons do nothing).
    std::function<PurchaseRequests*()> purchases;
    // A purchase during play: {"playerId", "balance"}; the seat's balance and the round's purchases.
    void RefreshBalanceAfterIAPDuringGame(const model::PurchaseChipsEvent& res);

    // ---- The show-action popup (somebody asked for a show); up for kShowActionPopupSeconds
    void ShowShowActionPopup();
    void HideShowActionPopup();

    // ---- The turn timer
    // Starts the current player's timer again from the full turn, or with `secondsLeft` of it left.
    void RefreshPlayerTimeData(std::optional<double> secondsLeft = std::nullopt);
    // Stops the timer and puts its bars back.
    void ResetTurnTimeVars();
    void ResetMyPlayerTurnTimerBGForSeenBtn();
    bool TurnTimerRunning() const;
    // Colour of the turn bar for the whole seconds left.
    static Color TurnTimerColor(int remaining);
    // Whole seconds left, halves rounded to even.
    static int RemainingSeconds(double durationSeconds, double progressSeconds);

    TurnState State() const { return state_; }
    bool IsShowActionPopupOpen() const;
    int BlindMultiple() const { return blindCurrXVal_; }
    int RaiseMultiple() const { return raiseCurrXVal_; }

  private:
    void ShowIncreseBlindPanel();
    void HideIncreseBlindPanel();
    void ResetIncreseBlindValue();
    void ShowIncreseRaisePanel();
    void HideIncreseRaisePanel();
    void ResetIncreseRaiseValue();
    // Sends a stake's bet box and the action word with its multiple.
    // The action goes out; the action panel gives way to the current-game panel first.
    void SendAction(std::string_view action, int xFactor);
    void SendStake(Chips boxAmount, std::string_view action, int xFactor);
    Routine DecreaseTurnTime();
    void ResetTurnTimerState();

    Element* quickIAPProductPriceText_ = nullptr;
    Element* iAPSuccessPopup_ = nullptr;
    Element* iAPSuccessMsg_ = nullptr;

    TableContext& table_;
    SeatDirectory& seats_;
    SeatDrawing& drawing_;
    TableStakes& stakes_;
    TablePanels& panels_;
    SideShowPart& sideShow_;
    ChatPart& chat_;
    VariationsPart& variations_;
    PrivateTablePart& privateTable_;

    TurnState state_ = TurnState::Waiting;
    bool turnAnnounced_ = false;  // the user's turn has played its sound and vibration
    int blindCurrXVal_ = 1;
    int raiseCurrXVal_ = 1;

    // The running turn timer.
    double duration_ = kTurnDuration;
    double smoothness_ = kTurnStep;
    double progress_ = 0;
    double increment_ = 0;
    int turnTimerSteps_ = 0;  // steps done, for the bars' travel
    int startStep_ = 0;       // the step the running timer started at
    Element* currTurnTimeText_ = nullptr;
    Element* currTurnTimeProgressbar_ = nullptr;
    Color currentTimerBGColor_{0, 1, 0, 0.7f};

    Element* userActionsBtnsPanel_ = nullptr;
    Element* currentGameDataPanel_ = nullptr;
    Element* blindActionBtn_ = nullptr;
    Element* blindAmountText_ = nullptr;
    Element* increseBlindBtn_ = nullptr;
    Element* increseRaiseBtn_ = nullptr;
    Element* chaalActionBtn_ = nullptr;
    Element* chaalAmountText_ = nullptr;
    Element* raiseActionBtn_ = nullptr;
    Element* raiseAmountText_ = nullptr;
    Element* showActionBtn_ = nullptr;
    Element* sideShowActionBtn_ = nullptr;
    Element* increseBlindPanel_ = nullptr;
    Element* increseBlindSlider_ = nullptr;
    std::vector<Element*> blindXValTextList_;
    Element* increseRaisePanel_ = nullptr;
    Element* increseRaiseSlider_ = nullptr;
    std::vector<Element*> raiseXValTextList_;
    Element* showActionPopup_ = nullptr;
    Element* getMoreChipsPopup_ = nullptr;
    Element* quickIAPPopup_ = nullptr;
    Element* quickIAPPopupMsg_ = nullptr;
    Element* quickIAPBox_ = nullptr;
};

}  // namespace mirvo
