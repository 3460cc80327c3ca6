#pragma once

#include "mirvo/model/TableEvents.h"

namespace mirvo {

// Where the table channel hands its incoming events: each decoded once into its typed value of client/model,
// one call per event, in the order received. The sink (the table screen) decides what the event changes and
// what to draw; the channel reads no screen state and keeps only the connection's own work (the ping
// replies, following a switched player, dropping chat while chat is off).
class TableEventSink {
  public:
    virtual ~TableEventSink() = default;

    // ---- The table state
    virtual void OnTableInit(const model::TableInitEvent& e) = 0;
    virtual void OnRoundInit(const model::RoundInitEvent& e) = 0;
    virtual void OnAction(const model::ActionEvent& e) = 0;
    virtual void OnRecalculate(const model::RecalculateEvent& e) = 0;
    virtual void OnTimer(const model::TimerEvent& e) = 0;
    virtual void OnRoundComplete(const model::RoundCompleteEvent& e) = 0;

    // ---- Side show
    virtual void OnSideShowRequest(const model::SideShowRequestEvent& e) = 0;
    virtual void OnSideShowResponse(const model::SideShowResponseEvent& e) = 0;
    virtual void OnSideShowClose() = 0;

    // ---- Cards. OnCardSeen also takes the hand of the "cardSeen" acknowledgement.
    virtual void OnCardSeen(const model::CardSeenEvent& e) = 0;
    virtual void OnCardSeenPlayer(const model::CardSeenPlayerEvent& e) = 0;
    virtual void OnAllCards(const model::AllCardsEvent& e) = 0;
    virtual void OnTableCards(const model::TableCardsEvent& e) = 0;
    virtual void OnSetCards(const model::SetCardsEvent& e) = 0;
    virtual void OnFaceUp(const model::FaceUpEvent& e) = 0;

    // ---- Seats
    virtual void OnSeatInResponse(const model::SeatInResponseEvent& e) = 0;
    virtual void OnSeatInBroadcast(const model::SeatInBroadcastEvent& e) = 0;
    virtual void OnStandUpUser(const model::LeftTableEvent& e) = 0;
    virtual void OnLeave(const model::LeftTableEvent& e) = 0;
    // Another user moved to another table; the channel follows him right after this call.
    virtual void OnLeaveSwitchedPlayer(const model::LeaveSwitchedPlayerEvent& e) = 0;
    virtual void OnAutoPackedExitUser(const model::SeatLostEvent& e) = 0;
    virtual void OnUiStandup(const model::SeatLostEvent& e) = 0;
    // Another player's connection dropped and his seat waits for him, or the wait is over.
    virtual void OnSeatReconnecting(const model::SeatReconnectingEvent& e) { (void)e; }

    // ---- Chat, the dealer and animations
    virtual void OnChat(const model::ChatEvent& e) = 0;
    virtual void OnAnimationBroadcast(const model::AnimationBroadcastEvent& e) = 0;
    virtual void OnDealerMsg(const model::DealerMsgEvent& e) = 0;

    // ---- Variations
    virtual void OnOpenVariationPopup(const model::OpenVariationPopupEvent& e) = 0;
    virtual void OnVariationPopupTimer(const model::VariationPopupTimerEvent& e) = 0;
    virtual void OnCloseVariationPopup() = 0;
    virtual void OnChangedVariation(const model::ChangedVariationEvent& e) = 0;

    // ---- Chips during play
    virtual void OnNotEnoughBalance() = 0;
    virtual void OnPurchaseChips(const model::PurchaseChipsEvent& e) = 0;

    // ---- The connection's own events
    // The table's connection stayed lost past the notice: the user is back in the lobby.
    virtual void OnTableConnectionLost() = 0;
    // The table's connection dropped and is being brought back while the seat waits (`on`), or it is back.
    virtual void OnTableReconnecting(bool on) { (void)on; }
    // A forced sign-out ("autoLogout"): first, while the user sat at the table and keeps his account, the
    // table is left; then, once the launch screen is on its way, the table screen goes.
    virtual void OnSignOutLeavesTable() = 0;
    virtual void OnSignedOut() = 0;
};

}  // namespace mirvo
