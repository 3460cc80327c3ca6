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
