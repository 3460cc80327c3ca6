#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/core/UIView.h"
#include "mirvo/model/TableState.h"
#include "mirvo/net/TableEventSink.h"
#include "mirvo/platform/StoreService.h"
#include "mirvo/table/AnimationManager.h"
#include "mirvo/table/Player.h"
#include "mirvo/table/parts/BettingPart.h"
#include "mirvo/table/parts/CardsPart.h"
#include "mirvo/table/parts/ChatPart.h"
#include "mirvo/table/parts/DealerPart.h"
#include "mirvo/table/parts/FairDealPart.h"
#include "mirvo/table/parts/LeavingPart.h"
#include "mirvo/table/parts/PrivateTablePart.h"
#include "mirvo/table/parts/RoundEndPart.h"
#include "mirvo/table/parts/SeatsPart.h"
#include "mirvo/table/parts/SideShowPart.h"
#include "mirvo/table/parts/VariationsPart.h"

namespace mirvo {

class TableChannelMessages;

// The table screen: holds the table state (model::TableState) the server's events build, draws seats,
// stakes, cards, the pot and the winners, and turns the user's taps into table messages. It is the table
// channel's event sink: each event updates the state with the model's pure functions, then the parts draw.
class ViewGamePlayScreen : public UIViewWithPopups<TableHooks>, public TableEventSink, public PurchaseScreen {
  public:
    static ViewGamePlayScreen* instance;

    explicit ViewGamePlayScreen(CoreApplication& app);
    ~ViewGamePlayScreen() override;

    void Awake() override;
    void Start() override;
    void Show() override;
    void Hide() override;
    void ShowAnimated(AnimationDirection sourceDirection) override { UIView::ShowAnimated(sourceDirection); }
    void HideAnimated(AnimationDirection getAwayDirection) override {
        UIView::HideAnimated(getAwayDirection);
    }

    // Where sends go; the connection manager's catalogue unless a test sets another.
    TableChannelMessages* Net() const;
    TableChannelMessages* net = nullptr;
    // Where lobby-channel sends from the table go; the connection manager unless a test sets another.
    GlobalChannelMessages* globalNet = nullptr;
    // The purchase manager the table's buy buttons call; nothing is sold while unset.
    PurchaseRequests* purchases = nullptr;
    // PurchaseScreen: the prices, a paid pack (told to the server with its receipt), a purchase that failed.
    void RefereshIAPProductPriceUI() override;
    void OnProductPurchased(std::int64_t chips, const std::string& receipt, bool quick) override;
    void OnPurchaseNotCompleted(const std::string& msgCode) override;
    void ShowIAPSuccessPopup(Chips purchasedChips);
    void HideIAPSuccessPopup();
    // Plays a sound by its name ("betSound", ...); nothing when unset.
    std::function<void(const std::string&)> playSound;
    // Random numbers for the idle animation and the chip pictures; std::rand when unset.
    std::function<int(int)> random;

    // The table state as the server's records and updates built it.
    const model::TableState& tableState() const { return held_; }

    Chips currGameMaxBlind = 0;
    Chips currGameMaxChaal = 0;
    Chips currGameMaxBet = 0;
    Chips currGameBootAmount = 0;
    Chips currGamePotLimit = 0;
    Chips currGamePotAmount = 0;
    Chips currGameBetAmount = 0;
    int numOfPlayersForCurrRound = 0;
    int numOfPlayingPlayers = 0;

    // The table's movements: RoundEndPart's boxes, the dealt cards and the dealer marker.
    AnimationManager animationManager;

    // ---- TableEventSink (TableEvents.cpp)
    void OnTableInit(const model::TableInitEvent& e) override;
    void OnRoundInit(const model::RoundInitEvent& e) override;
    void OnAction(const model::ActionEvent& e) override;
    void OnRecalculate(const model::RecalculateEvent& e) override;
    void OnTimer(const model::TimerEvent& e) override;
    void OnRoundComplete(const model::RoundCompleteEvent& e) override;
    void OnSideShowRequest(const model::SideShowRequestEvent& e) override;
    void OnSideShowResponse(const model::SideShowResponseEvent& e) override;
    void OnSideShowClose() override;
    void OnCardSeen(const model::CardSeenEvent& e) override;
    void OnCardSeenPlayer(const model::CardSeenPlayerEvent& e) override;
    void OnAllCards(const model::AllCardsEvent& e) override;
    void OnTableCards(const model::TableCardsEvent& e) override;
    void OnSetCards(const model::SetCardsEvent& e) override;
    void OnFaceUp(const model::FaceUpEvent& e) override;
    void OnSeatInResponse(const model::SeatInResponseEvent& e) override;
    void OnSeatInBroadcast(const model::SeatInBroadcastEvent& e) override;
    void OnStandUpUser(const model::LeftTableEvent& e) override;
    void OnLeave(const model::LeftTableEvent& e) override;
    void OnLeaveSwitchedPlayer(const model::LeaveSwitchedPlayerEvent& e) override;
    void OnAutoPackedExitUser(const model::SeatLostEvent& e) override;
    void OnUiStandup(const model::SeatLostEvent& e) override;
    void OnSeatReconnecting(const model::SeatReconnectingEvent& e) override;
    void OnChat(const model::ChatEvent& e) override;
    void OnAnimationBroadcast(const model::AnimationBroadcastEvent& e) override;
    void OnDealerMsg(const model::DealerMsgEvent& e) override;
    void OnOpenVariationPopup(const model::OpenVariationPopupEvent& e) override;
    void OnVariationPopupTimer(const model::VariationPopupTimerEvent& e) override;
    void OnCloseVariationPopup() override;
    void OnChangedVariation(const model::ChangedVariationEvent& e) override;
    void OnNotEnoughBalance() override;
    void OnPurchaseChips(const model::PurchaseChipsEvent& e) override;
    void OnTableConnectionLost() override;
    void OnTableReconnecting(bool on) override;
    void OnSignOutLeavesTable() override;
    void OnSignedOut() override;

