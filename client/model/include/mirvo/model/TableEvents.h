#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/model/TableState.h"
#include "mirvo/model/TableUpdate.h"

// The table channel's incoming events as typed values, one struct per event with its decoder. Each decoder
// reads the keys the client reads today, with the same fallbacks (a missing key or a value of the wrong type
// reads as 0, false or ""; chip amounts through ReadChips). A payload that is not an object reads as the
// event with every field at its fallback. Events that carry nothing the client reads (side-show-close,
// closeVariationPopup, notEnoughBalance, packPing, leaveFuncPing, serverIssue) have no struct.

namespace mirvo::model {

// "tableInit": the table entered. The record's limits, flags and seats; the limits' pot and stake are
// state.potValue (0 when missing) and state.betAmount.
struct TableInitEvent {
    TableState state;
    std::size_t playerEntries = 0;  // entries of "players" of any type (seating happens when > 0)
};
Decoded<TableInitEvent> DecodeTableInit(const Json& payload);

// "roundInit": a new deal. The limits as in tableInit (its pot and stake are not applied to the limits);
// seating happens when playerEntries > 0, the new-round popup when > 1, the back button when == 1.
struct RoundInitEvent {
    TableState state;
    std::size_t playerEntries = 0;
};
Decoded<RoundInitEvent> DecodeRoundInit(const Json& payload);

// "action": a partial record to merge, or a whole one under deal type 12 (see ApplyAction).
using ActionEvent = ActionUpdate;
inline Decoded<ActionEvent> DecodeAction(const Json& payload) {
    return DecodeActionUpdate(payload);
}

// "recalculate": see ApplyRecalculate.
using RecalculateEvent = Recalculate;

// "timer": a turn's timer starts for the current player. The screen reads nothing from it.
struct TimerEvent {
    int currentPlayerId = 0;  // "currentPlayerId"
    int playerId = 0;         // "playerId": the player awaited
    bool preSideShowRequest = false;
    int timer = 0;  // "timer"
};
TimerEvent DecodeTimer(const Json& payload);

// One winner of the server's "winners" list ({id, amount, handType}); the client declares the winner from
// the merged state instead (DeriveRoundWinner).
struct RoundWinnerEntry {
    int id = 0;
    Chips amount = 0;
    int handType = 0;

