#include "mirvo/model/TableUpdate.h"

#include <utility>

#include "Read.h"

namespace mirvo::model {

using namespace read;

namespace {

std::string SeatWhat(std::string_view field, std::string_view key) {
    std::string out(field);
    out += " of player ";
    out += key.empty() ? std::string_view("(listed)") : key;
    return out;
}

template <class T>
void Set(T& target, const std::optional<T>& value) {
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
        if (!*u.computeVal) {
            s.computeVal.reset();
        } else {
            if (!s.computeVal) s.computeVal = ComputeVal{};
            Apply(*s.computeVal, **u.computeVal);
        }
    }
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
    s.key = u.key;
    Apply(s, u);
    return s;
}

// The object entries of a "players" object or list, each with its key (empty in a list).
std::vector<SeatUpdate> SeatUpdates(const Json& players, Warnings& warnings) {
    std::vector<SeatUpdate> out;
    if (!players.is_structured()) return out;
    out.reserve(players.size());
    const bool keyed = players.is_object();
    for (auto it = players.begin(); it != players.end(); ++it) {
        std::string key = keyed ? it.key() : std::string();
        if (!it->is_object()) {
            warnings.push_back("Player entry " + (key.empty() ? std::string("(listed)") : key) + " of type " +
                               it->type_name() + " ignored");
            continue;
        }
        out.push_back(DecodeSeatUpdate(*it, std::move(key), warnings));
    }
    return out;
}

}  // namespace

SeatUpdate DecodeSeatUpdate(const Json& entry, std::string key, Warnings& warnings) {
    SeatUpdate u;
    u.id = OptInt32(entry, "id");
    u.tableId = OptInt32(entry, "table_id");
    u.userId = OptInt32(entry, "user_id");
    u.userName = OptText(entry, "username");
    u.avatar = OptText(entry, "avatar");
    u.balance = OptChips(entry, "balance", SeatWhat("balance", key), warnings);
    u.mode = OptText(entry, "mode");
    u.lastAction = OptText(entry, "lastAction");
    u.isCardSeen = OptBool(entry, "isCardSeen");
    u.isShowPossible = OptBool(entry, "isShowPossible");
    u.isSideShowPossible = OptBool(entry, "isSideShowPossible");
    u.blindCnt = OptInt32(entry, "blindCnt");
    u.autoPackedCnt = OptInt32(entry, "autoPackedCnt");
    if (const Json* cv = Find(entry, "computeVal")) {
        if (cv->is_object()) {
            ComputeValUpdate c;
            c.blind = OptChips(*cv, "blind", SeatWhat("computeVal.blind", key), warnings);
            c.chaal = OptChips(*cv, "chaal", SeatWhat("computeVal.chaal", key), warnings);
            c.raise = OptChips(*cv, "raise", SeatWhat("computeVal.raise", key), warnings);
            c.show = OptChips(*cv, "show", SeatWhat("computeVal.show", key), warnings);
            c.sideShow = OptChips(*cv, "sideshow", SeatWhat("computeVal.sideshow", key), warnings);
            u.computeVal = std::optional<ComputeValUpdate>(c);
        } else {
            u.computeVal = std::optional<ComputeValUpdate>();
        }
    }
    if (const Json* cards = Find(entry, "cards")) {
        u.cards = cards->is_object() ? std::optional<HandCards>(DecodeHandCards(*cards))
                                     : std::optional<HandCards>();
    }
    u.outBalance = OptChips(entry, "out_balance", SeatWhat("out_balance", key), warnings);
    u.handsPlayed = OptInt32(entry, "hands_played");
    u.handsWon = OptInt32(entry, "hands_won");
    u.totalBetCount = OptInt32(entry, "total_bet_count");
    u.totalBetAmount = OptChips(entry, "total_bet_amount", SeatWhat("total_bet_amount", key), warnings);
    u.totalWonAmount = OptChips(entry, "total_won_amount", SeatWhat("total_won_amount", key), warnings);
    u.roundUserId = OptInt32(entry, "round_user_id");
    u.key = std::move(key);
    return u;
}

// A whole entry reads as an update of every field applied to an empty seat: a missing key reads as the
// field's default, as everywhere on the client.
SeatRecord DecodeSeatRecord(const Json& entry, std::string key, Warnings& warnings) {
    return NewSeat(DecodeSeatUpdate(entry, std::move(key), warnings));
}

