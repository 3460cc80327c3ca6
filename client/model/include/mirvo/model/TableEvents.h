#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mirvo/fair/FairDeal.h"
#include "mirvo/model/TableState.h"
#include "mirvo/model/TableUpdate.h"

// The table channel's incoming events as typed values, one struct per event with its decoder. Each decoder
// reads the keys the client reads today, with the same fallbacks (a missing key or a value of the wrong type
// reads as 0, false or ""; chip amounts through ReadChips). A payload that is not an object reads as the
// event with every field at its fallback. Events that carry nothing the client reads (side-show-close,
// closeVariationPopup, notEnoughBalance, packPing, leaveFuncPing, serverIssue) have no struct.
//
// Every decoder also reads in place from a protocol::JsonReader standing before the payload (no tree is
// built; the payload is passed over whole) with the same result as from the payload's tree. Chip amounts
// are checked: negative ones, those beyond 2^53 - 1 and those that are no number are refused with a warning
// (a field of a partial record then stays as it was, another field reads as 0).

namespace mirvo::model {

// "tableInit": the table entered. The record's limits, flags and seats; the limits' pot and stake are
// state.potValue (0 when missing) and state.betAmount.
struct TableInitEvent {
    TableState state;
    std::size_t playerEntries = 0;  // entries of "players" of any type (seating happens when > 0)
    // "fairDeal" of the deal running when the table was entered (see RoundInitEvent).
    std::optional<fair::Announcement> fairDeal;
    // "putIn" (an extra field): player id -> chips he has put into the deal running when the table was
    // entered. Ids that are not numbers and refused amounts are left out.
    std::map<int, Chips> putIn;
    // "turnSecondsLeft" (an extra field): seconds left of the current player's turn in the deal running
    // when the table was entered; nullopt when absent, not a number or negative.
    std::optional<double> turnSecondsLeft;

    bool operator==(const TableInitEvent&) const = default;
};
Decoded<TableInitEvent> DecodeTableInit(const Json& payload);
Decoded<TableInitEvent> DecodeTableInit(protocol::JsonReader& reader);

// "roundInit": a new deal. The limits as in tableInit (its pot and stake are not applied to the limits);
// seating happens when playerEntries > 0, the new-round popup when > 1, the back button when == 1.
struct RoundInitEvent {
    TableState state;
    std::size_t playerEntries = 0;
    // "fairDeal": the deal's commitment, dealing order and client seeds; nullopt when missing or not an
    // object. An algorithm other than fair::kAlgorithm reads with an empty commitment (it cannot be checked).
    std::optional<fair::Announcement> fairDeal;

    bool operator==(const RoundInitEvent&) const = default;
};
Decoded<RoundInitEvent> DecodeRoundInit(const Json& payload);
Decoded<RoundInitEvent> DecodeRoundInit(protocol::JsonReader& reader);

// "action": a partial record to merge, or a whole one under deal type 12 (see ApplyAction).
using ActionEvent = ActionUpdate;
inline Decoded<ActionEvent> DecodeAction(const Json& payload) {
    return DecodeActionUpdate(payload);
}
inline Decoded<ActionEvent> DecodeAction(protocol::JsonReader& reader) {
    return DecodeActionUpdate(reader);
}

// "recalculate": see ApplyRecalculate.
using RecalculateEvent = Recalculate;

// "timer": a turn's timer starts for the current player. The screen reads nothing from it.
struct TimerEvent {
    int currentPlayerId = 0;  // "currentPlayerId"
    int playerId = 0;         // "playerId": the player awaited
    bool preSideShowRequest = false;
    int timer = 0;  // "timer"

    bool operator==(const TimerEvent&) const = default;
};
TimerEvent DecodeTimer(const Json& payload);
TimerEvent DecodeTimer(protocol::JsonReader& reader);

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
// "fairReveal" of a round end: the server's seed of the deal it names.
struct FairReveal {
    std::uint64_t dealNo = 0;  // "dealNo"
    std::string serverSeed;    // "serverSeed"

    bool operator==(const FairReveal&) const = default;
};

struct RoundCompleteEvent {
    ActionUpdate update;
    std::vector<RoundWinnerEntry> winners;  // "winners"
    std::optional<FairReveal> fairReveal;   // when "fairReveal" is an object

    bool operator==(const RoundCompleteEvent&) const = default;
};
Decoded<RoundCompleteEvent> DecodeRoundComplete(const Json& payload);
Decoded<RoundCompleteEvent> DecodeRoundComplete(protocol::JsonReader& reader);

// One hand of "allCards" (an object entry of its "cards" list).
struct ShownHand {
    int id = 0;                     // "id"
    std::vector<Card> playerHands;  // "playerHands"; empty when not a list
    FinalHands finalHands;          // "finalHands"

