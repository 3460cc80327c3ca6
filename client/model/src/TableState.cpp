/*
 * Decodes cards and hands through the shared gen readers and looks up seats in a decoded table
 * state. The seat pointers returned point into the state passed in.
 */
#include "mirvo/model/TableState.h"

#include "Decoders.h"
#include "Read.h"

namespace mirvo::model {

using namespace read;

Card DecodeCard(const Json& card) {
    return gen::CardOf(card);
}

std::vector<Card> DecodeCards(const Json& list) {
    return gen::CardsOf(list);
}

FinalHands DecodeFinalHands(const Json& finalHands) {
    return gen::FinalHandsOf(finalHands);
}

HandCards DecodeHandCards(const Json& cards) {
    return gen::HandCardsOf(cards);
}

const SeatRecord* FindSeatByKey(const TableState& state, std::string_view key) {
    // Seats that came without keys cannot be matched by key.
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
    // Arrays and objects both count; any other kind of "players" gives 0.
    return players && players->is_structured() ? players->size() : 0;
}

}  // namespace mirvo::model