Decoded<ActionUpdate> DecodeActionUpdate(const Json& payload) {
    Decoded<ActionUpdate> out;
    ActionUpdate& u = out.value;
    Warnings& w = out.warnings;
    if (!payload.is_object()) return out;
    u.bet = OptChips(payload, "bet", "bet", w);
    u.pot = OptChips(payload, "pot", "pot", w);
    u.boot = OptChips(payload, "boot", "boot", w);
    u.blind = OptChips(payload, "blind", "blind", w);
    u.chaal = OptChips(payload, "chaal", "chaal", w);
    if (Find(payload, "isLimit")) u.isLimit = Int(payload, "isLimit") == 1;
    u.potValue = OptChips(payload, "potValue", "potValue", w);
    u.betAmount = OptChips(payload, "betAmount", "betAmount", w);
    u.currentPlayerId = OptInt32(payload, "currentPlayerId");
    u.dealerId = OptInt32(payload, "dealerId");
    u.actionPlayerId = OptInt32(payload, "actionPlayerId");
    u.ownerId = OptInt32(payload, "ownerId");
    u.preSideShowRequest = OptBool(payload, "preSideShowRequest");
    u.variationCode = OptText(payload, "variationCode");
    u.dealType = OptInt32(payload, "dealType");
    u.dealCardCount = OptInt32(payload, "dealCardCount");
    const Json* players = Find(payload, "players");
    if (!players) return out;
    u.playersShape = players->is_object()  ? PlayersShape::Keyed
                     : players->is_array() ? PlayersShape::Listed
                                           : PlayersShape::Other;
    u.seats = SeatUpdates(*players, w);
    return out;
}

TableState Merge(const TableState& state, const ActionUpdate& update) {
    TableState t = state;
    ApplyFields(t, update);
    if (update.playersShape != PlayersShape::Keyed) return t;
    if (!t.seatsKeyed) {
        t.seats.clear();
        t.seatsKeyed = true;
    }
    for (const SeatUpdate& u : update.seats) {
        SeatRecord* seat = nullptr;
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
    if (update.playersShape != PlayersShape::Keyed && update.playersShape != PlayersShape::Listed) return t;
    t.seatsKeyed = update.playersShape == PlayersShape::Keyed;
    t.seats.reserve(update.seats.size());
    for (const SeatUpdate& u : update.seats) t.seats.push_back(NewSeat(u));
    return t;
}

// A whole record reads as an update of every field applied to the empty state, with the same entries kept.
Decoded<TableState> DecodeTableState(const Json& record) {
    Decoded<TableState> out;
    if (!record.is_object()) {
        if (!record.is_null())
            out.warnings.push_back(std::string("Table state of type ") + record.type_name() + " ignored");
        return out;
    }
    Decoded<ActionUpdate> update = DecodeActionUpdate(record);
    out.value = ToTableState(update.value);
    out.warnings = std::move(update.warnings);
    return out;
}

Decoded<Recalculate> DecodeRecalculate(const Json& payload) {
    Decoded<Recalculate> out;
    if (!payload.is_object()) return out;
    out.value.currentPlayerId = Int32(payload, "currentPlayerId");
    out.value.potValue = ChipsAt(payload, "potValue", "potValue", out.warnings);
    if (const Json* players = Find(payload, "players")) out.value.seats = SeatUpdates(*players, out.warnings);
    return out;
}

TableState ApplyRecalculate(const TableState& state, const Recalculate& recalc) {
    TableState t = state;
    t.currentPlayerId = recalc.currentPlayerId;
    t.potValue = recalc.potValue;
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
    if (ActionIsWholeRecord(dealType, mode)) return {ToTableState(update), held};
    TableState merged = Merge(held, update);
    return {merged, merged};
}

RoundWinner DeriveRoundWinner(const TableState& merged) {
    RoundWinner w;
    w.playerId = merged.currentPlayerId;
    for (const SeatRecord& s : merged.seats) {
        if (s.id == merged.currentPlayerId) w.handType = s.cards ? s.cards->finalHands.handType : 0;
    }
    return w;
}

}  // namespace mirvo::model