    bool operator==(const ShownHand&) const = default;
};

// "allCards": the show; every contender's hand and the winners. The winner's hand type is taken from the
// last hand of the first winner's id.
struct AllCardsEvent {
    std::vector<ShownHand> hands;  // object entries of "cards" (a list); anything else: none
    std::vector<int>
        winnerPlayerIds;  // "winnerPlayerId" when a list; winners are declared only when not empty
    int winnerHandType = 0;

    bool operator==(const AllCardsEvent&) const = default;
};
AllCardsEvent DecodeAllCards(const Json& payload);
AllCardsEvent DecodeAllCards(protocol::JsonReader& reader);

// "tableCards": the open table cards (the payload itself is the list; anything else: no cards).
struct TableCardsEvent {
    std::vector<Card> cards;

    bool operator==(const TableCardsEvent&) const = default;
};
TableCardsEvent DecodeTableCards(const Json& payload);
TableCardsEvent DecodeTableCards(protocol::JsonReader& reader);

// "set-cards": the user's own hand ("cards": {playerHands, finalHands}); a playerHands of nullopt is drawn
// as an empty hand.
struct SetCardsEvent {
    HandCards cards;

    bool operator==(const SetCardsEvent&) const = default;
};
SetCardsEvent DecodeSetCards(const Json& payload);
SetCardsEvent DecodeSetCards(protocol::JsonReader& reader);

// "card-seen" and the "cardSeen" acknowledgement: the user's hand after seeing it, his new stakes and the
// show rule. The two flags read as the text "true".
struct CardSeenEvent {
    int playerId = 0;                      // "playerId"
    HandCards cards;                       // "cards"
    std::optional<ComputeVal> computeVal;  // when "computeVal" is an object (blind, chaal, raise are used)
    bool isShowPossible = false;
    bool isSideShowPossible = false;

    bool operator==(const CardSeenEvent&) const = default;
};
Decoded<CardSeenEvent> DecodeCardSeen(const Json& payload);
Decoded<CardSeenEvent> DecodeCardSeen(protocol::JsonReader& reader);

// "cardSeenPlayer": a player saw his cards (ids of 0 or less are ignored by the screen).
struct CardSeenPlayerEvent {
    int playerId = 0;

    bool operator==(const CardSeenPlayerEvent&) const = default;
};
CardSeenPlayerEvent DecodeCardSeenPlayer(const Json& payload);
CardSeenPlayerEvent DecodeCardSeenPlayer(protocol::JsonReader& reader);

// "faceup": a player's open cards.
struct FaceUpEvent {
    int playerIndex = 0;
    std::vector<Card> cards;  // "cards"; empty when not a list

    bool operator==(const FaceUpEvent&) const = default;
};
FaceUpEvent DecodeFaceUp(const Json& payload);
FaceUpEvent DecodeFaceUp(protocol::JsonReader& reader);

// "side-show-request": `who` asks `whom` for a side show; the asker's balance after his stake, when the
// server sent a usable one.
struct SideShowRequestEvent {
    int who = 0;
    int whom = 0;
    std::optional<Chips> whoBalance;

    bool operator==(const SideShowRequestEvent&) const = default;
};
Decoded<SideShowRequestEvent> DecodeSideShowRequest(const Json& payload);
Decoded<SideShowRequestEvent> DecodeSideShowRequest(protocol::JsonReader& reader);

// One hand of a side-show result, keyed by the player's id as text.
struct SideShowHand {
    std::string key;
    HandCards cards;  // playerHands nullopt: not drawn

    bool operator==(const SideShowHand&) const = default;
};

// "side-show-server-response": the winner, and for the pair only their hands.
struct SideShowResponseEvent {
    int winnerPlayerId = 0;
    std::vector<SideShowHand> hands;  // object entries of "cards" when it is an object

    bool operator==(const SideShowResponseEvent&) const = default;
};
SideShowResponseEvent DecodeSideShowResponse(const Json& payload);
SideShowResponseEvent DecodeSideShowResponse(protocol::JsonReader& reader);
// The hand of the player with this index; null when the response has none.
const SideShowHand* FindSideShowHand(const SideShowResponseEvent& response, int playerIndex);

// A player taking a seat: the seat-in answer's and the seat-in broadcast's player.
struct SeatInPlayer {
    int userId = 0;        // "userId"
    int playerIndex = 0;   // "playerIndex"
    std::string userName;  // "userName"
    std::string avatar;    // "avatar"

    bool operator==(const SeatInPlayer&) const = default;
};

// "seatInServerResponse": the answer to the user's seat-in (`status` reads as the text "true").
struct SeatInResponseEvent {
    bool status = false;
    SeatInPlayer player;