    // ---- The table state drawn
    // The limits of a table message; the pot and the stake only with the table-entry message.
    void SetTableLimits(const model::TableState& limits, bool withPotAndStake);
    void RefreshGamePlayTableInitData();
    // A whole record: held, and every seat drawn from it with the user at the bottom.
    void PlayerInitialization(const model::TableState& record);
    // Draws the turn, the pot and the seats' stakes and balances of `drawn`.
    void RefreshGameData(const model::TableState& drawn);
    // The entry of `record` with this player id, or null.
    static const model::SeatRecord* SeatOf(const model::TableState& record, int playerId);
    // A deal runs in `record`: a pot, and the turn at a seat still playing.
    static bool DealRunsIn(const model::TableState& record);
    // A whole record of a deal that runs, entered mid-deal (a kept seat rejoined): every dealt seat's
    // face-down cards or seen mark, the user's see-cards button by his seen state, each seat's stake so far
    // (`putIn`: player id -> chips), then the turn, the panel, the last actions and the pot as the record
    // has them. The user's own seen cards follow in their own message.
    void DrawRunningDeal(const model::TableState& record, const std::map<int, Chips>& putIn);
    void RefreshPlayerTimeData(const model::TimerEvent& timeData);
    void CollectInitialBootAmountFromAllUsers();
    void ShowNewRoundBeginPopup();
    void HideNewRoundBeginPopup();
    // `winners` are player ids (playerIndex values).
    void DeclareWinner(const std::vector<int>& winners, int winnerHandType);
    void ClearTableMessageText();
    void ShowCurrentGameDataPanel();
    void CreateChatMessage(int playerIndex, const std::string& userName, const std::string& chatMsg);
    void DoBroadcastAnimation(const model::AnimationBroadcastEvent& animation);
    // Dealer texts are already in the user's language, with their "@@" and "##" placeholders still in them.
    void DisplayDealerMessage(const std::string& msg, const std::string& name1, const std::string& name2);
    void DisplayDealerMessageOnTop(const std::string& msg, const std::string& name1,
                                   const std::string& name2);
    void ShowPickVariationsPopup();
    // TableHooks: the picker rebuilt, unselected, a locked variation offered, a purchase confirmed.
    void RebuildVariationButtons() override;
    void UnSelectAllVariations() override;
    void ShowBuyVariationPopup(const std::string& variationId, const std::string& variationName,
                               const std::string& variationDescriptionStr,
                               const std::string& chipsToUnlock) override;
    void OnVariationPurchased() override;
    void HidePickVariationsPopup();
    void HidePickVariationsWaitingPopup();
    void ShowQuickIAPPopup();
    void PunchQuickIAPBox();  // punch scale (1.1, 1.1, 1.1) for 2 s
    void RefreshBalanceAfterIAPDuringGame(const model::PurchaseChipsEvent& res);
    void AfterTableLeaveRefreshUI(const model::LeftTableEvent& leavedPlayerData);
    void AfterAutoPackedUserRefreshUI(int playerId);
    // The user's seat was given up by the table: the notice with the reason and the ways on.
    void TellStoodUp(MessageCode why);
    void HidePanelsAfterPhoneCall();
    void OnBackToLobbyOKBtn();
    void CommonBackToLobby();
    // What the table does before an action goes out: the current-game panel replaces the action buttons and
    // the current player's bet box is hidden; then the action is sent.
    void SendPlayerAction(int playerIndex, std::string_view action, int xFactor);

    // ---- Seats (SeatsPart)
    // The seat showing this player; null when none.
    Player* FindSeat(int playerIndex);
    // Every seat empty, the table cards and message gone, the game-data panel up.
    void SetAllPlayersDefaultUI();
    // Seats the user on the first empty seat (seat 0 first) unless a seat shows him already.
    void FindEmptySeatAndSeatInPlayer();
    void OnPlayerSeatBtn(int seatIndx);
    void OnStandUp();

