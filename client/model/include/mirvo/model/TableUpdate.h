#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mirvo/model/TableState.h"

// Updates of the table state and the pure functions that apply them: the merge of an "action" (or
// "roundComplete") update, the copy of a "recalculate" and the rule of deal type 12.

namespace mirvo::model {

// A partial "computeVal": the stakes an update names.
struct ComputeValUpdate {
    std::optional<Chips> blind;
    std::optional<Chips> chaal;
    std::optional<Chips> raise;
    std::optional<Chips> show;
    std::optional<Chips> sideShow;

    bool operator==(const ComputeValUpdate&) const = default;
};

// A partial player entry: every field the update carries, keyed like the state's seats. The recalculation's
// entries have the same shape (only their statistics and balance are copied).
struct SeatUpdate {
    std::string key;  // the entry's key in "players"; empty for an entry of a list
    std::optional<int> id;
    std::optional<int> tableId;
    std::optional<int> userId;
    std::optional<std::string> userName;
    std::optional<std::string> avatar;
    std::optional<Chips> balance;
    std::optional<std::string> mode;
    std::optional<std::string> lastAction;
    std::optional<bool> isCardSeen;
    std::optional<bool> isShowPossible;
    std::optional<bool> isSideShowPossible;
    std::optional<int> blindCnt;
    std::optional<int> autoPackedCnt;
    // Outer: the key was there. Inner nullopt: its value was not an object, which clears the seat's stakes.
    // An object is merged field by field into the seat's stakes (into zeros when the seat has none).
    std::optional<std::optional<ComputeValUpdate>> computeVal;
    // Outer: the key was there; it replaces the seat's cards whole (inner nullopt: not an object, no cards).
    std::optional<std::optional<HandCards>> cards;
    std::optional<Chips> outBalance;
    std::optional<int> handsPlayed;
    std::optional<int> handsWon;
    std::optional<int> totalBetCount;
    std::optional<Chips> totalBetAmount;
    std::optional<Chips> totalWonAmount;
    std::optional<int> roundUserId;

    bool operator==(const SeatUpdate&) const = default;
};

// How an update's "players" came.
enum class PlayersShape {
    Absent,  // no "players" key
    Keyed,   // an object keyed by id: merged
    Listed,  // a list: ignored by the merge, read in order as a whole record
    Other,   // anything else: ignored
};

// A partial table-state record as an "action" or "roundComplete" carries it: a present key overwrites the
// state's value, an absent one leaves it.
struct ActionUpdate {
    std::optional<Chips> bet;
    std::optional<Chips> pot;
    std::optional<Chips> boot;
    std::optional<Chips> blind;
    std::optional<Chips> chaal;
    std::optional<bool> isLimit;
    std::optional<Chips> potValue;
    std::optional<Chips> betAmount;
    std::optional<int> currentPlayerId;
    std::optional<int> dealerId;
    std::optional<int> actionPlayerId;
    std::optional<int> ownerId;
    std::optional<bool> preSideShowRequest;
    std::optional<std::string> variationCode;
    std::optional<int> dealType;
    std::optional<int> dealCardCount;

    PlayersShape playersShape = PlayersShape::Absent;
    std::vector<SeatUpdate> seats;  // the object entries of "players" (Keyed or Listed), in order

    bool operator==(const ActionUpdate&) const = default;
};

// Decodes an "action" or "roundComplete" payload; anything that is not an object is the empty update.
Decoded<ActionUpdate> DecodeActionUpdate(const Json& payload);
Decoded<ActionUpdate> DecodeActionUpdate(protocol::JsonReader& reader);  // in place, as DecodeTableState
SeatUpdate DecodeSeatUpdate(const Json& entry, std::string key, Warnings& warnings);

// `update` applied to `state`: every field the update carries overwrites the state's. Its seats (only when
// "players" is an object) are found by key and updated field by field; an unknown key is appended at the end
// of the seats; "computeVal" is merged field by field when both sides have one, else replaced; "cards" is
// replaced. Seats held as a list are dropped first (they have no keys to merge by).
TableState Merge(const TableState& state, const ActionUpdate& update);

// The update read as a whole record (what a deal-type-12 "action" is drawn from): absent fields at their
// defaults, the seats of a keyed or listed "players" in order.
TableState ToTableState(const ActionUpdate& update);

// A "recalculate" record: whose turn it is, the pot, and the statistics of the deal's players in the order of
// the table state's seats.
struct Recalculate {
    int currentPlayerId = 0;  // 0 once the deal is settled
    Chips potValue = 0;
    std::vector<SeatUpdate> seats;  // the object entries of "players" (an object or a list), in order

    bool operator==(const Recalculate&) const = default;
};

Decoded<Recalculate> DecodeRecalculate(const Json& payload);
Decoded<Recalculate> DecodeRecalculate(protocol::JsonReader& reader);

// The recalculation applied to the held state: currentPlayerId and potValue are copied; then the seats are
// paired by position, and into every seat not in mode "exit" the paired entry's out_balance, hands_played,
// hands_won, total_bet_count, total_bet_amount, total_won_amount, balance and round_user_id are copied when
// the entry has them.
TableState ApplyRecalculate(const TableState& state, const Recalculate& recalc);

// The game being played, as far as the table state cares.
enum class TableMode { PureTeenPatti, Variations, PrivateTable };

// The deal type whose "action" carries the whole table state.
inline constexpr int kFullRecordDealType = 12;

// True when an "action" is the whole record: deal type 12 in the variations game or at a private table.
bool ActionIsWholeRecord(int dealType, TableMode mode);

// What an "action" leaves: the state to draw and the state to hold.
struct ActionResult {
    TableState drawn;
    TableState held;
};

// An "action": merged into the held state and drawn from there, or (ActionIsWholeRecord) drawn by itself
// while the held state stays as it was.
ActionResult ApplyAction(const TableState& held, const ActionUpdate& update, int dealType, TableMode mode);

// The winner a "roundComplete" declares once merged into the held state: its current player, with the hand
// type in the cards of the last seat of that id (0 when there is none, or it has no cards).
struct RoundWinner {
    int playerId = 0;
    int handType = 0;

    bool operator==(const RoundWinner&) const = default;
};
RoundWinner DeriveRoundWinner(const TableState& merged);

}  // namespace mirvo::model