    bool operator==(const SeatInResponseEvent&) const = default;
};
SeatInResponseEvent DecodeSeatInResponse(const Json& payload);
SeatInResponseEvent DecodeSeatInResponse(protocol::JsonReader& reader);

// "seatInPlayerBroadcast": another user took a seat (the user's own one is ignored by the channel).
using SeatInBroadcastEvent = SeatInPlayer;
SeatInBroadcastEvent DecodeSeatInBroadcast(const Json& payload);
SeatInBroadcastEvent DecodeSeatInBroadcast(protocol::JsonReader& reader);

// "standUpUser" and "leave": a player left his seat or the table.
struct LeftTableEvent {
    int playerId = 0;
    std::string userName;  // the dealer announces him unless it is the text "null"
    // "playerCount" unless missing or the text "null": the players still seated.
    std::optional<std::int64_t> playerCount;

    bool operator==(const LeftTableEvent&) const = default;
};
LeftTableEvent DecodeLeftTable(const Json& payload);
LeftTableEvent DecodeLeftTable(protocol::JsonReader& reader);

// "autoPackedExitUser" and "uiStandup": a player (the user himself, for uiStandup) lost his seat.
struct SeatLostEvent {
    int playerId = 0;

    bool operator==(const SeatLostEvent&) const = default;
};
SeatLostEvent DecodeSeatLost(const Json& payload);
SeatLostEvent DecodeSeatLost(protocol::JsonReader& reader);

// "seatReconnecting": a player's connection dropped (`reconnecting`) and his seat waits for him, or he is
// back or was not waited for any longer.
struct SeatReconnectingEvent {
    int playerId = 0;
    bool reconnecting = false;
};
SeatReconnectingEvent DecodeSeatReconnecting(const Json& payload);
SeatReconnectingEvent DecodeSeatReconnecting(protocol::JsonReader& reader);

// "leaveSwitchedPlayer": a player moved to another table; the user follows unless it is himself.
struct LeaveSwitchedPlayerEvent {
    int userId = 0;
    int tableId = 0;  // "table_id"

    bool operator==(const LeaveSwitchedPlayerEvent&) const = default;
};
LeaveSwitchedPlayerEvent DecodeLeaveSwitchedPlayer(const Json& payload);
LeaveSwitchedPlayerEvent DecodeLeaveSwitchedPlayer(protocol::JsonReader& reader);

// "chat": a line from a player.
struct ChatEvent {
    int senderPlayerIndex = 0;
    std::string senderUserName;
    std::string message;

    bool operator==(const ChatEvent&) const = default;
};
ChatEvent DecodeChat(const Json& payload);
ChatEvent DecodeChat(protocol::JsonReader& reader);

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

    bool operator==(const AnimationBroadcastEvent&) const = default;
};
Decoded<AnimationBroadcastEvent> DecodeAnimationBroadcast(const Json& payload);
Decoded<AnimationBroadcastEvent> DecodeAnimationBroadcast(protocol::JsonReader& reader);

// "dealerMsg": a message code for the dealer to say, with its two names.
struct DealerMsgEvent {
    std::string msg;  // a message code, looked up in the user's language
    std::string name1;
    std::string name2;
    bool onTop = false;              // "isDisplayOnTop" read as a flag
    std::string isDisplayOnTopText;  // the value as received, "null" when missing (for the log line)

    bool operator==(const DealerMsgEvent&) const = default;
};
DealerMsgEvent DecodeDealerMsg(const Json& payload);
DealerMsgEvent DecodeDealerMsg(protocol::JsonReader& reader);

// "openVariationPopup": a player picks the next variation (the user, when playerIndex is his).
struct OpenVariationPopupEvent {
    int playerIndex = 0;
    std::string playerName;
    std::string avatar;

    bool operator==(const OpenVariationPopupEvent&) const = default;
};
OpenVariationPopupEvent DecodeOpenVariationPopup(const Json& payload);
OpenVariationPopupEvent DecodeOpenVariationPopup(protocol::JsonReader& reader);

// "variationPopupTimer": whole seconds left to pick.
struct VariationPopupTimerEvent {
    int timer = 0;

    bool operator==(const VariationPopupTimerEvent&) const = default;
};
VariationPopupTimerEvent DecodeVariationPopupTimer(const Json& payload);
VariationPopupTimerEvent DecodeVariationPopupTimer(protocol::JsonReader& reader);

// "changedVariation": the variation in force from this deal on, named by its catalogue code.
struct ChangedVariationEvent {
    int variationId = 0;

    bool operator==(const ChangedVariationEvent&) const = default;
};
ChangedVariationEvent DecodeChangedVariation(const Json& payload);
ChangedVariationEvent DecodeChangedVariation(protocol::JsonReader& reader);

// "purchaseChips": a player's balance after buying chips during play.
struct PurchaseChipsEvent {
    int playerId = 0;
    std::optional<Chips> balance;  // absent or out of range: the seat keeps what it shows

    bool operator==(const PurchaseChipsEvent&) const = default;
};
Decoded<PurchaseChipsEvent> DecodePurchaseChips(const Json& payload);
Decoded<PurchaseChipsEvent> DecodePurchaseChips(protocol::JsonReader& reader);

}  // namespace mirvo::model
