#include "mirvo/model/TableState.h"

#include "Read.h"

namespace mirvo::model {

using namespace read;

Card DecodeCard(const Json& card) {
    Card c;
    c.rank = Int(card, "rank");
    c.suit = Int(card, "suit");
    c.visibility = Int32(card, "visibility");
    c.isJoker = Bool(card, "isJoker");
    c.isBurst = Bool(card, "isBurst");
    return c;
}

std::vector<Card> DecodeCards(const Json& list) {
    std::vector<Card> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const Json& c : list) out.push_back(DecodeCard(c));
    return out;
}

FinalHands DecodeFinalHands(const Json& finalHands) {
    FinalHands f;
    if (!finalHands.is_object()) return f;
    if (const Json* cards = Find(finalHands, "cards")) f.cards = DecodeCards(*cards);
    f.modifiedHand = Text(finalHands, "modifiedHand") == "true";
    f.displayValue = Float(finalHands, "displayValue");
    f.handType = Int32(finalHands, "handType");
    return f;
}

HandCards DecodeHandCards(const Json& cards) {
    HandCards h;
    if (const Json* hands = Find(cards, "playerHands"); hands && hands->is_array())
        h.playerHands = DecodeCards(*hands);
    if (const Json* fh = Find(cards, "finalHands")) h.finalHands = DecodeFinalHands(*fh);
    return h;
}

Decoded<TableState> DecodeTableState(const Json& record) {
    Decoded<TableState> out;
    TableState& t = out.value;
    Warnings& w = out.warnings;
    if (!record.is_object()) {
        if (!record.is_null())
            w.push_back(std::string("Table state of type ") + record.type_name() + " ignored");
        return out;
    }
    t.bet = ChipsAt(record, "bet", "bet", w);
    t.pot = ChipsAt(record, "pot", "pot", w);
    t.boot = ChipsAt(record, "boot", "boot", w);
    t.blind = ChipsAt(record, "blind", "blind", w);
    t.chaal = ChipsAt(record, "chaal", "chaal", w);
    t.isLimit = Int(record, "isLimit") == 1;
    t.potValue = OptChips(record, "potValue", "potValue", w);
    t.betAmount = ChipsAt(record, "betAmount", "betAmount", w);
    t.currentPlayerId = Int32(record, "currentPlayerId");
    t.dealerId = Int32(record, "dealerId");
    t.actionPlayerId = Int32(record, "actionPlayerId");
    t.ownerId = Int32(record, "ownerId");
    t.preSideShowRequest = Bool(record, "preSideShowRequest");
    t.variationCode = Text(record, "variationCode");
    t.dealType = Int32(record, "dealType");
    t.dealCardCount = Int32(record, "dealCardCount");
    const Json* players = Find(record, "players");
    if (!players || !players->is_structured()) return out;
    t.seatsKeyed = players->is_object();
    t.seats.reserve(players->size());
    for (auto it = players->begin(); it != players->end(); ++it) {
        std::string key = t.seatsKeyed ? it.key() : std::string();
        if (!it->is_object()) {
            w.push_back("Player entry " + (key.empty() ? std::string("(listed)") : key) + " of type " +
                        it->type_name() + " dropped");
            continue;
        }
        t.seats.push_back(DecodeSeatRecord(*it, std::move(key), w));
    }
    return out;
}

const SeatRecord* FindSeatByKey(const TableState& state, std::string_view key) {
    if (!state.seatsKeyed) return nullptr;
    for (const SeatRecord& s : state.seats) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

const SeatRecord* FindSeatById(const TableState& state, int id) {
    for (const SeatRecord& s : state.seats) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

std::size_t CountPlayerEntries(const Json& record) {
    const Json* players = Find(record, "players");
    return players && players->is_structured() ? players->size() : 0;
}

}  // namespace mirvo::model