    bool operator==(const RoundWinnerEntry&) const = default;
};

// "roundComplete": a partial record merged into the held state (always merged, whatever the deal type),
// after which the held state's current player is declared the winner (DeriveRoundWinner).
struct RoundCompleteEvent {
    ActionUpdate update;
    std::vector<RoundWinnerEntry> winners;  // "winners"
};
Decoded<RoundCompleteEvent> DecodeRoundComplete(const Json& payload);

// One hand of "allCards" (an object entry of its "cards" list).
struct ShownHand {
    int id = 0;                     // "id"
    std::vector<Card> playerHands;  // "playerHands"; empty when not a list
    FinalHands finalHands;          // "finalHands"
};

// "allCards": the show; every contender's hand and the winners. The winner's hand type is taken from the
// last hand of the first winner's id.
struct AllCardsEvent {
    std::vector<ShownHand> hands;  // object entries of "cards" (a list); anything else: none
    std::vector<int>
        winnerPlayerIds;  // "winnerPlayerId" when a list; winners are declared only when not empty
    int winnerHandType = 0;
};
AllCardsEvent DecodeAllCards(const Json& payload);

// "tableCards": the open table cards (the payload itself is the list; anything else: no cards).
struct TableCardsEvent {
    std::vector<Card> cards;
};
TableCardsEvent DecodeTableCards(const Json& payload);

// "set-cards": the user's own hand ("cards": {playerHands, finalHands}); a playerHands of nullopt is drawn
// as an empty hand.
struct SetCardsEvent {
    HandCards cards;
};
SetCardsEvent DecodeSetCards(const Json& payload);

// "card-seen" and the "cardSeen" acknowledgement: the user's hand after seeing it, his new stakes and the
// show rule. The two flags read as the text "true".
struct CardSeenEvent {
    int playerId = 0;                      // "playerId"
    HandCards cards;                       // "cards"
    std::optional<ComputeVal> computeVal;  // when "computeVal" is an object (blind, chaal, raise are used)
    bool isShowPossible = false;
    bool isSideShowPossible = false;
};
Decoded<CardSeenEvent> DecodeCardSeen(const Json& payload);

// "cardSeenPlayer": a player saw his cards (ids of 0 or less are ignored by the screen).
struct CardSeenPlayerEvent {
    int playerId = 0;
};
CardSeenPlayerEvent DecodeCardSeenPlayer(const Json& payload);

// "faceup": a player's open cards.
struct FaceUpEvent {
    int playerIndex = 0;
    std::vector<Card> cards;  // "cards"; empty when not a list
};
FaceUpEvent DecodeFaceUp(const Json& payload);

// "side-show-request": `who` asks `whom` for a side show; the asker's balance after his stake.
struct SideShowRequestEvent {
    int who = 0;
    int whom = 0;
    Chips whoBalance = 0;
};
Decoded<SideShowRequestEvent> DecodeSideShowRequest(const Json& payload);

// One hand of a side-show result, keyed by the player's id as text.
struct SideShowHand {
    std::string key;
    HandCards cards;  // playerHands nullopt: not drawn
};

// "side-show-server-response": the winner, and for the pair only their hands.
struct SideShowResponseEvent {
    int winnerPlayerId = 0;
    std::vector<SideShowHand> hands;  // object entries of "cards" when it is an object
};
SideShowResponseEvent DecodeSideShowResponse(const Json& payload);
// The hand of the player with this index; null when the response has none.
const SideShowHand* FindSideShowHand(const SideShowResponseEvent& response, int playerIndex);

// A player taking a seat: the seat-in answer's and the seat-in broadcast's player.
struct SeatInPlayer {
    int userId = 0;        // "userId"
    int playerIndex = 0;   // "playerIndex"
    std::string userName;  // "userName"
    std::string avatar;    // "avatar"
};

// "seatInServerResponse": the answer to the user's seat-in (`status` reads as the text "true").
struct SeatInResponseEvent {
    bool status = false;
    SeatInPlayer player;
};
SeatInResponseEvent DecodeSeatInResponse(const Json& payload);

// "seatInPlayerBroadcast": another user took a seat (the user's own one is ignored by the channel).
using SeatInBroadcastEvent = SeatInPlayer;
SeatInBroadcastEvent DecodeSeatInBroadcast(const Json& payload);

// "standUpUser" and "leave": a player left his seat or the table.
struct LeftTableEvent {
    int playerId = 0;
    std::string userName;  // the dealer announces him unless it is the text "null"
    // "playerCount" unless missing or the text "null": the players still seated.
    std::optional<std::int64_t> playerCount;
};
LeftTableEvent DecodeLeftTable(const Json& payload);

// "autoPackedExitUser" and "uiStandup": a player (the user himself, for uiStandup) lost his seat.
struct SeatLostEvent {
    int playerId = 0;
};
SeatLostEvent DecodeSeatLost(const Json& payload);

// "seatReconnecting": a player's connection dropped (`reconnecting`) and his seat waits for him, or he is
// back or was not waited for any longer.
struct SeatReconnectingEvent {
    int playerId = 0;
    bool reconnecting = false;
};
SeatReconnectingEvent DecodeSeatReconnecting(const Json& payload);

// "leaveSwitchedPlayer": a player moved to another table; the user follows unless it is himself.
struct LeaveSwitchedPlayerEvent {
    int userId = 0;
    int tableId = 0;  // "table_id"
};
LeaveSwitchedPlayerEvent DecodeLeaveSwitchedPlayer(const Json& payload);

// "chat": a line from a player.
struct ChatEvent {
    int senderPlayerIndex = 0;
    std::string senderUserName;
    std::string message;
};
ChatEvent DecodeChat(const Json& payload);

// "animationBroadcast": an animation every table screen plays. Only the fields of its type are used:
// BetAmountBoxAnim (betAmount, when playerIndex > 0), WinnerAmountBoxAnim (winnerPlayerIndex,
// winningAmount), ShowActionAnim (showActionUserName). A missing or malformed "animData" reads as empty.
struct AnimationBroadcastEvent {
    int playerIndex = 0;
    std::string animationType;
    Chips betAmount = 0;
    int winnerPlayerIndex = 0;
    Chips winningAmount = 0;
    std::string showActionUserName;
};
Decoded<AnimationBroadcastEvent> DecodeAnimationBroadcast(const Json& payload);

// "dealerMsg": a message code for the dealer to say, with its two names.
struct DealerMsgEvent {
    std::string msg;  // a message code, looked up in the user's language
    std::string name1;
    std::string name2;
    bool onTop = false;              // "isDisplayOnTop" read as a flag
    std::string isDisplayOnTopText;  // the value as received, "null" when missing (for the log line)
};
DealerMsgEvent DecodeDealerMsg(const Json& payload);

// "openVariationPopup": a player picks the next variation (the user, when playerIndex is his).
struct OpenVariationPopupEvent {
    int playerIndex = 0;
    std::string playerName;
    std::string avatar;
};
OpenVariationPopupEvent DecodeOpenVariationPopup(const Json& payload);

// "variationPopupTimer": whole seconds left to pick.
struct VariationPopupTimerEvent {
    int timer = 0;
};
VariationPopupTimerEvent DecodeVariationPopupTimer(const Json& payload);

// "changedVariation": the variation in force from this deal on, named by its catalogue code.
struct ChangedVariationEvent {
    int variationId = 0;
};
ChangedVariationEvent DecodeChangedVariation(const Json& payload);

// "purchaseChips": a player's balance after buying chips during play.
struct PurchaseChipsEvent {
    int playerId = 0;
    Chips balance = 0;
};
Decoded<PurchaseChipsEvent> DecodePurchaseChips(const Json& payload);

}  // namespace mirvo::model
