/*
 * Applies partial table records to the state the client holds. A payload is decoded into an update
 * whose absent fields stay empty, and the Apply functions then write only the fields that are
 * present. Merge lays an update over a held state, ToTableState lays it over an empty one, and
 * ApplyAction chooses between them. A recalculation takes its own path and pairs seats by position
 * instead of by key. States come in by const reference and go out as new values, so the held one
 * is never changed.
 */
#include "mirvo/model/TableUpdate.h"

#include <utility>

#include "Decoders.h"
#include "Read.h"

namespace mirvo::model {

using namespace read;

namespace {

template <class T>
void Set(T& target, const std::optional<T>& value) {
    // Presence decides, not the value: a sent 0, false or empty text does overwrite the target.
    if (value) target = *value;
}

void Apply(ComputeVal& c, const ComputeValUpdate& u) {
    Set(c.blind, u.blind);
    Set(c.chaal, u.chaal);
    Set(c.raise, u.raise);
    Set(c.show, u.show);
    Set(c.sideShow, u.sideShow);
}

void Apply(SeatRecord& s, const SeatUpdate& u) {
    Set(s.id, u.id);
    Set(s.tableId, u.tableId);
    Set(s.userId, u.userId);
    Set(s.userName, u.userName);
    Set(s.avatar, u.avatar);
    Set(s.balance, u.balance);
    Set(s.mode, u.mode);
    Set(s.lastAction, u.lastAction);
    Set(s.isCardSeen, u.isCardSeen);
    Set(s.isShowPossible, u.isShowPossible);
    Set(s.isSideShowPossible, u.isSideShowPossible);
    Set(s.blindCnt, u.blindCnt);
    Set(s.autoPackedCnt, u.autoPackedCnt);
    if (u.computeVal) {
        // There are three cases: an empty outer optional leaves the seat's figures alone, an empty
        // inner one clears them, and a full one updates them figure by figure.
        if (!*u.computeVal) {
            s.computeVal.reset();
        } else {
            // Figures are merged into what the seat holds; a seat without any starts from a
            // default record.
            if (!s.computeVal) s.computeVal = ComputeVal{};
            Apply(*s.computeVal, **u.computeVal);
        }
    }
    // Cards are replaced as a whole, not merged field by field.
    if (u.cards) s.cards = *u.cards;
    Set(s.outBalance, u.outBalance);
    Set(s.handsPlayed, u.handsPlayed);
    Set(s.handsWon, u.handsWon);
    Set(s.totalBetCount, u.totalBetCount);
    Set(s.totalBetAmount, u.totalBetAmount);
    Set(s.totalWonAmount, u.totalWonAmount);
    Set(s.roundUserId, u.roundUserId);
}

void ApplyFields(TableState& t, const ActionUpdate& u) {
    Set(t.bet, u.bet);
    Set(t.pot, u.pot);
    Set(t.boot, u.boot);
    Set(t.blind, u.blind);
    Set(t.chaal, u.chaal);
    Set(t.isLimit, u.isLimit);
    // The state's potValue is itself optional, so Set could not deduce its type here.
    if (u.potValue) t.potValue = u.potValue;
    Set(t.betAmount, u.betAmount);
    Set(t.currentPlayerId, u.currentPlayerId);
    Set(t.dealerId, u.dealerId);
    Set(t.actionPlayerId, u.actionPlayerId);
    Set(t.ownerId, u.ownerId);
    Set(t.preSideShowRequest, u.preSideShowRequest);
    Set(t.variationCode, u.variationCode);
    Set(t.dealType, u.dealType);
    Set(t.dealCardCount, u.dealCardCount);
}

SeatRecord NewSeat(const SeatUpdate& u) {
    SeatRecord s;
    // Apply never touches the key, so it is set here; Merge finds the seat by it later.
    s.key = u.key;
    Apply(s, u);
    return s;
}

}  // namespace

SeatUpdate DecodeSeatUpdate(const Json& entry, std::string key, Warnings& warnings) {
    return gen::SeatUpdateOf(entry, std::move(key), warnings);
}

// A whole entry reads as an update of every field applied to an empty seat: a missing key reads as the
// field's default, as everywhere on the client.
SeatRecord DecodeSeatRecord(const Json& entry, std::string key, Warnings& warnings) {
    return NewSeat(DecodeSeatUpdate(entry, std::move(key), warnings));
}

Decoded<ActionUpdate> DecodeActionUpdate(const Json& payload) {
    return gen::ActionUpdateOf(payload);
}

Decoded<ActionUpdate> DecodeActionUpdate(protocol::JsonReader& reader) {
    return gen::FromReader(reader, [](auto& v) { return gen::ActionUpdateOf(v); });
}

TableState Merge(const TableState& state, const ActionUpdate& update) {
    TableState t = state;
    ApplyFields(t, update);
    // Without keyed players the held seats stay as they are; only the table's own fields have
    // changed.
    if (update.playersShape != PlayersShape::Keyed) return t;
    // Seats held from a list have no keys to match, so they are dropped and built again from this
    // update.
    if (!t.seatsKeyed) {
        t.seats.clear();
        t.seatsKeyed = true;
    }
    for (const SeatUpdate& u : update.seats) {
        SeatRecord* seat = nullptr;
        // With held seats "1" and "2" and an update for "2" and "5", "2" is changed, "5" is added
        // at the end and "1" stays. The search is done anew for each update because push_back may
        // move the seats, and it also finds seats added earlier in this loop.
        for (SeatRecord& s : t.seats) {
            if (s.key == u.key) {
                seat = &s;
                break;
            }
        }
        if (seat) {
            Apply(*seat, u);
        } else {
            t.seats.push_back(NewSeat(u));
        }
    }
    return t;
}

TableState ToTableState(const ActionUpdate& update) {
    TableState t;
    ApplyFields(t, update);
    // With neither shape there are no seats to build, and the table's own fields are returned
    // alone.
    if (update.playersShape != PlayersShape::Keyed && update.playersShape != PlayersShape::Listed) return t;
    t.seatsKeyed = update.playersShape == PlayersShape::Keyed;
    t.seats.reserve(update.seats.size());
    for (const SeatUpdate& u : update.seats) t.seats.push_back(NewSeat(u));
    return t;
}

namespace {

template <class V>
Decoded<Recalculate> RecalculateOf(V& payload) {
    Decoded<Recalculate> out;
    gen::Members(payload, [&](std::string_view key, auto& v) {
        if (gen::Is(key, "currentPlayerId")) {
            out.value.currentPlayerId = gen::Int32(v);
        } else if (gen::Is(key, "potValue")) {
            out.value.potValue = gen::Amount(v, "potValue", out.warnings).value_or(0);
        } else if (gen::Is(key, "players")) {
            out.value.seats = gen::SeatUpdatesOf(v, out.warnings);
        }
    });
    return out;
}

}  // namespace

Decoded<TableState> DecodeTableState(const Json& record) {
    return gen::TableStateOf(record, nullptr);
}

Decoded<TableState> DecodeTableState(protocol::JsonReader& reader) {
    return gen::FromReader(reader, [](auto& v) { return gen::TableStateOf(v, nullptr); });
}

Decoded<TableState> DecodeTableState(const Json& record, std::size_t& playerEntries) {
    // Cleared first, so the caller never sees a count from an earlier call.
    playerEntries = 0;
    return gen::TableStateOf(record, &playerEntries);
}

Decoded<TableState> DecodeTableState(protocol::JsonReader& reader, std::size_t& playerEntries) {
    playerEntries = 0;
    return gen::FromReader(reader, [&](auto& v) { return gen::TableStateOf(v, &playerEntries); });
}

Decoded<Recalculate> DecodeRecalculate(const Json& payload) {
    return RecalculateOf(payload);
}

Decoded<Recalculate> DecodeRecalculate(protocol::JsonReader& reader) {
    return gen::FromReader(reader, [](auto& v) { return RecalculateOf(v); });
}

TableState ApplyRecalculate(const TableState& state, const Recalculate& recalc) {
    TableState t = state;
    // These two are written without a presence check, unlike the seat fields below.
    t.currentPlayerId = recalc.currentPlayerId;
    t.potValue = recalc.potValue;
    // Seats are paired by position, and the loop stops at the shorter list: with three seats and
    // two entries the third seat is unchanged. A seat in "exit" mode is skipped but still uses up
    // its entry.
    for (std::size_t i = 0; i < t.seats.size() && i < recalc.seats.size(); ++i) {
        SeatRecord& s = t.seats[i];
        if (s.mode == "exit") continue;
        const SeatUpdate& r = recalc.seats[i];
        Set(s.outBalance, r.outBalance);
        Set(s.handsPlayed, r.handsPlayed);
        Set(s.handsWon, r.handsWon);
        Set(s.totalBetCount, r.totalBetCount);
        Set(s.totalBetAmount, r.totalBetAmount);
        Set(s.totalWonAmount, r.totalWonAmount);
        Set(s.balance, r.balance);
        Set(s.roundUserId, r.roundUserId);
    }
    return t;
}

bool ActionIsWholeRecord(int dealType, TableMode mode) {
    return dealType == kFullRecordDealType &&
           (mode == TableMode::Variations || mode == TableMode::PrivateTable);
}

ActionResult ApplyAction(const TableState& held, const ActionUpdate& update, int dealType, TableMode mode) {
    // For a whole record the fresh state is returned beside the untouched held one; otherwise the
    // merged state fills both places.
    if (ActionIsWholeRecord(dealType, mode)) return {ToTableState(update), held};
    TableState merged = Merge(held, update);
    return {merged, merged};
}

RoundWinner DeriveRoundWinner(const TableState& merged) {
    RoundWinner w;
    w.playerId = merged.currentPlayerId;
    for (const SeatRecord& s : merged.seats) {
        // The winner is the current player of the merged state. A matching seat without cards
        // gives hand type 0; with no matching seat handType keeps its default.
        if (s.id == merged.currentPlayerId) w.handType = s.cards ? s.cards->finalHands.handType : 0;
    }
    return w;
}

}  // namespace mirvo::model
