#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo/chips/Chips.h"
#include "mirvo/model/Decoded.h"
#include "mirvo/protocol/JsonReader.h"

// The table-state record ("tableInit", "roundInit", and the whole record a deal-type-12 "action" carries)
// decoded once into typed values. Reading is lenient as everywhere on the client: a missing key or a value of
// the wrong type reads as 0, false or "". Player ids and counts are 32-bit values (out-of-range numbers are
// clamped); chip amounts are Chips read with ReadChips, a bad amount reading as its fallback with a warning.

namespace mirvo::model {

// One card as the records carry it ({rank, suit, visibility, isJoker, isBurst}). An entry of a card list that
// is not an object reads as a card of zeros; it keeps its place in the list.
struct Card {
    std::int64_t rank = 0;
    std::int64_t suit = 0;  // 0 spade, 1 heart, 2 club, 3 diamond
    int visibility = 0;     // 1: open (face up)
    bool isJoker = false;
    bool isBurst = false;

    bool operator==(const Card&) const = default;
};

// A hand's value ("finalHands"): the cards that count, whether a variation changed the hand, the number
// shown beside it and the hand type. A missing or malformed "finalHands" reads as all defaults.
struct FinalHands {
    std::vector<Card> cards;    // "cards"; empty when not a list
    bool modifiedHand = false;  // "modifiedHand" reads as the text "true"
    double displayValue = 0;    // "displayValue"; a score, not chips
    int handType = 0;           // "handType"; 0: no hand named

    bool operator==(const FinalHands&) const = default;
};

// A player's cards ("cards": {playerHands, finalHands}).
struct HandCards {
    // "playerHands": nullopt when missing or not a list (the side-show result draws nothing then; the other
    // users of a hand draw it as empty).
    std::optional<std::vector<Card>> playerHands;
    FinalHands finalHands;

    bool operator==(const HandCards&) const = default;
};

// The stakes open to a player ("computeVal"), in chips.
struct ComputeVal {
    Chips blind = 0;
    Chips chaal = 0;
    Chips raise = 0;
    Chips show = 0;
    Chips sideShow = 0;  // key "sideshow"

    bool operator==(const ComputeVal&) const = default;
};

// One entry of the record's "players": a seated player as the server sees him.
struct SeatRecord {
    std::string key;         // the entry's key in "players" (the id as text); empty for an entry of a list
    int id = 0;              // "id": the player index
    int tableId = 0;         // "table_id"
    int userId = 0;          // "user_id"
    std::string userName;    // "username"
    std::string avatar;      // "avatar"
    Chips balance = 0;       // "balance"
    std::string mode;        // "mode": "playing", "packed", "waiting" or "exit"
    std::string lastAction;  // "lastAction": "no-action", "seat-out", "Blind", "Chaal", ...
    bool isCardSeen = false;
    bool isShowPossible = false;
    bool isSideShowPossible = false;
    int blindCnt = 0;       // blinds the player may still play
    int autoPackedCnt = 0;  // "autoPackedCnt"
    // nullopt when the entry has no "computeVal" object. Seating then keeps the seat's earlier stakes; the
    // refresh of a drawn record reads them as zeros.
    std::optional<ComputeVal> computeVal;
    // "cards" when it is an object: sent once a player's hand is revealed. Replaced whole by an update.
    std::optional<HandCards> cards;

    // Play statistics, written by the recalculation (and present in a record only after one).
    Chips outBalance = 0;      // "out_balance"
    int handsPlayed = 0;       // "hands_played"
    int handsWon = 0;          // "hands_won"
    int totalBetCount = 0;     // "total_bet_count"
    Chips totalBetAmount = 0;  // "total_bet_amount"
    Chips totalWonAmount = 0;  // "total_won_amount"
    int roundUserId = 0;       // "round_user_id"

    bool operator==(const SeatRecord&) const = default;
};

// The whole table state: limits, pot, whose turn it is, flags and the seats in the record's order (the seat
// rotation and the recalculation both go by that order).
struct TableState {
    // Limits. `blind` is the number of blind rounds allowed (shown as a count), the others are chips.
    Chips bet = 0;         // "bet": the largest stake on a limit table
    Chips pot = 0;         // "pot": the pot limit
    Chips boot = 0;        // "boot"
    Chips blind = 0;       // "blind"
    Chips chaal = 0;       // "chaal"
    bool isLimit = false;  // "isLimit" == 1

    // "potValue": nullopt when the record has none (seating then keeps the pot shown; a drawn refresh reads
    // it as 0).
    std::optional<Chips> potValue;
    Chips betAmount = 0;  // "betAmount": the current stake

    int currentPlayerId = 0;          // "currentPlayerId": whose turn it is (the winner in a round end)
    int dealerId = 0;                 // "dealerId"
    int actionPlayerId = 0;           // "actionPlayerId": who acted last
    int ownerId = 0;                  // "ownerId": the user who owns a private table
    bool preSideShowRequest = false;  // a side show awaits its answer: the turn's panel stays closed

    // The deal's variation as the record names it (the client takes its variation from "changedVariation").
    std::string variationCode;  // "variationCode"
    int dealType = 0;           // "dealType"
    int dealCardCount = 0;      // "dealCardCount"

    // "players" in the record's order; entries that are not objects are dropped with a warning.
    std::vector<SeatRecord> seats;
    // False when "players" came as a list: its entries have no keys, and a merged update's seats replace
    // them.
    bool seatsKeyed = true;

    bool operator==(const TableState&) const = default;
};

// Decodes a table-state record. Anything that is not an object reads as the empty state.
Decoded<TableState> DecodeTableState(const Json& record);
// The same from the next value of a reader, read in place (no tree; passed over when not an object). Equal
// to DecodeTableState of that value's tree; with a failed reader, the value is to be dropped.
Decoded<TableState> DecodeTableState(protocol::JsonReader& reader);
// Both, also counting the entries of "players" as CountPlayerEntries does.
Decoded<TableState> DecodeTableState(const Json& record, std::size_t& playerEntries);
Decoded<TableState> DecodeTableState(protocol::JsonReader& reader, std::size_t& playerEntries);

// Decodes one player entry (an object); `key` is its key in "players".
SeatRecord DecodeSeatRecord(const Json& entry, std::string key, Warnings& warnings);
Card DecodeCard(const Json& card);
// A list of cards; anything but a list reads as no cards.
std::vector<Card> DecodeCards(const Json& list);
FinalHands DecodeFinalHands(const Json& finalHands);
HandCards DecodeHandCards(const Json& cards);

// The state written back as a record of the wire's shape (for the debug log and the bot's transcript):
// DecodeTableState(EncodeTableState(s)) equals s. Optional values that are absent stay absent.
Json EncodeTableState(const TableState& state);

// The seat whose key in "players" is `key`; null when there is none or the seats came as a list.
const SeatRecord* FindSeatByKey(const TableState& state, std::string_view key);
// The first seat with this player index, null when there is none.
const SeatRecord* FindSeatById(const TableState& state, int id);

// The number of entries of the record's "players" (an object or a list) counting entries of any type; 0
// when there is no such member. The round start goes by this count.
std::size_t CountPlayerEntries(const Json& record);

}  // namespace mirvo::model
