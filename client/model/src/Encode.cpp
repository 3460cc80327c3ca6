/*
 * Turns a table state back into the JSON record that the decoders in Decoders.h read, under the
 * same member names. The table's own fields are written first, then its seats, and each seat nests
 * its stakes and its cards. Optional parts that are unset are left out rather than written as
 * null, because the decoders tell an absent key from a null one.
 */
#include "mirvo/model/TableState.h"

namespace mirvo::model {

namespace {

Json EncodeCard(const Card& c) {
    return Json{{"rank", c.rank},
                {"suit", c.suit},
                {"visibility", c.visibility},
                {"isJoker", c.isJoker},
                {"isBurst", c.isBurst}};
}

Json EncodeCards(const std::vector<Card>& cards) {
    // Starts as an explicit array so that no cards gives [] and not null; HandCardsOf takes a
    // non-array "playerHands" as no hand at all.
    Json out = Json::array();
    for (const Card& c : cards) out.push_back(EncodeCard(c));
    return out;
}

Json EncodeHandCards(const HandCards& h) {
    Json out = Json::object();
    if (h.playerHands) out["playerHands"] = EncodeCards(*h.playerHands);
    // Written even when the final hands hold only defaults. The flag goes out as text, since
    // FinalHandsOf compares the member's text with "true".
    out["finalHands"] = Json{{"cards", EncodeCards(h.finalHands.cards)},
                             {"modifiedHand", h.finalHands.modifiedHand ? "true" : "false"},
                             {"displayValue", h.finalHands.displayValue},
                             {"handType", h.finalHands.handType}};
    return out;
}

Json EncodeSeat(const SeatRecord& s) {
    Json e = Json::object();
    e["id"] = s.id;
    e["table_id"] = s.tableId;
    e["user_id"] = s.userId;
    e["username"] = s.userName;
    e["avatar"] = s.avatar;
    e["balance"] = s.balance;
    e["mode"] = s.mode;
    e["lastAction"] = s.lastAction;
    e["isCardSeen"] = s.isCardSeen;
    e["isShowPossible"] = s.isShowPossible;
    e["isSideShowPossible"] = s.isSideShowPossible;
    e["blindCnt"] = s.blindCnt;
    e["autoPackedCnt"] = s.autoPackedCnt;
    // A seat without stakes gets no key.
    if (s.computeVal) {
        const ComputeVal& c = *s.computeVal;
        e["computeVal"] = Json{{"blind", c.blind},
                               {"chaal", c.chaal},
                               {"raise", c.raise},
                               {"show", c.show},
                               {"sideshow", c.sideShow}};
    }
    if (s.cards) e["cards"] = EncodeHandCards(*s.cards);
    e["out_balance"] = s.outBalance;
    e["hands_played"] = s.handsPlayed;
    e["hands_won"] = s.handsWon;
    e["total_bet_count"] = s.totalBetCount;
    e["total_bet_amount"] = s.totalBetAmount;
    e["total_won_amount"] = s.totalWonAmount;
    e["round_user_id"] = s.roundUserId;
    return e;
}

}  // namespace

Json EncodeTableState(const TableState& t) {
    Json r = Json::object();
    r["bet"] = t.bet;
    r["pot"] = t.pot;
    r["boot"] = t.boot;
    r["blind"] = t.blind;
    r["chaal"] = t.chaal;
    // Goes out as a number; ActionMember takes exactly 1 as true.
    r["isLimit"] = t.isLimit ? 1 : 0;
    // A null here would be read back as an amount of 0, so an unknown pot value must stay absent.
    if (t.potValue) r["potValue"] = *t.potValue;
    r["betAmount"] = t.betAmount;
    r["currentPlayerId"] = t.currentPlayerId;
    r["dealerId"] = t.dealerId;
    r["actionPlayerId"] = t.actionPlayerId;
    r["ownerId"] = t.ownerId;
    r["preSideShowRequest"] = t.preSideShowRequest;
    r["variationCode"] = t.variationCode;
    r["dealType"] = t.dealType;
    r["dealCardCount"] = t.dealCardCount;
    // The container type carries seatsKeyed: an object reads back as Keyed, a list as Listed, even
    // with no seats.
    Json players = t.seatsKeyed ? Json::object() : Json::array();
    for (const SeatRecord& s : t.seats) {
        if (t.seatsKeyed) {
            // Keys must be unique among the seats, as a later seat with the same key replaces the
            // earlier entry.
            players[s.key] = EncodeSeat(s);
        } else {
            players.push_back(EncodeSeat(s));
        }
    }
    r["players"] = std::move(players);
    return r;
}

}  // namespace mirvo::model
