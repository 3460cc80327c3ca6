// Merging updates into the held state, the recalculation, the deal-type-12 rule and the round's winner.

#include <gtest/gtest.h>

#include <functional>

#include "ReferenceMerge.h"
#include "mirvo/model/TableUpdate.h"

namespace mirvo::model {
namespace {

// Five players, entries in the server's order 1, 2, 4, 3, 5; current 1, dealer 5.
Json FivePlayers() {
    Json r = {{"currentPlayerId", 1}, {"dealerId", 5}, {"potValue", 500}, {"players", Json::object()}};
    // Counts the entries as they are added, so that the second one, id 2, gets mode "exit"
    // whatever its id is.
    int k = 0;
    // Ids 4 and 3 are swapped on purpose: position 2 holds id 4 and position 3 holds id 3, so code
    // that confuses position with id or sorts the seats is caught.
    for (int id : {1, 2, 4, 3, 5}) {
        r["players"][std::to_string(id)] = {
            {"id", id},
            {"user_id", 100 + id},
            {"username", "P" + std::to_string(id)},
            {"balance", 10000},
            {"mode", ++k == 2 ? "exit" : "playing"},
            {"lastAction", "no-action"},
            {"computeVal",
             {{"blind", 100}, {"chaal", 200}, {"raise", 200}, {"show", 100}, {"sideshow", 200}}}};
    }
    return r;
}

// Drops the warnings, so the tests using it compare states only.
TableState State(const Json& record) {
    return DecodeTableState(record).value;
}

// The same shortcut for updates; an update keeps track of which fields its payload named, which
// Merge depends on.
ActionUpdate Update(const Json& payload) {
    return DecodeActionUpdate(payload).value;
}

// The typed merge reads like the JSON merge read afterwards.
void ExpectLikeTheJsonMerge(const Json& record, const Json& update) {
    // A copy, because ReferenceMerge changes its first argument in place and the untouched record
    // is still needed for the typed merge.
    Json merged = record;
    test::ReferenceMerge(merged, update);
    // Both routes must meet: decode then merge on the left, merge the JSON then decode on the
    // right. Whole states are compared, so a field that a case's own check does not mention is
    // covered too.
    EXPECT_EQ(Merge(State(record), Update(update)), State(merged));
}

TEST(ModelMerge, UpdatesBehaveAsTheHeldRecordsMergeDid) {
    struct Case {
        const char* name;
        Json record;
        Json update;
        // Checks what the case is about; the comparison with the JSON merge and the repeated merge
        // run for every case in the loop below.
        std::function<void(const TableState&)> check;
    };
    const Case cases[] = {
        {"only the raise: everything else stays",
         FivePlayers(),
         {{"players", {{"4", {{"computeVal", {{"raise", 800}}}}}}}},
         [](const TableState& t) {
             const SeatRecord& s = *FindSeatByKey(t, "4");
             // Only raise moves, from 200 to 800; the other four stakes keep the values
             // FivePlayers gave them, so computeVal is merged member by member.
             EXPECT_EQ(s.computeVal, (ComputeVal{100, 200, 800, 100, 200}));
             EXPECT_EQ(s.userName, "P4");
             EXPECT_EQ(s.balance, 10000);
             EXPECT_EQ(t.dealerId, 5);
             EXPECT_EQ(t.seats[2].key, "4") << "the seat keeps its place";
         }},
        {"a new key is appended at the end with only its fields",
         FivePlayers(),
         {{"players", {{"9", {{"id", 9}}}}}},
         [](const TableState& t) {
             ASSERT_EQ(t.seats.size(), 6u);
             // The expected seat is a default record plus key and id. Comparing it whole proves
             // that nothing was borrowed from another seat.
             SeatRecord expected;
             expected.key = "9";
             expected.id = 9;
             EXPECT_EQ(t.seats[5], expected);
         }},
        {"cards replace the old ones whole", Json::parse(R"({"players":{"3":{"id":3,
           "cards":{"playerHands":[{"rank":2}],"finalHands":{"handType":1,"displayValue":4}}}}})"),
         Json::parse(R"({"players":{"3":{"cards":{"finalHands":{"handType":2}}}}})"),
         [](const TableState& t) {
             // The old playerHands and the displayValue 4 must be gone: unlike computeVal, a hand
             // is replaced and not merged, so cards of an earlier hand cannot linger.
             HandCards expected;
             expected.finalHands.handType = 2;
             EXPECT_EQ(t.seats.at(0).cards, expected);
         }},
        {"a computeVal that is not an object clears the stakes",
         FivePlayers(),
         {{"players", {{"3", {{"computeVal", nullptr}}}}}},
         [](const TableState& t) { EXPECT_FALSE(FindSeatByKey(t, "3")->computeVal); }},
        {"a computeVal into a seat without one starts from zeros",
         Json::parse(R"({"players":{"3":{"id":3}}})"),
         Json::parse(R"({"players":{"3":{"computeVal":{"chaal":400}}}})"),
         [](const TableState& t) {
             // Only chaal was sent, so the stakes come into being as 0, 400, 0, 0, 0.
             EXPECT_EQ(t.seats.at(0).computeVal, (ComputeVal{0, 400, 0, 0, 0}));
         }},
        {"players that are not an object are ignored", FivePlayers(),
         Json::parse(R"({"players":[{"id":1,"balance":5}],"potValue":900})"),
         [](const TableState& t) {
             // The list of players is skipped, so seat 1 keeps 10000 rather than 5, but the rest
             // of the same update still applies and the pot becomes 900.
             EXPECT_EQ(t.seats.size(), 5u);
             EXPECT_EQ(t.seats[0].balance, 10000);
             EXPECT_EQ(t.potValue, 900);
         }},
        {"entries that are not objects are ignored", FivePlayers(),
         Json::parse(R"({"players":{"3":7,"42":{"computeVal":{"raise":"x"}}},"currentPlayerId":42})"),
         [](const TableState& t) {
             // "3" is no object and changes nothing, while "42" is one and adds a sixth seat,
             // although its only stake is unreadable and reads as 0.
             ASSERT_EQ(t.seats.size(), 6u);
             // Index 3 is the seat with id 3, since the entries run 1, 2, 4, 3, 5.
             EXPECT_EQ(t.seats[3].balance, 10000);
             EXPECT_EQ(t.seats[5].key, "42");
             EXPECT_EQ(t.seats[5].computeVal, ComputeVal{});
             EXPECT_EQ(t.currentPlayerId, 42);
         }},
        {"seats held as a list give way to keyed ones", Json::parse(R"({"players":[{"id":1},{"id":2}]})"),
         Json::parse(R"({"players":{"2":{"balance":300}}})"),
         [](const TableState& t) {
             // Seats from a list have no keys to match, so both are dropped. The one that remains
             // is built from the update alone, which is why its id is 0 and not 2.
             EXPECT_TRUE(t.seatsKeyed);
             ASSERT_EQ(t.seats.size(), 1u);
             EXPECT_EQ(t.seats[0].key, "2");
             EXPECT_EQ(t.seats[0].id, 0);
             EXPECT_EQ(t.seats[0].balance, 300);
         }},
        {"a present key overwrites, even with a value of the wrong kind", FivePlayers(),
         Json::parse(R"({"currentPlayerId":null,"dealerId":"4","isLimit":1,"boot":"250",
                         "players":{"1":{"mode":"packed","lastAction":"Packed","balance":"9700"}}})"),
         [](const TableState& t) {
             // Being named is what counts: null is written as 0 here, whereas potValue, which the
             // update does not name, stays 500 below.
             EXPECT_EQ(t.currentPlayerId, 0);
             EXPECT_EQ(t.dealerId, 4);
             EXPECT_TRUE(t.isLimit);
             EXPECT_EQ(t.boot, 250);
             EXPECT_EQ(t.seats[0].mode, "packed");
             EXPECT_EQ(t.seats[0].balance, 9700);
             EXPECT_EQ(t.potValue, 500);
         }},
        {"into no record at all", Json(), Json::parse(R"({"currentPlayerId":3,"players":{"3":{"id":3}}})"),
         [](const TableState& t) {
             // A default Json is null and decodes to the empty state, so the update alone makes up
             // the result.
             EXPECT_EQ(t.currentPlayerId, 3);
             EXPECT_EQ(t.seats.size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableState merged = Merge(State(c.record), Update(c.update));
        c.check(merged);
        ExpectLikeTheJsonMerge(c.record, c.update);
        // Applying the same update again must change nothing, for instance not append the new seat
        // a second time.
        EXPECT_EQ(Merge(merged, Update(c.update)), merged) << "merging twice is merging once";
    }
}

// ToTableState has to agree with decoding the same payload as a record, including a list of
// players, which Merge would ignore. ApplyAction's whole-record result is held to the same
// standard further down.
TEST(ModelMerge, AnUpdateReadAsAWholeRecordIsTheRecordDecoded) {
    for (const char* payload : {R"({"currentPlayerId":4,"players":{}})", R"({"currentPlayerId":5})",
                                R"({"players":[{"id":2,"computeVal":{"blind":5}},1]})",
                                R"({"players":{"3":{"computeVal":7,"cards":{}}},"potValue":"12"})"}) {
        SCOPED_TRACE(payload);
        const Json p = Json::parse(payload);
        EXPECT_EQ(ToTableState(Update(p)), State(p));
    }
}

TEST(ModelRecalculate, ItsFieldsAreCopiedByPositionIntoEverySeatStillAtTheTable) {
    // Entry positions 0..4 hold ids 1, 2 (exit), 4, 3, 5.
    Json recalc = {{"currentPlayerId", 2}, {"potValue", 900}, {"players", Json::array()}};
    // Six entries are built for five seats, the last being surplus. The values grow with k, so a
    // result shows which entry it came from: 4000 can only be the fourth.
    for (int k = 1; k <= 6; ++k) {
        recalc["players"].push_back({{"id", 99},
                                     {"balance", 1000 * k},
                                     {"hands_won", k},
                                     {"out_balance", 10 * k},
                                     {"hands_played", k + 1},
                                     {"total_bet_count", k + 2},
                                     {"total_bet_amount", 100 * k},
                                     {"total_won_amount", 200 * k},
                                     {"round_user_id", 500 + k},
                                     {"username", "ignored"}});
    }
    // Position 4 belongs to id 5. Without a balance there, the test can tell an absent value from
    // one that overwrites.
    recalc["players"][4].erase("balance");
    const auto d = DecodeRecalculate(recalc);
    EXPECT_TRUE(d.warnings.empty());
    const TableState before = State(FivePlayers());
    const TableState t = ApplyRecalculate(before, d.value);
    EXPECT_EQ(t.currentPlayerId, 2);
    EXPECT_EQ(t.potValue, 900);
    const SeatRecord& meera = *FindSeatByKey(t, "3");  // position 3
    // Position 3 takes the entry made with k = 4: balance 1000 * 4, hands played 4 + 1, bet count
    // 4 + 2, round user 500 + 4.
    EXPECT_EQ(meera.balance, 4000);
    EXPECT_EQ(meera.handsWon, 4);
    EXPECT_EQ(meera.outBalance, 40);
    EXPECT_EQ(meera.handsPlayed, 5);
    EXPECT_EQ(meera.totalBetCount, 6);
    EXPECT_EQ(meera.totalBetAmount, 400);
    EXPECT_EQ(meera.totalWonAmount, 800);
    EXPECT_EQ(meera.roundUserId, 504);
    EXPECT_EQ(meera.id, 3) << "only the statistics and the balance are copied";
    EXPECT_EQ(meera.userName, "P3");
    EXPECT_EQ(*FindSeatByKey(t, "2"), *FindSeatByKey(before, "2")) << "a seat in mode exit is left alone";
    EXPECT_EQ(FindSeatByKey(t, "5")->balance, 10000) << "an entry without a balance leaves it";
    // The rest of that entry still applies, so the statistics move to 5 while the balance stays.
    EXPECT_EQ(FindSeatByKey(t, "5")->handsWon, 5);
    EXPECT_EQ(t.seats.size(), 5u) << "extra entries add no seats";
    // The values are set, not added, so a recalculation received twice gives the same state.
    EXPECT_EQ(ApplyRecalculate(t, d.value), t);
}

TEST(ModelRecalculate, AnEmptyOneStillSetsTurnAndPotAndAShortOneCoversTheFirstSeats) {
    const TableState before = State(FivePlayers());
    const TableState t = ApplyRecalculate(before, DecodeRecalculate(Json::object()).value);
    // Unlike Merge, a recalculation writes the turn and the pot even when they are not sent, here
    // as 0 over the held 1 and 500.
    EXPECT_EQ(t.currentPlayerId, 0);
    EXPECT_EQ(t.potValue, 0);
    EXPECT_EQ(t.seats, before.seats);

    // Players may also be an object; its keys "x" and "y" play no part, and the first entry goes
    // to the first seat. The 3 is no entry and gives the one warning.
    const auto d = DecodeRecalculate(Json::parse(R"({"players":{"x":{"balance":1},"y":3}})"));
    EXPECT_EQ(d.warnings.size(), 1u);
    const TableState s = ApplyRecalculate(before, d.value);
    EXPECT_EQ(s.seats[0].balance, 1);
    // The third seat is past the two entries sent and keeps its balance.
    EXPECT_EQ(s.seats[2].balance, 10000);
}

TEST(ModelActionRule, DealTypeTwelveDrawsTheWholeUpdateOnlyInTheVariationsModes) {
    const TableState held = State(FivePlayers());
    Json whole = FivePlayers();
    whole["players"]["4"]["balance"] = 7777;
    whole["currentPlayerId"] = 4;
    // Leaving out the dealer separates the two outcomes: a whole record has dealer 0, while a
    // merged one keeps the held 5.
    whole.erase("dealerId");
    const ActionUpdate update = Update(whole);
    struct Case {
        int dealType;
        TableMode mode;
        bool wholeRecord;
    };
    // Both conditions are needed: deal type 12 in another mode, or another deal type in these two
    // modes, is an ordinary merge.
    for (const Case& c : {Case{12, TableMode::Variations, true}, Case{12, TableMode::PrivateTable, true},
                          Case{12, TableMode::PureTeenPatti, false}, Case{5, TableMode::Variations, false},
                          Case{0, TableMode::PrivateTable, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "deal type " << c.dealType << " mode " << static_cast<int>(c.mode));
        EXPECT_EQ(ActionIsWholeRecord(c.dealType, c.mode), c.wholeRecord);
        // The result has two states: held is what later updates build on, drawn is what the table
        // shows now. They differ only when the update counts as a whole record.
        const ActionResult r = ApplyAction(held, update, c.dealType, c.mode);
        EXPECT_EQ(FindSeatByKey(r.drawn, "4")->balance, 7777);
        EXPECT_EQ(r.drawn.currentPlayerId, 4);
        if (c.wholeRecord) {
            EXPECT_EQ(r.held, held) << "the held state stays as it was";
            EXPECT_EQ(r.drawn, State(whole));
            EXPECT_EQ(r.drawn.dealerId, 0);
        } else {
            EXPECT_EQ(r.held, r.drawn);
            EXPECT_EQ(r.held, Merge(held, update));
            EXPECT_EQ(r.held.dealerId, 5);
        }
    }
}

TEST(ModelRoundWinner, TheCurrentPlayerWinsWithTheHandTypeOfHisLastEntry) {
    struct Case {
        const char* name;
        const char* held;
        const char* update;
        // The id of the current player, then the hand type; the type is 0 when no entry matches or
        // the matching one has no readable hand.
        RoundWinner expected;
    };
    // With two entries of id 4, the later one decides even though it has no cards, so the expected
    // type is 0 and not the 5 of the earlier entry.
    const Case cases[] = {
        {"the current player's hand type",
         R"({"players":{"3":{"id":3,"cards":{"finalHands":{"handType":2}}},
                        "4":{"id":4,"cards":{"finalHands":{"handType":5}}}}})",
         R"({"currentPlayerId":4})",
         {4, 5}},
        {"a winner matching no entry",
         R"({"players":{"3":{"id":3,"cards":{"finalHands":{"handType":2}}}}})",
         R"({"currentPlayerId":9})",
         {9, 0}},
        {"players of the wrong shape", R"({})", R"({"currentPlayerId":4,"players":"junk"})", {4, 0}},
        {"the update's cards count",
         R"({"players":{"4":{"id":4}}})",
         R"({"currentPlayerId":4,"players":{"4":{"cards":{"finalHands":{"handType":6}}}}})",
         {4, 6}},
        {"the last matching entry wins, with or without cards",
         R"({"players":{"a":{"id":4,"cards":{"finalHands":{"handType":5}}},"b":{"id":4}}})",
         R"({"currentPlayerId":4})",
         {4, 0}},
        {"finalHands of the wrong shape",
         R"({"players":{"4":{"id":4,"cards":{"finalHands":[1]}}}})",
         R"({"currentPlayerId":4})",
         {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto complete = DecodeActionUpdate(Json::parse(c.update));
        // The update is merged before the winner is derived; only then do cards sent with the
        // final update, such as type 6 for player 4, count.
        EXPECT_EQ(DeriveRoundWinner(Merge(State(Json::parse(c.held)), complete.value)), c.expected);
    }
}

}  // namespace
}  // namespace mirvo::model