    // ---- Betting (BettingPart)
    void OnPackAction();
    void OnBlindAction();
    void OnChaalAction();
    void OnRaiseAction();
    void OnShowAction();
    void OnSideShowAction();
    void OnCardsSee(Player* player);
    void OnIncreseBlindBtn();
    void OnIncreseRaiseBtn();
    void OnIncreseBlindSliderChanged();
    void OnIncreseRaiseSliderChanged();
    void OnNoLimitPotXValueBtnForBlind(int xValForBlind);
    void OnNoLimitPotXValueBtnForRaise(int xValForRaise);
    void OnGetMoreChips();
    void ShowUserActionsBtnsPanel();
    void HideUserActionsBtnsPanel();
    void HideCurrentGameDataPanel();
    bool CheckForEnoughBalance(Chips amount);
    void ShowGetMoreChipsPopup();
    void HideGetMoreChipsPopup();
    void ShowShowActionPopup();
    void HideShowActionPopup();
    void ResetTurnTimeVars();
    void ResetMyPlayerTurnTimerBGForSeenBtn();

    // ---- Round end (RoundEndPart)
    void ShowWinnerPopup();
    void HideWinnerPopup();
    void StartRound();
    void BetBoxToPot(Player& player, Chips amount);
    // `keepChat`: the chat popup stays open (a new deal, a winner).
    void HideAllCommonPopupsDuringGame(bool keepChat = false);

    // ---- Leaving
    void GoToLobbyScreen();
    void ShowServerIssuePopup() override;
    void HideQuickIAPPopup();
    // Closes the friends popup and opens the chat.
    void ShowChatPopup();

    // ---- The parts
    SeatsPart& seats() { return *seats_; }
    CardsPart& cards() { return *cards_; }
    BettingPart& betting() { return *betting_; }
    ChatPart& chat() { return *chat_; }
    RoundEndPart& roundEnd() { return *roundEnd_; }
    DealerPart& dealer() { return *dealer_; }
    SideShowPart& sideShow() { return *sideShow_; }
    VariationsPart& variations() { return *variations_; }
    PrivateTablePart& privateTable() { return *privateTable_; }
    LeavingPart& leaving() { return *leaving_; }
    FairDealPart& fairDeal() { return *fairDeal_; }

    // ---- Interruptions and the screenshot (LeavingPart)
    // Focus lost (a phone call, another application in front): the panels close as after a call.
    void OnApplicationFocus(bool hasFocus);
    // Where the picture of the screen goes; nothing is saved while unset.
    void SetScreenSaver(ScreenSaver* saver);

    // ---- The private table's friends list (PrivateTablePart); the table's sound and vibration
    // `fbFriendsList`: {"data": [{"id", "name", "first_name"}, ...]}.
    void SetMyFBFriendList(const Json& fbFriendsList);
    void OnVibrationOnOff();
    void OnSoundOnOff();
    void RefreshSoundAndVibrationButtons();

    // Helpers
    std::string Money(Chips amount) const;          // symbol + "###,###"
    std::string MoneyWithZero(Chips amount) const;  // symbol + "#,##0"
    std::string Msg(MessageCode code) const;
    bool IsMe(const Player& p) const;
    bool Online();
    void Sound(const std::string& name);
    void Punch(Element* e, float strength, double seconds);
    static void SetShown(Element* e, bool on) {
        if (e) e->SetActive(on);
    }
    static bool Shown(const Element* e) { return e && e->active; }
    static void SetTextOf(Element* e, const std::string& text) {
        if (e) e->SetText(text);
    }
    static void HideChildren(Element* e);
    static void ShowChildren(Element* e);

  private:
    void BindElements();
    void BindSoundAndVibration();
    bool IsVariationMode() const;

    model::TableState held_;

    // The limits' texts and the table's message and background (bound from the layout by name).
    Element* currGameBootAmountText_ = nullptr;
    Element* currGameMaxBlindText_ = nullptr;
    Element* currGameMaxBetText_ = nullptr;
    Element* currGamePotLimitText_ = nullptr;
    Element* tableMessageText_ = nullptr;
    Element* tableBackground_ = nullptr;
    bool isSoundOn_ = true;  // the table's sounds play only while on

    class PartsContext;
    std::unique_ptr<PartsContext> parts_;
    std::unique_ptr<SeatsPart> seats_;
    std::unique_ptr<CardsPart> cards_;
    std::unique_ptr<ChatPart> chat_;
    std::unique_ptr<DealerPart> dealer_;
    std::unique_ptr<SideShowPart> sideShow_;
    std::unique_ptr<VariationsPart> variations_;
    std::unique_ptr<PrivateTablePart> privateTable_;
    std::unique_ptr<BettingPart> betting_;
    std::unique_ptr<LeavingPart> leaving_;
    std::unique_ptr<RoundEndPart> roundEnd_;
    std::unique_ptr<FairDealPart> fairDeal_;
    // The seconds left of the turn of a deal entered mid-way (tableInit), for the timer that follows it.
    std::optional<double> turnSecondsLeft_;
};

}  // namespace mirvo
